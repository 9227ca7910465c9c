// The client in its window on a laptop's display (1366 × 768, too low for the window at scale 2):
// the whole window lies on the display, navigation bar and strip included, and a click on the strip
// brings that tab to the front.
#include "AppShellFixture.h"
#include "tests/platform/host/SdlTestSupport.h"
#include "tests/platform/host/Xvfb.h"

#include "platform/host/WindowHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/UIButton.h"

#include <SDL.h>

#include <cmath>

namespace {

using host_testing::OverlookSdlAllocations;
using host_testing::pushMouseButton;
using host_testing::ScopedEnv;
using host_testing::Xvfb;

// The fixture's app is launched with its peers first and only then shown in a real window on a
// virtual X display, so the clicks travel through SDL's event queue instead of being sent to the
// button directly.
class StripWindowTest : public AppShellTest { };

TEST_F(StripWindowTest, OnALaptopDisplayTheWholeWindowShowsAndAClickOnTheStripLands)
{
    if (!Xvfb::available())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared ahead of the environment and the window, so it is destroyed after both: the window
    // closes while its display still runs.
    Xvfb xserver;
    std::string error;
    ASSERT_TRUE(xserver.start(&error, "1366x768x24")) << error;
    ScopedEnv display("DISPLAY", xserver.display()), video("SDL_VIDEODRIVER", "x11");
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();

    OverlookSdlAllocations overlook;
    host::WindowHost window;
    ASSERT_TRUE(window.open(&error)) << error;
    window.pumpOnce(0);
    // SDL numbers windows from 1, so this finds the host's window only as long as it is the first
    // one opened.
    SDL_Window* sdl = SDL_GetWindowFromID(1);
    ASSERT_TRUE(sdl);
    SDL_Rect at{};
    SDL_GetWindowPosition(sdl, &at.x, &at.y);
    SDL_GetWindowSize(sdl, &at.w, &at.h);
    EXPECT_GE(at.x, 0);
    EXPECT_GE(at.y, 0) << "the navigation bar's top is off the display";
    EXPECT_LE(at.x + at.w, 1366);
    EXPECT_LE(at.y + at.h, 768) << "the strip is off the display";
    EXPECT_EQ(at.h, 768);
    // The screen is 480 points high: scale 2 would need 960 pixels, while 768 / 480 = 1.6 just
    // fits.
    EXPECT_DOUBLE_EQ(window.scale(), 1.6);

    auto strip = app->splashMenu();
    // Tab 0 is in front after the launch, so each click here has to switch, the last one back to
    // it.
    for (int tab : {3, 5, 0}) {
        auto button = std::dynamic_pointer_cast<UIButton>(strip->viewWithTag(SplashView::kButtonTagBase + tab));
        ASSERT_TRUE(button);
        const CGPoint centre = host::ScriptedDriver::centerOnScreen(*button);
        // Button centres are in points and mouse events in window pixels: y 450 becomes 720.
        const int x = int(std::lround(centre.x * window.scale())), y = int(std::lround(centre.y * window.scale()));
        ASSERT_LT(y, at.h);
        // Press and release are pumped separately, with 0.05 s on the test's loop between them;
        // the half second afterwards lets the switch finish.
        pushMouseButton(SDL_MOUSEBUTTONDOWN, x, y);
        window.pumpOnce(0);
        main.loop.advanceBy(0.05);
        pushMouseButton(SDL_MOUSEBUTTONUP, x, y);
        window.pumpOnce(0);
        driver.advance(0.5);
        EXPECT_TRUE(button->isSelected()) << "tab " << tab;
        EXPECT_FALSE(strip->controllers()[tab]->view()->isHidden()) << "tab " << tab;
    }
}

}  // namespace
