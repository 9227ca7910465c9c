// The scripted driver over the headless host: finding views, taps that reach actions, drags that
// scroll, typing, the back key, the wheel, settling and screenshots.

#include "HostTestSupport.h"

#include "platform/foundation/Threads.h"
#include "platform/gfx/Image.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/HostInput.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

#include <cstdio>
#include <future>
#include <string>

namespace {

using host::ScriptedDriver;
using host::ViewQuery;

struct ManyRows : UITableViewDataSource, UITableViewDelegate {
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 40; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table,
                                                                     const NSIndexPath& path) override
    {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText("第 " + std::to_string(path.row) + " 行");
        return cell;
    }
};

// A view that takes typed text, as a text field does.
class TypingView : public UIView, public host::TextInputSink {
public:
    std::string text;
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(const std::string& t) override { text += t; }
    void deleteBackward() override
    {
        if (!text.empty())
            text.pop_back();
    }
};

// Starts one picture load the first time it is laid out, as a pager builds its pages and asks for
// their pictures only then.
class LoadsWhenLaidOut : public UIView {
public:
    long* loads = nullptr;
    bool started = false;
    void layoutSubviews() override
    {
        UIView::layoutSubviews();
        if (!started) {
            started = true;
            ++*loads;
        }
    }
};

class DriverTest : public HostTest {
protected:
    DriverTest()
    {
        window = makeWindow();
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(20, 20, 120, 44));
        button->setBackgroundColor(UIColor::blueColor());
        button->setTitle_forState("确定", UIControlStateNormal);
        button->setTag(7);
        button->addHandler_forControlEvents([this](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
        window->addSubview(button);

        table = alloc<UITableView>();
        table->initWithFrame_style(CGRectMake(0, 80, 320, 400), UITableViewStyle::Plain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
        window->addSubview(table);
    }

    host::HeadlessHost headless{{320, 480}};
    ScriptedDriver driver{headless};
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<ManyRows> rows = std::make_shared<ManyRows>();
    std::shared_ptr<UITableView> table;
    int taps = 0;
};

TEST_F(DriverTest, TapOnAViewFoundByTagClassOrTextFiresItsAction)
{
    EXPECT_TRUE(driver.tap(ViewQuery::withText("确定")));
    EXPECT_TRUE(driver.tap(ViewQuery::withTag(7)));
    EXPECT_TRUE(driver.tap(ViewQuery::ofClass("UIButton")));
    EXPECT_EQ(taps, 3);

    driver.tap(CGPoint{300, 40});  // beside the button
    EXPECT_FALSE(driver.tap(ViewQuery::withText("取消")));
    button->setHidden(true);  // hidden views are not found
    EXPECT_FALSE(driver.tap(ViewQuery::withTag(7)));
    EXPECT_EQ(taps, 3);
}

TEST_F(DriverTest, FindsFrontmostMatchAndCellTexts)
{
    auto cover = UIButton::buttonWithType(UIButtonType::Custom);
    cover->setFrame(CGRectMake(0, 0, 50, 50));
    cover->setTitle_forState("确定", UIControlStateNormal);
    window->addSubview(cover);
    auto front = driver.find(ViewQuery::withText("确定"));
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front == cover || front->isDescendantOfView(cover.get()));  // the button or its title
    EXPECT_EQ(driver.findAll(ViewQuery::withText("确定")).size(), 4u);  // two buttons and their labels
    EXPECT_NE(driver.find(ViewQuery::withText("第 3 行")), nullptr);
    EXPECT_EQ(driver.find(ViewQuery::withText("第 39 行")), nullptr);  // no cell that far down yet
}

TEST_F(DriverTest, LongPressHoldsTheFingerLongEnough)
{
    auto pad = make<UIView>(CGRectMake(200, 10, 100, 60), UIColor::grayColor());
    auto press = alloc<UILongPressGestureRecognizer>();
    int began = 0;
    press->addHandler([&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerState::Began)
            ++began;
    });
    pad->addGestureRecognizer(press);
    window->addSubview(pad);
    driver.tap(CGPoint{250, 40});
    EXPECT_EQ(began, 0);
    driver.longPress(CGPoint{250, 40});
    EXPECT_EQ(began, 1);
}

TEST_F(DriverTest, DragScrollsTheTableAndAFlingCarriesOn)
{
    ScriptedDriver::DragOptions slow;
    slow.fling = false;
    driver.drag(CGPoint{160, 400}, 0, -200, slow);
    double afterDrag = table->contentOffset().y;
    EXPECT_GT(afterDrag, 150);
    EXPECT_LE(afterDrag, 200);
    driver.advance(1);
    EXPECT_EQ(table->contentOffset().y, afterDrag);  // the finger rested: no deceleration

    driver.drag(CGPoint{160, 400}, 0, -150);  // a quick flick
    double atRelease = table->contentOffset().y;
    EXPECT_TRUE(table->isDecelerating());
    driver.advance(3);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_GT(table->contentOffset().y, atRelease);
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
    auto middle = table->indexPathForRowAtPoint({160, table->contentOffset().y + 200});
    ASSERT_TRUE(middle.has_value());
    EXPECT_NE(driver.find(ViewQuery::withText("第 " + std::to_string(middle->row) + " 行")), nullptr);
}

TEST_F(DriverTest, WheelScrollsTheViewUnderThePointerWithinItsEdges)
{
    EXPECT_FALSE(host::scrollAtPoint({80, 40}, 0, 40));  // over the button: nothing scrolls
    EXPECT_TRUE(host::scrollAtPoint({160, 300}, 0, 120));
    EXPECT_EQ(table->contentOffset().y, 120);
    EXPECT_TRUE(host::scrollAtPoint({160, 300}, 0, -1000));
    EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    EXPECT_FALSE(host::scrollAtPoint({160, 300}, 0, -40));  // already at the top
}

TEST_F(DriverTest, TypingGoesToTheFirstResponder)
{
    EXPECT_FALSE(driver.type("abc"));  // nobody takes text
    auto field = make<TypingView>(CGRectMake(0, 0, 100, 30));
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(driver.type("供应ab\bc"));
    EXPECT_EQ(field->text, "供应ac");
    field->resignFirstResponder();
}

TEST_F(DriverTest, TypingReachesATextFieldThroughTheKeyboard)
{
    UIKeyboard::sharedKeyboard().resetForTesting();
    auto field = make<UITextField>(CGRectMake(0, 0, 200, 30));
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(driver.type("绿茶ab\bc"));
    EXPECT_EQ(field->text(), "绿茶ac");
    field->resignFirstResponder();
    driver.advance(1);
    UIKeyboard::sharedKeyboard().resetForTesting();
}

TEST_F(DriverTest, BackPressesTheShownBackButton)
{
    EXPECT_FALSE(driver.back());
    auto first = alloc<UIViewController>();
    first->init();
    first->setTitle("首页");
    auto navigation = alloc<UINavigationController>();
    navigation->initWithRootViewController(first);
    window->setRootViewController(navigation);
    EXPECT_FALSE(driver.back());  // only the root: no back button

    auto second = alloc<UIViewController>();
    second->init();
    second->setTitle("详情");
    navigation->pushViewController_animated(second, false);
    EXPECT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // The screens' own back button: a custom view holding a button whose action goes back.
    auto third = alloc<UIViewController>();
    third->init();
    auto holder = make<UIView>(CGRectMake(0, 0, 50, 30));
    auto own = UIButton::buttonWithType(UIButtonType::Custom);
    own->setFrame(CGRectMake(0, 0, 50, 30));
    std::weak_ptr<UINavigationController> weakNavigation = navigation;
    own->addHandler_forControlEvents(
        [weakNavigation](UIControl*) {
            if (auto n = weakNavigation.lock())
                n->popViewControllerAnimated(true);
        },
        UIControlEventTouchUpInside);
    holder->addSubview(own);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(holder);
    third->navigationItem()->setLeftBarButtonItem(item);
    navigation->pushViewController_animated(third, false);
    EXPECT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// On the manual clock a settle ends as soon as nothing can bring the loop work, rather than after
// its quiet time, but not while a job on a worker can still post. The quiet time asked for is
// longer than the time allowed: a settle that waited it out would fail.
TEST_F(DriverTest, SettleOnTheManualClockEndsOnceNoWorkerCanStillPost)
{
    EXPECT_TRUE(driver.settle(30, 60));

    // A worker job that posts only once the settle has found the loop idle (its background-work
    // question is asked then): the settle must wait for the job, run its post, and only then end.
    std::promise<void> idleSeen;
    std::future<void> idle = idleSeen.get_future();
    bool told = false;
    driver.setBackgroundWork([&] {
        if (!told) {
            told = true;
            idleSeen.set_value();
        }
        return 0L;
    });
    bool posted = false;
    Executor::shared()->submit([&idle, &posted] {
        idle.wait();
        RunLoop::main().post([&posted] { posted = true; });
    });
    EXPECT_TRUE(driver.settleWithRequests(30, 60));
    EXPECT_TRUE(posted);
    EXPECT_EQ(Executor::unfinishedJobs(), 0);
    driver.setBackgroundWork({});
}

TEST_F(DriverTest, SettleRunsChainedWorkAndScreenshotShowsTheScreen)
{
    int steps = 0;
    RunLoop::main().post([&] {
        ++steps;
        RunLoop::main().post([&] { ++steps; });
    });
    EXPECT_TRUE(driver.settle(5, 0.02));
    EXPECT_EQ(steps, 2);

    // A timer about to fall due (a screen's short delayed step) keeps the loop from counting as
    // settled; one further off does not. (The clock is a manual one: only the horizon decides.)
    auto soon = RunLoop::main().schedule(0.3, [] {});
    EXPECT_FALSE(driver.settleWithRequests(0.2, 0.02, 0.5));
    EXPECT_TRUE(driver.settleWithRequests(5, 0.02, 0.2));
    RunLoop::main().cancel(soon);
    auto later = RunLoop::main().schedule(2, [] {});
    EXPECT_TRUE(driver.settleWithRequests(5, 0.02, 0.5));
    RunLoop::main().cancel(later);

    std::string path = ::testing::TempDir() + "host_driver_screen.png";
    std::string error;
    ASSERT_TRUE(driver.screenshot(path, &error)) << error;
    gfx::Image shot = gfx::Image::fromFile(path, &error);
    std::remove(path.c_str());
    ASSERT_FALSE(shot.isNull()) << error;
    EXPECT_EQ(shot.pixelWidth(), 640);
    EXPECT_EQ(shot.pixelHeight(), 960);
    EXPECT_EQ(shot.pixelAt(2 * 25, 2 * 25), (gfx::Rgba8{0, 0, 255, 255}));  // the button's corner
    EXPECT_EQ(shot.pixelAt(2 * 300, 2 * 40), (gfx::Rgba8{255, 255, 255, 255}));  // the window
}

TEST_F(DriverTest, SettleDrawsAndWaitsForTheApplicationsBackgroundWork)
{
    // The loads run off the main loop: this one ends the third time the settle asks, and hands
    // its picture over through the loop as a worker does.
    long loads = 0;
    int asked = 0;
    bool pictureShown = false;
    driver.setBackgroundWork([&] {
        if (loads > 0 && ++asked == 3) {
            --loads;
            RunLoop::main().post([&] { pictureShown = true; });
        }
        return loads;
    });
    auto pager = make<LoadsWhenLaidOut>(CGRectMake(0, 300, 320, 100));
    pager->loads = &loads;
    // A server's answer adds the pager; nothing lays it out until a frame is drawn.
    RunLoop::main().post([&] {
        window->addSubview(pager);
        pager->setNeedsLayout();
    });
    EXPECT_TRUE(driver.settleWithRequests(5, 0.02, 0.5));
    EXPECT_TRUE(pager->started);
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(pictureShown);
}

}  // namespace
