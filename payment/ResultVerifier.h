#pragma once
// Checks a payment result returned by the payment client: its signature, made by
// the payment service's RSA key (PKCS#1 v1.5 over SHA-1), and what it says.
//
// The key text is the Base64 body of an X.509 SubjectPublicKeyInfo RSA public key,
// as the shop's pay account delivers it (the order's `alipay_public_key`).

#include "payment/AlipayClientKit.h"
#include "payment/KXAlixPay.h"

#include <string>
#include <string_view>

class ResultVerifier {
public:
    explicit ResultVerifier(std::string publicKeyText);

    // Yes only when the Base64 signature is a valid signature of the text's UTF-8
    // bytes under the key; an unreadable key or signature gives no.
    bool verify(std::string_view text, std::string_view base64Signature) const;

    // A payment counts as made only when the result is paid (status 9000), its
    // signature verifies, and the signed text itself names the order that was handed
    // to the payment client: its `out_trade_no`, `total_fee`, `partner` and
    // `seller_id` exactly as they went out, with `success` "true". A correctly signed
    // result of another order, of another amount or merchant, or one whose signed text
    // does not report success, is no payment.
    bool verifyPaidResult(const PaymentResult& result, const AlipayOrderFields& handedOver) const;

    // The signed result text names exactly the handed-over order's number, amount,
    // partner and seller, each once, with success "true". An order with any of the
    // four empty was never handed over and confirms nothing.
    static bool resultTextConfirmsOrder(std::string_view resultText, const AlipayOrderFields& handedOver);

private:
    std::string m_publicKeyText;
};
