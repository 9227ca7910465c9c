// Push messages and device registration: the token's text, the push handler at launch (with a
// payload, or with only a badge on the icon) and while running, the unread count mirrored in the
// icon badge, and "devicebook" on every return to the foreground once a token is known.
#include "AppShellFixture.h"
#include "app/DeviceToken.h"
#include "platform/services/PushService.h"

namespace {

TEST(DeviceToken, LowerCaseHexWithoutSeparators)
{
    EXPECT_EQ(DeviceToken::hexText({0x0A, 0xB0}), "0ab0");
    std::vector<std::uint8_t> token(32);
    for (std::size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<std::uint8_t>(0xF0 + i);
    const std::string text = DeviceToken::hexText(token);
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.substr(0, 6), "f0f1f2");
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

class PushTest : public AppShellTest {
protected:
    static constexpr const char* kToken = "0a0b0c0d0e0f1011121314151617181920212223242526272829303132333435";
    ~PushTest() override { ::unsetenv("TRADEPORTAL_PUSH_DEVICE_TOKEN"); }

    // The push service of the device, handing out `token` ("" for none).
    void pushService(const char* token)
    {
        ::setenv("TRADEPORTAL_PUSH_DEVICE_TOKEN", token, 1);
        pushService::install(*UIApplication::sharedApplication());
    }
    UIApplication& application() { return *UIApplication::sharedApplication(); }
    std::string storedToken() { return KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID"); }
    void returnToForeground()
    {
        application().resignActive();
        application().enterBackground();
        application().becomeActive();
    }
};

TEST_F(PushTest, LaunchedByAPushMessageShowsItsAlertOnce)
{
    peersDown();
    pushService("none");
    launch({{UIApplicationLaunchOptionsRemoteNotificationKey, {{"aps", {{"alert", "新消息"}, {"badge", 4}}}}}});
    driver.settle(1);
    EXPECT_EQ(app->countOfUnreadMessages(), 4);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 4);
    ASSERT_EQ(alertMessages(), std::vector<std::string>{"您有新的消息！"});
    auto alert = UIAlertView::visibleAlertViews()[0];
    EXPECT_EQ(alert->title(), "");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "打开");
    // Either button only closes it.
    alert->clickButtonAtIndex(alert->firstOtherButtonIndex());
    driver.settle(1);
    EXPECT_TRUE(alertMessages().empty());
}

TEST_F(PushTest, LaunchedWithABadgeOfThreeAndNoPayload)
{
    peersDown();
    pushService("none");
    application().setApplicationIconBadgeNumber(3);
    launch();
    EXPECT_EQ(app->countOfUnreadMessages(), 3);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 3);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您有新的消息！"});
}

TEST_F(PushTest, PushesWhileRunning)
{
    peersDown();
    pushService("none");
    launch();
    EXPECT_TRUE(alertMessages().empty());

    application().receiveRemoteNotification({{"aps", {{"badge", 5}}}});
    EXPECT_EQ(app->countOfUnreadMessages(), 5);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 5);
    EXPECT_EQ(alertMessages().size(), 1u);
    dismissAlerts();

    // The message screen read the list: the badge goes, and the same count leaves it alone.
    app->setCountOfUnreadMessages(0);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
    application().setApplicationIconBadgeNumber(7);
    app->setCountOfUnreadMessages(0);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 7);
    application().setApplicationIconBadgeNumber(0);

    // No "aps" and no badge: ignored.
    application().receiveRemoteNotification({{"other", 1}});
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(app->countOfUnreadMessages(), 0);

    // "aps" without "badge": the count (and the badge) become 0, with the alert.
    app->setCountOfUnreadMessages(2);
    application().receiveRemoteNotification({{"aps", {{"alert", "x"}}}});
    EXPECT_EQ(app->countOfUnreadMessages(), 0);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(alertMessages().size(), 1u);
}

TEST_F(PushTest, TheTokenIsStoredAndRegisteredAndRegisteredAgainOnEveryReturn)
{
    startPeers();
    pushService(kToken);
    launch();
    // Both registrations of the launch sequence answer with the token.
    ASSERT_TRUE(waitForRequests("devicebook", 2));
    EXPECT_EQ(storedToken(), kToken);
    EXPECT_FALSE(app->afterlaunching());
    const auto first = requestsFor("devicebook")[0];
    EXPECT_EQ(first.args["UUID"], kToken);
    EXPECT_EQ(first.args["PhoneType"], "2");
    EXPECT_EQ(first.args["IP"], "");
    EXPECT_EQ(first.args["AccountID"], "450");
    EXPECT_EQ(first.args["ver"], "2.0.2");
    EXPECT_EQ(first.args["os"], "ios");
    EXPECT_EQ(first.args["times"].get<std::string>().size(), std::string("yyyy-MM-dd HH:mm:ss").size());
    driver.settle(1);
    const std::size_t before = requestsFor("devicebook").size();

    // Back from the background with two messages waiting: registered again, the count follows
    // the badge without an alert.
    application().setApplicationIconBadgeNumber(2);
    returnToForeground();
    ASSERT_TRUE(waitForRequests("devicebook", before + 1));
    EXPECT_EQ(app->countOfUnreadMessages(), 2);
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(app->showAlert());
}

TEST_F(PushTest, WithoutATokenAReturnRegistersNothingButFollowsTheBadge)
{
    startPeers();
    pushService("none");
    launch();
    driver.settle(1);
    application().setApplicationIconBadgeNumber(2);
    returnToForeground();
    driver.settle(1);
    EXPECT_TRUE(requestsFor("devicebook").empty());
    EXPECT_EQ(storedToken(), "");
    EXPECT_EQ(app->countOfUnreadMessages(), 2);
    EXPECT_TRUE(alertMessages().empty());

    // The message screen's reply set the count to 0; a later return with badge 0 leaves it so.
    app->setCountOfUnreadMessages(0);
    returnToForeground();
    EXPECT_EQ(app->countOfUnreadMessages(), 0);
    EXPECT_EQ(application().applicationIconBadgeNumber(), 0);
}

TEST_F(PushTest, BecomingActiveRightAfterLaunchDoesNothing)
{
    peersDown();
    pushService("none");
    application().setApplicationIconBadgeNumber(2);
    launch();  // the handler runs once at launch, with its alert
    dismissAlerts();
    application().resignActive();
    application().becomeActive();  // not back from the background: still right after launch
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(app->afterlaunching());
}

}  // namespace
