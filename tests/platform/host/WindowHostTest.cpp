// The SDL2 window host on a real X server (Xvfb): it opens its window, draws the screen and turns a
// mouse click into a tap.

#include "HostTestSupport.h"
#include "Xvfb.h"

#include "platform/host/WindowHost.h"
#include "platform/uikit/UIButton.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using host_testing::Xvfb;

// Sets an environment variable for the test's duration.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// SDL's keyboard start-up on X loads the desktop-bus library (for input methods), which keeps
// a buffer for the life of the process that SDL never hands back. The leak checker of sanitizer
// builds is told to overlook SDL's allocations; in other builds these hooks are absent.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// Overlooks, in sanitizer builds, what SDL allocates on this thread while the host lives.
class OverlookSdlAllocations {
public:
    OverlookSdlAllocations()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~OverlookSdlAllocations()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};

void pushMouseButton(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class WindowHostTest : public HostTest {};

TEST_F(WindowHostTest, StartsUnderXvfbDrawsAndAnswersAClick)
{
    if (!Xvfb::available())
        GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    ScopedEnv display("DISPLAY", server.display());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv renderer("SDL_RENDER_DRIVER", "software");

    auto window = makeWindow();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(40, 100, 160, 44));
    button->setBackgroundColor(UIColor::blueColor());
    int taps = 0;
    button->addHandler_forControlEvents([&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    window->addSubview(button);

    {
        OverlookSdlAllocations overlook;
        host::WindowHost host;  // 320×480 points, a 640×960 window
        ASSERT_TRUE(host.open(&error)) << error;
        host.pumpOnce(0);
        EXPECT_GE(host.framesDrawn(), 1);
        EXPECT_EQ(host.frame().pixelAt(2 * 100, 2 * 120), (gfx::Rgba8{0, 0, 255, 255}));
        long frames = host.framesDrawn();
        host.pumpOnce(0);
        EXPECT_EQ(host.framesDrawn(), frames);  // nothing changed: no new frame

        // Window pixels are points × 2.
        pushMouseButton(SDL_MOUSEBUTTONDOWN, 2 * 100, 2 * 120);
        host.pumpOnce(0);
        main.loop.advanceBy(0.05);
        pushMouseButton(SDL_MOUSEBUTTONUP, 2 * 100, 2 * 120);
        host.pumpOnce(0);
        EXPECT_EQ(taps, 1);
        EXPECT_GT(host.framesDrawn(), frames);

        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(host.pumpOnce(0));
    }
}

}  // namespace
