/*
 * Signs a text with an RSA key and SHA-1 and returns the signature ready to stand in a quoted
 * order field. The object holds only the key text; each sign call wraps it into PEM, parses it,
 * checks the key, signs and encodes, so a parsed key lasts no longer than the call. Each failing
 * step in sign clears OpenSSL's error queue, which is shared by the thread, before it answers
 * nothing.
 */
#include "payment/OrderSigner.h"

#include "payment/OpenSslHandles.h"
#include "payment/RsaKeyText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

namespace {

using OpenSslHandles::BioFree;
using OpenSslHandles::MdCtxFree;
using OpenSslHandles::noPassPhrase;
using OpenSslHandles::PkeyCtxFree;
using OpenSslHandles::PkeyFree;

std::unique_ptr<EVP_PKEY, PkeyFree> readPrivateKey(const std::string& keyText)
{
    // The label tells OpenSSL's PEM reader to expect the PKCS#1 form. On a null return the errors
    // stay queued, and sign clears them.
    std::string pem = RsaKeyText::pem(keyText, "RSA PRIVATE KEY", false);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (bio)
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr));
    // The BIO reads straight from this string's memory without a copy, so the wipe has to wait
    // until parsing is done.
    RsaKeyText::wipe(pem);
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        key.reset();
    return key;
}

}  // namespace

OrderSigner::OrderSigner(std::string privateKeyText) : m_privateKeyText(std::move(privateKeyText)) { }

OrderSigner::~OrderSigner() { RsaKeyText::wipe(m_privateKeyText); }

std::optional<std::string> OrderSigner::sign(std::string_view text) const
{
    auto key = readPrivateKey(m_privateKeyText);
    if (!key) {
        ERR_clear_error();
        logging::write(LogLevel::Debug, "rsa_private read error : private key is NULL");
        return std::nullopt;
    }
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> check(EVP_PKEY_CTX_new(key.get(), nullptr));
    // The check can also answer a negative value when it cannot run, so anything but 1 counts as
    // failure.
    if (!check || EVP_PKEY_check(check.get()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }

    // NOTE: The buffer is sized from the key, so keys longer than 2048 bits sign too.
    int keySize = EVP_PKEY_get_size(key.get());
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    if (keySize <= 0 || !md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::vector<unsigned char> signature(static_cast<std::size_t>(keySize));
    // Goes in as the buffer's capacity and comes back as the number of bytes written, which is
    // what gets encoded. A 2048-bit key gives 256 bytes, so 344 Base64 characters before
    // percent-encoding.
    std::size_t length = signature.size();
    if (EVP_DigestSign(md.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Base64 holds only letters, digits, "+", "/" and "="; the last three become
    // %2B, %2F and %3D, as the payment client expects inside the quoted value.
    return text::percentEncodeComponent(
        text::base64Encode(std::string_view(reinterpret_cast<const char*>(signature.data()), length)));
}
