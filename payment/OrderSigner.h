#pragma once
// Signs the payment order string with the merchant's RSA private key (PKCS#1
// v1.5 over SHA-1), as the payment client expects it.
//
// The key text is the Base64 body of a PKCS#1 RSA private key from the shop's pay
// account ("GetPayAccount"). It lives in memory only: no key file is ever
// written, the parsed key is released when a signing ends, and the text is wiped
// when the signer goes away.

#include <optional>
#include <string>
#include <string_view>

class OrderSigner {
public:
    explicit OrderSigner(std::string privateKeyText);
    ~OrderSigner();
    OrderSigner(const OrderSigner&) = delete;
    OrderSigner& operator=(const OrderSigner&) = delete;

    // The signature of the text's UTF-8 bytes as Base64, percent-encoded ("+" as
    // %2B, "/" as %2F, "=" as %3D); nothing when the key cannot be read or fails
    // the RSA key check. The signature is as long as the key's modulus.
    std::optional<std::string> sign(std::string_view text) const;

private:
    std::string m_privateKeyText;
};
