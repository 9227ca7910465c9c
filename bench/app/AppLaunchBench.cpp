// Launch to first frame and launch to captions retitled (goals: under 200 ms and under 500 ms).
//
// Each iteration is a first launch in a fresh application home (no offline copy of the menus),
// on a fresh main loop with the system clock, against peers/ answering on 127.0.0.1: the
// application delegate runs its launch sequence, the headless host draws the window (the first
// frame: the launch cover "Default@2x.png" over the strip's built-in captions); then the loop runs until the
// "gettype" reply has retitled every caption the server names, and that frame is drawn too.
// Only the launch is timed; making and clearing the home folder is not.
#include "app/AppDelegate.h"
#include "app/ClientServices.h"
#include "app/SplashView.h"
#include "app/TabScreens.h"
#include "bench/BenchSupport.h"
#include "data/KXCache.h"
#include "peers/PeersServer.h"
#include "platform/foundation/Threads.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What every launch shares: a temporary folder, peers/ on a free loopback port, the tab screens'
// makers and the headless host (whose construction loads the fonts, as the client's does before
// it launches).
struct LaunchEnvironment {
    LaunchEnvironment()
    {
        // The client's debug lines (every request and reply) would swamp the figures; a level
        // named in TRADEPORTAL_LOG_LEVEL still wins.
        if (!std::getenv("TRADEPORTAL_LOG_LEVEL"))
            logging::setMinimumLevel(LogLevel::Warning);
        std::random_device rd;
        root = fs::temp_directory_path() / ("app-launch-bench-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root / "peers");
        peers::PeersOptions options;
        options.dataDir = (root / "peers").string();
        options.logRequests = false;
        server = std::make_unique<peers::PeersServer>(options);
        server->start();
        ::setenv("TRADEPORTAL_ROOT_URL", server->baseUrl().c_str(), 1);
        registerTabScreens();
        headless = std::make_unique<host::HeadlessHost>(CGSize{320, 480});
    }
    ~LaunchEnvironment() { stop(); }
    // Stops the server and removes its data; main calls it before the statics go, since the
    // server's threads and the client's picture workers read them.
    void stop()
    {
        if (!server)
            return;
        server->stop();
        server.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    std::unique_ptr<peers::PeersServer> server;
    std::unique_ptr<host::HeadlessHost> headless;
    int launches = 0;
};

bool g_environmentMade = false;

LaunchEnvironment& environment()
{
    static LaunchEnvironment env;
    g_environmentMade = true;
    return env;
}

// True once every tab whose menu section has a title shows that title.
bool captionsRetitled(AppDelegate& app)
{
    if (app.menus().empty() || !app.menus().is_object() || !app.splashMenu())
        return false;
    for (int i = 0; i < SplashView::kTabCount; ++i) {
        auto section = app.menus().find(SplashView::tabKeys()[i]);
        if (section == app.menus().end() || !section->is_object() || !section->contains("title") ||
            !(*section)["title"].is_string())
            continue;
        auto label = std::dynamic_pointer_cast<UILabel>(app.splashMenu()->viewWithTag(SplashView::kLabelTagBase + i));
        if (!label || label->text() != (*section)["title"].get<std::string>())
            return false;
    }
    return true;
}

// One first launch: a fresh home and main loop before, everything let go after.
class Launch {
public:
    explicit Launch(LaunchEnvironment& env) : m_env(env)
    {
        m_home = env.root / ("home-" + std::to_string(env.launches++));
        fs::create_directories(m_home);
        ::setenv("TRADEPORTAL_HOME", m_home.c_str(), 1);
        SharedInstance<KXCache>::reset();
        RunLoop::setMain(std::make_shared<RunLoop>());
        UIApplication::sharedApplication()->resetForTesting();
        // As the executable does before it launches: device services, the bundle's pictures by
        // name (decoded afresh, as on a first launch), loaders.
        ClientServices::install(*UIApplication::sharedApplication());
    }
    ~Launch()
    {
        UIApplication::sharedApplication()->resetForTesting();
        m_app.reset();
        RunLoop::main().runUntilIdle();
        SharedInstance<KXCache>::reset();
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    // Launches and draws the first frame.
    void start()
    {
        m_app = alloc<AppDelegate>();
        UIApplication::sharedApplication()->setDelegate(m_app);
        UIApplication::sharedApplication()->launchWithOptions(Value::object());
        m_env.headless->renderFrame();
    }
    // Runs the loop until the server's captions are shown, then draws that frame.
    bool waitForCaptions()
    {
        host::ScriptedDriver driver(*m_env.headless);
        if (!driver.waitFor([this] { return captionsRetitled(*m_app); }, 10))
            return false;
        m_env.headless->renderFrame();
        return true;
    }

private:
    LaunchEnvironment& m_env;
    fs::path m_home;
    std::shared_ptr<AppDelegate> m_app;
};

// Times each iteration's launch, up to the first frame or on to the server's captions.
void timeLaunches(benchmark::State& state, bool untilCaptions)
{
    auto& env = environment();
    for (auto _ : state) {
        Launch launch(env);
        const auto start = Clock::now();
        launch.start();
        if (untilCaptions && !launch.waitForCaptions()) {
            state.SkipWithError("the server's captions did not appear within 10 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_LaunchToFirstFrame(benchmark::State& state)
{
    timeLaunches(state, false);
}

void BM_LaunchToCaptionsRetitled(benchmark::State& state)
{
    timeLaunches(state, true);
}

}  // namespace

BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::iterations(20));
BENCHMARK(BM_LaunchToCaptionsRetitled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::iterations(20));

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The client's picture workers finish, then the server stops, while everything they use is
    // still there.
    Executor::shutDownShared();
    if (g_environmentMade)
        environment().stop();
    benchmark::Shutdown();
    return 0;
}
