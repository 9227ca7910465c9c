// The notification centre on the main thread.

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Player {
    virtual ~Player() = default;
};

struct Page {
    std::vector<std::string> log;
    void keyboardWillShow(const NSNotification& n)
    {
        log.push_back("show " + n.userInfo[UIKeyboardAnimationDurationUserInfoKey].dump());
    }
    void keyboardWillHide(const NSNotification&) { log.push_back("hide"); }
    void myMovieFinishedCallback() { log.push_back("finished"); }
};

class NotificationCenterTest : public testing::Test {
protected:
    RunLoop::ScopedManualMain main;
    NSNotificationCenter center;
    std::shared_ptr<Page> page = std::make_shared<Page>();
    std::shared_ptr<Player> player = std::make_shared<Player>();
    std::shared_ptr<Player> otherPlayer = std::make_shared<Player>();

    void observeAll()
    {
        center.addObserver_selector_name_object(page, &Page::keyboardWillShow, UIKeyboardWillShowNotification);
        center.addObserver_selector_name_object(page, &Page::keyboardWillHide, UIKeyboardWillHideNotification);
        center.addObserver_selector_name_object(page, &Page::myMovieFinishedCallback,
                                                MPMoviePlayerPlaybackDidFinishNotification, player);
    }
};

TEST_F(NotificationCenterTest, DeliversOnTheMainThreadBeforePostReturnsWithUserInfo)
{
    observeAll();
    Value info{{UIKeyboardAnimationDurationUserInfoKey, 0.25},
               {UIKeyboardAnimationCurveUserInfoKey, 7},
               {UIKeyboardFrameEndUserInfoKey, {{"x", 0}, {"y", 264}, {"width", 320}, {"height", 216}}}};
    center.postNotificationName_object_userInfo(UIKeyboardWillShowNotification, nullptr, info);
    EXPECT_EQ(page->log, (std::vector<std::string>{"show 0.25"}));
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesOnlyThatSender)
{
    observeAll();
    center.postNotificationName_object_userInfo(MPMoviePlayerPlaybackDidFinishNotification, otherPlayer);
    center.postNotificationName_object_userInfo(MPMoviePlayerPlaybackDidFinishNotification);
    EXPECT_TRUE(page->log.empty());
    center.postNotificationName_object_userInfo(MPMoviePlayerPlaybackDidFinishNotification, player.get());
    EXPECT_EQ(page->log, (std::vector<std::string>{"finished"}));
}

TEST_F(NotificationCenterTest, AnySenderObserverHearsEverySender)
{
    observeAll();
    center.postNotificationName_object_userInfo(UIKeyboardWillHideNotification, player);
    center.postNotificationName_object_userInfo(UIKeyboardWillHideNotification);
    EXPECT_EQ(page->log, (std::vector<std::string>{"hide", "hide"}));
}

TEST_F(NotificationCenterTest, RemovingByNameAndObjectKeepsTheOtherRegistrations)
{
    observeAll();
    center.removeObserver_name_object(page.get(), MPMoviePlayerPlaybackDidFinishNotification, player);
    center.postNotificationName_object_userInfo(MPMoviePlayerPlaybackDidFinishNotification, player);
    center.postNotificationName_object_userInfo(UIKeyboardWillHideNotification);
    EXPECT_EQ(page->log, (std::vector<std::string>{"hide"}));
    center.removeObserver(page.get());
    EXPECT_EQ(center.observerCount(), 0u);
    center.postNotificationName_object_userInfo(UIKeyboardWillHideNotification);
    EXPECT_EQ(page->log, (std::vector<std::string>{"hide"}));
}

TEST_F(NotificationCenterTest, FreedObserverIsNotCalledAndIsForgotten)
{
    observeAll();
    page.reset();
    center.postNotificationName_object_userInfo(UIKeyboardWillHideNotification);
    EXPECT_EQ(center.observerCount(), 2u);
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierOneDuringAPostIsNotCalled)
{
    auto second = std::make_shared<Page>();
    center.addObserver_selector_name_object(
        page,
        [&](Page& p) {
            p.log.push_back("first");
            center.removeObserver(second.get());
        },
        "n");
    center.addObserver_selector_name_object(
        second, [](Page& p) { p.log.push_back("second"); }, "n");
    center.postNotificationName_object_userInfo("n");
    EXPECT_EQ(page->log, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(second->log.empty());
}

}  // namespace
