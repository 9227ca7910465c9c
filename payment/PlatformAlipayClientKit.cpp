#include "payment/PlatformAlipayClientKit.h"

#include "platform/foundation/Text.h"
#include "platform/services/AlipayKit.h"

namespace {

// The signed order carries its signature percent-encoded (sign="…%2B…%3D"), as the payment
// service's order format has it; the device's kit reads the sign piece as plain Base64.
std::string withPlainSignature(const std::string& signedOrder)
{
    static const std::string kPiece = "&sign=\"";
    const std::size_t at = signedOrder.rfind(kPiece);
    if (at == std::string::npos)
        return signedOrder;
    const std::size_t start = at + kPiece.size();
    const std::size_t close = signedOrder.find('"', start);
    if (close == std::string::npos)
        return signedOrder;
    return signedOrder.substr(0, start) + text::percentDecode(signedOrder.substr(start, close - start)) +
        signedOrder.substr(close);
}

}  // namespace

int PlatformAlipayClientKit::payWithOrder(const std::string& signedOrder, const std::string& appScheme)
{
    // The kit's answers have the interface's values (0 opened, 1 not installed, 2 refused).
    static_assert(int(AlipayKit::kOpened) == int(kOpened) &&
                  int(AlipayKit::kClientNotInstalled) == int(kClientNotInstalled) &&
                  int(AlipayKit::kSignatureRefused) == int(kSignatureRefused));
    return AlipayKit::payWithOrder(withPlainSignature(signedOrder), appScheme);
}

std::optional<PaymentResult> PlatformAlipayClientKit::resultFromURL(const std::string& url)
{
    auto result = AlipayKit::resultFromURL(url);
    if (!result)
        return std::nullopt;
    PaymentResult out;
    out.statusCode = result->statusCode;
    out.statusMessage = result->statusMessage;
    out.resultString = result->resultString;
    out.signString = result->signString;
    out.signType = result->signType;
    return out;
}
