#pragma once
// The push stand-in. Registering hands the application the device token of the
// settings (push_device_token, hexadecimal) on a later turn of the main loop, or
// a failure when there is none. A payload ({"aps": {"alert": …, "badge": N}, …})
// reaches the running application through deliver(), from the scripted driver or
// the window host's control socket; at launch it travels in the launch options.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIApplication;

namespace pushService {

// Makes this service the application's registrar.
void install(UIApplication& application);
// The token bytes of a hexadecimal text (blanks and "<>" allowed, as the platform
// prints tokens); nothing when it is empty, odd or not hexadecimal.
std::optional<std::vector<std::uint8_t>> tokenFromHex(std::string_view hex);
// A payload as JSON text: an object with an "aps" object, or nothing.
std::optional<Value> parsePayload(std::string_view json);
// Hands a payload to the running application. False (and nothing delivered) when
// the text is no payload.
bool deliver(UIApplication& application, std::string_view payloadJson);

}  // namespace pushService
