#include "platform/host/WindowHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/host/HostInput.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace host {

struct WindowHost::Sdl {
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    // The event that wakes the event wait when another thread hands the main loop work, and the
    // loop that sends it.
    Uint32 wakeEvent = 0;
    std::shared_ptr<RunLoop> wakingLoop;
    // The connection to the display, when it can be told: the loop then sleeps on it together with
    // the sockets of the transfers it drives. -1: unknown.
    int displayFd = -1;

    // Work posted to `loop` from another thread wakes the host's event wait.
    void wakeOn(std::shared_ptr<RunLoop> loop)
    {
        if (loop == wakingLoop || wakeEvent == Uint32(-1))
            return;
        if (wakingLoop)
            wakingLoop->setWakeHandler({});
        wakingLoop = std::move(loop);
        wakingLoop->setWakeHandler([type = wakeEvent] {
            SDL_Event event{};
            event.type = type;
            SDL_PushEvent(&event);
        });
    }

    ~Sdl()
    {
        if (wakingLoop)
            wakingLoop->setWakeHandler({});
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

// The file the window's display connection reads from, or -1. Its library is already loaded (SDL
// brought it in), so its function is only looked up.
int displayConnectionOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return -1;
    if (info.subsystem == SDL_SYSWM_X11) {
        using ConnectionNumber = int (*)(void*);
        auto connectionNumber = reinterpret_cast<ConnectionNumber>(dlsym(RTLD_DEFAULT, "XConnectionNumber"));
        return connectionNumber ? connectionNumber(info.info.x11.display) : -1;
    }
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        using DisplayFd = int (*)(void*);
        auto displayFd = library ? reinterpret_cast<DisplayFd>(dlsym(library, "wl_display_get_fd")) : nullptr;
        return displayFd ? displayFd(info.info.wl.display) : -1;
    }
#endif
    return -1;
}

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
    if (double scale = positive(std::getenv("TRADEPORTAL_SCALE"), 0); scale > 0)
        options.scale = scale;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--tall")
            height = 568;
        else if (arg.starts_with("--screen-height="))
            height = positive(argv[i] + std::strlen("--screen-height="), height);
        else if (arg.starts_with("--scale=") || (arg == "--scale" && i + 1 < argc))
            if (double scale = positive(arg == "--scale" ? argv[++i] : argv[i] + std::strlen("--scale="), 0); scale > 0)
                options.scale = scale;
    }
    // Only the two screens the client was laid out for.
    options.screen = {320, height >= 568 ? 568.0 : 480.0};
    return options;
}

double WindowHost::fittingScale(CGSize points, CGSize room)
{
    if (points.width <= 0 || points.height <= 0 || room.width <= 0 || room.height <= 0)
        return kPreferredScale;
    if (pixelsFor(points.width, kPreferredScale) <= room.width &&
        pixelsFor(points.height, kPreferredScale) <= room.height)
        return kPreferredScale;
    // The side that runs out of room first takes all of it; the other, a whole number of pixels
    // at most as long as its room.
    return std::min(room.width / points.width, room.height / points.height);
}

int WindowHost::pixelsFor(double points, double scale)
{
    // As the frames round their size (gfx::BitmapContext).
    return std::max(1, static_cast<int>(std::ceil(std::max(0.0, points) * scale - 1e-9)));
}

WindowHost::WindowHost(Options options)
    : m_options(std::move(options)),
      m_shown(m_options.screen),
      m_scale(m_options.scale.value_or(kPreferredScale)),
      m_uprightScale(m_scale),
      m_frame({m_shown.width, m_shown.height}, m_scale, true)
{
    UIScreen::mainScreen().setSize(m_options.screen);
    UIScreen::mainScreen().setScale(m_scale);
}

WindowHost::~WindowHost() = default;

bool WindowHost::isOpen() const { return m_sdl && m_sdl->window; }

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
    // The interface may have turned before the window opened.
    m_shown = UIScreen::mainScreen().interfaceBounds().size;
    m_sdl->window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     pixelsFor(m_shown.width, m_scale), pixelsFor(m_shown.height, m_scale), 0);
    if (!m_sdl->window)
        return fail("window");
    // Placed once it is there, when the window manager can tell how much its frame takes.
    placeWindow(std::nullopt);
    m_uprightScale = m_scale;
    // Frames are copied straight into the window's own frame buffer (shared memory with the X
    // server): copying one picture into the window needs no graphics driver, whose libraries and
    // threads alone would take more memory than the rest of the client, and no renderer, whose
    // texture would be a third copy of the frame blended into the window pixel by pixel.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(m_sdl->window))
        return fail("window surface");
    SDL_StartTextInput();
    m_sdl->displayFd = displayConnectionOf(m_sdl->window);
    m_sdl->wakeEvent = SDL_RegisterEvents(1);
    m_sdl->wakeOn(RunLoop::mainPtr());
    m_dirty = true;
    return true;
}

LaunchPicture::Shown WindowHost::showLaunchPicture()
{
    if (!isOpen())
        return LaunchPicture::Shown::Nothing;
    followInterface();
    bindFrame();
    m_retained.forget();
    const auto shown = LaunchPicture::draw(m_frame, LaunchPicture::copyFolder(), *Executor::shared());
    if (shown != LaunchPicture::Shown::Nothing)
        present({{0, 0, m_frame.pixelWidth(), m_frame.pixelHeight()}});
    return shown;
}

int WindowHost::run(UIApplication&)
{
    std::string error;
    if (!open(&error)) {
        std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
        return 1;
    }
    // What lays out on whole pixels of the screen does so on the window's (another host may have
    // set the screen's scale since the window opened).
    UIScreen::mainScreen().setScale(m_scale);
    m_quit = false;
    while (pumpOnce(kIdleWait)) { }
    return m_status;
}

void WindowHost::quit(int status)
{
    m_status = status;
    m_quit = true;
}

CGPoint WindowHost::toPoints(int x, int y) const
{
    // By the window's size as it is (the user may have made it another), at every scale.
    int w = 0, h = 0;
    if (isOpen())
        SDL_GetWindowSize(m_sdl->window, &w, &h);
    if (w <= 0 || h <= 0)
        return {x / m_scale, y / m_scale};
    return {x * m_shown.width / w, y * m_shown.height / h};
}

void WindowHost::placeWindow(std::optional<CGPoint> at)
{
    SDL_Window* window = m_sdl->window;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0)
        display = 0;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 && SDL_GetDisplayBounds(display, &usable) != 0)
        usable = {};
    // The window manager's frame around the window (nothing where there is none, or it cannot
    // tell yet).
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const CGSize room{double(usable.w - left - right), double(usable.h - top - bottom)};
    const bool known = room.width > 0 && room.height > 0;
    if (m_options.scale)
        m_scale = *m_options.scale;
    else if (known)
        m_scale = std::min(fittingScale(m_shown, room), m_shown == m_options.screen ? kPreferredScale : m_uprightScale);
    UIScreen::mainScreen().setScale(m_scale);
    const int w = pixelsFor(m_shown.width, m_scale), h = pixelsFor(m_shown.height, m_scale);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    if (cw != w || ch != h)
        SDL_SetWindowSize(window, w, h);
    if (!known)
        return;
    // Within the room, the window's top-left corner first (its navigation bar) where it is larger.
    const int minX = usable.x + left, minY = usable.y + top;
    const int maxX = std::max(minX, minX + int(room.width) - w), maxY = std::max(minY, minY + int(room.height) - h);
    const int x = at ? int(std::lround(at->x)) : minX + (maxX - minX) / 2;
    const int y = at ? int(std::lround(at->y)) : minY + (maxY - minY) / 2;
    SDL_SetWindowPosition(window, std::clamp(x, minX, maxX), std::clamp(y, minY, maxY));
}

void WindowHost::followInterface()
{
    const CGSize shown = UIScreen::mainScreen().interfaceBounds().size;
    if (shown == m_shown || !isOpen())
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_sdl->window, &x, &y);
    SDL_GetWindowSize(m_sdl->window, &w, &h);
    const bool upright = shown == m_options.screen;
    if (m_shown == m_options.screen)
        m_uprightPlace = CGPoint{double(x), double(y)};
    m_shown = shown;
    std::optional<CGPoint> at;
    if (upright) {
        at = m_uprightPlace;
    } else {
        // Turned about its middle.
        const double scale = m_options.scale.value_or(m_uprightScale);
        at = CGPoint{x + w / 2.0 - pixelsFor(shown.width, scale) / 2.0,
                     y + h / 2.0 - pixelsFor(shown.height, scale) / 2.0};
    }
    placeWindow(at);
    m_dirty = true;
}

double WindowHost::sleepBeforeNextTurn(double maxWaitSeconds)
{
    RunLoop& loop = RunLoop::main();
    double wait = std::max(0.0, maxWaitSeconds);
    if (loop.postedCount() > 0)
        return 0;
    if (CALayer::runningAnimationCount() > 0)
        wait = std::min(wait, kFrameSeconds);
    if (auto timer = loop.secondsUntilNextTimer())
        wait = std::min(wait, *timer);
    return wait;
}

bool WindowHost::nextEvent(void* into, double wait)
{
    auto* event = static_cast<SDL_Event*>(into);
    RunLoop& loop = RunLoop::main();
    auto source = loop.source();
    if (source && m_sdl->displayFd >= 0) {
        // The loop drives transfers itself: it sleeps on their sockets and the display's connection
        // at once, as SDL's own wait sleeps on the connection alone. Whatever SDL has already read
        // from the connection is taken first. A sleep ended by the clock or the loop's own work
        // brought nothing from the display: SDL is not asked again (each look at the connection costs
        // it system calls, every frame of an animation), and what SDL read meanwhile is taken at
        // the start of the next turn.
        if (SDL_PollEvent(event))
            return true;
        if (wait <= 0)
            return false;
        const int fd = m_sdl->displayFd;
        return loop.waitForWork(wait, {&fd, 1}) && SDL_PollEvent(event);
    }
    // Rounded up: waking a moment early would only turn the loop for nothing until it is due.
    int ms = int(std::ceil(wait * 1000));
    // The display's connection cannot be told: transfers in flight are looked in on often.
    if (source && source->isBusy())
        ms = std::min(ms, kTransferLookMs);
    return SDL_WaitEventTimeout(event, ms);
}

bool WindowHost::pumpOnce(double maxWaitSeconds)
{
    if (m_quit)
        return false;
    RunLoop& loop = RunLoop::main();
    if (isOpen())
        m_sdl->wakeOn(RunLoop::mainPtr());
    // The host sleeps in SDL's event wait until input arrives, another thread hands the loop
    // work, the next timer falls due or, while an animation runs, the next frame is due.
    double wait = sleepBeforeNextTurn(maxWaitSeconds);
    if (m_frameDue)
        wait = std::min(wait, std::max(0.0, m_lastFrame + kFrameSeconds - loop.now()));

    SDL_Event event;
    if (isOpen() && nextEvent(&event, wait)) {
        m_dirty |= handle(&event);
        while (!m_quit && SDL_PollEvent(&event))
            m_dirty |= handle(&event);
    } else if (!isOpen() && wait > 0) {
        loop.runOnce(wait);
    }
    if (m_quit)
        return false;
    // What the loop's work changed is drawn at most a frame's time after the last frame: several
    // timers stepping their animations apart share one frame. Input is drawn at once. A turn that
    // only stepped scroll views whose steps stay within a known view (a pager sliding to its next
    // page) changed only those views: they are drawn as the animations are.
    const std::uint64_t tasksBefore = loop.tasksRun(), confinedBefore = UIView::confinedTasksRun();
    const bool ran = loop.runOnce(0);
    auto moved = UIView::takeViewsChangedByConfinedTasks();
    if (ran) {
        if (loop.tasksRun() - tasksBefore == UIView::confinedTasksRun() - confinedBefore)
            m_movedViews.insert(m_movedViews.end(), moved.begin(), moved.end());
        else
            m_frameDue = true;
    }
    if (m_frameDue && loop.now() - m_lastFrame >= kFrameSeconds - 1e-3)
        m_dirty = true;
    if (isOpen()) {
        if (m_dirty) {
            drawFrame();
        } else if (!m_frameDue && (CALayer::runningAnimationCount() > 0 || !m_movedViews.empty())) {
            // Only animations move: what they change, and what they changed in the frame before;
            // and each view a scroll step moved.
            auto area = CALayer::runningAnimationCount() > 0 ? Renderer::animatedArea() : std::optional(CGRectNull);
            std::vector<CGRect> parts;
            if (area)
                parts.push_back(m_animatedArea ? CGRectUnion(*area, *m_animatedArea) : *area);
            for (const auto& view : m_movedViews) {
                auto moved = area ? Renderer::areaOf({view}) : std::nullopt;
                if (!moved) {
                    area.reset();
                    break;
                }
                parts.push_back(*moved);
            }
            m_movedViews.clear();
            if (area)
                drawParts(parts);
            else
                drawFrame();
            m_animatedArea = area;
        }
    }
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
    case SDL_QUIT: quit(0); return false;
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
    case SDL_TEXTINPUT: typeText(e.text.text); return true;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE: return goBack();
        case SDLK_BACKSPACE: return typeText("\b");
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return typeText("\n");
        default: return false;
        }
    default: return false;
    }
}

namespace {

// The frame is opaque 32-bit pixels (alpha, red, green, blue from the top byte down); a window
// buffer laid out the same, with or without its alpha byte, takes its rows as they are.
bool layoutOfFrame(const SDL_PixelFormat* format)
{
    return format->BytesPerPixel == 4 && format->Rmask == 0x00ff0000 && format->Gmask == 0x0000ff00 &&
        format->Bmask == 0x000000ff;
}

// Whether `rects` (which may overlap) together cover every pixel of a w × h window.
bool coversWindow(const std::vector<SDL_Rect>& rects, int w, int h)
{
    // Row by row between the rects' horizontal edges, the union of their spans.
    std::vector<int> ys{0, h};
    for (const SDL_Rect& r : rects)
        ys.insert(ys.end(), {std::clamp(r.y, 0, h), std::clamp(r.y + r.h, 0, h)});
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        if (ys[i] == ys[i + 1])
            continue;
        std::vector<std::pair<int, int>> spans;
        for (const SDL_Rect& r : rects)
            if (r.y <= ys[i] && r.y + r.h >= ys[i + 1])
                spans.push_back({r.x, r.x + r.w});
        std::sort(spans.begin(), spans.end());
        int reached = 0;
        for (const auto& [from, to] : spans) {
            if (from > reached)
                break;
            reached = std::max(reached, to);
        }
        if (reached < w)
            return false;
    }
    return true;
}

}  // namespace

bool WindowHost::bindFrame()
{
    SDL_Surface* surface = SDL_GetWindowSurface(m_sdl->window);
    if (!surface)
        return false;
    const gfx::Size points{m_shown.width, m_shown.height};
    // The frame has the shape of what the window shows (turned, at another scale: a new one).
    const bool sameShape =
        m_frame.size().width == points.width && m_frame.size().height == points.height && m_frame.scale() == m_scale;
    const bool fits = layoutOfFrame(surface->format) && !SDL_MUSTLOCK(surface) &&
        surface->w == pixelsFor(points.width, m_scale) && surface->h == pixelsFor(points.height, m_scale);
    if (sameShape && (fits ? m_windowPixels == surface->pixels : !m_windowPixels))
        return false;
    // A surface made anew (the window changed size) may have let go of the memory drawn into until
    // now: the old context is dropped without looking at its pixels.
    m_windowPixels = nullptr;
    if (fits) {
        gfx::BitmapContext inWindow(points, m_scale, static_cast<std::uint8_t*>(surface->pixels), surface->pitch);
        if (inWindow.valid()) {
            m_frame = std::move(inWindow);
            m_windowPixels = surface->pixels;
            return true;
        }
    }
    m_frame = gfx::BitmapContext(points, m_scale, true);
    return true;
}

void WindowHost::drawFrame()
{
    followInterface();
    // A frame buffer made anew holds nothing drawn yet.
    if (bindFrame())
        m_retained.forget();
    m_dirty = m_frameDue = false;
    m_lastFrame = RunLoop::main().now();
    m_animatedArea.reset();
    m_movedViews.clear();
    m_retained.draw(m_frame);
    std::vector<PixelRect> drawn;
    for (const gfx::PixelBox& box : m_retained.lastDrawn())
        drawn.push_back({box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0});
    // Content moved as pixels changed in the frame too: the window is shown it as well.
    if (const gfx::PixelBox moved = m_retained.lastMoved(); !moved.isEmpty())
        drawn.push_back({moved.x0, moved.y0, moved.x1 - moved.x0, moved.y1 - moved.y0});
    // Nothing changed: the frame is drawn by leaving the window as it is.
    if (drawn.empty())
        ++m_frames;
    else
        present(drawn);
}

void WindowHost::drawParts(const std::vector<CGRect>& areas)
{
    followInterface();
    if (bindFrame()) {
        m_retained.forget();
        drawFrame();
        return;
    }
    const double scale = m_frame.scale();
    std::vector<PixelRect> drawn;
    for (const CGRect& area : areas) {
        // Whole pixels of the frame buffer; nothing to do for what is out of sight.
        if (CGRectIsNull(area) || CGRectIsEmpty(area))
            continue;
        PixelRect pixels;
        pixels.x = std::max(0, int(std::floor(CGRectGetMinX(area) * scale)));
        pixels.y = std::max(0, int(std::floor(CGRectGetMinY(area) * scale)));
        pixels.w = std::min(m_frame.pixelWidth(), int(std::ceil(CGRectGetMaxX(area) * scale))) - pixels.x;
        pixels.h = std::min(m_frame.pixelHeight(), int(std::ceil(CGRectGetMaxY(area) * scale))) - pixels.y;
        if (pixels.w <= 0 || pixels.h <= 0)
            continue;
        Renderer::drawFrame(m_frame, {{pixels.x / scale, pixels.y / scale}, {pixels.w / scale, pixels.h / scale}});
        drawn.push_back(pixels);
    }
    // Drawn here: the kept frame draws these pixels again the next time it draws.
    std::vector<gfx::PixelBox> boxes;
    for (const PixelRect& part : drawn)
        boxes.push_back({part.x, part.y, part.x + part.w, part.y + part.h});
    m_retained.drawnElsewhere(boxes);
    // Nothing changed: the frame is drawn by leaving the window as it is.
    if (drawn.empty())
        ++m_frames;
    else
        present(drawn);
}

void WindowHost::present(std::vector<PixelRect> parts)
{
    SDL_Surface* surface = SDL_GetWindowSurface(m_sdl->window);
    if (!surface)
        return;
    const int width = m_frame.pixelWidth(), height = m_frame.pixelHeight();
    const SDL_PixelFormat* format = surface->format;
    const bool sameLayout = layoutOfFrame(format);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const auto stride = std::size_t(m_frame.stride()), pitch = std::size_t(surface->pitch);
    if (m_windowPixels) {
        // Drawn where the window shows it from: only what cairo holds back is written out.
        m_frame.pixelData();
    } else if (surface->w == width && surface->h == height) {
        // The window keeps what it showed: only the parts drawn anew go into it.
        for (const PixelRect& part : parts) {
            const auto* from = m_frame.pixelData() + std::size_t(part.y) * stride + std::size_t(part.x) * 4;
            auto* to = static_cast<unsigned char*>(surface->pixels) + std::size_t(part.y) * pitch +
                std::size_t(part.x) * format->BytesPerPixel;
            if (sameLayout) {
                for (int row = 0; row < part.h; ++row)
                    std::memcpy(to + std::size_t(row) * pitch, from + std::size_t(row) * stride,
                                std::size_t(part.w) * 4);
            } else {
                SDL_ConvertPixels(part.w, part.h, SDL_PIXELFORMAT_ARGB8888, from, int(stride), format->format, to,
                                  int(pitch));
            }
        }
    } else {
        // At another scale the whole picture is stretched into the window (stretching a part would
        // seam its edges).
        parts = {{0, 0, surface->w, surface->h}};
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(m_frame.pixelData()), width, height, 32, int(stride),
            sameLayout ? format->format : Uint32(SDL_PIXELFORMAT_ARGB8888));
        if (picture) {
            SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
            if (!sameLayout || SDL_SoftStretchLinear(picture, nullptr, surface, nullptr) != 0)
                SDL_BlitScaled(picture, nullptr, surface, nullptr);
            SDL_FreeSurface(picture);
        }
        if (SDL_MUSTLOCK(surface))
            SDL_LockSurface(surface);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    std::vector<SDL_Rect> rects;
    rects.reserve(parts.size());
    for (const PixelRect& part : parts)
        rects.push_back({part.x, part.y, part.w, part.h});
    SDL_UpdateWindowSurfaceRects(m_sdl->window, rects.data(), int(rects.size()));
    ++m_frames;
    ++m_presents.frames;
    if (coversWindow(rects, surface->w, surface->h))
        ++m_presents.whole;
}

}  // namespace host
