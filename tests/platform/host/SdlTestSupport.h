#pragma once
// What the tests of a real window share: an environment variable set for a test's duration, the
// leak checker told to overlook SDL's own allocations, and clicks handed to SDL as the display
// would hand them over.

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace host_testing {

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

inline void pushMouseButton(Uint32 type, int x, int y)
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

}  // namespace host_testing
