/*
 * Passes a paying order to the payment adapter and turns a refusal into an alert. The order's
 * "state" follows the outcome, and the alert's user info is what later lets the answer be matched
 * to it, so a screen only forwards its alert callback here.
 */
#include "screens/commerce/PaymentAlerts.h"

#include "data/NSObjectAdditions.h"
#include "payment/KXAlixPay.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "ui/KXAlertView.h"

namespace payment_alerts {

namespace {
constexpr const char* kInstallAlipay = "installAlipay";
}

void showHandOffFailure(int result, std::weak_ptr<UIAlertViewDelegate> delegate)
{
    auto alert = alloc<KXAlertView>();
    switch (result) {
    case KXAlixPay::kClientNotInstalled:
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", localized("尚未安装淘宝快捷支付，您可以自已去App Store中下载，也可以立即安装。"), std::move(delegate),
            localized("暂时不"), {localized("立即安装")});
        break;
    case KXAlixPay::kSignatureFailed:
        // No delegate: this alert offers nothing but an acknowledgement, so no screen has to react
        // to it.
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", localized("签名失败，请联系软件提供商进行情况反馈，以获取更多支持"), {}, localized("我知道了"), {});
        break;
    case KXAlixPay::kMissingField:
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", localized("订单生成失败，请联系软件提供商进行情况反馈，以获取更多支持"), {}, localized("我知道了"), {});
        break;
    default:
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized("未知错误"), {},
                                                                                  localized("我知道了"), {});
        break;
    }
    // Every failure alert carries the type, but just the not-installed one has a delegate, so that
    // is the one whose answer comes back.
    alert->setUserInfo({{"type", kInstallAlipay}});
    alert->show();
}

int handOver(Value& order, const std::optional<std::string>& notifyURL, std::weak_ptr<UIAlertViewDelegate> delegate)
{
    // Set before the payment data is built and before storing, so the copy on disk already says
    // "1". After a refusal nothing is written and the order in memory returns to "0".
    order["state"] = "1";
    const int result = KXAlixPay::payForProductWithInfo(PayingOrder::paymentInfo(order, notifyURL));
    logging::debug("alxpay.result-->%d", result);
    if (result == KXAlixPay::kHandedOver) {
        PayingOrder::store(order, PayingOrder::filePath());
        return result;
    }
    order["state"] = "0";
    showHandOffFailure(result, std::move(delegate));
    return result;
}

bool answerInstallAlert(UIAlertView* alert, long buttonIndex)
{
    auto typed = dynamic_cast<KXAlertView*>(alert);
    // False tells the caller that the alert is not this one and still needs handling.
    if (!typed || NSObjectAdditions::objectForKey_inDictionary("type", typed->userInfo()) != Value(kInstallAlipay))
        return false;
    if (buttonIndex == 1)
        UIApplication::sharedApplication()->openURL(settings::text("alipay_install_url"));
    return true;
}

}  // namespace payment_alerts
