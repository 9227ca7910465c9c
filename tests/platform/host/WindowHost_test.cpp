// The SDL2 window host on a real X server (Xvfb): it opens its window, draws the screen and turns a
// mouse click into a tap.

#include "HostTestSupport.h"
#include "SdlTestSupport.h"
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

using host_testing::OverlookSdlAllocations;
using host_testing::pushMouseButton;
using host_testing::ScopedEnv;
using host_testing::Xvfb;

// The only window SDL has: the host's.
SDL_Window* theWindow()
{
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

class WindowHostTest : public HostTest { };

// The window host on an X server of the test's own.
class WindowOnXvfbTest : public WindowHostTest {
protected:
    void SetUp() override
    {
        if (!Xvfb::available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(&error, displaySize())) << error;
        display.emplace("DISPLAY", server.display());
        driver.emplace("SDL_VIDEODRIVER", "x11");
    }
    // The display's size and depth.
    virtual std::string displaySize() const { return "800x1200x24"; }
    Xvfb server;
    std::string error;
    std::optional<ScopedEnv> display, driver;
};

// The same on a laptop's display, too low for the window at scale 2.
class WindowOnLaptopTest : public WindowOnXvfbTest {
protected:
    std::string displaySize() const override { return "1366x768x24"; }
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
    // The window's own run sleeps until the timer, as the home tab's adverts wait 5 seconds: not a
    // turn each second in between.
    EXPECT_DOUBLE_EQ(host::WindowHost::sleepBeforeNextTurn(host::WindowHost::kIdleWait), 2);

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
    EXPECT_EQ(host.frame().pixelAt(2 * 120, 2 * 320), green)
        << "a turn with a task that said nothing was not drawn whole";
    EXPECT_EQ(host.frame().pixelAt(2 * 20, 2 * 20), green);
    changing->setBackgroundColor(UIColor::redColor());
    host.setNeedsFrame();
    host.pumpOnce(0);
    EXPECT_EQ(host.frame().pixelAt(2 * 20, 2 * 20), red);
}

// A pager: the view around a scroll view that follows its pages as they move.
class Pager : public UIView, public UIScrollViewDelegate { };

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

// The scale a screen is shown at: 2 where that fits the room, else the largest that fits, the side
// that runs out first taking its whole room.
TEST_F(WindowHostTest, TheWindowTakesScaleTwoWhereItFitsElseTheLargestThatFits)
{
    const struct {
        CGSize points, room;
        double scale;
    } cases[] = {
        {{320, 480}, {800, 1200}, 2},           {{320, 480}, {640, 960}, 2},
        {{320, 480}, {1366, 768}, 1.6},         {{320, 480}, {1024, 768}, 1.6},
        {{320, 480}, {1366, 741}, 741.0 / 480}, {{320, 568}, {1366, 768}, 768.0 / 568},
        {{480, 320}, {800, 1200}, 800.0 / 480}, {{320, 480}, {0, 0}, 2},  // a display that cannot tell
    };
    for (const auto& c : cases) {
        const double scale = host::WindowHost::fittingScale(c.points, c.room);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.points.width << "x" << c.points.height << " in " << c.room.width << "x"
                                         << c.room.height;
        if (c.room.width > 0) {
            EXPECT_LE(host::WindowHost::pixelsFor(c.points.width, scale), c.room.width);
            EXPECT_LE(host::WindowHost::pixelsFor(c.points.height, scale), c.room.height);
        }
    }
}

// --scale N (or =N) chooses the scale; TRADEPORTAL_SCALE does when no argument does.
TEST_F(WindowHostTest, TheScaleOptionOverridesTheFit)
{
    ScopedEnv noScale("TRADEPORTAL_SCALE", "");
    const char* none[] = {"tradeportal"};
    EXPECT_FALSE(host::WindowHost::optionsFromArguments(1, const_cast<char**>(none)).scale);
    const char* spaced[] = {"tradeportal", "--headless", "--scale", "1.25", "--tall"};
    auto options = host::WindowHost::optionsFromArguments(5, const_cast<char**>(spaced));
    ASSERT_TRUE(options.scale);
    EXPECT_DOUBLE_EQ(*options.scale, 1.25);
    EXPECT_EQ(options.screen, (CGSize{320, 568}));
    const char* joined[] = {"tradeportal", "--scale=3"};
    EXPECT_DOUBLE_EQ(host::WindowHost::optionsFromArguments(2, const_cast<char**>(joined)).scale.value_or(0), 3);
    const char* bad[] = {"tradeportal", "--scale=-1"};
    EXPECT_FALSE(host::WindowHost::optionsFromArguments(2, const_cast<char**>(bad)).scale);
    ScopedEnv scale("TRADEPORTAL_SCALE", "1.5");
    EXPECT_DOUBLE_EQ(host::WindowHost::optionsFromArguments(1, const_cast<char**>(none)).scale.value_or(0), 1.5);
}

// The window's rectangle on the display, in its pixels.
SDL_Rect windowRect()
{
    SDL_Rect r{};
    SDL_GetWindowPosition(theWindow(), &r.x, &r.y);
    SDL_GetWindowSize(theWindow(), &r.w, &r.h);
    return r;
}

bool wholyWithin(const SDL_Rect& inner, const SDL_Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
        inner.y + inner.h <= outer.y + outer.h;
}

// A tap at `at` (points) given as window pixels at `scale`, as SDL hands a click over.
void click(host::WindowHost& host, RunLoop::ScopedManualMain& main, CGPoint at, double scale)
{
    const int x = int(std::lround(at.x * scale)), y = int(std::lround(at.y * scale));
    pushMouseButton(SDL_MOUSEBUTTONDOWN, x, y);
    host.pumpOnce(0);
    main.loop.advanceBy(0.05);
    pushMouseButton(SDL_MOUSEBUTTONUP, x, y);
    host.pumpOnce(0);
}

// On a 1366 × 768 display the 320 × 480 window is drawn at 1.6 (no larger: 768 pixels high), lies
// wholly on the display, and a tap at its foot (where the tab strip is) lands on what is there; when
// the interface turns to landscape the window turns within the display at no larger a scale, and
// turned back it is where it was. --scale puts the window at that scale, at the display's top-left
// where it does not fit.
TEST_F(WindowOnLaptopTest, TheWindowLiesWhollyOnTheDisplayAndTapsLandAtItsScale)
{
    auto window = makeWindow();
    auto strip = UIButton::buttonWithType(UIButtonType::Custom);
    strip->setFrame(CGRectMake(0, 427, 320, 53));
    strip->setBackgroundColor(UIColor::blueColor());
    int taps = 0;
    strip->addHandler_forControlEvents([&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    window->addSubview(strip);
    const SDL_Rect display{0, 0, 1366, 768};

    OverlookSdlAllocations overlook;
    {
        host::WindowHost host;
        ASSERT_TRUE(host.open(&error)) << error;
        host.pumpOnce(0);
        EXPECT_DOUBLE_EQ(host.scale(), 1.6);
        EXPECT_DOUBLE_EQ(UIScreen::mainScreen().scale(), 1.6);
        const SDL_Rect upright = windowRect();
        EXPECT_EQ(upright.w, 512);
        EXPECT_EQ(upright.h, 768);
        EXPECT_TRUE(wholyWithin(upright, display))
            << upright.x << "," << upright.y << " " << upright.w << "x" << upright.h;
        // Drawn at the scale itself, not stretched: the frame has the window's pixels.
        EXPECT_EQ(host.frame().pixelWidth(), 512);
        EXPECT_EQ(host.frame().pixelHeight(), 768);
        EXPECT_EQ(windowPixel(int(160 * 1.6), int(470 * 1.6)), 0x0000ffu);
        click(host, main, {300, 470}, 1.6);
        EXPECT_EQ(taps, 1);
        click(host, main, {300, 420}, 1.6);
        EXPECT_EQ(taps, 1) << "a tap above the strip landed on it";

        // Turned: 768 × 512 at the same scale, within the display, taps still land.
        UIApplication::sharedApplication()->turnInterfaceToOrientation(UIInterfaceOrientation::LandscapeRight);
        strip->setFrame(CGRectMake(0, 267, 480, 53));
        host.setNeedsFrame();
        host.pumpOnce(0);
        // The X server answers the resize in its own time.
        for (int i = 0; i < 200 && (windowRect().w != 768 || SDL_GetWindowSurface(theWindow())->w != 768); ++i)
            host.pumpOnce(0.01);
        const SDL_Rect turned = windowRect();
        EXPECT_EQ(turned.w, 768);
        EXPECT_EQ(turned.h, 512);
        EXPECT_TRUE(wholyWithin(turned, display)) << turned.x << "," << turned.y;
        EXPECT_EQ(host.shownSize(), (CGSize{480, 320}));
        host.setNeedsFrame();
        host.pumpOnce(0);
        EXPECT_EQ(host.frame().pixelWidth(), 768);
        EXPECT_EQ(windowPixel(int(460 * 1.6), int(300 * 1.6)), 0x0000ffu);
        click(host, main, {460, 300}, 1.6);
        EXPECT_EQ(taps, 2);

        UIApplication::sharedApplication()->turnInterfaceToOrientation(UIInterfaceOrientation::Portrait);
        strip->setFrame(CGRectMake(0, 427, 320, 53));
        host.setNeedsFrame();
        host.pumpOnce(0);
        for (int i = 0; i < 200 && windowRect().w != 512; ++i)
            host.pumpOnce(0.01);
        const SDL_Rect back = windowRect();
        EXPECT_EQ(back.x, upright.x);
        EXPECT_EQ(back.y, upright.y);
        EXPECT_EQ(back.w, 512);
        EXPECT_EQ(back.h, 768);
    }
    {
        host::WindowHost::Options options;
        options.scale = 2;
        host::WindowHost host(options);
        ASSERT_TRUE(host.open(&error)) << error;
        host.pumpOnce(0);
        const SDL_Rect r = windowRect();
        EXPECT_EQ(r.w, 640);
        EXPECT_EQ(r.h, 960);
        EXPECT_EQ(r.y, 0) << "the window's top (its navigation bar) is off the display";
        click(host, main, {300, 300}, 2);
        EXPECT_EQ(taps, 2);
        click(host, main, {300, 440}, 2);
        EXPECT_EQ(taps, 3);
    }
}

}  // namespace
