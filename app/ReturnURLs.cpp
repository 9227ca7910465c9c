#include "app/ReturnURLs.h"

#include "platform/foundation/NSBundle.h"
#include "platform/services/ServiceURL.h"
#include "platform/foundation/Text.h"
#include "payment/KXAlixPay.h"

namespace ReturnURLs {

bool isPaymentClient(const std::string& sourceApplication)
{
    return sourceApplication == "com.alipay.iphoneclient" || sourceApplication == "com.alipay.safepay";
}

bool isChatClient(const std::string& sourceApplication) { return sourceApplication == "com.tencent.xin"; }

bool isOurScheme(const std::string& url)
{
    const std::string ours = KXAlixPay::applicationScheme(NSBundle::mainBundle()->infoDictionary());
    return !ours.empty() && serviceURL::scheme(url) == serviceURL::asciiLower(ours);
}

namespace {

// Characters a shown text must not carry: the C0 and C1 controls (NUL included) and DEL, and the
// marks that turn the direction of the text around it, which can make it read as something else.
bool isHiddenCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
        c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

bool isPrintable(const std::string& text)
{
    if (!text::isValidUtf8(text))
        return false;
    for (char32_t c : text::toCodePoints(text))
        if (isHiddenCharacter(c))
            return false;
    return true;
}

namespace {

bool isCleanMemo(const std::string& memo)
{
    return isPrintable(memo) && !text::trim(memo).empty() && text::utf16Length(memo) <= kLongestMemo;
}

}  // namespace

std::string paymentResultMessage(int statusCode, const std::string& memo)
{
    if (isCleanMemo(memo))
        return memo;
    switch (statusCode) {
    case PaymentResult::kCancelled: return "用户中途取消";
    case PaymentResult::kFailed: return "订单支付失败";
    case PaymentResult::kNetworkError: return "网络连接出错";
    case PaymentResult::kProcessing: return "正在处理中";
    default: return "未知错误";
    }
}

}  // namespace ReturnURLs
