// SDL, loaded when the window host first calls it. The client links no SDL, so a headless run
// (the tests, the tours, CI, a screenshot run) never maps SDL and the display, sound and input
// libraries it brings along: some forty of them, a tenth of a launch spent loading them. Each SDL
// function the window host (and its test) uses is defined here, under SDL's own declaration from
// SDL.h, and hands the call to the library's function; without the library it fails as SDL does
// when a subsystem cannot start, and SDL_GetError says why.
#include "platform/foundation/LateBoundLibrary.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Library {
    Library()
    {
        // Never closed: SDL keeps threads and handlers of its own until the process ends.
        handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            error = std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown reason");
        }
    }
    void* handle = nullptr;
    std::string error;
};

const Library& library()
{
    static const Library loaded;
    return loaded;
}

void* lookUp(const char* name)
{
    const Library& l = library();
    return l.handle ? dlsym(l.handle, name) : nullptr;
}

}  // namespace

// A function of SDL with a result, and what it answers without the library; one without a result.
#define TP_SDL_FORWARD(result, name, parameters, arguments, failed)                                                    \
    TP_LATE_BOUND(lookUp, result, name, parameters, arguments, failed)
#define TP_SDL_FORWARD_VOID(name, parameters, arguments) TP_LATE_BOUND_VOID(lookUp, name, parameters, arguments)

extern "C" const char* SDL_GetError(void)
{
    static const auto forward = reinterpret_cast<decltype(&SDL_GetError)>(lookUp("SDL_GetError"));
    return forward ? forward() : library().error.c_str();
}

TP_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
TP_SDL_FORWARD_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
TP_SDL_FORWARD(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
TP_SDL_FORWARD_VOID(SDL_Quit, (void), ())
TP_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
TP_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags), nullptr)
TP_SDL_FORWARD_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
TP_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
TP_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
               (window, rects, count), -1)
TP_SDL_FORWARD(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
TP_SDL_FORWARD_VOID(SDL_UnlockSurface, (SDL_Surface * surface), (surface))
TP_SDL_FORWARD(int, SDL_ConvertPixels,
               (int width, int height, Uint32 srcFormat, const void* src, int srcPitch, Uint32 dstFormat, void* dst,
                int dstPitch),
               (width, height, srcFormat, src, srcPitch, dstFormat, dst, dstPitch), -1)
TP_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
               (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
               (pixels, width, height, depth, pitch, format), nullptr)
TP_SDL_FORWARD_VOID(SDL_FreeSurface, (SDL_Surface * surface), (surface))
TP_SDL_FORWARD(int, SDL_SetSurfaceBlendMode, (SDL_Surface * surface, SDL_BlendMode mode), (surface, mode), -1)
TP_SDL_FORWARD(int, SDL_SoftStretchLinear,
               (SDL_Surface * src, const SDL_Rect* srcRect, SDL_Surface* dst, const SDL_Rect* dstRect),
               (src, srcRect, dst, dstRect), -1)
TP_SDL_FORWARD(int, SDL_UpperBlitScaled,
               (SDL_Surface * src, const SDL_Rect* srcRect, SDL_Surface* dst, SDL_Rect* dstRect),
               (src, srcRect, dst, dstRect), -1)
TP_SDL_FORWARD_VOID(SDL_StartTextInput, (void), ())
TP_SDL_FORWARD(Uint32, SDL_RegisterEvents, (int count), (count), Uint32(-1))
TP_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
TP_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
TP_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
TP_SDL_FORWARD(int, SDL_PeepEvents,
               (SDL_Event * events, int count, SDL_eventaction action, Uint32 minType, Uint32 maxType),
               (events, count, action, minType, maxType), -1)
TP_SDL_FORWARD(Uint32, SDL_GetTicks, (void), (), 0)
TP_SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info), SDL_FALSE)
// Where the window goes: the display's usable area, the window manager's frame around the window.
TP_SDL_FORWARD(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
TP_SDL_FORWARD(int, SDL_GetDisplayBounds, (int display, SDL_Rect* rect), (display, rect), -1)
TP_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect), -1)
TP_SDL_FORWARD(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
               (window, top, left, bottom, right), -1)
TP_SDL_FORWARD_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
TP_SDL_FORWARD_VOID(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
TP_SDL_FORWARD_VOID(SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
TP_SDL_FORWARD_VOID(SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
// For the window host's test: it finds the host's window and reads its pixels.
TP_SDL_FORWARD(SDL_Window*, SDL_GetWindowFromID, (Uint32 id), (id), nullptr)
TP_SDL_FORWARD_VOID(SDL_GetRGB, (Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b),
                    (pixel, format, r, g, b))
