#pragma once
// The adapter to the payment service: turns an AlipayPaymentInfo into a signed
// order string, hands it to the payment client kit together with our URL scheme,
// and turns the URL with which the payment client reopens us into its result.
// Class operations only; nothing is kept between calls. Main thread.

#include "payment/AlipayClientKit.h"
#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>

// The order fields built from an AlipayPaymentInfo.
struct AlipayOrderFields {
    std::string partner;
    std::string seller;
    std::string tradeNO;
    std::string productName;
    std::string productDescription;
    std::string amount;  // two decimals, or "" when the price is no readable amount
    std::string notifyURL;
    std::map<std::string, std::string> extraParams;  // written after the fixed pieces, by key
};

class KXAlixPay {
public:
    // Results of payForProductWithInfo().
    enum PayResult : int {
        kHandedOver = 0,  // the signed order went to the payment client
        kClientNotInstalled = 1,
        kSignatureFailed = 2,  // no signature could be made, or the kit refused it
        kMissingField = 4,  // a required field is missing or unusable
    };

    // Checks, signs and hands over the order; see PayResult. Other codes the kit
    // answers are passed on unchanged.
    static int payForProductWithInfo(const Value& info);

    static AlipayOrderFields generateOrderByProductInfo(const Value& info);

    // partner="…"&seller_id="…"&out_trade_no="…"&subject="…"&body="…"&total_fee="…"
    // &notify_url="…"&service="mobile.securitypay.pay"&_input_charset="utf-8"
    // &payment_type="1", then the extra parameters as &key="value".
    static std::string orderFormatToSign(const AlipayOrderFields& order);

    // The payment result a return URL carries, or nothing when it is none.
    static std::optional<PaymentResult> handleOpenURL(const std::string& url);

    // Our URL scheme as the payment client must return to it: the first scheme of
    // the first entry of CFBundleURLTypes in the bundle's information dictionary,
    // or "" when there is none.
    static std::string applicationScheme(const Value& infoDictionary);
};
