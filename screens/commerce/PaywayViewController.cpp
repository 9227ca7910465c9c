/*
 * Lets the user choose how to pay the application's current order, places the order on the server
 * if that has not happened yet, and completes it. A tap records the choice, then takes one of
 * three roads: straight to completion when the order has an id, an upload for a single product, or
 * a conversion of the shopping cart. The upload's reply writes the server's number and id into the
 * shared order before completing it, whereas the cart's reply only offers the way back. The choice
 * and the upload flag are kept as members because they must survive until the reply arrives.
 */
#include "screens/commerce/PaywayViewController.h"

#include "app/AppDelegate.h"
#include "data/DataUtil.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/KXAlixPay.h"
#include "payment/Money.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/commerce/PaymentAlerts.h"
#include "screens/commerce/RecordFields.h"
#include "ui/KXAlertView.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kPaywayClassName = "PaywayViewController";
constexpr const char* kGotoOrderCenter = "typeGotoOrderCenter";

// A static inside a function is built at first use, so the maker can be set at any time, even
// during start-up. It is shared by all instances of the screen.
PaywayViewController::OrderListMaker& orderListMaker()
{
    static PaywayViewController::OrderListMaker maker;
    return maker;
}

using RecordFields::entry;

using RecordFields::entryText;

}  // namespace

// Until a maker is set, the order-list button of the cash alert closes the alert without opening a
// list.
void PaywayViewController::setOrderListMaker(OrderListMaker maker) { orderListMaker() = std::move(maker); }

// Ends the registration for the paid notification made in viewDidLoad.
PaywayViewController::~PaywayViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void PaywayViewController::setNavigationItem()
{
    setTitle(localized("支付方式"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", std::static_pointer_cast<KXViewController>(selfAs<PaywayViewController>()),
        &KXViewController::back));
}

void PaywayViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<PaywayViewController>();
    const CGRect bounds = view()->bounds();
    // The view already ends above the navigation bar's successor; no tab bar controller encloses it.
    m_scrollView = alloc<UIScrollView>();
    m_scrollView->initWithFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(true);
    m_scrollView->setAlwaysBounceVertical(true);
    m_scrollView->setAlwaysBounceHorizontal(false);
    view()->addSubview(m_scrollView);

    const auto alipayNormal = themedImageNamed("支付宝付款-1@2x");
    const auto alipayPressed = themedImageNamed("支付宝付款-2@2x");
    const auto cashNormal = themedImageNamed("货到付款-1@2x");
    const auto cashPressed = themedImageNamed("货到付款-2@2x");
    const CGSize size = alipayNormal ? alipayNormal->size() : CGSizeMake(130, 44);
    const double width = m_scrollView->frame().size.width;
    // Two buttons share the width with three equal gaps: at a width of 320 and 130 per button,
    // (320 - 260) / 3 = 20, which puts the buttons at x 20 and x 170. The caption is aligned with
    // the left button through the same gap.
    const double gap = (width - 2 * size.width) / 3;

    m_caption = alloc<UILabel>();
    m_caption->initWithFrame(CGRectMake(gap, 20, width, 30));
    m_caption->setBackgroundColor(UIColor::clearColor());
    m_caption->setText(localized("请选择支付方式"));
    m_scrollView->addSubview(m_caption);
    auto separatorImage = themedImageNamed("分割线@2x");
    auto separator = alloc<UIImageView>();
    separator->initWithImage(separatorImage);
    separator->setFrame(CGRectMake(0, 50, width, separatorImage ? separatorImage->size().height : 1));
    m_scrollView->addSubview(separator);

    // The tag selects the images here and the payment way in buttonClicked. The buttons are
    // collected so that refreshPaidState can hide them.
    auto makeButton = [&](int tag, CGRect frame) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(tag);
        button->setFrame(frame);
        button->setBackgroundImage_forState(tag == kAlipayButton ? alipayNormal : cashNormal, UIControlStateNormal);
        button->setBackgroundImage_forState(tag == kAlipayButton ? alipayPressed : cashPressed,
                                            UIControlStateHighlighted);
        button->addTarget_action_forControlEvents(self, &PaywayViewController::buttonClicked,
                                                  UIControlEventTouchUpInside);
        m_scrollView->addSubview(button);
        m_payButtons.push_back(button);
    };
    if (m_hasAlipay) {
        const double y = CGRectGetMaxY(separator->frame()) + 20;
        // The index serves as both position and tag, so this loop depends on the values of the two
        // button constants.
        for (int i = 0; i < 2; ++i)
            makeButton(i, CGRectMake(size.width * i + gap * (i + 1), y, size.width, size.height));
    } else {
        // With cash as the sole choice the button is centred on a width of 320: at 130 points wide
        // it starts at (320 - 130) / 2 = 95.
        makeButton(kCashButton, CGRectMake((320 - size.width) / 2, 100, size.width, size.height));
    }
    // A view loaded again registers once.
    auto& centre = NSNotificationCenter::defaultCenter();
    centre.removeObserver(this);
    centre.addObserver_selector_name_object(self, &PaywayViewController::refreshPaidState,
                                            PayingOrder::kPaidNotification);
    // The notification reports only payments recorded from now on, so an order paid earlier has to
    // be caught here. It comes last because it needs the caption and the buttons.
    refreshPaidState();
}

// Goes one way only: once the paid state is shown, later calls return at once and nothing brings
// the buttons back.
void PaywayViewController::refreshPaidState()
{
    auto app = AppDelegate::shared();
    if (m_showsPaid || !app || !app->isPaidHere(app->order()))
        return;
    m_showsPaid = true;
    for (const auto& button : m_payButtons)
        button->setHidden(true);
    if (m_caption)
        m_caption->setText(localized("该订单已支付"));
}

// ---- the choice ----------------------------------------------------------------------------------------

void PaywayViewController::buttonClicked(UIButton* sender)
{
    if (!sender)
        return;
    // One upload at a time: taps while the server has not answered yet would place the same
    // order twice, since "orderid" arrives only with the answer.
    if (m_uploading)
        return;
    // Read again when the request is built and when its reply is handled. It is assigned after the
    // upload check, so a tap during an upload cannot change the choice under the pending reply.
    m_alipaying = sender->tag() == kAlipayButton;
    auto app = AppDelegate::shared();
    if (!app)
        return;
    Value& order = app->order();
    // An order paid on this device is never handed over or placed again.
    if (app->isPaidHere(order)) {
        // Brings the screen in line with the recorded payment, in case the buttons are still
        // visible.
        refreshPaidState();
        return;
    }
    // An id other than 0 means the server already has the order, for instance after a hand-over
    // that failed. Another tap then just completes it instead of uploading it again.
    if (value::integerValue(entry("orderid", order)) != 0) {
        ok();
        return;
    }
    // This localized text is what the cart request sends; copyOrder ignores it and writes its own
    // codes.
    order["pay_way"] = localized(m_alipaying ? "支付宝付款" : "货到付款");
    // A product id means one product is bought directly, and the order itself is uploaded; with 0
    // the server is asked to turn the cart into an order.
    if (m_productId != 0) {
        uploadOrder();
        return;
    }
    sendShopCarOrder();
}

void PaywayViewController::sendShopCarOrder()
{
    auto app = AppDelegate::shared();
    if (!app)
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    m_uploading = true;
    PortalOperations::send(*dataCenter(),
                           PortalOperations::shopCarOrder(app->order(), entryText("pay_way", app->order())));
}

// Builds a reduced record for the upload and leaves the order itself unchanged. It depends on
// m_alipaying, so the choice has to be made before.
Value PaywayViewController::copyOrder(const Value& order) const
{
    Value upload = Value::object();
    upload["userid"] = entry("userid", order);
    upload["companyid"] = entry("companyid", order);
    upload["mobile"] = entry("mobile", order);
    for (const char* key : {"country", "province", "city", "district"})
        upload[key] = entryText(key, order);
    upload["address"] = entry("address", order);
    upload["zipcode"] = entry("zipcode", order);
    upload["orderstatus"] = m_alipaying ? "1" : "3";
    upload["pay_way"] = m_alipaying ? "alipay" : "cash";
    upload["consignee"] = entry("consignee", order);
    upload["shippingfee"] = entryText("shippingfee", order);
    Value goods = Value::array();
    // Adds whole hundredths instead of decimals: prices 12.50 and 3.05 give 1250 + 305 = 1555,
    // sent as "15.55". A price that is no amount counts as 0, and the shipping fee is not part of
    // the sum.
    std::int64_t total = 0;
    const Value lines = entry("goods", order);
    if (lines.is_array()) {
        for (const auto& line : lines) {
            // Just the id, count and attributes of each line are sent; its price goes into the sum
            // alone.
            goods.push_back({{"goodsid", entry("goodsid", line)},
                             {"counts", entry("counts", line)},
                             {"attrs", entry("attrs", line)}});
            // Each line's price is its line total; the sum is exact to the cent.
            total += Money::hundredthsFromValue(entry("price", line)).value_or(0);
        }
    }
    upload["goods"] = goods;
    upload["goodsamount"] = Money::textFromHundredths(total);
    return upload;
}

void PaywayViewController::uploadOrder()
{
    auto app = AppDelegate::shared();
    // Leaves before the flag is set and the overlay shown, so an empty order does not block the
    // buttons.
    if (!app || !app->order().is_object() || app->order().empty())
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    const Value upload = copyOrder(app->order());
    logging::debug("简化后的order--->");
    DataUtil::nslog(upload);
    // Set before sending, so that the reply's reset always comes after it.
    m_uploading = true;
    PortalOperations::send(*dataCenter(), PortalOperations::addOrder(upload));
}

// ---- completing the order -------------------------------------------------------------------------------

void PaywayViewController::ok()
{
    // Reached from a tap when the order already has an id, and from the upload's reply once the id
    // has been stored.
    auto app = AppDelegate::shared();
    if (!app)
        return;
    Value& order = app->order();
    if (!m_alipaying) {
        // Paying on delivery is arranged with the shop by telephone, so without a number the
        // choice ends with a message.
        if (NSObjectAdditions::isEmpty(entry("shopPhone", order))) {
            showPlainAlert("该产品所属商家暂时没有提供联系电话，因此不能联系商家进行货到付款。");
            return;
        }
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            localized("提示"), localized("已提交货到付款"),
            std::static_pointer_cast<UIAlertViewDelegate>(selfAs<PaywayViewController>()), localized("继续购物"),
            {localized("查看订单")});
        // Kept so that the callback can recognise this alert by identity: a plain UIAlertView
        // carries no type as the KXAlertViews do.
        m_cashAlert = alert;
        alert->show();
        return;
    }
    // The payment application answers through a return URL, perhaps after a restart.
    payment_alerts::handOver(order, std::nullopt,
                             std::static_pointer_cast<UIAlertViewDelegate>(selfAs<PaywayViewController>()));
}

// ---- replies ---------------------------------------------------------------------------------------------

void PaywayViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                   const std::string& dataString,
                                                                                   const Value& userInfo)
{
    // The base handler is not called: the overlay stays and takes the next text.
    m_uploading = false;
    logging::debug("dataString--->%@", dataString);
    ServerReply reply = ServerReply::decode(dataString, userInfo, kPaywayClassName);
    // A reply that reports failure ends like a failed load, so both give the same message and
    // allow another try.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    auto app = AppDelegate::shared();
    if (reply.operate == "AddOrder") {
        const Value& msg = reply.decodedMsg();
        // Without a usable message there is no order id to store, so the order stays unplaced on
        // this side and is not completed.
        if (!msg.is_object() || msg.empty() || !app) {
            hideLoadingView();
            showPlainAlert("订单上传到服务器失败，请与软件提供商联系，以获取更多的支持");
            return;
        }
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交成功"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
        // Both are stored before ok(), which may hand the order over at once. The id also makes
        // the next tap skip the upload.
        app->order()["order_no"] = entry("orderno", msg);
        app->order()["orderid"] = entryText("orderid", msg);
        ok();
    } else if (reply.operate == "ShopCarOrder") {
        // The cart reply stores no number or id in the paying order, so nothing is handed over
        // from here; for online payment the user is pointed to the order centre instead.
        hideLoadingView();
        auto alert = alloc<KXAlertView>();
        const auto delegate = std::static_pointer_cast<UIAlertViewDelegate>(selfAs<PaywayViewController>());
        if (m_alipaying)
            alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
                "", localized("购物车信息已经成功转换成订单，是否现在去订单中心支付？"), delegate, localized("暂时不"),
                {localized("好的")});
        else
            alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
                "", localized("购物车信息已经成功转换成订单，即将返回到用户信息界面。"), delegate, localized("好的"),
                {});
        // Both variants carry the same type, and the callback does not look at the button, so
        // either answer leads back to the second screen.
        alert->setUserInfo({{"type", kGotoOrderCenter}});
        alert->show();
    }
}

void PaywayViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value&)
{
    // Frees the buttons for another try; an order that has no id yet is then uploaded again.
    m_uploading = false;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交失败"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
}

// ---- alerts ------------------------------------------------------------------------------------------------

void PaywayViewController::showPlainAlert(const std::string& message)
{
    // The message is a localization key, so callers pass it untranslated. Without a delegate, the
    // answer never reaches alertView_clickedButtonAtIndex.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized(message), {},
                                                                              localized("我知道了"), {});
    alert->show();
}

// Goes back to the screen directly above the root. With fewer than two controllers on the stack
// there is no such screen, and nothing happens.
void PaywayViewController::popToSecondScreen()
{
    auto nav = navigationController();
    if (!nav)
        return;
    const auto stack = nav->viewControllers();
    if (stack.size() < 2)
        return;
    // Cleared before the pop, so that the bottom bar is shown again when that screen appears.
    stack[1]->setHidesBottomBarWhenPushed(false);
    nav->popToViewController_animated(stack[1], true);
}

// Sorts out which alert was answered, from the most specific test to the last: the install alert,
// then typed alerts, then the cash alert by identity.
void PaywayViewController::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    if (payment_alerts::answerInstallAlert(alertView, buttonIndex))
        return;
    if (auto typed = dynamic_cast<KXAlertView*>(alertView)) {
        if (entry("type", typed->userInfo()) == Value(kGotoOrderCenter))
            popToSecondScreen();
        // Any other typed alert also stops here, so only plain alerts reach the comparison below.
        return;
    }
    // If the cash alert is gone, lock() gives null, which no real alert equals.
    if (alertView != m_cashAlert.lock().get())
        return;
    if (buttonIndex == 0) {
        popToSecondScreen();
        return;
    }
    auto app = AppDelegate::shared();
    auto& maker = orderListMaker();
    // Button 1 asks for the order list. A missing maker, or one that returns nothing, leaves the
    // user on this screen.
    if (buttonIndex == 1 && maker && app) {
        auto list = maker(app->userId(), 5);
        if (list && navigationController())
            navigationController()->pushViewController_animated(list, true);
    }
}
