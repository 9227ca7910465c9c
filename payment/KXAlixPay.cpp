/*
 * Turns a payment description into a signed order text, hands it to the payment client kit, and
 * gives the kit the return URL to read. payForProductWithInfo drives the first part: required
 * entries are checked, the fields built and checked again, the text formatted, signed and handed
 * over, and the first failure ends the run. The signature covers exactly the formatted text, so
 * the fields must be final before formatting. The kit is fetched from AlipayClientKit::shared() at
 * each use and may be absent.
 */
#include "payment/KXAlixPay.h"

#include "data/NSObjectAdditions.h"
#include "payment/Money.h"
#include "payment/OrderSigner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"

#include <string_view>

namespace {

// The field as "%@" writes it; a missing entry (or a null) is "".
std::string fieldText(const Value& info, std::string_view key)
{
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, info);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// The order string quotes every value and joins the pieces with "&", and the
// payment client reads it back the same way: a '"' or '&' inside a value would
// end the value early or start a forged piece. Names and descriptions are free
// text and lose those two characters; identifiers, the amount and the notify
// address are refused instead (see payForProductWithInfo).
std::string withoutOrderStringSeparators(std::string text)
{
    // "A&B" becomes "AB": the characters are dropped, with nothing put in their place.
    std::erase_if(text, [](char c) { return c == '"' || c == '&'; });
    return text;
}

bool holdsOrderStringSeparator(std::string_view text) { return text.find_first_of("\"&") != std::string_view::npos; }

// The format is the key, with a leading "&" for every piece but the first: "&subject" and "Tea"
// add &subject="Tea". The value is written as it is, so it must already be free of '"' and '&'.
void appendPiece(std::string& out, std::string_view format, std::string_view value)
{
    out += format;
    out += "=\"";
    out += value;
    out += '"';
}

}  // namespace

AlipayOrderFields KXAlixPay::generateOrderByProductInfo(const Value& info)
{
    AlipayOrderFields order;
    order.partner = fieldText(info, "partner_id");
    order.seller = fieldText(info, "account");
    order.tradeNO = fieldText(info, "tradeNO");
    order.productName = withoutOrderStringSeparators(fieldText(info, "productName"));
    order.productDescription = withoutOrderStringSeparators(fieldText(info, "productDescription"));
    // NOTE: The amount is read as an exact decimal, never through single precision,
    // so 1234567.89 is charged as 1234567.89.
    order.amount = Money::twoDecimalText(NSObjectAdditions::objectForKey_inDictionary("price", info)).value_or("");
    order.notifyURL = fieldText(info, "notifyURL");
    return order;
}

std::string KXAlixPay::orderFormatToSign(const AlipayOrderFields& order)
{
    std::string text;
    appendPiece(text, "partner", order.partner);
    appendPiece(text, "&seller_id", order.seller);
    appendPiece(text, "&out_trade_no", order.tradeNO);
    appendPiece(text, "&subject", order.productName);
    appendPiece(text, "&body", order.productDescription);
    appendPiece(text, "&total_fee", order.amount);
    appendPiece(text, "&notify_url", order.notifyURL);
    appendPiece(text, "&service", "mobile.securitypay.pay");
    appendPiece(text, "&_input_charset", "utf-8");
    appendPiece(text, "&payment_type", "1");
    // The map iterates in key order, so the same parameters give the same text, whatever order
    // they were added in.
    for (const auto& [key, value] : order.extraParams) {
        text += '&';
        appendPiece(text, key, value);
    }
    return text;
}

std::string KXAlixPay::applicationScheme(const Value& infoDictionary)
{
    if (!infoDictionary.is_object())
        return "";
    // The tests run left to right, so [0] is read only from an array known to be non-empty. A
    // wrong type at any level counts as no scheme.
    auto types = infoDictionary.find("CFBundleURLTypes");
    if (types == infoDictionary.end() || !types->is_array() || types->empty() || !(*types)[0].is_object())
        return "";
    auto schemes = (*types)[0].find("CFBundleURLSchemes");
    if (schemes == (*types)[0].end() || !schemes->is_array() || schemes->empty() || !(*schemes)[0].is_string())
        return "";
    return (*schemes)[0].get<std::string>();
}

int KXAlixPay::payForProductWithInfo(const Value& info)
{
    // Checked in this order, and the first empty entry decides the logged message. The trade
    // number, description and notify address are not required: when absent they go out as empty
    // values.
    static constexpr std::pair<std::string_view, std::string_view> required[] = {
        {"partner_id", "卖家的partnerId未设置"},
        {"account", "卖家的sellerId未设置"},
        {"productName", "商品名称未设置"},
        {"price", "总价未设置"},
        {"business_private_key", "卖家的私钥未设置"},
    };
    for (const auto& [key, message] : required) {
        if (NSObjectAdditions::isEmpty(NSObjectAdditions::objectForKey_inDictionary(key, info))) {
            logging::write(LogLevel::Debug, message);
            return kMissingField;
        }
    }

    AlipayOrderFields order = generateOrderByProductInfo(info);
    // An unreadable price arrives here as "", and a negative one starts with "-" as Money writes
    // it: "-0.01" is refused, while -0.001 has already rounded to "0.00".
    if (order.amount.empty() || order.amount[0] == '-') {
        logging::write(LogLevel::Debug, "总价无效");
        return kMissingField;
    }
    // The entries refer to the strings in order, which must outlive the loop. Product name and
    // description are left out because generateOrderByProductInfo has already stripped them.
    const std::pair<std::string_view, const std::string&> identifiers[] = {
        {"partner", order.partner},
        {"seller_id", order.seller},
        {"out_trade_no", order.tradeNO},
        {"notify_url", order.notifyURL},
    };
    for (const auto& [name, value] : identifiers) {
        if (holdsOrderStringSeparator(value)) {
            logging::write(LogLevel::Debug, std::string(name) + "含有非法字符（\"或&）");
            return kMissingField;
        }
    }

    std::string scheme = applicationScheme(NSBundle::mainBundle()->infoDictionary());
    // A missing scheme is logged but does not stop the payment; the kit is then given an empty
    // one.
    if (scheme.empty())
        logging::write(LogLevel::Debug, "未设置本应用的appScheme，在成功完成淘宝快捷支付后，将不会返回到当前软件");

    std::string orderString = orderFormatToSign(order);
    std::optional<std::string> signature;
    {
        // The signer lives only in this block, so it is destroyed before the order is handed over.
        OrderSigner signer(fieldText(info, "business_private_key"));
        signature = signer.sign(orderString);
    }
    if (!signature)
        return kSignatureFailed;

    // The signature and its type follow the signed text and are not part of it. Any change to
    // orderString after signing would leave a signature that no longer matches.
    std::string signedOrder = orderString + "&sign=\"" + *signature + "\"&sign_type=\"RSA\"";
    // The local pointer keeps the kit alive through the call, even if setShared() replaces it
    // meanwhile. With no kit installed, the outcome is the same as a payment application that
    // cannot be opened.
    auto kit = AlipayClientKit::shared();
    int answer = kit ? kit->payWithOrder(signedOrder, scheme) : AlipayClientKit::kClientNotInstalled;
    if (answer == AlipayClientKit::kSignatureRefused) {
        logging::write(LogLevel::Debug, "签名错误！");
        return kSignatureFailed;
    }
    if (answer == AlipayClientKit::kClientNotInstalled) {
        logging::write(LogLevel::Debug, "未安装淘宝快捷支付！");
        return kClientNotInstalled;
    }
    // kOpened and kHandedOver are both 0, so success needs no translation; the two enums must keep
    // agreeing on it.
    return answer;
}

std::optional<PaymentResult> KXAlixPay::handleOpenURL(const std::string& url)
{
    auto kit = AlipayClientKit::shared();
    // Without a kit the caller gets the same answer as for a URL that carries no payment result.
    if (!kit)
        return std::nullopt;
    return kit->resultFromURL(url);
}
