/*
 * Follows push notifications and launch options from their source to the application delegate.
 * Registration answers on a later turn of the event loop with a token or an error, while a
 * delivered payload reaches the delegate before the call returns. The command line is parsed
 * first, then applied to the device, and its payload and URL are handed over at launch. Bad input
 * must be refused with nothing delivered, and parsing errors must begin with the option concerned.
 */
#include "platform/services/LaunchArguments.h"
#include "platform/services/PushService.h"
#include "tests/platform/services/ServicesTestSupport.h"

#include <vector>

namespace {

// Stores what each callback receives, in order, so a test can tell a token from a failure and
// count calls.
struct PushDelegate : UIApplicationDelegate {
    Value launchOptions;
    std::vector<Value> payloads;
    std::vector<std::vector<std::uint8_t>> tokens;
    std::vector<std::string> failures;
    bool application_didFinishLaunchingWithOptions(UIApplication*, const Value& options) override
    {
        launchOptions = options;
        return true;
    }
    void application_didReceiveRemoteNotification(UIApplication*, const Value& payload) override
    {
        payloads.push_back(payload);
    }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication*,
                                                                      const std::vector<std::uint8_t>& token) override
    {
        tokens.push_back(token);
    }
    void application_didFailToRegisterForRemoteNotificationsWithError(UIApplication*, const std::string& error) override
    {
        failures.push_back(error);
    }
};

class PushTest : public ServicesTest {
protected:
    // The delegate member is already built when this body runs. The fixture keeps its own pointer
    // to it, so the tests can read what was recorded.
    PushTest() { UIApplication::sharedApplication()->setDelegate(delegate); }
    std::shared_ptr<PushDelegate> delegate = std::make_shared<PushDelegate>();
};

TEST_F(PushTest, RegistrationHandsOverTheTokenOfTheSettingsLater)
{
    // Angle brackets and spaces are only layout. The twelve hex digits are read in pairs and give
    // six bytes, 0a to 5f.
    ScopedEnv token("TRADEPORTAL_PUSH_DEVICE_TOKEN", "<0a1b2c3d 4e5f>");
    UIApplication::sharedApplication()->registerForRemoteNotificationTypes(UIRemoteNotificationTypeAlert |
                                                                           UIRemoteNotificationTypeBadge);
    EXPECT_TRUE(delegate->tokens.empty());
    main.loop.runUntilIdle();
    ASSERT_EQ(delegate->tokens.size(), 1u);
    EXPECT_EQ(delegate->tokens[0], (std::vector<std::uint8_t>{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}));
}

TEST_F(PushTest, RegistrationFailsWithoutAValidToken)
{
    // Not hex digits, so there is no token to hand over. The delegate hears of this once, as a
    // failure and not as an empty token.
    ScopedEnv token("TRADEPORTAL_PUSH_DEVICE_TOKEN", "xyz");
    UIApplication::sharedApplication()->registerForRemoteNotificationTypes(UIRemoteNotificationTypeAlert);
    main.loop.runUntilIdle();
    EXPECT_TRUE(delegate->tokens.empty());
    EXPECT_EQ(delegate->failures.size(), 1u);
}

TEST_F(PushTest, PayloadWhileRunning)
{
    EXPECT_TRUE(
        pushService::deliver(*UIApplication::sharedApplication(), R"({"aps":{"alert":"新留言","badge":3},"id":"7"})"));
    ASSERT_EQ(delegate->payloads.size(), 1u);
    EXPECT_EQ(delegate->payloads[0]["aps"]["badge"], 3);
    EXPECT_EQ(delegate->payloads[0]["id"], "7");
    // In turn: no text, an array at the top, no "aps", an "aps" that isn't an object, and broken
    // JSON. The unchanged count below shows that none of them reached the delegate.
    for (const char* bad : {"", "[]", R"({"alert":"x"})", R"({"aps":"x"})", "{broken"})
        EXPECT_FALSE(pushService::deliver(*UIApplication::sharedApplication(), bad)) << bad;
    EXPECT_EQ(delegate->payloads.size(), 1u);
}

TEST_F(PushTest, PayloadAndURLAtLaunchFromTheCommandLine)
{
    // As in main(), the first entry is the program name. Each option takes the entry after it as
    // its value, except --headless, which this parser doesn't know and passes on in rest.
    const char* argv[] = {"tradeportal",    "--headless",
                          "--push-payload", R"({"aps":{"alert":"hi","badge":2}})",
                          "--open-url",     "tradeportal://item?id=5",
                          "--badge",        "4",
                          "--screen",       "568",
                          "--position",     "31.23,121.47"};
    std::string error;
    auto parsed = parseLaunchArguments(static_cast<int>(std::size(argv)), argv, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->rest, std::vector<std::string>{"--headless"});
    EXPECT_EQ(parsed->screenHeight, 568);
    // Sets the badge and the position. The payload and the URL aren't part of this step; they wait
    // for the launch options.
    parsed->applyToDevice();
    // The 4 comes from --badge; the payload's own badge, 2, stays in the payload and is checked
    // there.
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 4);
    EXPECT_DOUBLE_EQ(locationDevice::currentPosition().latitude, 31.23);

    UIApplication::sharedApplication()->launchWithOptions(parsed->launchOptions());
    EXPECT_EQ(delegate->launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]["aps"]["badge"], 2);
    EXPECT_EQ(delegate->launchOptions[UIApplicationLaunchOptionsURLKey], "tradeportal://item?id=5");
}

TEST(LaunchArgumentsErrors, BadValuesAreRefusedWithTheirOption)
{
    // Besides missing and non-numeric values: a negative badge, a height of 600 where 568 is
    // accepted, a latitude past 90, a position without its longitude, a payload without "aps" and
    // a URL without a scheme.
    const std::vector<std::vector<const char*>> cases = {
        {"app", "--badge"},
        {"app", "--badge", "x"},
        {"app", "--badge", "-1"},
        {"app", "--screen", "600"},
        {"app", "--position", "91,0"},
        {"app", "--position", "30"},
        {"app", "--push-payload", "{}"},
        {"app", "--open-url", "nourl"},
    };
    // A payload nested 40,000 deep is refused like any other that is no payload, before anything
    // copies it into the launch options.
    const std::string deep = R"({"aps":{"alert":"x"},"x":)" + std::string(40000, '[') + std::string(40000, ']') + "}";
    {
        std::string error;
        const char* args[] = {"app", "--push-payload", deep.c_str()};
        EXPECT_FALSE(parseLaunchArguments(3, args, error));
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the option.
        EXPECT_EQ(error.rfind("--push-payload", 0), 0u) << error;
        // Delivery while running refuses the same text, so the limit holds on both ways in.
        EXPECT_FALSE(pushService::deliver(*UIApplication::sharedApplication(), deep));
    }
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parseLaunchArguments(static_cast<int>(args.size()), args.data(), error)) << args.back();
        // args[1] is the option in each case, including the one where its value is missing.
        EXPECT_EQ(error.rfind(args[1], 0), 0u) << error;
    }
}

}  // namespace
