#include "platform/services/AlipayKit.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/services/PaymentApplicationScreen.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/UIApplication.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Returning -1 makes an encrypted PEM key fail to load. Without a callback OpenSSL would ask for
// the pass phrase on the terminal and block.
int noPassPhrase(char*, int, int, void*) { return -1; }

// Weak, so this record never keeps a dismissed screen alive; currentPaymentScreen then returns
// null.
std::weak_ptr<PaymentApplicationScreen>& currentScreen()
{
    static std::weak_ptr<PaymentApplicationScreen> screen;
    return screen;
}

// The payment application: opens on "alipay://pay?order=…&scheme=…".
bool openPaymentApplication(const std::string& url)
{
    std::string order, scheme;
    for (const auto& [name, value] : serviceURL::queryPairsOfURL(url)) {
        if (name == "order")
            order = value;
        else if (name == "scheme")
            scheme = value;
    }
    // The order is required, while a missing scheme is let through as an empty string.
    if (order.empty())
        return false;
    auto screen = alloc<PaymentApplicationScreen>();
    screen->initWithOrder(order, scheme);
    if (!presentOverKeyWindow(screen))
        return false;
    // Recorded after the presentation succeeded, so a screen that was never shown does not replace
    // the earlier record.
    currentScreen() = screen;
    return true;
}

}  // namespace

bool AlipayKit::isPaymentClientInstalled() { return settingSwitchIsOn("alipay_client_installed"); }

std::optional<std::string> AlipayKit::orderPiece(std::string_view orderString, std::string_view key)
{
    std::string needle = std::string(key) + "=\"";
    std::size_t at = 0;
    while ((at = orderString.find(needle, at)) != std::string_view::npos) {
        // A match counts at the start or right after '&', so a key is not found inside a longer
        // one: looking for id in seller_id="7" matches at index 7, after '_', and is skipped.
        if (at == 0 || orderString[at - 1] == '&') {
            std::size_t start = at + needle.size();
            std::size_t close = orderString.find('"', start);
            // An unclosed quote ends the whole search, with no later match tried. Otherwise the
            // value runs to the next quote and is returned as it stands, without unescaping.
            if (close == std::string_view::npos)
                return std::nullopt;
            return std::string(orderString.substr(start, close - start));
        }
        at += needle.size();
    }
    return std::nullopt;
}

int AlipayKit::payWithOrder(const std::string& signedOrder, const std::string& appScheme)
{
    auto sign = orderPiece(signedOrder, "sign");
    auto signType = orderPiece(signedOrder, "sign_type");
    // The type must be exactly RSA and the signature must decode as Base64. Emptiness is tested
    // separately, since an empty string may count as decodable.
    if (!sign || !signType || *signType != "RSA" || !text::base64Decode(*sign) || sign->empty())
        return kSignatureRefused;
    // The order itself contains '&', '=' and quotes; unencoded, they would split it into several
    // query pairs on the other side.
    std::string url = "alipay://pay?order=" + text::percentEncodeComponent(signedOrder) +
        "&scheme=" + text::percentEncodeComponent(appScheme);
    return UIApplication::sharedApplication()->openURL(url) ? kOpened : kClientNotInstalled;
}

std::optional<AlipayResult> AlipayKit::resultFromURL(const std::string& url)
{
    auto separator = url.find("://");
    if (separator == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(separator + 3);
    std::size_t hostEnd = rest.find_first_of("/?#");
    std::string_view host = rest.substr(0, hostEnd);
    if (host != "safepay")
        return std::nullopt;
    // A result the kit cannot read is no result, as a URL of anyone else is not: its escapes are
    // broken, or it carries no status code.
    const std::string_view query = rest.substr(std::min(rest.size(), rest.find('?')));
    // A '%' needs two hex digits after it: %4 at the very end is refused, %41 passes. Without a
    // '?' the query is empty, the loop does nothing and the missing status refuses the URL further
    // down.
    for (std::size_t at = query.find('%'); at != std::string_view::npos; at = query.find('%', at + 1))
        if (at + 2 >= query.size() || !std::isxdigit(static_cast<unsigned char>(query[at + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(query[at + 2])))
            return std::nullopt;
    AlipayResult result;
    bool hasStatus = false;
    // When a name occurs twice, the later value replaces the earlier one.
    for (const auto& [name, value] : serviceURL::queryPairsOfURL(rest)) {
        if (name == "resultStatus") {
            // At most nine digits, so the largest value, 999999999, fits an int and atoi cannot
            // overflow. Signs and spaces are refused too.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            result.statusCode = std::atoi(value.c_str());
            hasStatus = true;
        } else if (name == "memo") {
            result.statusMessage = value;
        } else if (name == "result") {
            result.resultString = value;
        } else if (name == "signType") {
            result.signType = value;
        } else if (name == "sign") {
            result.signString = value;
        }
    }
    if (!hasStatus)
        return std::nullopt;
    return result;
}

std::string AlipayKit::signedResultText(const std::string& orderString, bool success)
{
    std::string out;
    // The pieces come out in this fixed order whatever their order in the input, and absent ones
    // are skipped. total_fee="1"&partner="2" with success gives
    // partner="2"&total_fee="1"&success="true".
    for (const char* key : {"partner", "seller_id", "out_trade_no", "subject", "total_fee"}) {
        auto value = orderPiece(orderString, key);
        if (!value)
            continue;
        if (!out.empty())
            out += '&';
        out += std::string(key) + "=\"" + *value + "\"";
    }
    // The success piece is written even when no other was found, and then without a leading '&'.
    out += std::string(out.empty() ? "" : "&") + "success=\"" + (success ? "true" : "false") + "\"";
    return out;
}

std::optional<std::string> AlipayKit::signWithPrivateKeyPEM(std::string_view text, const std::string& pem)
{
    // The BIO reads the caller's bytes in place without copying them, so pem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (bio)
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        // OpenSSL keeps errors in a per-thread queue; entries left here could be taken for the
        // failure of a later, unrelated call.
        ERR_clear_error();
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // The buffer is sized from the key, never assumed.
    std::string signature(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())), '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written, to which the
    // string is cut before encoding.
    std::size_t length = signature.size();
    bool ok = md && EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) == 1 &&
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
    ERR_clear_error();
    if (!ok)
        return std::nullopt;
    signature.resize(length);
    return text::base64Encode(signature);
}

void AlipayKit::installPaymentApplication(UIApplication& application)
{
    // The setting is read at this moment, so a later change takes effect when this is called
    // again.
    application.setURLHandlerForScheme("alipay", isPaymentClientInstalled() ? openPaymentApplication : nullptr);
}

std::shared_ptr<PaymentApplicationScreen> AlipayKit::currentPaymentScreen() { return currentScreen().lock(); }

// ---- the stand-in payment application's screen --------------------------------------

void PaymentApplicationScreen::initWithOrder(const std::string& orderString, const std::string& appScheme)
{
    init();
    m_order = orderString;
    m_scheme = appScheme;
}

std::vector<std::pair<std::string, std::string>> PaymentApplicationScreen::sheetFields() const
{
    // A missing piece shows as empty text; the amount keeps its unit even then.
    return {{"商品:", AlipayKit::orderPiece(m_order, "subject").value_or("")},
            {"金额:", AlipayKit::orderPiece(m_order, "total_fee").value_or("") + " 元"}};
}

std::string PaymentApplicationScreen::sheetBody() const { return AlipayKit::orderPiece(m_order, "body").value_or(""); }

std::string PaymentApplicationScreen::returnURL(int status) const
{
    std::string memo;
    bool success = status == AlipayKit::kPaid;
    std::string result = AlipayKit::signedResultText(m_order, success);
    std::optional<std::string> sign;
    if (auto pem = files::readWhole(settings::text("payment_client_key_file")))
        sign = AlipayKit::signWithPrivateKeyPEM(result, *pem);
    // A payment that could not be signed becomes a failure: status 9000 turns into 4000, the text
    // is rebuilt with success="false" and the signature stays empty. A cancellation without a key
    // keeps its 6001 and also goes out unsigned.
    if (success && !sign) {
        // Without its key the payment application cannot vouch for a payment.
        status = AlipayKit::kFailed;
        result = AlipayKit::signedResultText(m_order, false);
    }
    // Chosen after the possible change of status above, so that memo and status agree.
    if (status == AlipayKit::kCancelled)
        memo = "用户中途取消";
    else if (status == AlipayKit::kFailed)
        memo = "订单支付失败";
    return m_scheme + "://safepay/?resultStatus=" + std::to_string(status) +
        "&memo=" + text::percentEncodeComponent(memo) + "&result=" + text::percentEncodeComponent(result) +
        "&signType=RSA&sign=" + text::percentEncodeComponent(sign.value_or(""));
}

void PaymentApplicationScreen::send() { finishWith(AlipayKit::kPaid); }

void PaymentApplicationScreen::cancel() { finishWith(AlipayKit::kCancelled); }

void PaymentApplicationScreen::finishWith(int status)
{
    // Built while the screen is still up; the reference taken next keeps this object alive if the
    // dismissal drops the last other one. The dismissal precedes the URL, so the client handles
    // its result after the sheet was told to go.
    std::string url = returnURL(status);
    auto self = shared_from_this();
    dismissViewControllerAnimated_completion(false, nullptr);
    // The client comes back to the front through its own scheme, as from another application.
    UIApplication::sharedApplication()->handleIncomingURL(url, "com.alipay.iphoneclient");
}
