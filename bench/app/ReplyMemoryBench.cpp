// Peak memory of the client for a list reply of 100,000 shops (4.9 MB, under the byte limit),
// beside the client's memory before it. Goal: the peak under twice the memory before.
//
// The client runs headless in this process, on the system clock, against peers/ in a process of
// its own (so that only the client's memory is counted): it launches, shows the shops tab with
// its first page, and then the user pulls the list to refresh while peers answers with the
// 100,000 shops. The memory before is the resident size once the tab has settled; the peak is the
// process's high-water mark from then until the reply has been handled. (Quick mode: 1,000 shops.)
// The answer is made and handed to peers by another process (this program started again with
// --send-shops): made here, it and the request carrying it would be counted in the memory before,
// though the client never holds them.
#include "app/AppDelegate.h"
#include "app/ClientServices.h"
#include "app/SplashView.h"
#include "bench/BenchSupport.h"
#include "client/TabScreens.h"
#include "data/KXCache.h"
#include "peers/SoapEnvelope.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "ui/KXTableView.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One line of /proc/self/status, in bytes ("VmRSS:", "VmHWM:").
long long statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    return 0;
}

// The high-water mark starts again from the resident size now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The peers executable on a free loopback port, stopped with the object.
class PeersProcess {
public:
    explicit PeersProcess(const fs::path& data)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string dataDir = data.string();
        const char* argv[] = {PEERS_EXECUTABLE, "--port", "0", "--data", dataDir.c_str(), "--quiet", nullptr};
        if (posix_spawn(&m_pid, PEERS_EXECUTABLE, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (FILE* lines = ::fdopen(out[0], "r")) {
            std::fscanf(lines, "%d", &m_port);
            std::fclose(lines);
        }
    }
    ~PeersProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// This program again, in its --send-shops mode: makes the answer of `count` shops and has peers on
// `port` send it as the next answer to "shopinfo". True once peers took it.
bool sendShopsFromAnotherProcess(int port, int count)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string portText = std::to_string(port), countText = std::to_string(count);
    const char* argv[] = {self.c_str(), "--send-shops", portText.c_str(), countText.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The portal's answer to "shopinfo" with `count` shops in its msg.
std::string shopsAnswer(int count, const std::string& ns)
{
    std::string msg = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            msg += ',';
        msg += R"({"shopId":")" + std::to_string(i) + R"(","name":"茶庄)" + std::to_string(i) + R"(号"})";
    }
    msg += ']';
    return peers::soapReplyEnvelope(nlohmann::ordered_json{{"flag", 1}, {"msg", msg}}.dump(), ns);
}

void BM_PeakMemoryForAHundredThousandShops(benchmark::State& state)
{
    if (!std::getenv("TRADEPORTAL_LOG_LEVEL"))
        logging::setMinimumLevel(LogLevel::Error);
    std::random_device rd;
    const fs::path root =
        fs::temp_directory_path() / ("reply-memory-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root / "home");
    PeersProcess peers(root / "peers");
    if (!peers.port()) {
        state.SkipWithError("peers did not start");
        return;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(peers.port());
    ::setenv("TRADEPORTAL_ROOT_URL", base.c_str(), 1);
    ::setenv("TRADEPORTAL_HOME", (root / "home").c_str(), 1);
    const int shops = benchsupport::size(100000, 1000);

    double before = 0, peak = 0;
    for (auto _ : state) {
        auto loop = std::make_shared<RunLoop>();
        RunLoop::setMain(loop);
        registerTabScreens();
        host::HeadlessHost headless({320, 480});
        host::ScriptedDriver driver(headless);
        ClientServices::install(*UIApplication::sharedApplication());
        auto app = alloc<AppDelegate>();
        UIApplication::sharedApplication()->setDelegate(app);
        UIApplication::sharedApplication()->launchWithOptions(Value::object());
        auto shopsTab = [&] {
            return std::dynamic_pointer_cast<ShopsViewController_Shop>(
                app->splashMenu()->controllers()[3]->viewControllers().front());
        };
        // The shops tab with its first page, the launch cover gone, everything settled.
        const bool shown = driver.waitFor([&] { return !app->menus().empty(); }, 20) &&
            driver.waitFor([&] { return !app->defaultiMageView(); }, 20) &&
            driver.tap(host::ViewQuery::withTag(SplashView::kButtonTagBase + 3)) &&
            driver.waitFor([&] { return shopsTab()->dataSourceForShops().size() > 0; }, 20) &&
            driver.settleWithRequests(20, 0.5);
        const bool faulted = shown && sendShopsFromAnotherProcess(peers.port(), shops);
        before = double(statusBytes("VmRSS:"));
        resetPeak();
        // The user pulls the list down far enough to refresh it; the reply is handled.
        auto& table = *shopsTab()->tableView();
        host::ScriptedDriver::DragOptions still;
        still.fling = false;
        driver.drag(host::ScriptedDriver::centerOnScreen(table), 0, 180, still);
        const bool handled = faulted && driver.settleWithRequests(60, 0.5);
        peak = double(statusBytes("VmHWM:"));
        UIApplication::sharedApplication()->resetForTesting();
        app.reset();
        loop->runUntilIdle();
        RunLoop::setMain(nullptr);
        if (!handled) {
            state.SkipWithError("the shops tab or its refreshed reply did not come");
            break;
        }
    }
    Executor::shutDownShared();
    SharedInstance<KXCache>::reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    state.counters["answer_MB"] = double(shopsAnswer(shops, base).size()) / (1 << 20);
    state.counters["before_MB"] = before / (1 << 20);
    state.counters["peak_MB"] = peak / (1 << 20);
    if (before > 0)
        benchsupport::figure("peak memory for a 4.9 MB reply of 100,000 shops ÷ memory before it (the client's "
                             "resident memory on the shops tab, no copy of the answer in it)",
                             peak / before, "×", 2);
}
BENCHMARK(BM_PeakMemoryForAHundredThousandShops)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --send-shops PORT COUNT: the answer of COUNT shops, handed to peers on PORT as the next answer
// to "shopinfo".
int sendShops(int port, int count)
{
    const std::string answer = shopsAnswer(count, "http://127.0.0.1:" + std::to_string(port));
    httplib::Client control("127.0.0.1", port);
    const nlohmann::json fault = {{"target", "shopinfo"}, {"kind", "reply"},
                                  {"status", 200},        {"times", 1},
                                  {"body", answer},       {"content_type", "text/xml; charset=utf-8"}};
    auto result = control.Post("/_peers/faults", fault.dump(), "application/json");
    return result && result->status / 100 == 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--send-shops")
        return sendShops(std::atoi(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
