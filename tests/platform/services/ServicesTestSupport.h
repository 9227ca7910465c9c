#pragma once
// A fresh device for each services test: a manual main loop, a temporary
// application home, a 320×480 key window with a root controller, the device
// services installed, and the simulated location device back at its defaults.

#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/DeviceServices.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest()
    {
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, 480});
        locationDevice::reset();
        window = alloc<UIWindow>();
        window->initWithFrame(UIScreen::mainScreen().bounds());
        root = alloc<UIViewController>();
        root->init();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        deviceServices::install(*UIApplication::sharedApplication());
    }
    ~ServicesTest() override
    {
        main.loop.runUntilIdle();
        locationDevice::reset();
        UIApplication::sharedApplication()->resetForTesting();
    }

    TempHome home;
    RunLoop::ScopedManualMain main;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};
