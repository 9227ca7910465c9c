// The client: starts the application with AppDelegate in the SDL window, or headless when asked
// to or when there is no display.
//
//   tradeportal [--headless] [--seconds N] [--screenshots DIR] [--script FILE]
//               [--open-url URL] [--push-payload JSON] [--badge N] [--screen 480|568]
//               [--position LAT,LNG] [--scale N]
//
// Bench hook (bench/app/ClientBench.cpp takes its launch figures with it): with the environment's
// TRADEPORTAL_LAUNCH_TIMES=FILE, a headless client appends to FILE ("-": standard error) the line
// "first-frame T" once its first picture is on the screen (the host's launch picture, shown before
// the application launches; without one, the application's first frame), and "captions T" once it
// has drawn the server's captions in the strip. T is the CLOCK_MONOTONIC reading in seconds, the
// clock a starter reads just before it starts the process; the client runs on as usual after both.
#include "app/AppDelegate.h"
#include "app/ClientServices.h"
#include "app/PlainTabs.h"
#include "app/SplashView.h"
#include "app/SplashViewController.h"
#include "client/TabScreens.h"
#include "data/InputLimits.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/PictureCache.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/KeptMeasures.h"
#include "platform/host/QuitSignals.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/host/WindowHost.h"
#include "platform/media/FFmpegMovieDecoder.h"
#include "platform/net/CurlTransport.h"
#include "platform/services/LaunchArguments.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "ui/KXImageLoadingOperation.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    bool headless = false;
    double seconds = -1;
    std::string screenshots;
    std::string script;
};

// A script is a small text file; anything far larger is not one.
constexpr std::size_t kLargestScript = 1 << 20;

const char* kUsage =
    "usage: tradeportal [--headless] [--seconds N] [--screenshots DIR] [--script FILE] [--open-url URL]\n"
    "                   [--push-payload JSON] [--badge N] [--screen 480|568] [--position LAT,LNG]\n"
    "                   [--scale N]\n";

bool parseOptions(const std::vector<std::string>& rest, Options& options, std::string& error)
{
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& name = rest[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= rest.size()) {
                error = name + ": missing value";
                return false;
            }
            out = rest[++i];
            return true;
        };
        std::string text;
        if (name == "--headless") {
            options.headless = true;
        } else if (name == "--seconds") {
            if (!value(text))
                return false;
            char* end = nullptr;
            options.seconds = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end || options.seconds < 0) {
                error = "--seconds: not a number of seconds";
                return false;
            }
        } else if (name == "--screenshots") {
            if (!value(options.screenshots))
                return false;
        } else if (name == "--script") {
            if (!value(options.script))
                return false;
        } else if (name == "--scale") {
            // The window host reads this itself.
            if (!value(text))
                return false;
        } else if (name.rfind("--scale=", 0) == 0 || name.rfind("--screen-height", 0) == 0 || name == "--tall") {
            // The window host reads these itself.
        } else {
            error = name + ": unknown option";
            return false;
        }
    }
    if (!options.script.empty() && options.seconds >= 0) {
        error = "--script: a script ends by itself; leave out --seconds";
        return false;
    }
    return true;
}

// The steps of the script file, or the exit status 2 with the reason on standard error.
std::optional<std::vector<host::ScriptStep>> readScript(const Options& options)
{
    const std::string& path = options.script;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::optional<std::string> text;
    if (!ec && size <= kLargestScript)
        text = files::readWhole(path);
    if (!text) {
        std::fprintf(stderr, "tradeportal: %s: cannot read the script (a text file of at most 1 MB)\n", path.c_str());
        return std::nullopt;
    }
    host::ScriptError error;
    auto steps = host::parseScript(*text, error);
    if (!steps) {
        std::fprintf(stderr, "tradeportal: %s:%d: %s\n", path.c_str(), error.line, error.reason.c_str());
        return std::nullopt;
    }
    if (options.screenshots.empty()) {
        for (auto& step : *steps) {
            if (step.kind == host::ScriptStep::Kind::Shot) {
                std::fprintf(stderr, "tradeportal: %s:%d: shot needs --screenshots DIR\n", path.c_str(), step.line);
                return std::nullopt;
            }
        }
    }
    return steps;
}

// The host the application runs in, with the launch options of the command line.
class LaunchingHost : public UIApplicationHost {
public:
    LaunchingHost(UIApplicationHost& inner, Value options) : m_inner(inner), m_options(std::move(options)) { }
    CGSize screenSize() const override { return m_inner.screenSize(); }
    Value launchOptions() const override { return m_options; }
    int run(UIApplication& application) override { return m_script ? m_script(application) : m_inner.run(application); }
    // Runs this instead of the inner host's loop once the application has launched.
    void setScript(std::function<int(UIApplication&)> script) { m_script = std::move(script); }

private:
    UIApplicationHost& m_inner;
    Value m_options;
    std::function<int(UIApplication&)> m_script;
};

// The host shows the launch picture before the application starts; the application's launch
// cover then shows the same picture from the bundle. A worker makes its pixels ready while the
// launch sequence runs on the main thread, so that the application's first frame finds them
// instead of decoding them itself: from the host's copy of the launch picture in `frame` when that
// copy holds them (a fraction of a decoding's time), else by decoding the picture.
void decodeLaunchCoverAhead(const gfx::BitmapContext& frame)
{
    if (plain_tabs::plainShellChosen())
        return;
    const double height = frame.size().height;
    if (auto cover = UIImage::imageNamed(AppDelegate::launchCoverImageName(height)))
        Executor::shared()->submit([picture = cover->image(), folder = host::LaunchPicture::copyFolder(), height,
                                    width = frame.pixelWidth(), pixelHeight = frame.pixelHeight()] {
            if (!host::LaunchPicture::keepCopyAsDecoded(picture, folder, height, width, pixelHeight))
                gfx::PictureCache::decode(picture);
        });
}

// The bench hook of the launch times (see the top of this file): draws the first frame, waits for
// the server's captions and draws them, appending the clock reading after each frame to `path`.
class LaunchTimes {
public:
    explicit LaunchTimes(std::string path) : m_path(std::move(path)) { }

    // The first picture is on the screen.
    void firstPicture()
    {
        if (!m_firstReported)
            report("first-frame");
        m_firstReported = true;
    }
    // Draws the launched client's first frame, then runs its loop until the captions are drawn
    // (or the run ends).
    void take(host::HeadlessHost& headless)
    {
        headless.renderFrame();
        firstPicture();
        host::ScriptedDriver driver(headless);
        constexpr double kLongestWait = 60;
        if (!driver.waitFor(captionsShown, kLongestWait))
            return;
        headless.renderFrame();
        report("captions");
    }

private:
    // Every tab whose menu section has a title shows that title.
    static bool captionsShown()
    {
        auto app = AppDelegate::shared();
        if (!app || !app->splashMenu() || !app->menus().is_object() || app->menus().empty())
            return false;
        const Value& menus = app->menus();
        for (int i = 0; i < SplashView::kTabCount; ++i) {
            auto section = menus.find(SplashView::tabKeys()[i]);
            if (section == menus.end() || !section->is_object() || !section->contains("title") ||
                !(*section)["title"].is_string())
                continue;
            auto label =
                std::dynamic_pointer_cast<UILabel>(app->splashMenu()->viewWithTag(SplashView::kLabelTagBase + i));
            if (!label || label->text() != (*section)["title"].get<std::string>())
                return false;
        }
        return true;
    }
    void report(const char* moment) const
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        if (m_path == "-") {
            // Through the process's own standard error: a second opening of /dev/stderr would
            // write at an offset of its own, which later writes to standard error overwrite.
            std::fprintf(stderr, "%s %.6f\n", moment, seconds);
        } else if (FILE* out = std::fopen(m_path.c_str(), "a")) {
            std::fprintf(out, "%s %.6f\n", moment, seconds);
            std::fclose(out);
        }
    }

    std::string m_path;
    bool m_firstReported = false;
};

// Walks the launched client through the script: 0 at its end, 1 when a step fails.
int runScript(const Options& options, const std::vector<host::ScriptStep>& steps, host::HeadlessHost& headless)
{
    host::ScriptedDriver driver(headless);
    // Pictures load on operation queues, off the main loop: a step's screen is finished when they
    // are in, not when the loop falls quiet while a download or decode still runs.
    driver.setBackgroundWork([] { return KXImageLoadingOperation::loadsInFlight(); });
    // A script starts where a person starts: at the menus, once the launch cover has gone.
    constexpr double kLongestLaunch = 60;
    bool shown = driver.waitFor(
        [] {
            auto app = AppDelegate::shared();
            return app && app->shellShown();
        },
        kLongestLaunch);
    if (driver.stopped())
        return 0;
    if (!shown) {
        std::fprintf(stderr, "tradeportal: %s: the client did not show its menus within %g seconds\n",
                     options.script.c_str(), kLongestLaunch);
        return 1;
    }
    host::ScriptRunner::Options runOptions;
    runOptions.screenshotFolder = options.screenshots;
    host::ScriptRunner runner(driver, runOptions);
    auto result = runner.run(steps);
    if (!result.ok) {
        std::fprintf(stderr, "tradeportal: %s:%d: %s\n", options.script.c_str(), result.line, result.message.c_str());
        return 1;
    }
    return 0;
}

// Once the launch cover is gone (the menus are shown), draws every tab into DIR/tab-N-KEY.png
// (the plain shell: DIR/plain-tab-N-KEY.png) and brings the home tab back to the front.
//
// The walk goes one step per tick of a timer on the main loop: it brings a tab to the front, then
// on later ticks draws it until its pictures are in and the loop has been quiet for a moment (at
// most kMostSecondsPerTab), writes it and goes on to the next. It never waits inside a callback, so
// whatever ends the run (--seconds, SIGINT, SIGTERM, the window's close) ends it at once, in the
// middle of the walk too.
class ScreenshotWalk {
public:
    static constexpr double kTick = 0.05;
    static constexpr double kQuietSeconds = 0.2;
    static constexpr double kMostSecondsPerTab = 5;

    static void start(const std::string& folder, host::HeadlessHost& painter, std::function<void()> done)
    {
        auto walk = std::make_shared<ScreenshotWalk>(folder, painter, std::move(done));
        NSTimer::scheduledTimerWithTimeInterval_repeats_block(kTick, true,
                                                              [walk](const std::shared_ptr<NSTimer>& timer) {
                                                                  if (!walk->step())
                                                                      timer->invalidate();
                                                              });
    }

    ScreenshotWalk(std::string folder, host::HeadlessHost& painter, std::function<void()> done)
        : m_folder(std::move(folder)), m_painter(painter), m_done(std::move(done))
    {
    }

private:
    // One tick; false once the walk is over.
    bool step()
    {
        auto app = AppDelegate::shared();
        if (!app)
            return false;
        if (m_tab < 0) {
            if (!app->shellShown())
                return true;
            files::makeFolders(m_folder);
            bringToFront(*app, 0);
            return true;
        }
        RunLoop& loop = RunLoop::main();
        const double now = loop.now();
        m_painter.renderFrame();
        // This tick is one task; anything more that ran since the last tick (a reply, a timer, an
        // animation) keeps the tab busy, as does a picture still loading or work posted.
        const std::uint64_t ran = loop.tasksRun();
        if (ran > m_tasksSeen + 1 || KXImageLoadingOperation::loadsInFlight() > 0 || loop.postedCount() > 0)
            m_lastBusy = now;
        m_tasksSeen = ran;
        if (now - m_lastBusy < kQuietSeconds && now - m_tabShown < kMostSecondsPerTab)
            return true;
        write(*app);
        if (m_tab + 1 < tabCount(*app)) {
            bringToFront(*app, m_tab + 1);
            return true;
        }
        bringToFront(*app, 0);
        std::fflush(stdout);
        if (m_done)
            m_done();
        return false;
    }

    static int tabCount(AppDelegate& app)
    {
        return app.splashController() ? SplashViewController::kTabCount : SplashView::kTabCount;
    }

    void bringToFront(AppDelegate& app, int tab)
    {
        if (auto shell = app.splashController()) {
            shell->selectTab(tab);
        } else if (auto strip = app.splashMenu()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(strip->viewWithTag(SplashView::kButtonTagBase + tab)))
                strip->ChangeViewController(button.get());
        }
        m_tab = tab;
        m_tabShown = m_lastBusy = RunLoop::main().now();
        m_tasksSeen = RunLoop::main().tasksRun();
    }

    void write(AppDelegate& app)
    {
        const std::string name = app.splashController()
            ? "plain-tab-" + std::to_string(m_tab) + "-" + plain_tabs::captionKeys()[std::size_t(m_tab)] + ".png"
            : "tab-" + std::to_string(m_tab) + "-" + SplashView::tabKeys()[std::size_t(m_tab)] + ".png";
        const std::string path = files::joinPath(m_folder, name);
        std::string error;
        if (m_painter.writePNG(path, &error))
            std::printf("tradeportal: wrote %s\n", path.c_str());
        else
            std::fprintf(stderr, "tradeportal: cannot write %s: %s\n", path.c_str(), error.c_str());
    }

    std::string m_folder;
    host::HeadlessHost& m_painter;
    std::function<void()> m_done;
    int m_tab = -1;  // -1 until the shell is shown
    double m_tabShown = 0;
    double m_lastBusy = 0;
    std::uint64_t m_tasksSeen = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Before any other thread starts (see QuitSignals.h).
    host::QuitSignals signals;
    std::string error;
    auto launch = parseLaunchArguments(argc, argv, error);
    Options options;
    if (!launch || !parseOptions(launch->rest, options, error)) {
        std::fprintf(stderr, "tradeportal: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    std::optional<std::vector<host::ScriptStep>> steps;
    if (!options.script.empty()) {
        steps = readScript(options);
        if (!steps)
            return 2;
        // The driver taps and draws through the headless host.
        options.headless = true;
    }

    // The measures of the texts the last run measured: the launch lays its screens out without
    // waiting for the fonts, which load for what is drawn once the launch cover lifts. This run's
    // measures replace them as it ends.
    const std::string measures = host::kept_measures::path(appHome::caches());
    // The faces the first screens use load on a worker. Without kept measures the launch measures
    // its texts with them: they load from the start, while the host shows the launch picture and
    // the launch does its work. With them, nothing needs the faces before the cover lifts: they
    // load from the loop's first turn, after the first frame, so that their threads do not compete
    // with the launch for the processors and the process's memory map (about 2 ms from the launch
    // to the server's captions).
    if (host::kept_measures::read(measures) > 0)
        RunLoop::main().post([] { Executor::shared()->submit([] { gfx::warmUpText(); }); });
    else
        Executor::shared()->submit([] { gfx::warmUpText(); });
    const CGSize screen{320, double(launch->screenHeight.value_or(480))};
    // A phone shows the launch picture the moment the application is started: the host shows it
    // before anything else of the application starts (its services, its launch).
    std::unique_ptr<host::WindowHost> window;
    if (!options.headless) {
        auto windowOptions = host::WindowHost::optionsFromArguments(argc, argv);
        if (launch->screenHeight)
            windowOptions.screen = screen;
        window = std::make_unique<host::WindowHost>(windowOptions);
        std::string why;
        if (window->open(&why)) {
            window->showLaunchPicture();
        } else {
            std::fprintf(stderr, "tradeportal: no display (%s); running headless\n", why.c_str());
            window.reset();
        }
    }
    const CGSize size = window ? window->screenSize() : screen;
    // The headless host draws the screenshots in both modes.
    host::HeadlessHost headless(size);
    // The bench hook.
    const char* launchTimesFile = std::getenv("TRADEPORTAL_LAUNCH_TIMES");
    std::optional<LaunchTimes> launchTimes;
    if (launchTimesFile && *launchTimesFile && !window)
        launchTimes.emplace(launchTimesFile);
    if (!window && headless.showLaunchPicture() != host::LaunchPicture::Shown::Nothing && launchTimes)
        launchTimes->firstPicture();
    // The launch's first request goes out a few milliseconds from now; nothing competes with the
    // launch picture.
    TransportStartedAhead transportAhead;
    registerTabScreens();
    UIApplicationHost& inner = window ? static_cast<UIApplicationHost&>(*window) : headless;
    LaunchingHost host(inner, launch->launchOptions());
    launch->applyToDevice();

    // The one way a run ends before its script or its screenshots do: the --seconds timer, or
    // SIGINT or SIGTERM. The window's close button ends the window host's loop the same way.
    auto quit = [&window, &headless] {
        if (window)
            window->quit(0);
        else
            headless.stop(0);
    };
    signals.setQuit(quit);
    if (options.seconds >= 0)
        RunLoop::main().schedule(options.seconds, quit);
    std::function<int(UIApplication&)> run;
    if (steps) {
        run = [&](UIApplication&) { return runScript(options, *steps, headless); };
    } else if (!options.screenshots.empty()) {
        // Headless without a time limit: the pictures are what was asked for, so stop after them.
        std::function<void()> after;
        if (!window && options.seconds < 0)
            after = quit;
        ScreenshotWalk::start(options.screenshots, headless, after);
    }
    // The bench hook: the launch times are taken first, then the run goes on as it would.
    if (launchTimes) {
        run = [&headless, inner = std::move(run), times = std::move(*launchTimes)](UIApplication& application) mutable {
            times.take(headless);
            if (headless.stopRequested())
                return 0;
            return inner ? inner(application) : headless.run(application);
        };
    }
    if (run)
        host.setScript(std::move(run));

    ClientServices::install(*UIApplication::sharedApplication());
    decodeLaunchCoverAhead(window ? window->frame() : headless.frame());
    // Movies are decoded with FFmpeg's libraries, which only this program links (loading them
    // would cost every test program that links the client).
    MPMoviePlayerController::setDecoderFactory([] {
        return std::make_unique<media::FFmpegMovieDecoder>(static_cast<long long>(input_limits::picturePixels()));
    });
    const int status = UIApplicationMain(argc, argv, alloc<AppDelegate>(), host);
    host::kept_measures::write(measures);
    return status;
}
