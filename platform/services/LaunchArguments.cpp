/*
 * Parses the start-up options and turns them into launch options and device state.
 * parseLaunchArguments checks each value as it reads it and stops at the first bad one with an
 * error text, so the other two methods work on values that passed. Options that were not given
 * stay empty and change nothing.
 */
#include "platform/services/LaunchArguments.h"

#include "platform/services/PushService.h"
#include "platform/uikit/UIApplication.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts a number only if it takes up the whole string: "12" passes, "12x" does not. errno is
// cleared first because strtol sets it on overflow but does not reset it on success. Negative
// numbers pass, so the caller checks the range.
std::optional<long> wholeNumber(const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return value;
}

// The whole string has to be a number here too. Whether it is a possible latitude or longitude is
// left to the caller.
std::optional<double> realNumber(const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(s.c_str(), &end);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

}  // namespace

Value LaunchArguments::launchOptions() const
{
    // Starts as an empty object, so without a URL or a payload the result is an object with no
    // keys.
    Value options = Value::object();
    if (openURL)
        options[UIApplicationLaunchOptionsURLKey] = *openURL;
    if (pushPayload)
        options[UIApplicationLaunchOptionsRemoteNotificationKey] = *pushPayload;
    return options;
}

// The shared application has to exist before this is called with a badge.
void LaunchArguments::applyToDevice() const
{
    if (badge)
        UIApplication::sharedApplication()->setApplicationIconBadgeNumber(*badge);
    if (position)
        locationDevice::setPosition(*position);
}

std::optional<LaunchArguments> parseLaunchArguments(int argc, const char* const* argv, std::string& error)
{
    LaunchArguments parsed;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        bool ours = name == "--open-url" || name == "--push-payload" || name == "--badge" || name == "--screen" ||
            name == "--position";
        if (!ours) {
            parsed.rest.push_back(name);
            continue;
        }
        if (i + 1 >= argc) {
            error = name + ": a value is missing";
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like, so "--badge --screen"
        // fails as a bad number. The increment keeps the value from being read again as an option.
        // If an option is repeated, the last value wins.
        std::string value = argv[++i];
        if (name == "--open-url") {
            if (value.find(':') == std::string::npos) {
                error = name + ": not a URL";
                return std::nullopt;
            }
            parsed.openURL = value;
        } else if (name == "--push-payload") {
            parsed.pushPayload = pushService::parsePayload(value);
            if (!parsed.pushPayload) {
                error = name + ": not a JSON object with an \"aps\" object";
                return std::nullopt;
            }
        } else if (name == "--badge") {
            parsed.badge = wholeNumber(value);
            if (!parsed.badge || *parsed.badge < 0) {
                error = name + ": not a number";
                return std::nullopt;
            }
        } else if (name == "--screen") {
            auto height = wholeNumber(value);
            if (!height || (*height != 480 && *height != 568)) {
                error = name + ": 480 or 568";
                return std::nullopt;
            }
            parsed.screenHeight = static_cast<int>(*height);
        } else {
            // "31.2,121.5" splits at the first comma into 31.2 and 121.5. Without a comma both
            // halves stay empty, and a second comma makes the longitude fail, so all bad forms end
            // in the same error.
            auto comma = value.find(',');
            auto lat = comma == std::string::npos ? std::nullopt : realNumber(value.substr(0, comma));
            auto lng = comma == std::string::npos ? std::nullopt : realNumber(value.substr(comma + 1));
            if (!lat || !lng || !CLLocationCoordinate2DIsValid({*lat, *lng})) {
                error = name + ": LAT,LNG in degrees";
                return std::nullopt;
            }
            parsed.position = CLLocationCoordinate2D{*lat, *lng};
        }
    }
    return parsed;
}
