#pragma once
// What the payment adapter needs of the payment client kit: the part of the
// platform that opens the payment application with a signed order and turns the
// URL with which that application reopens ours into a result.
//
// The platform services provide the real stand-in and install it with
// AlipayClientKit::setShared() at start-up; tests install a double.

#include <memory>
#include <optional>
#include <string>

// What the kit makes of a return URL.
struct PaymentResult {
    static constexpr int kPaid = 9000;
    static constexpr int kProcessing = 8000;
    static constexpr int kFailed = 4000;
    static constexpr int kCancelled = 6001;
    static constexpr int kNetworkError = 6002;

    int statusCode = 0;  // 9000: paid
    std::string statusMessage;  // shown for any other status
    // The signed part of the result: the order string's `key="value"` pieces as
    // they were paid, followed by &success="true" when the payment went through.
    std::string resultString;
    std::string signString;  // Base64 signature of resultString by the payment service
    std::string signType;  // "RSA"
};

class AlipayClientKit {
public:
    // Answers of payWithOrder().
    enum PayAnswer : int { kOpened = 0, kClientNotInstalled = 1, kSignatureRefused = 2 };

    virtual ~AlipayClientKit() = default;

    // Hands the signed order string to the payment application, which returns to
    // `appScheme` when done. Answers kOpened once the application has been asked
    // to open, kClientNotInstalled when it cannot be opened, kSignatureRefused when
    // the order's signature is refused; other codes are passed on unchanged.
    virtual int payWithOrder(const std::string& signedOrder, const std::string& appScheme) = 0;

    // The result carried by a return URL, or nothing when the URL is no payment
    // result (its host is not exactly "safepay").
    virtual std::optional<PaymentResult> resultFromURL(const std::string& url) = 0;

    // The kit the application uses; none until the platform installs one.
    static std::shared_ptr<AlipayClientKit> shared();
    static void setShared(std::shared_ptr<AlipayClientKit> kit);
};
