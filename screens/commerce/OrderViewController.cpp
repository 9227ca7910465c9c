/*
 * Fills a three-section table and a total bar from one order record, and drives a payment in two
 * asynchronous steps. The tap handler makes the order the application-wide paying order and
 * requests the shop's account; the reply handler merges that account into the same paying order
 * and hands it over. Whether the order is already paid on this device is asked again when the bar
 * button is built, at the tap and at the reply, because a payment can be recorded between those
 * moments. Row heights and goods cells are measured from the same attribute text, so the two have
 * to change together.
 */
#include "screens/commerce/OrderViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/KXAlixPay.h"
#include "payment/Money.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/commerce/AlixPayCell.h"
#include "screens/commerce/PaymentAlerts.h"
#include "screens/commerce/RecordFields.h"
#include "ui/KXImageView.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kOrderClassName = "OrderViewController";
// Used both as the height reported to the table and as the frame height of the header view, which
// keeps the two equal.
constexpr double kGoodsHeaderHeight = 31.5;

using RecordFields::entry;

using RecordFields::entryText;

// Reads a nested list out of a record. The key "sub" occurs on two levels: in an order it holds
// the goods, in an attribute it holds the chosen options.
Value arrayOf(const char* key, const Value& record)
{
    return NSObjectAdditions::objectForKey_inDictionary_espectedType(key, record, NSObjectAdditions::ValueClass::Array);
}

// An amount as the server gave it, with two decimals; what is no amount shows 0.00.
std::string amountText(const Value& value)
{
    // Converts through whole hundredths, so the total in the bar and the subtotals in the rows are
    // formatted the same way.
    return Money::textFromHundredths(Money::hundredthsFromValue(value).value_or(0));
}

}  // namespace

// Has to run before the view loads, since viewDidLoad already reads the order for the bar button
// and the total. Anything that is not an object becomes an empty one, so the later lookups by key
// always work on an object.
void OrderViewController::initWithOrder_finshed(const Value& order, bool finished)
{
    init();
    m_order = order.is_object() ? order : Value::object();
    m_finished = finished;
}

// Ends the registration for the paid notification made in viewDidLoad, so the centre keeps no
// entry for a controller that is gone.
OrderViewController::~OrderViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

Value OrderViewController::goods() const { return arrayOf("sub", m_order); }

// Without an application delegate the answer is false, that is "not known as paid". OhMySky
// therefore checks for the delegate itself before it relies on this.
bool OrderViewController::isPaidHere() const
{
    auto app = AppDelegate::shared();
    return app && app->isPaidHere(m_order);
}

// ---- view ---------------------------------------------------------------------------------------------

void OrderViewController::setNavigationItem()
{
    // Runs at loading, on every paid notification, and when a tap or a reply finds the order
    // already paid. It must stay repeatable: each run rebuilds the bar from the current state.
    auto self = selfAs<OrderViewController>();
    setTitle(localized("订单详情"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", std::static_pointer_cast<KXViewController>(self), &KXViewController::back));
    // The button needs both conditions: "paystatus" true and no payment recorded on this device.
    // The item is cleared explicitly because an earlier run may have put the button there.
    if (!value::boolValue(entry("paystatus", m_order)) || isPaidHere()) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto image = themedImageNamed("支付@2x");
    // Without the theme image there is no natural size, so 50 by 30 points keeps the button large
    // enough to tap.
    const CGSize size = image ? image->size() : CGSizeMake(50, 30);
    auto pay = UIButton::buttonWithType(UIButtonType::Custom);
    pay->setTag(kPayButtonTag);
    pay->setFrame(CGRectMake(0, 0, size.width, size.height));
    pay->setBackgroundImage_forState(image, UIControlStateNormal);
    pay->setBackgroundImage_forState(themedImageNamed("支付-选中@2x"), UIControlStateHighlighted);
    pay->addTarget_action_forControlEvents(self, &OrderViewController::OhMySky, UIControlEventTouchUpInside);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(pay);
    navigationItem()->setRightBarButtonItem(item);
}

void OrderViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<OrderViewController>();
    // A view loaded again registers once.
    auto& centre = NSNotificationCenter::defaultCenter();
    centre.removeObserver(this);
    // The notification reruns the whole bar setup instead of removing the button directly, so
    // isPaidHere stays the single place that decides whether it is shown.
    centre.addObserver_selector_name_object(self, &OrderViewController::setNavigationItem,
                                            PayingOrder::kPaidNotification);
    const CGRect bounds = view()->bounds();
    auto barImage = themedImageNamed("总金额-底图@2x");
    // B is the height of the total bar, taken from its background image, or 44 without one. The
    // table gives up this space: with a view 568 points high and B 44, it is 568 - 44 - 44 = 480
    // points high.
    const double B = barImage ? barImage->size().height : 44;
    const double navigationBar = 44;
    m_tvOrders = alloc<UITableView>();
    m_tvOrders->initWithFrame_style(CGRectMake(0, 0, bounds.size.width, bounds.size.height - navigationBar - B),
                                    UITableViewStyle::Plain);
    m_tvOrders->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_tvOrders->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tvOrders->setBackgroundColor(UIColor::clearColor());
    m_tvOrders->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    view()->addSubview(m_tvOrders);

    m_ivContainer = alloc<UIImageView>();
    m_ivContainer->initWithImage(barImage);
    // The bar starts where the table ends; from system version 7.0 on it is placed 20 points
    // higher.
    double barY = bounds.size.height - navigationBar - B;
    if (UIDevice::currentDevice().systemVersionFloat() >= 7.0)
        barY -= 20;
    m_ivContainer->setFrame(CGRectMake(0, barY, bounds.size.width, B));
    view()->addSubview(m_ivContainer);
    // The labels start with zero width at the bar's full height. refreshTotalView later sets only
    // their x position and width and keeps y and height, so B has to be right here.
    auto makeLabel = [&](const UIColor& color, const UIFont& font) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(0, 0, 0, B));
        label->setTextColor(color);
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(font);
        m_ivContainer->addSubview(label);
        return label;
    };
    m_lTipTotal = makeLabel(UIColor::lightGrayColor(), UIFont::systemFontOfSize(17));
    m_lSymbol = makeLabel(UIColor::redColor(), UIFont::systemFontOfSize(17));
    m_lPrice = makeLabel(UIColor::redColor(), UIFont::boldSystemFontOfSize(19));
    // Must come after the three labels and the bar exist, since it reads their frames and fonts
    // without checking them.
    refreshTotalView();
}

void OrderViewController::refreshTotalView()
{
    // Lays the bar out from right to left, each label ending where the next begins. In a bar 320
    // wide, a price 60 wide starts at 320 - 60 - 20 = 240, a symbol 10 wide at 230 and a caption
    // 70 wide at 160. The order of the three steps matters, because each reads the frame set just
    // before it.
    const std::string amount = amountText(entry("total_fee", m_order));
    const double barWidth = m_ivContainer->frame().size.width;
    // The block captures the locals by reference, so it has to run before this method returns.
    UIView::animateWithDuration_animations(0.3, [&] {
        const CGRect p = m_lPrice->frame();
        const double priceWidth =
            UIStringDrawing::sizeWithFont_constrainedToSize(amount, m_lPrice->font(), CGSizeMake(9999, p.size.height))
                .width;
        m_lPrice->setFrame(CGRectMake(barWidth - priceWidth - 20, p.origin.y, priceWidth, p.size.height));
        m_lPrice->setText(amount);
        const CGRect s = m_lSymbol->frame();
        const double symbolWidth = UIStringDrawing::sizeWithFont("¥", m_lSymbol->font()).width;
        m_lSymbol->setFrame(
            CGRectMake(m_lPrice->frame().origin.x - symbolWidth, s.origin.y, symbolWidth, s.size.height));
        m_lSymbol->setText("¥");
        const std::string caption = localized("总金额：");
        const CGRect t = m_lTipTotal->frame();
        const double captionWidth = UIStringDrawing::sizeWithFont(caption, m_lTipTotal->font()).width;
        m_lTipTotal->setFrame(
            CGRectMake(m_lSymbol->frame().origin.x - captionWidth, t.origin.y, captionWidth, t.size.height));
        m_lTipTotal->setText(caption);
    });
}

void OrderViewController::back()
{
    // Holds the controller alive until the end of the method: leaving the screen can drop the
    // navigation stack's reference to it.
    auto keep = selfAs<OrderViewController>();
    if (m_tvOrders) {
        // Detaches the table first, so that it asks nothing more of this controller while the
        // screen is being left.
        m_tvOrders->setDelegate({});
        m_tvOrders->setDataSource({});
    }
    KXViewController::back();
}

// ---- table --------------------------------------------------------------------------------------------

std::string OrderViewController::description4Attributes(const Value& attributes)
{
    std::string out;
    // A goods entry without an attribute list gives an empty text, which heightForGoods turns into
    // the plain row height.
    if (!attributes.is_array())
        return out;
    // Separators go only between elements, never after the last. An attribute 颜色 with options 红
    // and 蓝, followed by 尺码 with L, is built as "颜色:", "红", ",", "蓝", ";", "尺码:", "L". An
    // attribute without options leaves just its name and the colon.
    for (std::size_t a = 0; a < attributes.size(); ++a) {
        const Value& attribute = attributes[a];
        out += entryText("name", attribute) + ":";
        const Value options = arrayOf("sub", attribute);
        for (std::size_t o = 0; o < options.size(); ++o) {
            out += entryText("name", options[o]);
            if (o + 1 < options.size())
                out += ",";
        }
        if (a + 1 < attributes.size())
            out += ";";
    }
    return out;
}

// Measures the attribute text at 12 points, wrapped to a width of 270. Up to 14 points of height,
// the row keeps its base height of 80; above that the whole text height plus 8 is added, so a text
// 30 high gives 30 + 8 + 80 = 118. The font and width here must match how the cell draws the text,
// or it is cut off or leaves a gap.
double OrderViewController::heightForGoods(const Value& goods)
{
    const std::string text = description4Attributes(arrayOf("goods_attr", goods));
    const double height =
        UIStringDrawing::sizeWithFont_constrainedToSize(text, UIFont::systemFontOfSize(12), CGSizeMake(270, 99999))
            .height;
    return height > 14 ? height + 8 + 80 : 80;
}

// Sections 0 and 1 are the order state and the logistics state with one row each; section 2 has
// one row per goods entry, and none when the order lists no goods.
long OrderViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return section == 2 ? long(goods().size()) : 1;
}

std::optional<double> OrderViewController::tableView_heightForHeaderInSection(UITableView*, long section)
{
    return section == 2 ? kGoodsHeaderHeight : 0;
}

// Must give a view for the same section that reports a header height above; the other two have
// height 0 and no view.
std::shared_ptr<UIView> OrderViewController::tableView_viewForHeaderInSection(UITableView* tableView, long section)
{
    if (section != 2)
        return nullptr;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, tableView->frame().size.width, kGoodsHeaderHeight));
    header->setClipsToBounds(true);
    header->setBackgroundColor(UIColor::clearColor());
    auto background = alloc<UIImageView>();
    background->initWithImage(themedImageNamed("订单详情-表头背景@2x"));
    background->setFrame(header->bounds());
    header->addSubview(background);
    auto label = alloc<UILabel>();
    label->initWithFrame(header->bounds());
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(localized("      商品详情"));
    header->addSubview(label);
    return header;
}

std::optional<double> OrderViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    if (indexPath.section == 0)
        return 50;
    if (indexPath.section == 1)
        return 70;
    const Value list = goods();
    // A row outside the list gets the base height of 80 instead of indexing past the end, the same
    // height the cell works out for an empty goods record.
    return indexPath.row < long(list.size()) ? heightForGoods(list[std::size_t(indexPath.row)]) : 80;
}

std::shared_ptr<UITableViewCell> OrderViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath)
{
    if (indexPath.section < 2) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("orderStateCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Value2, "orderStateCell");
            // These heights repeat the ones in tableView_heightForRowAtIndexPath, so that the
            // separator lies on the bottom edge of the row. Change both together.
            const double rowHeight = indexPath.section == 0 ? 50 : 70;
            auto lineImage = themedImageNamed("分割线@2x");
            const double lineHeight = lineImage ? lineImage->size().height : 1;
            auto line = alloc<UIImageView>();
            line->initWithImage(lineImage);
            line->setFrame(CGRectMake(0, rowHeight - lineHeight, tableView->frame().size.width, lineHeight));
            cell->addSubview(line);
        }
        // Both state rows share one reuse identifier, so a dequeued cell may still carry the other
        // row's caption, text and colour. Everything that differs is therefore set on each call,
        // not just when the cell is created.
        cell->textLabel()->setTextColor(UIColor::blackColor());
        cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
        cell->textLabel()->setNumberOfLines(0);
        cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(16));
        cell->detailTextLabel()->setNumberOfLines(0);
        if (indexPath.section == 0) {
            cell->textLabel()->setText(localized("订单状态  "));
            cell->detailTextLabel()->setTextColor(UIColor::colorWithRed_green_blue_alpha(0.6, 0.4, 0.2, 1));
            cell->detailTextLabel()->setText(entryText("orderstatus", m_order));
        } else {
            cell->textLabel()->setText(localized("物流状态  "));
            cell->detailTextLabel()->setTextColor(UIColor::lightGrayColor());
            const std::string added = entryText("add_time", m_order);
            // Without a time the row shows a single space; otherwise the processing text and the
            // time go on two lines, which the line count of 0 set above permits.
            cell->detailTextLabel()->setText(
                added.empty() ? " " : text::format("%@\n%@", localized("订单正在处理中"), added));
        }
        return cell;
    }
    // The cast gives null both when nothing can be reused and when the cell is of another type;
    // either way a new one is made.
    auto cell = std::dynamic_pointer_cast<AlixPayCell>(tableView->dequeueReusableCellWithIdentifier("orderCell"));
    if (!cell) {
        cell = alloc<AlixPayCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "orderCell");
    }
    const Value list = goods();
    // An index outside the list yields an empty record, so the cell is filled with empty texts
    // rather than read past the end.
    const Value item = indexPath.row < long(list.size()) ? list[std::size_t(indexPath.row)] : Value::object();
    // The cell gets the same height as the table row, since both come from heightForGoods.
    cell->setHeight4OrderDetail(heightForGoods(item));
    cell->setType(AlixPayCell::kOrderDetail);
    cell->ivProduct()->setImageUrl(entryText("picture1", item));
    cell->lTitle()->setText(entryText("goods_name", item));
    // The unit price and quantity are shown as the server's own text, while the subtotal below is
    // reformatted to two decimals.
    cell->lDate()->setText(text::format("%@¥%@  %@%@", localized("价格："), entryText("goods_price", item),
                                        localized("数量："), entryText("goods_number", item)));
    cell->setCode(description4Attributes(arrayOf("goods_attr", item)));
    cell->setPrice(amountText(entry("subtotal", item)));
    return cell;
}

void OrderViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // Rows lead nowhere; deselecting just takes the highlight away again.
    if (tableView)
        tableView->deselectRowAtIndexPath_animated(indexPath, true);
}

// ---- paying later ---------------------------------------------------------------------------------------

void OrderViewController::OhMySky(UIButton*)
{
    auto app = AppDelegate::shared();
    // One account request per tap: taps while it is on its way do nothing. A paid order is not
    // handed over again, whatever the portal's list said when this screen was opened.
    if (!app || m_fetchingPayAccount)
        return;
    // The button can still be on screen although the payment is recorded by now; rebuilding the
    // bar removes it.
    if (isPaidHere()) {
        setNavigationItem();
        return;
    }
    // Both texts take one part per goods entry, separated by spaces. Goods A with 颜色:红 and B
    // without attributes give the names "A B" and the descriptions "A(颜色:红) B()".
    std::string names, descriptions;
    for (const auto& item : goods()) {
        if (!names.empty()) {
            names += " ";
            descriptions += " ";
        }
        names += entryText("goods_name", item);
        descriptions += entryText("goods_name", item) + "(" + description4Attributes(arrayOf("goods_attr", item)) + ")";
    }
    // Replaces whatever order the application held. This has to happen before the request, because
    // the reply handler merges the account into app->order() and not into m_order.
    app->order() = PayingOrder::startForOrderDetail(m_order, names, descriptions);
    sendRequest4AlixpayKeys();
}

void OrderViewController::sendRequest4AlixpayKeys()
{
    // Set before sending, so that an answer can never arrive first and then have its reset
    // overwritten.
    m_fetchingPayAccount = true;
    PortalOperations::send(*dataCenter(),
                           PortalOperations::getPayAccount(value::integerValue(entry("company_id", m_order))));
}

void OrderViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                  const std::string& dataString,
                                                                                  const Value& userInfo)
{
    // Reset before anything is decoded, so that every way out of this method, the failed ones
    // included, lets the button work again.
    if (entry("operate", userInfo) == Value("GetPayAccount"))
        m_fetchingPayAccount = false;
    // ServerReply's log line leaves the "GetPayAccount" msg out: it holds the signing key.
    ServerReply reply = ServerReply::decode(dataString, userInfo, kOrderClassName);
    // An account reply that succeeds but carries no object is treated like a failed load, because
    // there would be nothing to merge into the order.
    if (!reply.succeeded() || (reply.operate == "GetPayAccount" && !reply.decodedMsg().is_object())) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    auto app = AppDelegate::shared();
    if (reply.operate != "GetPayAccount" || !app)
        return;
    // Paid meanwhile (a result that came while the account was on its way): nothing to hand over.
    if (isPaidHere()) {
        setNavigationItem();
        return;
    }
    // A reference into the application's state: the merged account and the "state" written during
    // the hand-over both end up in the order the application holds.
    Value& order = app->order();
    // Must precede the hand-over, which builds the payment data from this order.
    PayingOrder::mergePayAccount(order, reply.decodedMsg());
    // Kept on disk as on the buy-now road, so that a result arriving after a restart finds it.
    payment_alerts::handOver(order, settings::url("alipay_notify_url"),
                             std::static_pointer_cast<UIAlertViewDelegate>(selfAs<OrderViewController>()));
}

void OrderViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    // Failures of other operations are left without a message here; the reply handler above can
    // pass such requests on too.
    if (entry("operate", userInfo) != Value("GetPayAccount"))
        return;
    // Needed here as well, because a failed load can be reported without passing through the reply
    // handler.
    m_fetchingPayAccount = false;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("加载失败"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
}

void OrderViewController::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    // The result can be ignored: the install alert is the only one for which this class names
    // itself as delegate.
    payment_alerts::answerInstallAlert(alertView, buttonIndex);
}
