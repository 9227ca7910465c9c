#pragma once
// The device token as the portal keys members' phones by it: lower-case hexadecimal digits
// without separators (0x0A 0xB0 → "0ab0").
#include <cstdint>
#include <string>
#include <vector>

namespace DeviceToken {

std::string hexText(const std::vector<std::uint8_t>& token);

}  // namespace DeviceToken
