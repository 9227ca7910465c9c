/*
 * Answers the application's push registration from the settings and passes JSON payloads on to it.
 * install() must run before the application registers; the answer is then posted to the main loop,
 * never given inside the registering call.
 */
#include "platform/services/PushService.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"

#include <cctype>

namespace pushService {

std::optional<std::vector<std::uint8_t>> tokenFromHex(std::string_view hex)
{
    std::string digits;
    for (char c : hex) {
        if (c == ' ' || c == '<' || c == '>')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    // Counted after blanks and brackets are dropped, so "<0a1b ff>" becomes "0a1bff" and gives the
    // three bytes 0a, 1b and ff. The digit check above also keeps std::stoi from throwing below.
    if (digits.empty() || digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

void install(UIApplication& application)
{
    application.setRemoteNotificationRegistrar([](UIApplication& app, unsigned) {
        // The answer comes later, as from the real push service; a weak reference
        // keeps a torn-down application from hearing it.
        std::weak_ptr<UIApplication> weak = std::dynamic_pointer_cast<UIApplication>(app.shared_from_this());
        // Read while registering and captured by value, so a later change of the setting does not
        // alter the posted answer.
        auto token = tokenFromHex(settings::pushDeviceToken());
        RunLoop::main().post([weak, token] {
            auto application = weak.lock();
            if (!application)
                return;
            if (token)
                application->didRegisterForRemoteNotifications(*token);
            else
                application->didFailToRegisterForRemoteNotifications("no valid push device token is set");
        });
    });
}

std::optional<Value> parsePayload(std::string_view json)
{
    // The order of the tests matters: "aps" is looked up only in an object, and indexed only once
    // it is known to be there.
    Value payload = json::read(json).value_or(Value());
    if (!payload.is_object() || !payload.contains("aps") || !payload["aps"].is_object())
        return std::nullopt;
    return payload;
}

bool deliver(UIApplication& application, std::string_view payloadJson)
{
    auto payload = parsePayload(payloadJson);
    if (!payload)
        return false;
    application.receiveRemoteNotification(*payload);
    return true;
}

}  // namespace pushService
