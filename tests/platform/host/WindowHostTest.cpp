// The SDL2 window host on a real X server (Xvfb): it opens its window, draws the screen and turns a
// mouse click into a tap.

#include "HostTestSupport.h"
#include "Xvfb.h"

#include "platform/host/WindowHost.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"

#include <SDL.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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

// The window host on an X server of the test's own.
class WindowOnXvfbTest : public WindowHostTest {
protected:
    void SetUp() override
    {
        if (!Xvfb::available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(&error)) << error;
        display.emplace("DISPLAY", server.display());
        driver.emplace("SDL_VIDEODRIVER", "x11");
    }
    Xvfb server;
    std::string error;
    std::optional<ScopedEnv> display, driver;
};

TEST_F(WindowOnXvfbTest, StartsUnderXvfbDrawsAndAnswersAClick)
{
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

// The only window SDL has: the host's.
SDL_Window* theWindow()
{
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

// What the window itself holds at a pixel of its own, as 0xRRGGBB.
std::uint32_t windowPixel(int x, int y)
{
    SDL_Surface* surface = SDL_GetWindowSurface(theWindow());
    if (!surface || x >= surface->w || y >= surface->h)
        return 0xdeadbeef;
    std::uint32_t word;
    std::memcpy(&word, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    std::uint8_t r, g, b;
    SDL_GetRGB(word, surface->format, &r, &g, &b);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// Frames are drawn straight into the window's buffer; a window made another size gets a buffer of
// its own, the old one is let go of, and the frame goes on showing, stretched, and straight again
// once the window is back to its size.
TEST_F(WindowOnXvfbTest, AWindowMadeAnotherSizeGoesOnShowingTheFrame)
{
    auto window = makeWindow();
    auto square = make<UIView>(CGRectMake(80, 100, 80, 80), UIColor::blueColor());
    window->addSubview(square);
    OverlookSdlAllocations overlook;
    host::WindowHost host;
    ASSERT_TRUE(host.open(&error)) << error;
    host.pumpOnce(0);
    EXPECT_EQ(windowPixel(2 * 120, 2 * 140), 0x0000ffu);

    // The X server answers the resize in its own time.
    auto resize = [&](int w, int h) {
        SDL_SetWindowSize(theWindow(), w, h);
        for (int i = 0; i < 200; ++i) {
            host.pumpOnce(0.01);
            SDL_Surface* surface = SDL_GetWindowSurface(theWindow());
            if (surface && surface->w == w && surface->h == h)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(resize(320, 480));
    square->setBackgroundColor(UIColor::greenColor());
    host.setNeedsFrame();
    host.pumpOnce(0);
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 140), (gfx::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(windowPixel(120, 140), 0x00ff00u);

    ASSERT_TRUE(resize(640, 960));
    square->setBackgroundColor(UIColor::redColor());
    host.setNeedsFrame();
    host.pumpOnce(0);
    EXPECT_EQ(windowPixel(2 * 120, 2 * 140), 0xff0000u);
    EXPECT_EQ(host.frame().pixelData(), SDL_GetWindowSurface(theWindow())->pixels) << "not drawn in the window again";
    // A partial frame lands in the window too.
    square->setBackgroundColor(UIColor::blueColor());
    main.loop.post([&] { UIView::noteTaskConfinedTo({square}); });
    host.pumpOnce(0);
    main.loop.advanceBy(host::WindowHost::kFrameSeconds);
    host.pumpOnce(0);
    EXPECT_EQ(windowPixel(2 * 120, 2 * 140), 0x0000ffu);
}

// Between turns the window sleeps as long as nothing is due: until the next timer, a frame's time
// while an animation runs, not at all with work waiting.
TEST_F(WindowHostTest, SleepsUntilTheNextTimerOrAnimationFrame)
{
    EXPECT_EQ(host::WindowHost::sleepBeforeNextTurn(10), 10);
    main.loop.schedule(3, [] {});
    EXPECT_DOUBLE_EQ(host::WindowHost::sleepBeforeNextTurn(10), 3);
    main.loop.advanceBy(1);
    EXPECT_DOUBLE_EQ(host::WindowHost::sleepBeforeNextTurn(10), 2);
    EXPECT_DOUBLE_EQ(host::WindowHost::sleepBeforeNextTurn(1.5), 1.5);

    auto window = makeWindow();
    auto square = make<UIView>(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    window->addSubview(square);
    UIView::animateWithDuration_animations(1, [&] { square->setAlpha(0.5); });
    main.loop.runUntilIdle();  // the animation's start is told at once
    EXPECT_DOUBLE_EQ(host::WindowHost::sleepBeforeNextTurn(10), host::WindowHost::kFrameSeconds);
    main.loop.post([] {});
    EXPECT_EQ(host::WindowHost::sleepBeforeNextTurn(10), 0);
    main.loop.advanceBy(3);
}

// Work handed over from another thread wakes the window's event wait; frames of the loop's work
// come at most a frame's time apart; a frame of nothing but running animations draws only what
// they change.
TEST_F(WindowOnXvfbTest, WakesForWorkAndDrawsOnlyWhatAnimationsChange)
{
    auto window = makeWindow();
    auto fading = make<UIView>(CGRectMake(10, 10, 20, 20), UIColor::redColor());
    window->addSubview(fading);
    auto still = make<UIView>(CGRectMake(100, 100, 40, 40), UIColor::blueColor());
    window->addSubview(still);
    OverlookSdlAllocations overlook;
    host::WindowHost host;
    ASSERT_TRUE(host.open(&error)) << error;
    host.pumpOnce(0);
    const long first = host.framesDrawn();

    bool ran = false;
    std::thread([&] { main.loop.post([&] { ran = true; }); }).join();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
    host.pumpOnce(0);
    EXPECT_TRUE(ran);
    // The work ran at the time of the last frame: its frame follows a frame's time later.
    EXPECT_EQ(host.framesDrawn(), first);
    main.loop.advanceBy(host::WindowHost::kFrameSeconds);
    host.pumpOnce(0);
    EXPECT_EQ(host.framesDrawn(), first + 1);

    UIView::animateWithDuration_animations(1, [&] { fading->setAlpha(0); });
    main.loop.advanceBy(0.1);
    host.pumpOnce(0);  // the animation's start is work: a whole frame
    const long whole = host.framesDrawn();
    // Changed behind the host's back: no work ran, so only the animated square is drawn anew.
    still->setBackgroundColor(UIColor::greenColor());
    main.loop.advanceBy(0.4);
    host.pumpOnce(0);
    EXPECT_EQ(host.framesDrawn(), whole + 1);
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 120), (gfx::Rgba8{0, 0, 255, 255}));
    const gfx::Rgba8 faded = host.frame().pixelAt(2 * 20, 2 * 20);
    EXPECT_EQ(faded.r, 255);
    EXPECT_GT(faded.g, 100);
    EXPECT_LT(faded.g, 200);
    // The next frame of work draws what changed since, not the whole frame: what the animation's
    // frame drew is known.
    const long wholeFrames = host.presents().whole;
    host.setNeedsFrame();
    host.pumpOnce(0);
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 120), (gfx::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(host.presents().whole, wholeFrames) << "a frame after an animation's frame was drawn whole";
    main.loop.advanceBy(1);
    host.pumpOnce(0);
}

// A source of the loop's own whose "sockets" are a pipe: a byte written into it is an answer.
class PipeSource : public RunLoop::Source {
public:
    PipeSource()
    {
        EXPECT_EQ(::pipe(m_answers), 0);
        EXPECT_EQ(::pipe(m_wakes), 0);
    }
    ~PipeSource() override
    {
        for (int fd : {m_answers[0], m_answers[1], m_wakes[0], m_wakes[1]})
            ::close(fd);
    }
    void answer() { EXPECT_EQ(::write(m_answers[1], "a", 1), 1); }
    void dispatch() override
    {
        if (readable(m_answers[0])) {
            char byte;
            EXPECT_EQ(::read(m_answers[0], &byte, 1), 1);
            ++answersRead;
        }
    }
    bool wait(double maxSeconds, std::span<const int> alsoReadable) override
    {
        alsoWaitedOn.assign(alsoReadable.begin(), alsoReadable.end());
        std::vector<pollfd> fds{{m_answers[0], POLLIN, 0}, {m_wakes[0], POLLIN, 0}};
        for (int fd : alsoReadable)
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), int(std::ceil(std::min(maxSeconds, 3600.0) * 1000)));
        char byte;
        while (readable(m_wakes[0]))
            EXPECT_EQ(::read(m_wakes[0], &byte, 1), 1);
        return std::any_of(fds.begin() + 2, fds.end(), [](const pollfd& fd) { return fd.revents != 0; });
    }
    void wake() override { EXPECT_EQ(::write(m_wakes[1], "w", 1), 1); }
    // Never busy: a host that did not sleep in the source's wait would not look in on it.
    bool isBusy() const override { return false; }

    int answersRead = 0;
    std::vector<int> alsoWaitedOn;

private:
    static bool readable(int fd)
    {
        pollfd one{fd, POLLIN, 0};
        return ::poll(&one, 1, 0) == 1;
    }
    int m_answers[2] = {-1, -1};
    int m_wakes[2] = {-1, -1};
};

// Once the loop drives transfers of its own, the window sleeps in the loop's wait, on the
// transfers' sockets and the display's connection together: an answer ends its sleep as input does.
TEST_F(WindowOnXvfbTest, WithALoopSourceTheWindowSleepsOnItAndTheDisplayTogether)
{
    auto window = makeWindow();
    auto source = std::make_shared<PipeSource>();
    main.loop.setSource(source);
    {
        OverlookSdlAllocations overlook;
        host::WindowHost host;
        ASSERT_TRUE(host.open(&error)) << error;
        for (int i = 0; i < 10; ++i)
            host.pumpOnce(0);  // the window's first events

        // Nothing else wakes the host: without the source's wait it would sleep the whole minute.
        source->answer();
        const auto before = std::chrono::steady_clock::now();
        host.pumpOnce(60);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
        EXPECT_EQ(source->answersRead, 1);
        ASSERT_EQ(source->alsoWaitedOn.size(), 1u);  // the display's connection
        EXPECT_GE(source->alsoWaitedOn[0], 0);

        // Work from another thread still wakes it.
        bool ran = false;
        std::thread([&] { main.loop.post([&] { ran = true; }); }).join();
        host.pumpOnce(60);
        EXPECT_TRUE(ran);
    }
    main.loop.setSource(nullptr);
}

// A task that says where its whole effect lies is drawn only there; one that says it changes
// nothing draws nothing; a turn with any task that says nothing draws the whole frame, also when
// another task of the turn said where its effect lies twice.
TEST_F(WindowOnXvfbTest, TasksThatSayWhereTheirEffectLiesAreDrawnOnlyThere)
{
    auto window = makeWindow();
    auto changing = make<UIView>(CGRectMake(10, 10, 40, 40), UIColor::redColor());
    window->addSubview(changing);
    auto still = make<UIView>(CGRectMake(100, 300, 40, 40), UIColor::blueColor());
    window->addSubview(still);
    OverlookSdlAllocations overlook;
    host::WindowHost host;
    ASSERT_TRUE(host.open(&error)) << error;
    host.pumpOnce(0);
    const gfx::Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    auto turn = [&](std::function<void()> task) {
        main.loop.post(std::move(task));
        host.pumpOnce(0);
        main.loop.advanceBy(host::WindowHost::kFrameSeconds);
        host.pumpOnce(0);
    };

    long frames = host.framesDrawn();
    turn([&] {
        changing->setBackgroundColor(UIColor::greenColor());
        still->setBackgroundColor(UIColor::greenColor());  // past what the task says
        UIView::noteTaskConfinedTo({changing});
    });
    EXPECT_EQ(host.framesDrawn(), frames + 1);
    EXPECT_EQ(host.frame().pixelAt(2 * 20, 2 * 20), green);
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), blue) << "more than the named view was drawn";

    frames = host.framesDrawn();
    turn([] { UIView::noteTaskConfinedTo({}); });
    EXPECT_EQ(host.framesDrawn(), frames) << "a task that changes nothing drew a frame";

    main.loop.post([&] {
        UIView::noteTaskConfinedTo({changing});
        UIView::noteTaskConfinedTo({changing});
    });
    turn([] {});
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), green) << "a turn with a task that said nothing was not drawn whole";
    EXPECT_EQ(host.frame().pixelAt(2 * 20, 2 * 20), green);
    changing->setBackgroundColor(UIColor::redColor());
    host.setNeedsFrame();
    host.pumpOnce(0);
    EXPECT_EQ(host.frame().pixelAt(2 * 20, 2 * 20), red);
}

// A pager: the view around a scroll view that follows its pages as they move.
class Pager : public UIView, public UIScrollViewDelegate {};

// A delegate that is no view: what it does as the content moves could be anything.
struct Watcher : UIScrollViewDelegate {
    int scrolled = 0;
    void scrollViewDidScroll(UIScrollView*) override { ++scrolled; }
};

// The steps of a scroll animation whose effect stays within a known view (the scroll view, or a
// pager around it that is its delegate) draw only that view; the step that ends it, and every step
// of a scroll view whose delegate is something else, draw the whole frame.
TEST_F(WindowOnXvfbTest, AScrollStepDrawsOnlyTheViewItMoves)
{
    auto window = makeWindow();
    auto pager = make<Pager>(CGRectMake(0, 0, 200, 100));
    window->addSubview(pager);
    auto pages = make<UIScrollView>(CGRectMake(0, 0, 200, 100), UIColor::whiteColor());
    pages->setContentSize({400, 100});
    pages->setDelegate(pager);
    pager->addSubview(pages);
    pages->addSubview(make<UIView>(CGRectMake(200, 0, 200, 100), UIColor::redColor()));
    auto still = make<UIView>(CGRectMake(100, 300, 40, 40), UIColor::blueColor());
    window->addSubview(still);
    OverlookSdlAllocations overlook;
    host::WindowHost host;
    ASSERT_TRUE(host.open(&error)) << error;
    host.pumpOnce(0);

    // The loop's clock moves on by itself, so that each step runs in a turn of the host's own.
    auto nextStep = [&] {
        main.clock.set(main.loop.now() + UIScrollView::kFrameInterval);
        host.pumpOnce(0);
    };
    const gfx::Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    pages->setContentOffset_animated({200, 0}, true);
    nextStep();
    nextStep();
    // Two steps in, the red page has not reached 190 points yet; the third brings it past.
    EXPECT_NE(host.frame().pixelAt(2 * 190 + 1, 2 * 50), red);
    const long whole = host.framesDrawn();
    still->setBackgroundColor(UIColor::greenColor());  // behind the host's back
    nextStep();
    EXPECT_EQ(host.framesDrawn(), whole + 1);
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), blue) << "a step drew more than the pager";
    EXPECT_EQ(host.frame().pixelAt(2 * 190 + 1, 2 * 50), red) << "the pager's step was not drawn";
    for (int i = 0; i < 30 && pages->isScrolling(); ++i)
        nextStep();
    ASSERT_FALSE(pages->isScrolling());
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), green) << "the last step did not draw the whole frame";
    EXPECT_EQ(host.frame().pixelAt(2 * 10, 2 * 50), red);

    Watcher watcher;
    std::shared_ptr<Watcher> watching(&watcher, [](Watcher*) {});
    pages->setDelegate(watching);
    pages->setContentOffset_animated({0, 0}, true);
    nextStep();
    nextStep();
    still->setBackgroundColor(UIColor::blueColor());
    nextStep();
    EXPECT_GT(watcher.scrolled, 0);
    EXPECT_TRUE(pages->isScrolling());
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), blue) << "a step of another's delegate drew only its view";
    for (int i = 0; i < 30 && pages->isScrolling(); ++i)
        nextStep();
}

}  // namespace
