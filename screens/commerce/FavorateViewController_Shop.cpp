/*
 * Runs one table screen for six lists, chosen by m_type: four kinds of favourites, the orders and
 * the cart. A request goes out through sendRequestThatIsMore, its reply fills m_dataSource, and
 * the table methods read rows from there. Favourites and orders are flat records, while the cart
 * is an array of shop groups, each with its "shopItems" and a "selected" state. Selection changes
 * are written to that data first, then setNavigationItem recomputes the total, the select-all
 * button and the bottom bar before the table reloads. Deletes are registered in m_sending, and the
 * reply says which row to remove.
 */
#include "screens/commerce/FavorateViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/AreaTree.h"
#include "data/DataUtil.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/Money.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/OrderViewController.h"
#include "screens/commerce/RecordFields.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/HomepageCell.h"
#include "ui/KXUIKit.h"
#include "ui/ProductCell.h"
#include "ui/RowText.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

#include <cstdio>

namespace {

constexpr const char* kFavorateShopClassName = "FavorateViewController_Shop";
constexpr double kAnimationDuration = 0.314;
constexpr double kNavigationBarHeight = 44;

using RecordFields::entry;

using RecordFields::entryText;

using RecordFields::count;

// The states are 0 for none, 1 for all and 2 for some; an unexpected value gets the image for
// none.
std::string checkImageFor(const Value& selected)
{
    const long long state = value::integerValue(selected);
    return state == 1 ? "全选@2x" : state == 2 ? "部分选中@2x" : "反选@2x";
}

std::string formatted(const char* format, double value)
{
    // snprintf never writes past the buffer and cuts longer results. "%.1f" with 2 gives "2.0".
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A shop group and every one of its rows take one state, "0" or "1".
void selectGroup(Value& group, const std::string& state)
{
    // States are stored as text, while readers convert them with integerValue.
    group["selected"] = state;
    if (group["shopItems"].is_array())
        for (auto& row : group["shopItems"])
            row["selected"] = state;
}

// The list's cell for a reuse identifier: a reused one, or a new one made by `init`.
template <class Cell>
std::shared_ptr<Cell> reusedCell(UITableView* tableView, const char* identifier,
                                 void (Cell::*init)(UITableViewCellStyle, const std::string&), bool* made = nullptr)
{
    auto cell = std::dynamic_pointer_cast<Cell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    // Tells the caller that the cell is new, so that one-time set-up such as backgrounds isn't
    // repeated on reused cells.
    if (made)
        *made = !cell;
    if (!cell) {
        cell = alloc<Cell>();
        ((*cell).*init)(UITableViewCellStyle::Default, identifier);
    }
    return cell;
}

}  // namespace

// The returned text also serves as the key that setNavigationItem passes to localized(). The
// default branch is the cart, as initialisation admits no kind beyond it.
std::string FavorateViewController_Shop::titleFor(int favorateType)
{
    switch (favorateType) {
    case kProducts: return "产品收藏";
    case kDemands: return "求购收藏";
    case kNews: return "资讯收藏";
    case kShops: return "商铺收藏";
    case kOrders: return "我的订单";
    default: return "购物车";
    }
}

double FavorateViewController_Shop::rowHeightFor(int favorateType)
{
    // Relies on orders and the cart having the highest kind numbers. These two use AlixPayCell,
    // whose layout assumes its own row height.
    return favorateType >= kOrders ? AlixPayCell::kRowHeight : 61;
}

// The fee is charged once per row, not per piece: price 12.50, quantity 2 and fee 5.00 give 2500 +
// 500 = 3000 hundredths. Parts that can't be read count as 0. Subclasses override this to change
// what the total includes.
std::int64_t FavorateViewController_Shop::cartRowAmount(const Value& row) const
{
    const std::int64_t price = Money::hundredthsFromValue(entry("goods_price", row)).value_or(0);
    const std::int64_t number = Money::hundredthsFromValue(entry("goods_number", row)).value_or(0);
    const std::int64_t fee = Money::hundredthsFromValue(entry("fee", row)).value_or(0);
    return fee + Money::multiplyHundredths(price, number).value_or(0);
}

std::string FavorateViewController_Shop::cartHeaderText(const Value& group) const
{
    return entryText("companyname", group);
}

// Call this before the view loads, since viewDidLoad builds the layout from the kind.
void FavorateViewController_Shop::initWithUserId_favorateType(long long userId, int favorateType)
{
    KXViewController::init();
    m_userId = userId;
    // A kind outside the range kProducts to kCart falls back to products, so later branches can
    // rely on a known value.
    m_type = favorateType >= kProducts && favorateType <= kCart ? favorateType : kProducts;
    m_page = 1;
    m_dataSource = Value::array();
    m_selectedIndex = 0;
}

// Called not only at start-up but after cart changes too, because for the cart it leads on to
// recomputeCart().
void FavorateViewController_Shop::setNavigationItem()
{
    setTitle(localized(titleFor(m_type)));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<FavorateViewController_Shop>(), &FavorateViewController_Shop::back));
    if (!isCart())
        return;
    recomputeCart();
}

// Adds everything up again from the rows instead of adjusting the old total, so it is correct
// after any mix of ticks, deletes and fetches. Only the rows' own states count; the group states
// are not read.
void FavorateViewController_Shop::recomputeCart()
{
    m_totalHundredths = 0;
    int rows = 0, selected = 0;
    for (const auto& group : m_dataSource) {
        // A group without a row array adds neither rows nor money.
        const Value items = entry("shopItems", group);
        if (!items.is_array())
            continue;
        for (const auto& row : items) {
            ++rows;
            if (value::integerValue(entry("selected", row)) == 1) {
                m_totalHundredths += cartRowAmount(row);
                ++selected;
            }
        }
    }
    // None is tested first, so an empty cart, with 0 of 0 rows selected, reads as 0 and not as
    // all. Two of three rows give 2.
    m_allSelection = selected == 0 ? 0 : selected == rows ? 1 : 2;
    // The button is built anew each time, with the image for the new state, and replaces the old
    // one in the navigation bar.
    m_bSelectAll = themedImageButton(checkImageFor(Value(m_allSelection)), "");
    m_bSelectAll->addTarget_action_forControlEvents(selfAs<FavorateViewController_Shop>(),
                                                    &FavorateViewController_Shop::OhMySky, UIControlEventTouchUpInside);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(m_bSelectAll);
    navigationItem()->setRightBarButtonItem(item);
    showCartBar(selected);
}

void FavorateViewController_Shop::showCartBar(int selectedRows)
{
    // The bar's views exist only for the cart and only once viewDidLoad has built them. The first
    // setNavigationItem call comes earlier and ends here.
    if (!m_lPrice || !m_bCheckout)
        return;
    UIView::animateWithDuration_animations(kAnimationDuration, [&] {
        m_lPrice->setText("¥" + Money::textFromHundredths(m_totalHundredths));
        const std::string settle = localized("结算");
        // The number is of selected rows, not of pieces: two rows give "结算(2)", and none gives the
        // bare caption.
        m_bCheckout->setTitle_forState(selectedRows == 0 ? settle : settle + "(" + std::to_string(selectedRows) + ")",
                                       UIControlStateNormal);
    });
}

void FavorateViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<FavorateViewController_Shop>();
    const double W = view()->frame().size.width;
    const double viewHeight = view()->frame().size.height;

    // The order segments: "未完成" and "已完成" over a strip, the highlight under the chosen one.
    auto strip = themedImageNamed("群组底色块@2x");
    // Other lists get a height of 0, as do orders when the theme has no strip image. The segments
    // then take no room and the table starts at the top.
    const double H = m_type == kOrders && strip ? strip->size().height : 0;
    auto ivStrip = alloc<UIImageView>();
    ivStrip->initWithFrame(CGRectMake(0, 0, W, H));
    ivStrip->setImage(strip);
    view()->addSubview(ivStrip);
    for (int i = 0; i < 2; ++i) {
        // The index becomes the button's tag, from which buttonClicked tells the two segments
        // apart.
        m_segments[i] = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
            CGRectMake(i * W / 2, 0, W / 2, H), UIButtonType::Custom, i, localized(i == 0 ? "未完成" : "已完成"),
            nullptr, nullptr, self, &FavorateViewController_Shop::buttonClicked);
        m_segments[i]->setTitleColor_forState(UIColor::blackColor(), UIControlStateNormal);
        // Clipping is needed for the zero-height case: without it the titles would still be drawn
        // outside their frames.
        m_segments[i]->setClipsToBounds(true);
        view()->addSubview(m_segments[i]);
    }
    m_ivfloating = alloc<UIImageView>();
    m_ivfloating->initWithFrame(m_segments[0]->frame());
    m_ivfloating->setImage(themedImageNamed("群组底色块-选中@2x"));
    m_ivfloating->setClipsToBounds(true);
    // Placed beneath the first segment, and so beneath the second too, which keeps both titles
    // visible over the highlight.
    view()->insertSubview_belowSubview(m_ivfloating, m_segments[0]);

    // The cart's bottom bar: the caption, the total and the settle button.
    const double barHeight = isCart() ? kCartBarHeight : 0;
    auto bar = alloc<UIView>();
    // The same deductions return in the table's height, so the two meet when there is no overlap.
    // With a 480-point view and no bar, the table ends at 480 - 44 - 20 = 416.
    bar->initWithFrame(CGRectMake(0, viewHeight - kNavigationBarHeight - barHeight - 20, W, barHeight));
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->setClipsToBounds(true);
    view()->addSubview(bar);
    // m_bCheckout and m_lPrice stay null in the other lists, which is what showCartBar() tests.
    if (isCart()) {
        auto caption = alloc<UILabel>();
        caption->initWithFrame(CGRectMake(0, 0, 80, barHeight));
        caption->setBackgroundColor(UIColor::clearColor());
        caption->setTextAlignment(NSTextAlignment::Center);
        caption->setTextColor(UIColor::lightGrayColor());
        caption->setText(localized(" 总金额："));
        bar->addSubview(caption);
        auto normal = themedImageNamed("结算按钮-1@2x");
        // Without the image the button keeps a usable 100 by 32 area.
        const CGSize size = normal ? normal->size() : CGSizeMake(100, 32);
        m_bCheckout = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
            CGRectMake(W - size.width, (barHeight - size.height) / 2, size.width, size.height), UIButtonType::Custom, 0,
            localized("结算"), normal, themedImageNamed("结算按钮-2@2x"), self, &FavorateViewController_Shop::checkOut);
        bar->addSubview(m_bCheckout);
        m_lPrice = alloc<UILabel>();
        // The button comes first because the label fills what is left between caption and button:
        // with a width of 320 and a 100-point button it runs from 80 to 220, 140 points.
        m_lPrice->initWithFrame(CGRectMake(80, 0, m_bCheckout->frame().origin.x - 80, barHeight));
        m_lPrice->setBackgroundColor(UIColor::clearColor());
        m_lPrice->setTextColor(UIColor::redColor());
        m_lPrice->setText("¥0.00");
        bar->addSubview(m_lPrice);
    }

    // The order list comes whole: it refreshes but has no next page to load.
    m_tableView =
        makeListTable(CGRectMake(0, H, 320, viewHeight - kNavigationBarHeight - barHeight - H - 20 + tableOverlap()),
                      self, {.refresh = !isCart(), .loadMore = m_type <= kShops});
    view()->addSubview(m_tableView);
    if (tableOverlap() > 0) {
        // The bar stays whole and tappable over the table's lower edge, and the last row can still
        // be scrolled clear of it.
        view()->bringSubviewToFront(bar);
        UIEdgeInsets inset = m_tableView->contentInset();
        // Without a bar nothing covers the table's lower edge, so the inset stays as it was.
        inset.bottom += barHeight > 0 ? tableOverlap() : 0;
        m_tableView->setContentInset(inset);
    }

    // Set between the first setNavigationItem call, which left 0 for the still empty cart, and the
    // first fetch. parse() copies this state to each group and row, so a newly opened cart starts
    // fully selected.
    m_allSelection = 1;
    sendRequestThatIsMore(false);
}

// A reply can still arrive after this. It updates the data and skips the views, because the
// handlers test m_tableView and m_lPrice before using them.
void FavorateViewController_Shop::viewDidUnload()
{
    KXViewController::viewDidUnload();
    if (m_tableView)
        m_tableView->detachDelegates();
    m_tableView.reset();
    m_lPrice.reset();
    m_ivfloating.reset();
}

void FavorateViewController_Shop::back()
{
    // Holds the controller until this method returns, as leaving the screen may release its last
    // other owner.
    auto keep = selfAs<FavorateViewController_Shop>();
    if (m_tableView)
        m_tableView->detachDelegates();
    KXViewController::back();
}

// ---- requests -----------------------------------------------------------------------------------------

void FavorateViewController_Shop::sendRequestThatIsMore(bool more)
{
    // Loading a further page shows no overlay, so the rows already there stay readable.
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    // A further page is asked for as m_page + 1, but m_page itself moves only when rows arrive, so
    // a failed or empty attempt asks for the same page again. A plain fetch sends m_page as it
    // stands; a caller who wants the first page must reset it. Orders send 1 for the first segment
    // and 2 for the second.
    if (m_type <= kShops)
        PortalOperations::send(*dataCenter(),
                               PortalOperations::showcollection(m_userId, m_type, more ? m_page + 1 : m_page, more));
    else if (m_type == kOrders)
        PortalOperations::send(*dataCenter(),
                               PortalOperations::orderLists(m_userId, m_selectedIndex == 0 ? 1 : 2, more));
    else
        PortalOperations::send(*dataCenter(), PortalOperations::shopCarList(m_userId, more));
}

// Cart rows need a section as well as a row, so the cart is turned away here and uses the
// index-path variant.
void FavorateViewController_Shop::sendDeleteFavorationRequestWithIndex(int row)
{
    if (row < 0 || row >= count(m_dataSource) || isCart())
        return;
    // The row number is handed over with the request, and the reply handler takes "index" from
    // userInfo to find the record to erase.
    const PortalRequest request = m_type == kOrders
        ? PortalOperations::delOrder(entry("orderid", m_dataSource[std::size_t(row)]), m_userId, row)
        : PortalOperations::delcollection(entry(m_type == kShops ? "shopId" : "id", m_dataSource[std::size_t(row)]),
                                          m_type, m_userId, row);
    // Refused while the same operation is still out, so a repeated swipe sends nothing.
    if (!m_sending.begin(request.operate))
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    PortalOperations::send(*dataCenter(), request);
}

void FavorateViewController_Shop::sendDeleteFavorationRequestWithIndexPath(const NSIndexPath& indexPath)
{
    const Value* row = cartRow(indexPath);
    if (!row)
        return;
    const PortalRequest request = PortalOperations::delShopCarLine(entry("cartid", *row), int(indexPath.row));
    if (!m_sending.begin(request.operate))
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    // Recorded only after begin() has accepted the request; a refused delete must not redirect the
    // reply of the one already under way.
    m_deletingGroup = indexPath.section;
    PortalOperations::send(*dataCenter(), request);
}

// Returns a pointer into m_dataSource, or null outside the cart or for an index past its bounds.
// Use it at once: erasing rows or replacing the list makes it invalid.
Value* FavorateViewController_Shop::cartRow(const NSIndexPath& indexPath)
{
    if (!isCart() || indexPath.section < 0 || indexPath.section >= count(m_dataSource))
        return nullptr;
    Value& items = m_dataSource[std::size_t(indexPath.section)]["shopItems"];
    if (indexPath.row < 0 || indexPath.row >= count(items))
        return nullptr;
    return &items[std::size_t(indexPath.row)];
}

void FavorateViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                          const std::string& dataString,
                                                                                          const Value& userInfo)
{
    // Closed before the outcome is examined, so rows can be edited again whether the operation
    // succeeded or not.
    m_sending.endFor(userInfo);
    ServerReply reply = ServerReply::decode(dataString, userInfo, kFavorateShopClassName);
    // A reply in which the portal reports failure takes the same path as a request that got no
    // usable reply.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    const std::string& operate = reply.operate;
    const bool more = value::boolValue(entry("more", userInfo));
    if (operate == "delcollection" || operate == "DelOrder") {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交成功"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
        const long long index = value::integerValue(entry("index", userInfo));
        // The list may have changed since the request left, so the index is checked again before
        // erasing.
        if (index >= 0 && index < count(m_dataSource))
            m_dataSource.erase(std::size_t(index));
    } else if (operate == "DelShopCar") {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交成功"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
        const long long index = value::integerValue(entry("index", userInfo));
        // The reply carries only the row; its group comes from m_deletingGroup. Both are checked
        // against the current data.
        if (m_deletingGroup >= 0 && m_deletingGroup < count(m_dataSource)) {
            Value& items = m_dataSource[std::size_t(m_deletingGroup)]["shopItems"];
            if (index >= 0 && index < count(items))
                items.erase(std::size_t(index));
        }
        m_deletingGroup = -1;
        // The row is already gone locally, so the bar shows the new total at once, and the fetch
        // that follows brings the portal's own version of the cart.
        recomputeCart();
        sendRequestThatIsMore(false);
    } else if (operate == "showcollection") {
        hideLoadingView();
        const Value rows = reply.decodedMsg();
        // A plain fetch replaces the list, while a further page is appended to it.
        if (!more)
            m_dataSource = Value::array();
        if (rows.is_array()) {
            // An empty page leaves the counter alone, so the next attempt doesn't skip one.
            if (more && !rows.empty())
                ++m_page;
            for (const auto& row : rows)
                m_dataSource.push_back(row);
        }
    } else if (operate == "OrderLists") {
        hideLoadingView();
        if (!more)
            m_dataSource = Value::array();
        // What the portal now knows of orders paid on this device.
        if (auto app = AppDelegate::shared())
            app->portalListedOrders(reply.msg);
        if (reply.msg.is_array())
            for (const auto& row : reply.msg)
                m_dataSource.push_back(row);
    } else if (operate == "ShopCarList") {
        hideLoadingView();
        // The groups must be in place before setNavigationItem, which sums them.
        parse(reply.msg);
        setNavigationItem();
    } else {
        // An unknown operation changed no data, so the table isn't reloaded.
        return;
    }
    if (m_tableView)
        m_tableView->reloadData();
}

// Reached from the handler above as well, where the operation has already been closed.
void FavorateViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    m_sending.endFor(userInfo);
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    const Value operate = entry("operate", userInfo);
    if (operate == Value("delcollection") || operate == Value("DelOrder") || operate == Value("DelShopCar")) {
        // Forgets the group so that it can't be applied to a later reply. The rows were never
        // removed, and the list needs no reload.
        m_deletingGroup = -1;
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交失败"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
        return;
    }
    // A hook: what happens to the cart bar after a failed fetch is left to the class in use.
    if (operate == Value("ShopCarList"))
        cartFetchFailed();
    // Said over the list; the next pull asks again (the cart, which is not pulled: its next
    // opening, or the fetch after a deleted row or a popped address form).
    showLoadingFailed(userInfo);
    // Both order segments share this array. Rows kept after a failed switch would stand under the
    // other segment's highlight.
    if (operate == Value("OrderLists"))
        m_dataSource = Value::array();
    // Reloading ends a running refresh or load-more; the rows already shown stay.
    if (m_tableView)
        m_tableView->reloadData();
}

// Turns the portal's flat cart rows into groups by "companyname", in order of first appearance:
// rows of shops A, B, A become A with two rows and B with one.
void FavorateViewController_Shop::parse(const Value& msg)
{
    // The rows are the first element of the message, so an empty one has to be turned away before
    // msg[0] is read.
    if (!isCart() || !msg.is_array() || msg.empty())
        return;
    Value groups = Value::array();
    const std::string start = std::to_string(m_allSelection);
    const Value& rows = msg[0];
    if (rows.is_array()) {
        for (const auto& row : rows) {
            const Value name = entry("companyname", row);
            Value* group = nullptr;
            for (auto& g : groups)
                if (g["companyname"] == name) {
                    // Leaving the inner loop here gives each name a single group.
                    group = &g;
                    break;
                }
            if (!group) {
                Value g = Value::object();
                g["companyname"] = name;
                g["shopItems"] = Value::array();
                g["selected"] = start;
                groups.push_back(std::move(g));
                // Taken after push_back, since growing the array can move its elements. The
                // pointer is used only within this pass, before another group can be added.
                group = &groups[groups.size() - 1];
            }
            // A row that isn't an object becomes an empty one, so the state can be written to it.
            Value copy = row.is_object() ? row : Value::object();
            copy["selected"] = start;
            (*group)["shopItems"].push_back(std::move(copy));
        }
    }
    m_dataSource = std::move(groups);
    DataUtil::nslog(m_dataSource);
}

// ---- segments, selection, check-out ---------------------------------------------------------------------

void FavorateViewController_Shop::buttonClicked(UIButton* sender)
{
    // Set before the request below, which reads it to choose the order status. Any tag other than
    // 1 means the first segment.
    m_selectedIndex = sender->tag() == 1 ? 1 : 0;
    UIView::animateWithDuration_animations(kAnimationDuration, [&] {
        CGRect f = m_ivfloating->frame();
        // On a 320-point view each segment is 160 wide, so the highlight stands at 0 or 160.
        f.origin.x = sender->frame().size.width * m_selectedIndex;
        m_ivfloating->setFrame(f);
    });
    sendRequestThatIsMore(false);
}

// The cell reports only itself; its index path leads to the record. The state flips in the data,
// and the reload then brings the cell's check image into line.
void FavorateViewController_Shop::buttonClickedInAlixPayCell(AlixPayCell* cell)
{
    Value* row = cell ? cartRow(cell->indexPath()) : nullptr;
    // An index path that no longer matches a row is ignored. Past this test the section is known
    // to be valid.
    if (!row)
        return;
    (*row)["selected"] = value::integerValue(entry("selected", *row)) == 1 ? "0" : "1";
    Value& group = m_dataSource[std::size_t(cell->indexPath().section)];
    // The group state is counted again from its rows, with the same three values as the whole
    // cart: one of three rows selected gives "2".
    long selected = 0;
    for (const auto& r : group["shopItems"])
        selected += value::integerValue(entry("selected", r)) == 1 ? 1 : 0;
    group["selected"] = selected == 0 ? "0" : selected == count(group["shopItems"]) ? "1" : "2";
    setNavigationItem();
    // Reloading the section also rebuilds its header, which shows the group's state.
    if (m_tableView)
        m_tableView->reloadSections_withRowAnimation({cell->indexPath().section}, UITableViewRowAnimation::None);
}

// Both buttons in a shop header lead here. Neither carries the section; the tag of the header view
// they sit in does.
void FavorateViewController_Shop::shopClicked(UIButton* sender)
{
    auto header = sender ? sender->superview() : nullptr;
    if (!header || header->tag() < 0 || header->tag() >= count(m_dataSource))
        return;
    Value& group = m_dataSource[std::size_t(header->tag())];
    // A partly selected group, state 2, becomes fully selected first; only a full one is cleared.
    const std::string state = value::integerValue(entry("selected", group)) == 1 ? "0" : "1";
    selectGroup(group, state);
    setNavigationItem();
    if (m_tableView)
        m_tableView->reloadSections_withRowAnimation({long(header->tag())}, UITableViewRowAnimation::None);
}

// The button over the whole cart follows the same rule: none or some becomes all, and all becomes
// none. setNavigationItem then derives m_allSelection from the rows again, so an empty cart
// returns to 0.
void FavorateViewController_Shop::OhMySky(UIButton*)
{
    m_allSelection = m_allSelection == 1 ? 0 : 1;
    const std::string state = std::to_string(m_allSelection);
    for (auto& group : m_dataSource)
        selectGroup(group, state);
    setNavigationItem();
    if (m_tableView)
        m_tableView->reloadData();
}

void FavorateViewController_Shop::checkOut(UIButton*)
{
    // The total comes from the last recomputeCart() and is 0 when no row is selected.
    if (m_totalHundredths == 0) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", localized("您尚未选择要购买的商品，不能进行结算操作！"), {}, localized("我知道了"), {});
        alert->show();
        return;
    }
    Value ids = Value::array();
    for (const auto& group : m_dataSource)
        for (const auto& row : group["shopItems"])
            if (value::integerValue(entry("selected", row)) == 1)
                ids.push_back(value::integerValue(entry("id", row)));
    auto app = AppDelegate::shared();
    if (!app)
        return;
    app->setAreas(AreaTree::readCachedTree(AreaTree::cachedTreePath()));
    // The order is left in the app delegate, not handed to the form, which receives only its flags
    // and product id. It is in place before the form appears.
    app->order() = PayingOrder::startForCart(app->userId(), ids, m_totalHundredths);
    auto form = alloc<AddressViewController>();
    form->init();
    form->setPayImmediately(false);
    form->setProductId(0);
    // As the form's delegate this screen is told when it is popped, and fetches the cart again.
    form->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<FavorateViewController_Shop>()));
    if (auto nav = navigationController())
        nav->pushViewController_animated(form, true);
}

void FavorateViewController_Shop::kxViewControllerWillBePopped(KXViewController* controller)
{
    // Orders or cart contents may have changed on these two pages. Other controllers, and null,
    // fail both casts and cause no fetch.
    if (dynamic_cast<AddressViewController*>(controller) || dynamic_cast<OrderViewController*>(controller))
        sendRequestThatIsMore(false);
}

// ---- table ---------------------------------------------------------------------------------------------------

long FavorateViewController_Shop::numberOfSectionsInTableView(UITableView*)
{
    // The cart has one section per shop; the other lists use a single one.
    return isCart() ? count(m_dataSource) : 1;
}

long FavorateViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long section)
{
    if (!isCart())
        return count(m_dataSource);
    if (section < 0 || section >= count(m_dataSource))
        return 0;
    return count(entry("shopItems", m_dataSource[std::size_t(section)]));
}

std::optional<double> FavorateViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return rowHeightFor(m_type);
}

std::optional<double> FavorateViewController_Shop::tableView_heightForHeaderInSection(UITableView*, long)
{
    // Zero height leaves no gap above the lists without shop headers.
    return isCart() ? kCartHeaderHeight : 0;
}

std::shared_ptr<UIView> FavorateViewController_Shop::tableView_viewForHeaderInSection(UITableView* tableView,
                                                                                      long section)
{
    if (!isCart() || section < 0 || section >= count(m_dataSource))
        return nullptr;
    const Value& group = m_dataSource[std::size_t(section)];
    const double width = tableView->frame().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, kCartHeaderHeight));
    header->setBackgroundColor(UIColor::whiteColor());
    // shopClicked finds its group through this tag, so the headers have to be rebuilt whenever
    // groups are added or removed.
    header->setTag(int(section));
    auto label = alloc<UILabel>();
    // At a width of 320 the label covers 10 to 280 and the touch area 280 to 310, so they don't
    // overlap.
    label->initWithFrame(CGRectMake(10, 0, width - 50, kCartHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(cartHeaderText(group));
    header->addSubview(label);
    auto self = selfAs<FavorateViewController_Shop>();
    // A 30 by 30 invisible button gives the small check image a larger touch area; both share one
    // handler.
    const CGRect clearFrame = CGRectMake(width - 40, 0, 30, 30);
    auto clear = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
        clearFrame, UIButtonType::Custom, 0, "", nullptr, nullptr, self, &FavorateViewController_Shop::shopClicked);
    header->addSubview(clear);
    auto image = themedImageNamed(checkImageFor(entry("selected", group)));
    const CGSize size = image ? image->size() : CGSizeMake(22, 22);
    auto check = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
        CGRectMake(CGRectGetMidX(clearFrame) - size.width / 2, CGRectGetMidY(clearFrame) - size.height / 2, size.width,
                   size.height),
        UIButtonType::Custom, 0, "", nullptr, nullptr, self, &FavorateViewController_Shop::shopClicked);
    check->setImage_forState(image, UIControlStateNormal);
    header->addSubview(check);
    return header;
}

// Cells are reused across records, so each branch fills in its content again on every call and
// leaves only unchanging set-up to the moment of creation.
std::shared_ptr<UITableViewCell>
FavorateViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (isCart()) {
        bool made = false;
        auto cell =
            reusedCell<AlixPayCell>(tableView, "trolleyCell", &AlixPayCell::initWithStyle_reuseIdentifier, &made);
        if (made)
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        const Value* rowPtr = cartRow(indexPath);
        // A missing row gives an empty record: blank texts and a price of "0.00".
        const Value row = rowPtr ? *rowPtr : Value::object();
        cell->setDelegate(std::static_pointer_cast<AlixPayCellDelegate>(selfAs<FavorateViewController_Shop>()));
        // Has to precede setCount and setPrice, which build their text for the current kind.
        cell->setType(AlixPayCell::kCart);
        // Renewed on every pass: a tap is resolved through this path, and a reused cell still
        // holds that of its former row.
        cell->setIndexPath(indexPath);
        cell->ivProduct()->setImageUrl(entryText("picture1", row));
        // The extra line keeps a short name at the top of the two-line label, which centres its
        // text vertically.
        cell->lTitle()->setText(entryText("goods_name", row) + "\n ");
        cell->setCount(formatted("%.1f", value::doubleValue(entry("goods_number", row))));
        cell->setPrice(Money::twoDecimalText(entry("goods_price", row)).value_or("0.00"));
        cell->setChecked(value::integerValue(entry("selected", row)) != 0);
        return cell;
    }
    // A negative row wraps to a huge number here, but the index is used only after the range test
    // below.
    const std::size_t index = std::size_t(indexPath.row);
    const Value record =
        indexPath.row >= 0 && indexPath.row < count(m_dataSource) ? m_dataSource[index] : Value::object();
    switch (m_type) {
    case kProducts: {
        auto cell =
            reusedCell<ProductCell>(tableView, "supplyCell", &ProductCell::initWithStyleForProduct_reuseIdentifier);
        cell->showRecord(record);
        cell->setBackgroundColor(UIColor::clearColor());
        return cell;
    }
    case kDemands: {
        auto cell = tableView->dequeueReusableCellWithIdentifier("demandCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "demandCell");
            // Done once per cell, as the backgrounds depend on the kind of row and not on its
            // record.
            setStretchedRowBackgrounds(*cell, UIImage::imageNamed("求购-列表详情无图-底图"),
                                       UIImage::imageNamed("求购-列表详情无图-底图被选中"), rowBackgroundHeight());
        }
        cell->textLabel()->setText(entryText("title", record));
        cell->detailTextLabel()->setText(row_text::decodedDescription(entryText("description", record)));
        auto arrow = alloc<UIImageView>();
        arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
        cell->setAccessoryView(arrow);
        cell->setBackgroundColor(UIColor::clearColor());
        return cell;
    }
    case kNews: {
        auto cell = reusedCell<HomepageCell>(tableView, "homepageViewCell",
                                             &HomepageCell::initWithStyleForShop_reuseIdentifier);
        cell->showRecord(record);
        return cell;
    }
    case kShops: {
        auto cell = reusedCell<ShopCell>(tableView, "shopCell", &ShopCell::initWithStyleForShop_reuseIdentifier);
        cell->showRecord(record);
        return cell;
    }
    // Orders leave the switch here and are built below.
    default: break;
    }
    bool made = false;
    auto cell = reusedCell<AlixPayCell>(tableView, "orderCell", &AlixPayCell::initWithStyle_reuseIdentifier, &made);
    if (made) {
        setStretchedRowBackgrounds(*cell, UIImage::imageNamed("求购-列表详情无图-底图"),
                                   UIImage::imageNamed("求购-列表详情无图-底图被选中"), rowBackgroundHeight());
    }
    // As in the cart, the kind goes first because the count and price texts depend on it.
    cell->setType(AlixPayCell::kOrder);
    cell->ivProduct()->setImageUrl(entryText("picture1", record));
    cell->lTitle()->setText(entryText("goods_name", record) + "\n\n");
    const std::string added = entryText("add_time", record);
    // Keeps the part before the first space: "2000-01-02 03:04:05" becomes "2000-01-02". Without a
    // space find() returns npos and the whole text stays.
    cell->lDate()->setText(localized("订单日期：") + added.substr(0, added.find(' ')));
    cell->lCode()->setText(localized("订单编号：") + entryText("order_no", record));
    // Orders count whole items, unlike the cart's quantities with one decimal.
    cell->setCount(std::to_string(value::integerValue(entry("goodscount", record))));
    cell->setPrice(Money::twoDecimalText(entry("total_fee", record)).value_or("0.00"));
    return cell;
}

void FavorateViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    // Tapping a cart row opens nothing; its selection is changed with the check button.
    if (isCart() || indexPath.row < 0 || indexPath.row >= count(m_dataSource))
        return;
    const Value& record = m_dataSource[std::size_t(indexPath.row)];
    std::shared_ptr<UIViewController> page;
    if (m_type == kShops) {
        auto shop = alloc<ShopViewController_Shop>();
        shop->initWithShop(record);
        page = shop;
    } else if (m_type == kOrders) {
        auto order = alloc<OrderViewController>();
        // The second segment lists the finished orders, so its index serves as the flag.
        order->initWithOrder_finshed(record, m_selectedIndex == 1);
        // Lets the list fetch again once the order page is popped.
        order->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<FavorateViewController_Shop>()));
        page = order;
    } else {
        auto detail = alloc<DetailViewController_Shop>();
        detail->initWithType_detail(m_type == kProducts      ? DetailTypeProduct
                                        : m_type == kDemands ? DetailTypeDemand
                                                             : DetailTypeNews,
                                    record);
        page = detail;
    }
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void FavorateViewController_Shop::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    // The call is virtual, so a subclass's own choice of page applies to the accessory as well.
    tableView_didSelectRowAtIndexPath(tableView, indexPath);
}

std::optional<std::string>
FavorateViewController_Shop::tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*,
                                                                                         const NSIndexPath&)
{
    // Removing an order is labelled as cancelling it; the other lists say delete.
    return localized(m_type == kOrders ? "取消" : "删除");
}

bool FavorateViewController_Shop::tableView_canEditRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    // A pending delete names its row by number. If rows 2 and 5 were both under way, erasing 2
    // would turn 5 into 4 and the second reply would hit the wrong record.
    return !m_sending.isSendingAny();
}

void FavorateViewController_Shop::tableView_commitEditingStyle_forRowAtIndexPath(UITableView*,
                                                                                 UITableViewCellEditingStyle style,
                                                                                 const NSIndexPath& indexPath)
{
    if (style != UITableViewCellEditingStyle::Delete)
        return;
    if (isCart())
        sendDeleteFavorationRequestWithIndexPath(indexPath);
    else
        sendDeleteFavorationRequestWithIndex(int(indexPath.row));
}

// ---- pull to refresh, load more ---------------------------------------------------------------------------------

void FavorateViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kFavorateShopClassName);
    // Reset before the request, because a plain fetch sends m_page unchanged.
    m_page = 1;
    tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void FavorateViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kFavorateShopClassName);
    // m_page is left alone here and advances when the reply brings rows.
    sendRequestThatIsMore(true);
}

void FavorateViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView*)
{
    // Keeps the offset at which a movement starts; the two forwarding methods below pass it to the
    // table as their reference point.
    if (m_tableView)
        m_point = m_tableView->contentOffset();
}

void FavorateViewController_Shop::scrollViewWillBeginDragging(UIScrollView*)
{
    if (m_tableView)
        m_point = m_tableView->contentOffset();
}

void FavorateViewController_Shop::scrollViewDidScroll(UIScrollView*)
{
    // Scroll events can still arrive after the view was unloaded, when the table is gone.
    if (m_tableView)
        m_tableView->forwardScrollFrom(m_point);
}

void FavorateViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView*, bool)
{
    if (m_tableView)
        m_tableView->forwardEndDraggingFrom(m_point);
}
