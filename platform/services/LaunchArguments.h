#pragma once
// The hosts' command-line options that play what the phone would hand the
// application at start: a URL it was opened with (--open-url URL), a push
// payload it was started for (--push-payload JSON), the icon badge (--badge N),
// the screen (--screen 480|568) and the device's position (--position LAT,LNG).
// Other arguments are left to the host.

#include "platform/foundation/Value.h"
#include "platform/services/CLLocationManager.h"

#include <optional>
#include <string>
#include <vector>

struct LaunchArguments {
    std::optional<std::string> openURL;
    std::optional<Value> pushPayload;
    std::optional<long> badge;
    std::optional<int> screenHeight;
    std::optional<CLLocationCoordinate2D> position;
    // Arguments that are not ours, in their order (the program name excluded).
    std::vector<std::string> rest;

    // The launch options dictionary: the URL and the push payload under their keys.
    Value launchOptions() const;
    // Sets the badge and the device position (the screen is the host's to set up).
    void applyToDevice() const;
};

// The options, or the error text for a missing or bad value ("--badge: not a number").
std::optional<LaunchArguments> parseLaunchArguments(int argc, const char* const* argv, std::string& error);
