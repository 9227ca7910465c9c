#include "app/ReturnURLs.h"

#include "platform/foundation/NSBundle.h"
#include "platform/services/ServiceURL.h"
#include "screens/commerce/KXAlixPay.h"

namespace ReturnURLs {

bool isPaymentClient(const std::string& sourceApplication)
{
    return sourceApplication == "com.alipay.iphoneclient" || sourceApplication == "com.alipay.safepay";
}

bool isChatClient(const std::string& sourceApplication)
{
    return sourceApplication == "com.tencent.xin";
}

bool isOurScheme(const std::string& url)
{
    const std::string ours = KXAlixPay::applicationScheme(NSBundle::mainBundle()->infoDictionary());
    return !ours.empty() && serviceURL::scheme(url) == serviceURL::asciiLower(ours);
}

}  // namespace ReturnURLs
