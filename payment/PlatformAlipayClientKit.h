#pragma once
// The payment client kit of the device (platform/services AlipayKit) behind the adapter's
// AlipayClientKit interface. The client installs it at start-up with AlipayClientKit::setShared.
#include "payment/AlipayClientKit.h"

class PlatformAlipayClientKit : public AlipayClientKit {
public:
    int payWithOrder(const std::string& signedOrder, const std::string& appScheme) override;
    std::optional<PaymentResult> resultFromURL(const std::string& url) override;
};
