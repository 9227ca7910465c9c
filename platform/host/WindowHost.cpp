#include "platform/host/WindowHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/gfx/Font.h"
#include "platform/host/HostInput.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host {

struct WindowHost::Sdl {
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    ~Sdl()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (videoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            // The last user of SDL also lets go of what video brought up with it (its bus
            // connection), so nothing outlives the host.
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
                SDL_Quit();
        }
    }
};

namespace {

double positive(const char* text, double fallback)
{
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    return end != text && v > 0 && std::isfinite(v) ? v : fallback;
}

}  // namespace

WindowHost::Options WindowHost::optionsFromArguments(int argc, char** argv)
{
    Options options;
    double height = positive(std::getenv("TRADEPORTAL_SCREEN_HEIGHT"), 480);
    options.windowScale = positive(std::getenv("TRADEPORTAL_WINDOW_SCALE"), options.windowScale);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--tall")
            height = 568;
        else if (arg.starts_with("--screen-height="))
            height = positive(argv[i] + std::strlen("--screen-height="), height);
        else if (arg.starts_with("--window-scale="))
            options.windowScale = positive(argv[i] + std::strlen("--window-scale="), options.windowScale);
    }
    // Only the two screens the client was laid out for.
    options.screen = {320, height >= 568 ? 568.0 : 480.0};
    return options;
}

WindowHost::WindowHost(Options options)
    : m_options(std::move(options)),
      m_frame({m_options.screen.width, m_options.screen.height}, m_options.scale, true)
{
    gfx::initializeFonts();
    UIScreen::mainScreen().setSize(m_options.screen);
    UIScreen::mainScreen().setScale(m_options.scale);
}

WindowHost::~WindowHost() = default;

bool WindowHost::isOpen() const
{
    return m_sdl && m_sdl->window;
}

bool WindowHost::open(std::string* error)
{
    if (isOpen())
        return true;
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + SDL_GetError();
        m_sdl.reset();
        return false;
    };
    m_sdl = std::make_unique<Sdl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("SDL video");
    m_sdl->videoStarted = true;
    int w = int(std::lround(m_options.screen.width * m_options.windowScale));
    int h = int(std::lround(m_options.screen.height * m_options.windowScale));
    m_sdl->window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    if (!m_sdl->window)
        return fail("window");
    m_sdl->renderer = SDL_CreateRenderer(m_sdl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_sdl->renderer)
        m_sdl->renderer = SDL_CreateRenderer(m_sdl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_sdl->renderer)
        return fail("renderer");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    m_sdl->texture = SDL_CreateTexture(m_sdl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       m_frame.pixelWidth(), m_frame.pixelHeight());
    if (!m_sdl->texture)
        return fail("texture");
    SDL_StartTextInput();
    m_dirty = true;
    return true;
}

int WindowHost::run(UIApplication&)
{
    std::string error;
    if (!open(&error)) {
        SDL_Log("cannot open the window: %s", error.c_str());
        return 1;
    }
    m_quit = false;
    while (pumpOnce(kIdleWait)) {
    }
    return m_status;
}

void WindowHost::quit(int status)
{
    m_status = status;
    m_quit = true;
}

CGPoint WindowHost::toPoints(int x, int y) const
{
    return {x / m_options.windowScale, y / m_options.windowScale};
}

bool WindowHost::pumpOnce(double maxWaitSeconds)
{
    if (m_quit)
        return false;
    RunLoop& loop = RunLoop::main();
    // With work waiting (a timer, an animation, a posted task) the host turns at frame rate;
    // otherwise it sleeps in SDL's event wait until input arrives or the idle wait ends.
    bool busy = loop.postedCount() > 0 || loop.scheduledCount() > 0 || CALayer::runningAnimationCount() > 0;
    double wait = busy ? std::min(maxWaitSeconds, 1.0 / 120) : maxWaitSeconds;

    SDL_Event event;
    if (isOpen() && SDL_WaitEventTimeout(&event, std::max(0, int(wait * 1000)))) {
        m_dirty |= handle(&event);
        while (!m_quit && SDL_PollEvent(&event))
            m_dirty |= handle(&event);
    } else if (!isOpen() && wait > 0) {
        loop.runOnce(wait);
    }
    if (m_quit)
        return false;
    m_dirty |= loop.runOnce(0);
    m_dirty |= CALayer::runningAnimationCount() > 0;
    if (m_dirty && isOpen())
        drawFrame();
    return !m_quit;
}

bool WindowHost::handle(const void* raw)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    auto app = UIApplication::sharedApplication();
    // When the pointer was there, on the main loop's clock: SDL stamps its events in milliseconds
    // when they arrive, and a frame that took long hands them over late.
    const auto when = [](uint32_t stamp) {
        const double late = static_cast<uint32_t>(SDL_GetTicks() - stamp) / 1000.0;
        return RunLoop::main().now() - std::clamp(late, 0.0, 1.0);
    };
    switch (e.type) {
    case SDL_QUIT:
        quit(0);
        return false;
    case SDL_WINDOWEVENT:
        return e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
               e.window.event == SDL_WINDOWEVENT_RESTORED;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || m_mouseDown)
            return false;
        m_mouseDown = true;
        m_pointer = toPoints(e.button.x, e.button.y);
        app->sendTouch(UITouchPhase::Began, m_pointer, when(e.button.timestamp));
        return true;
    case SDL_MOUSEMOTION:
        m_pointer = toPoints(e.motion.x, e.motion.y);
        if (!m_mouseDown)
            return false;
        app->sendTouch(UITouchPhase::Moved, m_pointer, when(e.motion.timestamp));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !m_mouseDown)
            return false;
        m_mouseDown = false;
        m_pointer = toPoints(e.button.x, e.button.y);
        app->sendTouch(UITouchPhase::Ended, m_pointer, when(e.button.timestamp));
        return true;
    case SDL_MOUSEWHEEL: {
        double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Turning the wheel away from you shows what lies above, as on every desktop.
        return scrollAtPoint(m_pointer, -sign * e.wheel.x * kWheelStep, -sign * e.wheel.y * kWheelStep);
    }
    case SDL_TEXTINPUT:
        typeText(e.text.text);
        return true;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
            return goBack();
        case SDLK_BACKSPACE:
            return typeText("\b");
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return typeText("\n");
        default:
            return false;
        }
    default:
        return false;
    }
}

void WindowHost::drawFrame()
{
    m_dirty = false;
    Renderer::drawFrame(m_frame);
    SDL_UpdateTexture(m_sdl->texture, nullptr, m_frame.pixelData(), m_frame.stride());
    SDL_RenderClear(m_sdl->renderer);
    SDL_RenderCopy(m_sdl->renderer, m_sdl->texture, nullptr, nullptr);
    SDL_RenderPresent(m_sdl->renderer);
    ++m_frames;
}

}  // namespace host
