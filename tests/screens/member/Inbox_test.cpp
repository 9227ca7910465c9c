// The notification inbox: after a launch by a push message the messages kept for this phone's
// token show, the newest sent to it first, and the unread count and the icon badge drop to 0; a
// message with an address opens it after reporting the opening; the last list is the offline
// copy shown when the request fails; a pull refreshes.
#include "MemberFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "platform/foundation/Plist.h"
#include "platform/uikit/ProgressHUD.h"
#include "peers/PortalStore.h"
#include "platform/services/PushService.h"
#include "ui/WebViewController.h"

namespace {

using Inbox = MessagesViewController_Shop;

class InboxTest : public MemberTest {
protected:
    ~InboxTest() override { ::unsetenv("TRADEPORTAL_PUSH_DEVICE_TOKEN"); }

    // Launched by a push message with `badge`, the phone registered with the portal.
    void launchByPush(long badge)
    {
        startPeers();
        launch({{UIApplicationLaunchOptionsRemoteNotificationKey, {{"aps", {{"alert", "新消息"}, {"badge", badge}}}}}});
        ASSERT_TRUE(waitForMenus());
        ASSERT_TRUE(waitForRequests("devicebook", 1));
        driver.settle(1);
        dismissAlerts();
        fadeCover();
        tapTab(kMoreTab);
        driver.settle(1);
    }
    std::shared_ptr<Inbox> openInbox()
    {
        const auto before = requestsFor("msg_getmsg").size();
        openEntry(MoreViewController_Shop::kMessages);
        EXPECT_TRUE(waitForRequests("msg_getmsg", before + 1));
        auto inbox = topAs<Inbox>();
        // Answered once the loading overlay has gone. The answer may have come while the tap's
        // push moved the clock on, and a failure's notice stays two seconds from then: the clock
        // moves on only as far as the overlay's fade needs.
        EXPECT_TRUE(driver.waitFor([&] { return !inbox || !loading(*inbox); }, 30));
        driver.settle(2);
        driver.advance(ProgressHUD::kAnimationDuration + 0.1);
        return inbox;
    }
    // The loading overlay waits for the answer; a failed one leaves the overlay saying so.
    static bool loading(Inbox& inbox)
    {
        return inbox.loadingView() && inbox.loadingView()->isShowing() &&
            inbox.loadingView()->labelText() != "加载失败";
    }
    static bool saysFailed(Inbox& inbox)
    {
        return inbox.loadingView() && inbox.loadingView()->isShowing() &&
            inbox.loadingView()->labelText() == "加载失败";
    }
    std::string token() const { return KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID"); }
    Value copy() const
    {
        auto v = plist::readFile(Inbox::offlineCopyPath());
        return v ? *v : Value();
    }
    // The row showing `content`.
    std::shared_ptr<UIView> rowWithText(const std::string& content)
    {
        return driver.find(host::ViewQuery::withText(content));
    }
};

TEST_F(InboxTest, APushLaunchShowsThePhonesMessagesAndClearsTheBadge)
{
    launchByPush(2);
    EXPECT_EQ(app->countOfUnreadMessages(), 2);
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 2);
    ASSERT_FALSE(token().empty());
    const std::string text = "您订购的西湖龙井已发货，点此查看物流。";
    const std::string url = server->baseUrl() + "/pages/about.html";
    const long long id = server->store().addDeviceMessage(token(), text, url, "2026-12-15 09:30:00");

    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->title(), "通知消息");
    EXPECT_EQ(stripY(), "480");
    // Asked by the phone's token.
    const auto sent = requestsFor("msg_getmsg").back().args;
    EXPECT_EQ(sent["UUID"], token());
    EXPECT_EQ(sent["PhoneType"], "2");
    EXPECT_EQ(sent["AccountID"], "450");
    EXPECT_FALSE(sent.contains("page"));
    // The message to this phone first, then the portal's to every phone.
    ASSERT_GT(inbox->messages().size(), 1u);
    EXPECT_EQ(inbox->messages()[0]["content"], text);
    EXPECT_EQ(inbox->messages()[0]["id"], std::to_string(id));
    EXPECT_TRUE(rowWithText(text));
    EXPECT_EQ(app->countOfUnreadMessages(), 0);
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(copy(), inbox->messages());
    screenshot("inbox.png");

    // A message with an address: the opening is reported and the page opens.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(text)));
    driver.advance(1);
    auto web = topAs<WebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->website(), url);
    ASSERT_TRUE(waitForRequests("msg_clickurl", 1));
    EXPECT_EQ(requestsFor("msg_clickurl")[0].args["msgid"], std::to_string(id));
    EXPECT_EQ(requestsFor("msg_clickurl")[0].args["PhoneType"], "2");
    tapBack();
    EXPECT_EQ(top(), inbox);

    // A message without one only gets deselected.
    std::string plain;
    for (const auto& m : inbox->messages())
        if (m["url"] == "") {
            plain = m["content"];
            break;
        }
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(plain)));
    driver.settle(1);
    EXPECT_EQ(top(), inbox);
    EXPECT_EQ(requestsFor("msg_clickurl").size(), 1u);

    tapBack();
    EXPECT_EQ(stripY(), "427");
}

TEST_F(InboxTest, RowsGrowWithTheirText)
{
    EXPECT_EQ(Inbox::rowHeight(""), 73);
    const std::string longText(150, 'x');
    const double t = Inbox::contentHeight(longText);
    ASSERT_GT(t, 15);
    EXPECT_EQ(Inbox::rowHeight(longText), t + 63);

    launchByPush(0);
    server->store().addDeviceMessage(token(), longText, "", "");
    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    auto cell = std::dynamic_pointer_cast<MessageCell>(inbox->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lContent()->frame().size.height, t + 5);
    EXPECT_EQ(cell->lTime()->frame().origin.y, CGRectGetMaxY(cell->lContent()->frame()));
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::None);
    auto withAddress = std::dynamic_pointer_cast<MessageCell>(inbox->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(withAddress);  // the portal's first message carries an address
    EXPECT_EQ(withAddress->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
}

TEST_F(InboxTest, AHugeMessageTakesAFewLinesAndEveryOtherRowStaysInReach)
{
    launchByPush(0);
    std::string huge;
    for (int i = 0; i < 50000; ++i)
        huge += "龙井";
    std::string lines;
    for (int i = 1; i <= 5000; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    server->store().addDeviceMessage(token(), huge, "", "2026-12-15 09:00:00");
    server->store().addDeviceMessage(token(), lines, "", "2026-12-15 09:10:00");
    const std::string newest = "新茶到店，欢迎品尝。";
    server->store().addDeviceMessage(token(), newest, "", "2026-12-15 09:20:00");

    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    ASSERT_GE(inbox->messages().size(), 4u);
    ASSERT_EQ(inbox->messages()[1]["content"], lines);
    ASSERT_EQ(inbox->messages()[2]["content"], huge);
    // The record and the offline copy keep the whole texts.
    EXPECT_EQ(copy(), inbox->messages());
    // Each of the two rows shows a few lines, ending in "…": no taller than any long message.
    const double bound = Inbox::rowHeight(std::string(3000, 'x'));
    EXPECT_LT(bound, inbox->tableView()->frame().size.height * 0.6);
    for (long row : {1, 2}) {
        SCOPED_TRACE(row);
        const auto height = inbox->tableView_heightForRowAtIndexPath(inbox->tableView().get(), {0, row});
        ASSERT_TRUE(height);
        EXPECT_GT(*height, 73);
        EXPECT_LE(*height, bound);
        inbox->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated({0, row}, UITableViewScrollPosition::Top,
                                                                             false);
        driver.advance(0.5);
        auto cell = std::dynamic_pointer_cast<MessageCell>(inbox->tableView()->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        const std::string shown = cell->lContent()->text();
        EXPECT_LT(shown.size(), 4000u);
        EXPECT_EQ(shown.substr(shown.size() - std::string("…").size()), "…");
        EXPECT_EQ(inbox->messages()[std::size_t(row)]["content"].get<std::string>().rfind(shown.substr(0, 30), 0), 0u);
    }
    inbox->tableView()->setContentOffset(CGPointZero);
    driver.advance(0.5);
    EXPECT_TRUE(rowWithText(newest));
    screenshot("inbox_huge_messages.png");

    // Three flicks up bring the end of the list on screen: its last row with an address opens
    // with a tap.
    const long count = long(inbox->messages().size());
    long target = count - 1;
    while (target > 2 && inbox->messages()[std::size_t(target)]["url"] == "")
        --target;
    ASSERT_GT(target, 2);
    auto visible = [&](long row) {
        auto cell = inbox->tableView()->cellForRowAtIndexPath({0, row});
        if (!cell)
            return false;
        const CGRect f = cell->convertRect_toView(cell->bounds(), inbox->view().get());
        return f.origin.y >= 0 && CGRectGetMaxY(f) <= inbox->tableView()->frame().size.height;
    };
    for (int flick = 0; flick < 3 && !visible(count - 1); ++flick) {
        driver.drag(CGPointMake(160, 380), 0, -300);
        driver.advance(3);
    }
    ASSERT_TRUE(visible(count - 1));
    ASSERT_TRUE(visible(target));
    screenshot("inbox_huge_messages_end.png");
    driver.tap(host::ScriptedDriver::centerOnScreen(*inbox->tableView()->cellForRowAtIndexPath({0, target})));
    driver.advance(1);
    auto web = topAs<WebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->website(), inbox->messages()[std::size_t(target)]["url"]);
    tapBack();
    EXPECT_EQ(top(), inbox);
}

TEST_F(InboxTest, TheCopyStandsInWhenTheRequestFailsAndAFlagZeroChangesNothing)
{
    launchByPush(0);
    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    const Value shown = inbox->messages();
    ASSERT_FALSE(shown.empty());
    tapBack();

    // The connection drops: the copy is shown, and the failure is said. (libcurl sends a read
    // again when a kept-alive connection drops it, once for each kept connection it may try:
    // every attempt is dropped until the faults are cleared.)
    addFault("msg_getmsg", peers::FaultKind::Drop, 0);
    inbox = openInbox();
    EXPECT_EQ(inbox->messages(), shown);
    EXPECT_TRUE(saysFailed(*inbox));
    tapBack();
    server->faults().clear();

    // The portal says no: nothing is shown, the copy is not read, the count stays.
    app->setCountOfUnreadMessages(4);
    addFault("msg_getmsg", peers::FaultKind::Flag0);
    inbox = openInbox();
    EXPECT_TRUE(inbox->messages().empty());
    EXPECT_EQ(app->countOfUnreadMessages(), 4);
    EXPECT_EQ(copy(), shown);
    EXPECT_TRUE(saysFailed(*inbox));

    // A pull asks again and replaces the list; the count goes to 0.
    const auto before = requestsFor("msg_getmsg").size();
    host::ScriptedDriver::DragOptions slow;
    slow.seconds = 0.6;
    slow.fling = false;
    driver.drag(CGPointMake(160, 150), 0, 220, slow);
    ASSERT_TRUE(waitForRequests("msg_getmsg", before + 1));
    ASSERT_TRUE(driver.waitFor([&] { return !loading(*inbox); }, 30));
    driver.settle(2);
    EXPECT_EQ(inbox->messages(), shown);
    EXPECT_EQ(app->countOfUnreadMessages(), 0);

    // An answer that is no list empties the list and leaves no copy.
    addFault("msg_getmsg", peers::FaultKind::WrongType);
    driver.drag(CGPointMake(160, 150), 0, 220, slow);
    ASSERT_TRUE(waitForRequests("msg_getmsg", before + 2));
    ASSERT_TRUE(driver.waitFor([&] { return !loading(*inbox); }, 30));
    driver.settle(2);
    EXPECT_TRUE(inbox->messages().empty());
    EXPECT_FALSE(files::exists(Inbox::offlineCopyPath()));
}

TEST_F(InboxTest, APhoneWithoutATokenAsksWithAnEmptyOneAndGetsNothing)
{
    ::setenv("TRADEPORTAL_PUSH_DEVICE_TOKEN", "none", 1);
    settings::reload();
    pushService::install(*UIApplication::sharedApplication());
    launchOnMoreTab();
    EXPECT_EQ(token(), "");
    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(requestsFor("msg_getmsg").back().args["UUID"], "");
    EXPECT_TRUE(inbox->messages().empty());
    EXPECT_EQ(copy(), Value::array());
}

// The inbox comes whole: it is pulled down only.
TEST_F(InboxTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    launchByPush(0);
    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    const paged_list::List messages{"msg_getmsg", [inbox] { return inbox.get(); },
                                    [inbox] { return inbox->tableView().get(); },
                                    [inbox] { return std::size_t(inbox->messages().size()); }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::firstPageFaults())
        walker.prove(messages, fault, "recovery_inbox_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
