/*
 * Writes each token byte as two digits, high half first, so small bytes keep their leading zero.
 */
#include "app/DeviceToken.h"

namespace DeviceToken {

std::string hexText(const std::vector<std::uint8_t>& token)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(token.size() * 2);
    for (std::uint8_t byte : token) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace DeviceToken
