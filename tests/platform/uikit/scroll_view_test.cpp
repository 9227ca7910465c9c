#include "UIKitTestSupport.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace {

struct ScrollLog : UIScrollViewDelegate {
    CallLog log;
    int scrolls = 0;
    bool lastDecelerate = false;
    // Collapses runs of did-scroll into one entry so orders read clearly.
    void note(const std::string& s)
    {
        if (s == "scroll" && !log.calls.empty() && log.calls.back() == "scroll")
            return;
        log.add(s);
    }
    void scrollViewDidScroll(UIScrollView*) override
    {
        ++scrolls;
        note("scroll");
    }
    void scrollViewWillBeginDragging(UIScrollView*) override { note("willBeginDragging"); }
    void scrollViewDidEndDragging_willDecelerate(UIScrollView*, bool d) override
    {
        lastDecelerate = d;
        note(d ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView*) override { note("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { note("didEndScrollingAnimation"); }
};

class ScrollViewTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        scroll = make<UIScrollView>(CGRectMake(0, 0, 320, 480));
        scroll->setContentSize({320, 2000});
        delegate = std::make_shared<ScrollLog>();
        scroll->setDelegate(delegate);
        window->addSubview(scroll);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<ScrollLog> delegate;
};

TEST_F(ScrollViewTest, DragWithoutDecelerationFollowsTheFinger)
{
    drag({160, 400}, 0, -200, /*fling=*/false);
    // The drag starts where the finger is once it has passed the 10-point hysteresis: at the
    // first 20-point move, so the content follows the remaining 180 points.
    EXPECT_NEAR(scroll->contentOffset().y, 180, 1e-6);
    EXPECT_EQ(delegate->log.joined(), "willBeginDragging scroll didEndDragging");
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, FlingDeceleratesOnTheClockAndStops)
{
    drag({160, 400}, 0, -200, /*fling=*/true);
    double released = scroll->contentOffset().y;
    EXPECT_TRUE(delegate->lastDecelerate);
    EXPECT_TRUE(scroll->isDecelerating());
    advance(0.5);
    EXPECT_GT(scroll->contentOffset().y, released + 100);
    advance(10);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->log.joined(),
              "willBeginDragging scroll didEndDragging(decelerate) willBeginDecelerating scroll didEndDecelerating");
    EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);
}

// A busy loop sees a finger's moves late and steps a fling seldom. The moves carry the time the
// finger was there, as a touch screen stamps them, and each step moves the content by the way the
// decaying speed covers in it, so the fling ends at the same place.
TEST_F(ScrollViewTest, AFlingGoesAsFarOnABusyLoop)
{
    scroll->setContentSize({320, 20000});
    // Handles each move `late` seconds after the finger made it, then steps the loop every
    // `frame` seconds until the fling stops; returns where it stopped.
    auto fling = [&](double late, double frame) {
        scroll->setContentOffset({0, 0});
        auto app = UIApplication::sharedApplication();
        const CGPoint from{160, 400};
        const double start = main.loop.now();
        app->sendTouch(UITouchPhase::Began, from, start);
        for (int i = 1; i <= 10; ++i) {
            main.clock.set(start + 0.02 * i + late);
            main.loop.advanceBy(0);
            app->sendTouch(UITouchPhase::Moved, {from.x, from.y - 20.0 * i}, start + 0.02 * i);
        }
        app->sendTouch(UITouchPhase::Ended, {from.x, from.y - 200}, start + 0.2);
        EXPECT_TRUE(scroll->isDecelerating());
        for (int n = 0; n < 1000 && scroll->isDecelerating(); ++n) {
            main.clock.set(main.loop.now() + frame);
            main.loop.advanceBy(0);
        }
        EXPECT_FALSE(scroll->isDecelerating());
        return scroll->contentOffset().y;
    };
    const double idle = fling(0, 1.0 / 60);
    EXPECT_GT(idle, 500);
    struct Case {
        double late, frame;
    };
    for (const Case c : {Case{0.15, 1.0 / 60}, Case{0, 0.25}, Case{0.3, 0.5}}) {
        SCOPED_TRACE("late " + std::to_string(c.late) + " s, a frame every " + std::to_string(c.frame) + " s");
        EXPECT_NEAR(fling(c.late, c.frame), idle, 0.01 * idle);
    }
}

TEST_F(ScrollViewTest, PullingPastTheTopBouncesBack)
{
    drag({160, 100}, 0, 150, /*fling=*/false);
    // Past the edge the content follows at half speed (135 points after the hysteresis).
    EXPECT_NEAR(scroll->contentOffset().y, -67.5, 1e-6);
    EXPECT_TRUE(delegate->lastDecelerate);  // springing back counts as decelerating
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(delegate->log.calls.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, InsetSetWhileDraggingEndsIsWhereItSettles)
{
    // The pull-down refresh: the delegate opens a 60-point inset when released past 65 points.
    struct Refresh : ScrollLog {
        void scrollViewDidEndDragging_willDecelerate(UIScrollView* s, bool d) override
        {
            ScrollLog::scrollViewDidEndDragging_willDecelerate(s, d);
            if (s->contentOffset().y <= -65)
                s->setContentInset({60, 0, 0, 0});
        }
    };
    auto refresh = std::make_shared<Refresh>();
    scroll->setDelegate(refresh);
    drag({160, 50}, 0, 200, false);
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -60);
}

TEST_F(ScrollViewTest, NoBounceClampsAtTheEdges)
{
    scroll->setBounces(false);
    drag({160, 100}, 0, 150, false);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_FALSE(delegate->lastDecelerate);
}

TEST_F(ScrollViewTest, ScrollDisabledOrShortContentDoesNotMove)
{
    scroll->setScrollEnabled(false);
    drag({160, 400}, 0, -200, false);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    scroll->setScrollEnabled(true);
    scroll->setContentSize({320, 100});
    drag({160, 400}, 0, -200, false);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(delegate->log.joined(), "");
}

TEST_F(ScrollViewTest, PagingSnapsToTheNextPage)
{
    auto pager = make<UIScrollView>(CGRectMake(0, 0, 320, 200));
    pager->setContentSize({320 * 4, 200});
    pager->setPagingEnabled(true);
    auto log = std::make_shared<ScrollLog>();
    pager->setDelegate(log);
    window->addSubview(pager);
    drag({250, 100}, -100, 0, /*fling=*/true);
    advance(1);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 320);
    drag({250, 100}, -60, 0, /*fling=*/false);  // a slow short drag springs back to its page
    EXPECT_GT(pager->contentOffset().x, 320);
    advance(1);
    EXPECT_DOUBLE_EQ(pager->contentOffset().x, 320);
    EXPECT_EQ(log->log.calls.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, AnimatedOffsetReportsEachStepAndTheEnd)
{
    scroll->setContentOffset_animated({0, 300}, true);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    advance(UIScrollView::kScrollAnimationDuration / 2);
    EXPECT_NEAR(scroll->contentOffset().y, 150, 20);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
    EXPECT_EQ(delegate->log.joined(), "scroll didEndScrollingAnimation");
    EXPECT_GT(delegate->scrolls, 5);
}

// Pulled past an edge, springing back, and sliding to an offset, the content moves by whole pixels
// of the screen from one step to the next (the window then moves what it showed rather than
// drawing the list again), and comes to rest exactly where it goes.
TEST_F(ScrollViewTest, PastAnEdgeAndInASlideTheContentMovesByWholePixels)
{
    struct Offsets : UIScrollViewDelegate {
        std::vector<double> ys;
        void scrollViewDidScroll(UIScrollView* view) override { ys.push_back(view->contentOffset().y); }
    };
    auto offsets = std::make_shared<Offsets>();
    scroll->setDelegate(offsets);
    const double scale = UIScreen::mainScreen().scale();
    auto expectWholePixelSteps = [&](const char* motion) {
        ASSERT_GT(offsets->ys.size(), 3u) << motion;
        for (std::size_t i = 1; i < offsets->ys.size(); ++i) {
            const double step = (offsets->ys[i] - offsets->ys[i - 1]) * scale;
            EXPECT_NEAR(step, std::round(step), 1e-6) << motion << ", step " << i;
        }
        offsets->ys.clear();
    };
    drag({160, 100}, 0, 151, /*fling=*/false);
    advance(3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    expectWholePixelSteps("pulled past the top and springing back");

    scroll->setContentOffset({0, 100.3});
    offsets->ys.clear();
    scroll->setContentOffset_animated({0, 277}, true);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 277);
    offsets->ys.pop_back();  // the last step lands exactly on the offset asked for
    expectWholePixelSteps("sliding");
}

// Each scroll view's moment of every step, on the loop's clock.
struct StepTimes : UIScrollViewDelegate {
    std::vector<double> at;
    void scrollViewDidScroll(UIScrollView*) override { at.push_back(RunLoop::main().now()); }
};

// Animations step on the display's beat, wherever within a frame they started: two pagers sliding
// at once step in the same turns and wake the loop once a frame between them, not twice.
TEST_F(ScrollViewTest, AnimationsStartedApartStepOnTheSameBeat)
{
    auto other = make<UIScrollView>(CGRectMake(0, 0, 320, 480));
    other->setContentSize({320, 2000});
    window->addSubview(other);
    auto first = std::make_shared<StepTimes>(), second = std::make_shared<StepTimes>();
    scroll->setDelegate(first);
    other->setDelegate(second);

    main.clock.set(main.loop.now() + 0.3 * UIScrollView::kFrameInterval);
    scroll->setContentOffset_animated({0, 300}, true);
    advance(0.45 * UIScrollView::kFrameInterval);
    other->setContentOffset_animated({0, 300}, true);
    advance(1);
    ASSERT_GT(first->at.size(), 5u);
    ASSERT_GT(second->at.size(), 5u);
    for (double t : second->at)
        EXPECT_TRUE(std::any_of(first->at.begin(), first->at.end(), [&](double u) { return std::abs(t - u) < 1e-9; }))
            << "a step at " << t << " is off the other's beat";
    for (std::size_t i = 1; i < first->at.size(); ++i)
        EXPECT_NEAR(first->at[i] - first->at[i - 1], UIScrollView::kFrameInterval, 1e-9);
}

TEST_F(ScrollViewTest, ADragCancelsTheButtonItStartedOn)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 350, 320, 100));
    int ups = 0, cancels = 0;
    button->addHandler_forControlEvents([&](UIControl*) { ++ups; }, UIControlEventTouchUpInside);
    button->addHandler_forControlEvents([&](UIControl*) { ++cancels; }, UIControlEventTouchCancel);
    scroll->addSubview(button);
    drag({160, 400}, 0, -100, false);
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_GT(scroll->contentOffset().y, 0);
    tap({160, 310});  // the button has moved up with the content
    EXPECT_EQ(ups, 1);
}

TEST_F(ScrollViewTest, TouchStopsADeceleration)
{
    drag({160, 400}, 0, -200, true);
    advance(0.2);
    UIApplication::sharedApplication()->sendTouch(UITouchPhase::Began, {160, 200});
    double stopped = scroll->contentOffset().y;
    EXPECT_FALSE(scroll->isDecelerating());
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, stopped);
    UIApplication::sharedApplication()->sendTouch(UITouchPhase::Ended, {160, 200});
}

}  // namespace
