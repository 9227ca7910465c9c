/*
 * Decides whether a payment result proves that the handed-over order was paid. verifyPaidResult
 * joins three tests: the status code, the RSA signature over the result text, and the fields
 * inside that text. The same result string goes to the signature check and to the parser, so the
 * fields compared are the ones that were signed. Any doubt, from an unreadable key to a malformed
 * text, gives false.
 */
#include "payment/ResultVerifier.h"

#include "payment/OpenSslHandles.h"
#include "payment/RsaKeyText.h"
#include "platform/foundation/Text.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using OpenSslHandles::BioFree;
using OpenSslHandles::MdCtxFree;
using OpenSslHandles::noPassPhrase;
using OpenSslHandles::PkeyFree;

// The signed text is `key="value"` pieces joined by "&", the same shape as the
// order string. A key that appears twice makes the text ambiguous, so it is refused.
std::optional<std::map<std::string, std::string, std::less<>>> parseSignedText(std::string_view text)
{
    // Each round reads one piece and leaves i at the start of the next. From a="1&2"&b=3 come a
    // with 1&2 and b with 3. An empty text gives an empty map, which then fails the field
    // comparison.
    std::map<std::string, std::string, std::less<>> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t equals = text.find('=', i);
        if (equals == std::string_view::npos || equals == i)
            return std::nullopt;
        std::string key(text.substr(i, equals - i));
        std::size_t valueStart = equals + 1;
        std::string value;
        std::size_t next;
        if (valueStart < text.size() && text[valueStart] == '"') {
            // A quoted value runs to the next quote, so it may hold "&" and "=". No escape is
            // known, and only "&" or the end of the text may follow the closing quote.
            std::size_t close = text.find('"', valueStart + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = text.substr(valueStart + 1, close - valueStart - 1);
            next = close + 1;
            if (next < text.size() && text[next] != '&')
                return std::nullopt;
        } else {
            next = text.find('&', valueStart);
            if (next == std::string_view::npos)
                next = text.size();
            value = text.substr(valueStart, next - valueStart);
            // A quote in the middle of an unquoted value is refused, since it leaves open where
            // the value ends.
            if (value.find('"') != std::string::npos)
                return std::nullopt;
        }
        // emplace keeps the first value and reports false for a repeated key.
        if (!fields.emplace(std::move(key), std::move(value)).second)
            return std::nullopt;
        i = next < text.size() ? next + 1 : next;
        if (next < text.size() && i == text.size())
            return std::nullopt;  // a trailing "&"
    }
    return fields;
}

}  // namespace

ResultVerifier::ResultVerifier(std::string publicKeyText) : m_publicKeyText(std::move(publicKeyText)) { }

bool ResultVerifier::verify(std::string_view signedText, std::string_view base64Signature) const
{
    std::string pem = RsaKeyText::pem(m_publicKeyText, "PUBLIC KEY", true);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (bio)
        key.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassPhrase, nullptr));
    // A key of another algorithm is treated like an unreadable one.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        ERR_clear_error();
        return false;
    }
    auto signature = text::base64Decode(base64Signature);
    if (!signature || signature->empty())
        return false;

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // The null test on md has to come first. EVP_DigestVerify gives 1 for a match, 0 for a
    // mismatch and possibly a negative value for an error, so comparing with 1 keeps an error from
    // counting as a match.
    bool verified = md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
        EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                         reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size()) == 1;
    // A mismatch can also leave entries in the thread's error queue, so it is cleared whatever the
    // outcome.
    ERR_clear_error();
    return verified;
}

// Looks only at the text and not at its signature; verifyPaidResult runs verify first.
bool ResultVerifier::resultTextConfirmsOrder(std::string_view resultText, const AlipayOrderFields& handedOver)
{
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"out_trade_no", handedOver.tradeNO},
        {"total_fee", handedOver.amount},
        {"partner", handedOver.partner},
        {"seller_id", handedOver.seller},
        {"success", "true"},
    };
    auto fields = parseSignedText(resultText);
    if (!fields)
        return false;
    for (const auto& [key, value] : expected) {
        auto field = fields->find(key);
        // Values are compared as text, so "25.0" does not confirm "25.00". An empty expected value
        // fails even if the text holds the same field empty. Further fields in the text are
        // ignored.
        if (value.empty() || field == fields->end() || field->second != value)
            return false;
    }
    return true;
}

bool ResultVerifier::verifyPaidResult(const PaymentResult& result, const AlipayOrderFields& handedOver) const
{
    // The status code lies outside the signed string, which is why the signed "success" field is
    // required as well.
    return result.statusCode == PaymentResult::kPaid && verify(result.resultString, result.signString) &&
        resultTextConfirmsOrder(result.resultString, handedOver);
}
