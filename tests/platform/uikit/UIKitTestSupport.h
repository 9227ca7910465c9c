#pragma once
// A fresh toolkit for each test: a manual main loop, a 320×480 screen, an application
// with no windows, and helpers that move a finger the way the host does.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class UIKitTest : public ::testing::Test {
protected:
    UIKitTest()
    {
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, 480});
        UIDevice::currentDevice().setSystemVersion("6.1");
        UIView::setAnimationsEnabled(true);
    }
    ~UIKitTest() override
    {
        // Let pending completions run against this test's loop, not the next one.
        main.loop.runUntilIdle();
        UIApplication::sharedApplication()->resetForTesting();
    }

    template <class T = UIView> static std::shared_ptr<T> make(CGRect frame)
    {
        auto v = alloc<T>();
        v->initWithFrame(frame);
        return v;
    }

    std::shared_ptr<UIWindow> makeWindow()
    {
        auto w = make<UIWindow>(UIScreen::mainScreen().bounds());
        w->makeKeyAndVisible();
        return w;
    }

    void advance(double seconds) { main.loop.advanceBy(seconds); }

    // A tap: press and release at the same point.
    void tap(CGPoint p)
    {
        UIApplication::sharedApplication()->sendTouch(UITouchPhase::Began, p);
        advance(0.05);
        UIApplication::sharedApplication()->sendTouch(UITouchPhase::Ended, p);
    }

    // A drag from `from` by (dx, dy) in `steps` moves over `seconds`; with `fling` false the
    // finger rests before lifting, so nothing decelerates.
    void drag(CGPoint from, double dx, double dy, bool fling, int steps = 10, double seconds = 0.2)
    {
        auto app = UIApplication::sharedApplication();
        app->sendTouch(UITouchPhase::Began, from);
        CGPoint p = from;
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            p = {from.x + dx * i / steps, from.y + dy * i / steps};
            app->sendTouch(UITouchPhase::Moved, p);
        }
        if (!fling)
            advance(0.3);
        app->sendTouch(UITouchPhase::Ended, p);
    }

    RunLoop::ScopedManualMain main;
};

// Records calls in order, for order tests.
struct CallLog {
    std::vector<std::string> calls;
    void add(std::string s) { calls.push_back(std::move(s)); }
    std::string joined() const
    {
        std::string out;
        for (auto& c : calls)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }
    void clear() { calls.clear(); }
};

inline ::testing::AssertionResult RectNear(CGRect a, CGRect b, double eps = 1e-6)
{
    if (std::fabs(a.origin.x - b.origin.x) < eps && std::fabs(a.origin.y - b.origin.y) < eps &&
        std::fabs(a.size.width - b.size.width) < eps && std::fabs(a.size.height - b.size.height) < eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << NSStringFromCGRect(a) << " != " << NSStringFromCGRect(b);
}
