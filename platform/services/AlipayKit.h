#pragma once
// The payment client kit and the stand-in payment application behind it.
//
// payWithOrder hands a signed order string to the payment application through
// its URL scheme ("alipay://pay?order=…&scheme=…"). The stand-in application
// shows the order (subject, body, amount) with Pay and Cancel, then reopens the
// client through the client's scheme with the kit's return URL:
//   <scheme>://safepay/?resultStatus=<code>&memo=<text>&result=<signed text>&signType=RSA&sign=<Base64>
// each value percent-encoded as a query component. The signed text is the
// order's partner, seller_id, out_trade_no, subject and total_fee pieces in the
// order string's form, then &success="true" (or "false"); the signature is RSA
// SHA-1 PKCS#1 v1.5 of its UTF-8 bytes under the payment client's private key.
//
// Settings: alipay_client_installed (on unless 0/no/false) and
// payment_client_key_file, the PEM file of the payment client's test private key
// (peers/ writes it as <data>/keys/payclient.pem, the pair whose public half
// "GetPayAccount" hands out).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIApplication;
class PaymentApplicationScreen;

struct AlipayResult {
    int statusCode = 0;  // 9000 paid, 6001 cancelled, 4000 failed, 6002 network
    std::string statusMessage;  // the memo
    std::string resultString;  // the signed text
    std::string signString;  // Base64 signature of resultString
    std::string signType;  // "RSA"
};

class AlipayKit {
public:
    enum PayAnswer : int { kOpened = 0, kClientNotInstalled = 1, kSignatureRefused = 2 };
    enum Status : int { kPaid = 9000, kProcessing = 8000, kFailed = 4000, kCancelled = 6001, kNetworkError = 6002 };

    static bool isPaymentClientInstalled();
    // kOpened once the payment application was asked to open; kClientNotInstalled
    // when it cannot be opened; kSignatureRefused when the order carries no RSA
    // signature in readable Base64.
    static int payWithOrder(const std::string& signedOrder, const std::string& appScheme);
    // The result carried by a return URL; nothing unless its host is exactly "safepay", its
    // escapes are whole and it carries a numeric resultStatus.
    static std::optional<AlipayResult> resultFromURL(const std::string& url);

    // The signed text and signature the payment application returns (tests and
    // the stand-in use the same code): nothing when the key cannot be read.
    static std::string signedResultText(const std::string& orderString, bool success);
    static std::optional<std::string> signWithPrivateKeyPEM(std::string_view text, const std::string& pem);
    // A `key="value"` piece of an order string; nothing when absent.
    static std::optional<std::string> orderPiece(std::string_view orderString, std::string_view key);

    // Registers the payment application's scheme when the client counts as installed.
    static void installPaymentApplication(UIApplication& application);
    // The payment application's screen while it shows an order (tests tap its buttons).
    static std::shared_ptr<PaymentApplicationScreen> currentPaymentScreen();
};
