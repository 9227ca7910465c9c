// The plain family's More list, member centre and inbox in the plain tab shell: the six rows
// with the unread mark on the messages row, the shell's tab bar hidden while a page is shown, the
// member centre's own look (text-titled buttons, the register button moving between the Weibo
// area and the submit button), its four-key registration, its own failure texts, the plain home
// told of log-in and log-out, and the one member record that both families read.
#include "PlainMemberFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "platform/services/PushService.h"
#include "screens/member/MessagesViewController.h"
#include "screens/member/MoreViewController.h"
#include "screens/member/SuggestViewController_Shop.h"
#include "screens/member/UserViewController.h"

#include <gmock/gmock.h>

namespace {

TEST_F(PlainMemberTest, TheMoreListsSixRowsAndItsMemberCentreLogsInAndOutInItsOwnLook)
{
    launchPlainOnMore();
    // Six settings rows 54 points apart under a 15-point spacer; the sixth ends at 339.
    ASSERT_EQ(list->cells().size(), 6u);
    const std::vector<std::string> titles{"会员", "关于我们", "微博设置", "在线反馈", "通知消息", "联盟认证"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(list->cells()[i]->lTitle()->text(), titles[i]);
        EXPECT_EQ(list->cells()[i]->frame(), CGRectMake(0, 15 + 54.0 * double(i), 320, 54)) << i;
        EXPECT_TRUE(list->cells()[i]->accessoryView());
    }
    EXPECT_EQ(CGRectGetMaxY(list->cells()[5]->frame()), 339);
    EXPECT_THAT(marks(), ::testing::Each(false));
    // Loaded as tall as the application frame: the navigation bar and the shell's tab bar off it.
    EXPECT_EQ(list->scrollView()->frame().size.height, UIScreen::mainScreen().applicationFrame().size.height - 93);
    screenshot("plain_more.png");

    // The member row opens the plain member centre, the shell's tab bar hidden meanwhile.
    tapRow("会员");
    auto centre = std::dynamic_pointer_cast<UserViewController>(plainTop());
    ASSERT_TRUE(centre);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_TRUE(centre->willGoToCenter());
    EXPECT_EQ(
        centre->delegate(),
        std::static_pointer_cast<KXViewControllerDelegate>(std::static_pointer_cast<MoreViewController_Shop>(list)));
    // The log-in form: text titles; the register button under the Weibo captions.
    EXPECT_EQ(title(UserViewController::kTagLogin), "登  录");
    EXPECT_EQ(title(UserViewController::kTagToggle), "快速注册新用户");
    EXPECT_EQ(centre->bLogin()->frame().origin.x, 10);
    EXPECT_EQ(centre->bLogin()->frame().size.width, 300);
    auto sinaCaption =
        centre->travellerView()->viewWithTag(UserViewController::kTagSina + UserViewController::kCaptionOffset);
    ASSERT_TRUE(sinaCaption);
    EXPECT_DOUBLE_EQ(centre->bRegister()->frame().origin.y, CGRectGetMaxY(sinaCaption->frame()) + 10);
    EXPECT_EQ(centre->bLogin()->frame().origin.y, CGRectGetMaxY(centre->ivPassword()->frame()) + 10);

    // The registration form: the register button moves up under the submit button.
    tapTag(UserViewController::kTagToggle);
    EXPECT_EQ(centre->state(), UserViewController::kRegister);
    EXPECT_EQ(title(UserViewController::kTagLogin), "完  成");
    EXPECT_EQ(title(UserViewController::kTagToggle), "我有帐号");
    EXPECT_DOUBLE_EQ(centre->bRegister()->frame().origin.y, CGRectGetMaxY(centre->bLogin()->frame()) + 10);
    // A number the portal has already: its own refusal text is not shown.
    typeInto(centre->tfAccount(), peers::PeersOptions().demoUser);
    typeInto(centre->tfPassword(), "cha-2026");
    typeInto(centre->tfEnsuringPassword(), "cha-2026");
    tapTag(UserViewController::kTagLogin);
    ASSERT_TRUE(waitForRequests("register", 1));
    ASSERT_TRUE(waitForAnswer(*centre));
    EXPECT_EQ(overlayText(*centre), "注册失败，请重新试。");
    // Exactly four keys: no version and no platform.
    const Value args = requestsFor("register")[0].args;
    std::vector<std::string> keys;
    for (const auto& [key, v] : args.items())
        keys.push_back(key);
    EXPECT_THAT(keys, ::testing::UnorderedElementsAre("AccountID", "keycode", "username", "userpass"));
    EXPECT_TRUE(app->shop().is_null());
    driver.advance(2.5);

    // Back to the log-in form: a wrong password, then the right one.
    tapTag(UserViewController::kTagToggle);
    EXPECT_DOUBLE_EQ(centre->bRegister()->frame().origin.y, CGRectGetMaxY(sinaCaption->frame()) + 10);
    logIn(centre, peers::PeersOptions().demoUser, "not-the-password");
    EXPECT_EQ(overlayText(*centre), "登录失败,请重新登陆。");
    driver.advance(2.5);
    ASSERT_TRUE(fakeHome());
    EXPECT_TRUE(fakeHome()->told.empty());
    logIn(centre, peers::PeersOptions().demoUser, peers::PeersOptions().demoPassword);
    EXPECT_EQ(centre->state(), UserViewController::kMemberHome);
    // One member record for both families; the plain home hides its log-in button.
    EXPECT_GT(app->userId(), 0);
    EXPECT_EQ(app->username(), peers::PeersOptions().demoUser);
    EXPECT_THAT(fakeHome()->told, ::testing::ElementsAre(false));
    // The member home's look: portrait inset 6 in its frame at (20, 20); full-width rows.
    EXPECT_EQ(centre->ivHead()->frame().origin.x, 26);
    EXPECT_EQ(centre->ivHead()->frame().origin.y, 26);
    std::vector<std::shared_ptr<UIView>> rows;
    for (const auto& v : centre->userView()->subviews())
        if (std::dynamic_pointer_cast<UIButton>(v) && v->tag() >= 0 && v->tag() <= 4)
            rows.push_back(v);
    ASSERT_EQ(rows.size(), 5u);
    auto row = rows.front();
    EXPECT_EQ(row->frame().origin.x, 10);
    EXPECT_EQ(row->frame().size.width, 300);
    auto lastRow = rows.back();
    EXPECT_DOUBLE_EQ(lastRow->frame().origin.y - row->frame().origin.y, 4 * (row->frame().size.height + 15));
    driver.advance(2.5);
    screenshot("plain_member.png");

    // Log-out: the plain home shows its log-in button again; nobody is logged in.
    tapTag(UserViewController::kTagLogout);
    EXPECT_EQ(centre->state(), UserViewController::kLogin);
    EXPECT_TRUE(app->shop().is_null());
    EXPECT_THAT(fakeHome()->told, ::testing::ElementsAre(false, true));

    // Back: the list again, its bottom-bar flag cleared.
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(plainTop(), list);
    EXPECT_FALSE(list->hidesBottomBarWhenPushed());
}

TEST_F(PlainMemberTest, TheFeedbackRowOpensTheComposerInItsFeedbackModeWhichAsksForAMemberFirst)
{
    launchPlainOnMore();
    tapRow("在线反馈");
    // The composer of type 0, not the live family's feedback form.
    auto form = std::dynamic_pointer_cast<SuggestViewController>(plainTop());
    ASSERT_TRUE(form);
    EXPECT_FALSE(std::dynamic_pointer_cast<SuggestViewController_Shop>(form));
    EXPECT_EQ(form->type(), 0);
    EXPECT_EQ(form->title(), "在线反馈");
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    EXPECT_TRUE(form->textView()->isFirstResponder());
    driver.type("希望能增加普洱茶的分类。");
    EXPECT_EQ(form->lTip()->text(), "128");
    screenshot("plain_feedback.png");

    // Nobody logged in: the send opens the plain member centre, which goes back after the log-in.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    driver.advance(1);
    auto centre = std::dynamic_pointer_cast<UserViewController>(plainTop());
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->willGoToCenter());
    EXPECT_TRUE(requestsFor("submitcomments").empty());
    logIn(centre, peers::PeersOptions().demoUser, peers::PeersOptions().demoPassword);
    driver.advance(3);
    ASSERT_EQ(plainTop(), form);
    EXPECT_EQ(form->textView()->text(), "希望能增加普洱茶的分类。");

    // Sent as feedback (type 4, no item), with the empty address.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    ASSERT_TRUE(waitForRequests("submitcomments", 1));
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*form) == "提交成功"; }, 20));
    const auto sent = requestsFor("submitcomments");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["message"], "希望能增加普洱茶的分类。");
    EXPECT_EQ(sent[0].args["type"], "4");
    EXPECT_EQ(sent[0].args["news_id"], "0");
    EXPECT_EQ(sent[0].args["ip_address"], "");
    EXPECT_EQ(sent[0].args["member_id"], std::to_string(app->userId()));
    // Two seconds on, the form goes back to the list, whose tab bar comes back.
    driver.advance(2.5);
    EXPECT_EQ(plainTop(), list);
    EXPECT_FALSE(list->hidesBottomBarWhenPushed());
}

// The portal files the feedback, then the connection closes without an answer: the failure is
// said, the text stays, and the next tap on 完成 sends it again and the form goes back.
TEST_F(PlainMemberTest, ADroppedFeedbackIsSaidAndTheNextTapSendsTheTextAgain)
{
    launchPlainOnMore();
    app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}});
    tapRow("在线反馈");
    auto form = std::dynamic_pointer_cast<SuggestViewController>(plainTop());
    ASSERT_TRUE(form);
    driver.type("希望能增加普洱茶的分类。");
    addFault("submitcomments", peers::FaultKind::DropAfter);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    ASSERT_TRUE(waitForRequests("submitcomments", 1));
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 20));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"连接服务器失败"});
    EXPECT_EQ(UIAlertView::visibleAlertViews().back()->title(), "提交失败");
    EXPECT_EQ(overlayText(*form), "");
    EXPECT_EQ(plainTop(), form);
    EXPECT_EQ(form->textView()->text(), "希望能增加普洱茶的分类。");
    screenshot("plain_feedback_dropped.png");
    dismissAlerts();
    driver.advance(3);
    EXPECT_EQ(plainTop(), form);

    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    ASSERT_TRUE(waitForRequests("submitcomments", 2));
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*form) == "提交成功"; }, 20));
    EXPECT_EQ(requestsFor("submitcomments").size(), 2u);
    driver.advance(2.5);
    EXPECT_EQ(plainTop(), list);
}

TEST_F(PlainMemberTest, TheMessagesRowMarksUnreadMessagesUntilTheInboxHasAnswered)
{
    launchPlainOnMore(3);
    ASSERT_TRUE(driver.waitFor([&] { return !KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID").empty(); }));
    // A launch by a push message may have opened the inbox already: back to the list.
    while (plainTop() != list) {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
    app->setCountOfUnreadMessages(3);
    list->viewWillAppear(false);
    EXPECT_THAT(marks(), ::testing::ElementsAre(false, false, false, false, true, false));

    // The alliance row opens the alliance page, not the inbox.
    tapRow("联盟认证");
    auto alliance = std::dynamic_pointer_cast<UsViewController>(plainTop());
    ASSERT_TRUE(alliance);
    EXPECT_TRUE(alliance->applicationary());
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    const auto before = requestsFor("msg_getmsg").size();
    tapRow("通知消息");
    auto inbox = std::dynamic_pointer_cast<MessagesViewController>(plainTop());
    ASSERT_TRUE(inbox);
    ASSERT_TRUE(waitForRequests("msg_getmsg", before + 1));
    ASSERT_TRUE(driver.waitFor([&] { return app->countOfUnreadMessages() == 0; }, 30));
    driver.settle(2);
    // Its list lies under the navigation bar whatever the system version.
    EXPECT_EQ(inbox->tableView()->frame().size.height, UIScreen::mainScreen().applicationFrame().size.height - 44);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_THAT(marks(), ::testing::Each(false));
}

// The inbox comes whole: it is pulled down only.
TEST_F(PlainMemberTest, EveryFailedOrRefusedInboxPageIsSaidAndAskedAgainOnTheNextPull)
{
    launchPlainOnMore(3);
    ASSERT_TRUE(driver.waitFor([&] { return !KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID").empty(); }));
    while (plainTop() != list) {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
    const auto before = requestsFor("msg_getmsg").size();
    tapRow("通知消息");
    auto inbox = std::dynamic_pointer_cast<MessagesViewController>(plainTop());
    ASSERT_TRUE(inbox);
    ASSERT_TRUE(waitForRequests("msg_getmsg", before + 1));
    ASSERT_TRUE(driver.waitFor([&] { return !inbox->messages().empty(); }, 30));
    const paged_list::List messages{"msg_getmsg", [inbox] { return inbox.get(); },
                                    [inbox] { return inbox->tableView().get(); },
                                    [inbox] { return std::size_t(inbox->messages().size()); }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::firstPageFaults())
        walker.prove(messages, fault, "recovery_plain_inbox_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
