#pragma once
// Owners for the OpenSSL objects the order signer and the result verifier hold, and the pass-phrase
// callback both give OpenSSL when reading a key.

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace OpenSslHandles {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The keys have no pass phrase; never let OpenSSL prompt on a terminal for one.
inline int noPassPhrase(char*, int, int, void*) { return -1; }

}  // namespace OpenSslHandles
