#pragma once
// Test RSA key pairs of the payment road: the merchant's (its private key travels in the
// "GetPayAccount" answer, as the portal does) and the payment client's (whose public key travels
// beside it, and whose private key signs the payment client's results). Generated on first start
// into <data>/keys/, readable by the owner only; no key of any real party is ever used.

#include <string>

namespace peers {

struct PaymentKeys {
    std::string merchantPrivateKey;  // Base64 body of a PKCS#1 RSA private key
    std::string merchantPublicKey;  // Base64 body of a SubjectPublicKeyInfo
    std::string payClientPrivateKey;  // PKCS#1, Base64 body
    std::string payClientPublicKey;  // SubjectPublicKeyInfo, Base64 body

    // Loads the pairs from `folder`, creating the folder and any missing pair (1024-bit RSA).
    static PaymentKeys loadOrCreate(const std::string& folder);
};

}  // namespace peers
