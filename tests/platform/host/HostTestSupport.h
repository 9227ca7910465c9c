/*
 * Gives each host test the same starting state by resetting the shared application before and
 * after it, and offers helpers that build views and a key window sized to the screen.
 */
#pragma once
// A fresh toolkit for each host test: a manual main loop, no windows, a 320×480 screen.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>

class HostTest : public ::testing::Test {
protected:
    HostTest()
    {
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, 480});
        UIView::setAnimationsEnabled(true);
    }
    ~HostTest() override
    {
        // Queued work runs out before the reset, so none of it reaches the next test.
        main.loop.runUntilIdle();
        UIApplication::sharedApplication()->resetForTesting();
    }

    template <class T = UIView> static std::shared_ptr<T> make(CGRect frame, UIColor background = UIColor::clearColor())
    {
        auto v = alloc<T>();
        v->initWithFrame(frame);
        if (!background.isClear())
            v->setBackgroundColor(background);
        return v;
    }

    std::shared_ptr<UIWindow> makeWindow()
    {
        auto w = make<UIWindow>(UIScreen::mainScreen().bounds(), UIColor::whiteColor());
        w->makeKeyAndVisible();
        return w;
    }

    // Built before the constructor's body and destroyed after the destructor's, so both resets run
    // under the manual loop.
    RunLoop::ScopedManualMain main;
};
