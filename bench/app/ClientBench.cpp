// The whole client as a person runs it: every tab present, against peers/ in a process of its
// own on loopback. Each figure is taken in a fresh process (this program started again with
// --child), so that no figure inherits another's pictures, libraries or heap:
//
//   frames         one frame of the home tab at 640×960, laid out and drawn whole, headless;
//   scroll         (in the window, on an X server of our own, Xvfb) the shops list flicked by a
//                  finger through its page loads, the loading overlay fading in and out over it
//                  as each page arrives: the main thread's processor time per frame that reaches
//                  the window, all of it (the run loop's turns with their timers, replies and
//                  input, layout, drawing and presenting), and how many of those frames were
//                  drawn in part;
//   memory         resident memory after the home tour and then the tabs tour
//                  (tests/tours/home.tour, tabs.tour) in one process, headless; then the growth
//                  over 20 laps of every tab, a shop page, an item page and a 120-row list;
//   memory-window  resident memory after one such lap with the window open (Xvfb);
//   launch         (the client executable itself, headless) launch to the first picture on the
//                  screen (the host's launch picture, shown before the application launches) and
//                  to the server's captions drawn, whole process: from just before the process is
//                  started until the client says the picture is there (its bench hook
//                  TRADEPORTAL_LAUNCH_TIMES, client/main.cpp); beside the floor, an empty program
//                  linked to the same libraries as the client and started the same way
//                  (launch_floor), and the ratio of the two. The launches counted are launches
//                  after the first, each in the application home the one before left (as a
//                  person starts the client again and again); the first launch after installing,
//                  in a fresh home, is printed beside them. TRADEPORTAL_BENCH_CLIENT=PROGRAM takes
//                  them of another build of the client (to compare two side by side);
//   idle           (the client executable itself) the processor time the window takes while it
//                  shows the home tab and nobody touches it.
//
// --benchmark_filter=REGEX (as scripts/bench hands it to every benchmark) takes only the figures
// whose name above it matches, e.g. --benchmark_filter=launch.
//
// Each figure is printed as a line "figure: NAME: VALUE (goal GOAL)", which scripts/bench
// collects; the name says what the figure includes. Processor times are the main thread's own
// (CLOCK_THREAD_CPUTIME_ID), so that a machine busy with other work slows them little; launch
// times are wall-clock times, and the machine's load shows in them. In quick mode
// (TRADEPORTAL_BENCH_QUICK, CI) every figure is taken once, on one lap, two flicks and a second
// of idling: the figures mean nothing, the run only proves that every part still works.
#include "app/AppDelegate.h"
#include "app/ClientServices.h"
#include "bench/BenchSupport.h"
#include "client/TabScreens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/net/HttpRequest.h"
#include "platform/uikit/CALayer.h"
#include "platform/host/WindowHost.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "tests/platform/host/Xvfb.h"
#include "ui/KXImageLoadingOperation.h"

#include <SDL.h>
#include <elf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor seconds this thread has used: a frame's cost, whatever else the machine is doing
// (the figures are taken on machines that build and test at the same time).
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// --- processes -----------------------------------------------------------------------------------

// A program started with extra environment entries, its standard output read line by line.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, bool quietStderr = true)
    {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            std::string_view entry = *e;
            const auto name = entry.substr(0, entry.find('='));
            if (!env.count(std::string(name)))
                entries.emplace_back(entry);
        }
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp, args;
        for (auto& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argCopy = argv;
        for (auto& a : argCopy)
            args.push_back(a.data());
        args.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (quietStderr)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        started = monotonicSeconds();
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fdopen(fds[0], "r");
    }
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            wait();
        }
        if (m_out)
            fclose(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line of its output, without the line feed; nothing at the end of its output.
    std::optional<std::string> readLine()
    {
        if (!m_out)
            return std::nullopt;
        char* line = nullptr;
        size_t capacity = 0;
        const ssize_t n = getline(&line, &capacity, m_out);
        std::optional<std::string> out;
        if (n >= 0)
            out = std::string(line, size_t(n) - (n > 0 && line[n - 1] == '\n' ? 1 : 0));
        free(line);
        return out;
    }
    int wait()
    {
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_pid = 0;
        return status;
    }

    double started = 0;  // monotonic seconds just before the process was started

private:
    pid_t m_pid = 0;
    FILE* m_out = nullptr;
};

// Processor seconds a process has used so far (user and system, all its threads, those that have
// ended too), to the nanosecond: the process's own processor clock. /proc's counts are in ticks of
// 10 ms, a step of 0.03 % of a 30-second reading, as large as what the idle figure is to show.
// Nothing when the clock cannot be read (the process has gone).
std::optional<double> processorSeconds(pid_t pid)
{
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Context switches of all of a process's threads so far.
long contextSwitches(pid_t pid)
{
    long total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}

// Resident memory of this process now, in MB.
double residentMegabytes()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmRSS:"))
            return std::atof(line.substr(6).c_str()) / 1024;
    return 0;
}

fs::path freshFolder(const std::string& stem)
{
    std::random_device rd;
    fs::path folder = fs::temp_directory_path() / (stem + "-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(folder);
    return folder;
}

// --- the client in this process ------------------------------------------------------------------

// The lap of the memory figures, up to the search list (then the list is paged to 120 rows).
constexpr std::string_view kLap = R"(
expect 今日热门
tap 供求
expect 醇厚甘甜
tap 周边
expect 品茶休闲好去处
tap 商铺
expect 上海雅集茶庄
tap 上海雅集茶庄
expect 上海市黄浦区人民路16号
back
expect 上海雅集茶庄
tap 资讯
expect 最新资讯 · 第1期
tap 更多
expect version:2.0.2
tap 首页
expect 今日热门
drag 292,42 292,42
tap .UISearchBarTextField
type \b\b\b克\n
expect 西湖龙井 特级 250克
tap 西湖龙井 特级 250克
expect 价格：
back
expect 取消
)";
constexpr std::string_view kLapEnd = R"(
tap 取消
expect 今日热门
)";
// The search list's rows (a quick run pages it to two pages only).
long listRows() { return benchsupport::size(120L, 20L); }

// The client launched as its executable launches it, headless, in a fresh application home; when
// a window host is given, it shows every settled step too.
class Client {
public:
    explicit Client(host::WindowHost* window = nullptr) : m_window(window)
    {
        if (!std::getenv("TRADEPORTAL_LOG_LEVEL"))
            logging::setMinimumLevel(LogLevel::Warning);
        m_home = freshFolder("client-bench-home");
        ::setenv("TRADEPORTAL_HOME", m_home.c_str(), 1);
        registerTabScreens();
        m_headless = std::make_unique<host::HeadlessHost>(CGSize{320, 480});
        m_driver = std::make_unique<host::ScriptedDriver>(*m_headless);
        m_driver->setBackgroundWork([] { return KXImageLoadingOperation::loadsInFlight(); });
        ClientServices::install(*UIApplication::sharedApplication());
    }
    ~Client()
    {
        m_driver->waitFor([] { return KXImageLoadingOperation::loadsInFlight() == 0; }, 10);
        UIApplication::sharedApplication()->resetForTesting();
        m_app.reset();
        RunLoop::main().runUntilIdle();
        Executor::shutDownShared();
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    void launch()
    {
        m_app = alloc<AppDelegate>();
        UIApplication::sharedApplication()->setDelegate(m_app);
        UIApplication::sharedApplication()->launchWithOptions(Value::object());
    }
    AppDelegate& app() { return *m_app; }
    host::HeadlessHost& headless() { return *m_headless; }
    host::ScriptedDriver& driver() { return *m_driver; }

    // The menus shown, the launch cover gone and every picture in.
    bool waitUntilShown()
    {
        if (!m_driver->waitFor([this] { return m_app->shellShown(); }, 30))
            return false;
        return m_driver->settleWithRequests(30, 0.2, 0.5);
    }

    // Runs script lines; false with the failing line on standard error.
    bool run(std::string_view script, const std::string& screenshots = {})
    {
        host::ScriptError error;
        auto steps = host::parseScript(script, error);
        if (!steps) {
            std::fprintf(stderr, "client_bench: script line %d: %s\n", error.line, error.reason.c_str());
            return false;
        }
        host::ScriptRunner::Options options;
        options.screenshotFolder = screenshots;
        host::ScriptRunner runner(*m_driver, options);
        for (const auto& step : *steps) {
            auto result = runner.run({step});
            if (!result.ok) {
                std::fprintf(stderr, "client_bench: step at line %d: %s\n", result.line, result.message.c_str());
                return false;
            }
            show();
        }
        return true;
    }

    // The search list in front, paged on by flicks until it holds `rows` rows.
    std::shared_ptr<UITableView> pageListTo(long rows)
    {
        for (int flick = 0; flick < 60; ++flick) {
            auto table = frontTable();
            if (!table)
                return nullptr;
            if (table->numberOfRowsInSection(0) >= rows)
                return table;
            m_driver->drag(CGPoint{160, 400}, 0, -300);
            m_driver->settleWithRequests(30, 0.1, 0.5);
            show();
        }
        return nullptr;
    }

    // The frontmost list on screen.
    std::shared_ptr<UITableView> frontTable() const
    {
        for (auto& view : m_driver->findAll({}))
            if (auto table = std::dynamic_pointer_cast<UITableView>(view))
                return table;
        return nullptr;
    }

    // One lap; false when a step failed.
    bool lap()
    {
        if (!run(kLap))
            return false;
        auto list = pageListTo(listRows());
        if (!list)
            return false;
        // Back at the top, as a person would flick there: the next search opens where this left it.
        list->setContentOffset({0, 0});
        return run(kLapEnd) && m_driver->settleWithRequests(30, 0.2, 0.5);
    }

private:
    // A window shows what the step left on screen, as it would for a person.
    void show()
    {
        if (!m_window)
            return;
        m_window->setNeedsFrame();
        m_window->pumpOnce(0);
    }

    host::WindowHost* m_window;
    fs::path m_home;
    std::unique_ptr<host::HeadlessHost> m_headless;
    std::unique_ptr<host::ScriptedDriver> m_driver;
    std::shared_ptr<AppDelegate> m_app;
};

// Milliseconds of processor time `frame` takes, the median of `count` runs.
double medianMilliseconds(int count, const std::function<void()>& frame)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double start = threadSeconds();
        frame();
        times.push_back((threadSeconds() - start) * 1000);
    }
    return median(times);
}

int childFrames()
{
    Client client;
    client.launch();
    if (!client.waitUntilShown())
        return 1;
    const int frames = benchsupport::iterations(300);
    std::printf("home %.4f\n", medianMilliseconds(frames, [&] { client.headless().renderWholeFrame(); }));
    return 0;
}

// The list of shops in the window as a finger flicks it: upwards through its pages (each flick
// at the end pulls the next page in, and the loading overlay fades over the moving list as the
// page arrives), then back. Every turn of the window host is timed on the main thread's clock,
// and its time goes to the next frame that reaches the window.
int childScroll()
{
    host::WindowHost window;
    std::string error;
    if (!window.open(&error)) {
        std::fprintf(stderr, "client_bench: no window: %s\n", error.c_str());
        return 1;
    }
    Client client(&window);
    client.launch();
    if (!client.waitUntilShown() || !client.run("tap 商铺\nexpect 上海雅集茶庄\ntap 名茶专营\nexpect 杭州紫竹茶行\n"))
        return 1;
    auto table = client.frontTable();
    if (!table)
        return 1;
    auto app = UIApplication::sharedApplication();
    std::vector<double> costs;
    long wholeFrames = 0;
    double pending = 0;
    // One turn of the window host, timed; its time is charged to the next frame presented.
    auto turn = [&](double maxWait) {
        const auto before = window.presents();
        const double start = threadSeconds();
        window.pumpOnce(maxWait);
        pending += threadSeconds() - start;
        const auto after = window.presents();
        if (after.frames > before.frames) {
            costs.push_back(pending * 1000);
            wholeFrames += after.whole - before.whole;
            pending = 0;
        }
    };
    // Turns for `seconds` of real time.
    auto turnsFor = [&](double seconds) {
        const double end = monotonicSeconds() + seconds;
        while (monotonicSeconds() < end)
            turn(std::max(0.0, end - monotonicSeconds()));
    };
    // A finger's flick of `dy` points at the list's middle, in six moves 10 ms apart; the input is
    // handled as the window host handles a mouse (its time is charged too), and then the list is
    // let run out while the window draws it.
    auto flick = [&](double dy) {
        const CGPoint from{160, 260};
        auto touch = [&](UITouchPhase phase, CGPoint at) {
            const double start = threadSeconds();
            app->sendTouch(phase, at, RunLoop::main().now());
            window.setNeedsFrame();
            pending += threadSeconds() - start;
            turn(0);
        };
        touch(UITouchPhase::Began, from);
        for (int i = 1; i <= 6; ++i) {
            turnsFor(0.01);
            // Where a mouse can be: on a pixel of the window (two a point).
            touch(UITouchPhase::Moved, {from.x, from.y + std::round(dy * i / 6 * 2) / 2});
        }
        touch(UITouchPhase::Ended, {from.x, from.y + dy});
        // Until the list rests, the page it asked for is in and the overlay has faded.
        const double end = monotonicSeconds() + 5;
        double quietSince = monotonicSeconds();
        while (monotonicSeconds() < end) {
            turn(0.05);
            const bool busy = table->isDecelerating() || table->isDragging() || CALayer::runningAnimationCount() > 0 ||
                RunLoop::main().postedCount() > 0 || HttpRequest::unfinishedCount() > 0 ||
                KXImageLoadingOperation::loadsInFlight() > 0;
            if (busy)
                quietSince = monotonicSeconds();
            else if (monotonicSeconds() - quietSince > 0.3)
                break;
        }
    };
    const int flicks = benchsupport::quick() ? 2 : 16;
    const long rowsAtStart = table->numberOfRowsInSection(0);
    for (int i = 0; i < flicks; ++i)
        flick(i < flicks * 3 / 4 ? -200 : 200);
    const long pages = (table->numberOfRowsInSection(0) - rowsAtStart + 9) / 10;
    if (costs.empty())
        return 1;
    std::printf("frame %.4f\n", median(costs));
    std::printf("partial %.2f\n", 100.0 * double(long(costs.size()) - wholeFrames) / double(costs.size()));
    std::printf("frames %zu\n", costs.size());
    std::printf("pages %ld\n", pages);
    return 0;
}

// The text of a tour of tests/tours.
std::optional<std::string> tour(const std::string& name)
{
    std::ifstream in(std::string(TP_TOURS_DIR) + "/" + name);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int childMemory(bool window)
{
    std::unique_ptr<host::WindowHost> host;
    if (window) {
        host = std::make_unique<host::WindowHost>();
        std::string error;
        if (!host->open(&error)) {
            std::fprintf(stderr, "client_bench: no window: %s\n", error.c_str());
            return 1;
        }
    }
    Client client(host.get());
    client.launch();
    if (!client.waitUntilShown())
        return 1;
    if (window) {
        if (!client.lap())
            return 1;
        std::printf("after %.1f\n", residentMegabytes());
        return 0;
    }
    // The two tours as CTest walks them, their pictures written into a folder of their own. The
    // home tour ends on a news page: back from it to the strip, the tabs tour begins.
    const fs::path shots = freshFolder("client-bench-shots");
    auto home = tour("home.tour"), tabs = tour("tabs.tour");
    const bool walked = home && tabs && client.run(*home, shots.string()) && client.run("back\nexpect 首页\n") &&
        client.run(*tabs, shots.string());
    std::error_code ec;
    fs::remove_all(shots, ec);
    if (!walked)
        return 1;
    client.driver().settleWithRequests(30, 0.2, 0.5);
    std::printf("tours %.1f\n", residentMegabytes());
    std::fflush(stdout);
    if (!client.lap())
        return 1;
    const double first = residentMegabytes();
    const int laps = benchsupport::iterations(20);
    for (int i = 0; i < laps; ++i)
        if (!client.lap())
            return 1;
    std::printf("growth %.1f\n", residentMegabytes() - first);
    return 0;
}

// --- the figures ---------------------------------------------------------------------------------

struct Peers {
    Peers(const std::string& program)
        : data(freshFolder("client-bench-peers")),
          process({program, "--port", "0", "--data", data.string(), "--quiet"}, {})
    {
        if (auto line = process.readLine())
            port = std::atoi(line->c_str());
    }
    ~Peers()
    {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }

    fs::path data;
    Child process;
    int port = 0;
};

// Set when a figure could not be taken: the run then fails (in CI too).
bool g_failed = false;

// This program again, in a child mode; its output lines split into name and value.
std::map<std::string, double> runChild(const std::string& self, const std::string& mode,
                                       std::map<std::string, std::string> env, double* started = nullptr)
{
    Child child({self, "--child", mode}, env, false);
    std::map<std::string, double> values;
    while (auto line = child.readLine()) {
        const auto space = line->find(' ');
        if (space != std::string::npos)
            values[line->substr(0, space)] = std::atof(line->c_str() + space + 1);
    }
    if (started)
        *started = child.started;
    const int status = child.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "client_bench: --child %s failed\n", mode.c_str());
        g_failed = true;
    }
    return values;
}

// One launch of `program` as a person starts the client, headless, in the application home
// `home`: the milliseconds from just before the process is started to the moments its bench hook
// reports ("first-frame", "captions"). The process is ended once both are in.
std::map<std::string, double> launchTimes(const std::string& program, std::map<std::string, std::string> env,
                                          const fs::path& home)
{
    env["TRADEPORTAL_HOME"] = home.string();
    // The hook appends to this file; opened through /dev/stdout it is the pipe read here.
    env["TRADEPORTAL_LAUNCH_TIMES"] = "/dev/stdout";
    std::map<std::string, double> times;
    {
        // --seconds: a client whose captions never come ends by itself, and its output with it.
        Child client({program, "--headless", "--seconds", "30"}, env);
        while (times.size() < 2) {
            auto line = client.readLine();
            if (!line)
                break;
            const auto space = line->find(' ');
            if (space != std::string::npos)
                times[line->substr(0, space)] = (std::atof(line->c_str() + space + 1) - client.started) * 1000;
        }
    }
    if (times.size() < 2) {
        std::fprintf(stderr, "client_bench: %s did not report its launch times\n", program.c_str());
        g_failed = true;
    }
    return times;
}

void figure(std::string_view name, const std::map<std::string, double>& values, const std::string& key,
            std::string_view unit, double goal, int decimals = 2)
{
    auto it = values.find(key);
    if (it == values.end())
        benchsupport::missingFigure(name, "could not be measured");
    else
        benchsupport::figure(name, it->second, unit, goal, decimals);
}

// The shared libraries an executable names (DT_NEEDED), in its order; empty when it cannot be read.
std::vector<std::string> neededLibraries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    Elf64_Ehdr header;
    if (elf.size() < sizeof header)
        return names;
    std::memcpy(&header, elf.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + i * header.e_shentsize;
        if (at + sizeof s <= elf.size())
            std::memcpy(&s, elf.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (std::size_t at = dynamic.sh_offset;
             at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size && at + sizeof(Elf64_Dyn) <= elf.size();
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, elf.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            const std::size_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < elf.size())
                names.emplace_back(elf.c_str() + name);
        }
    }
    return names;
}

// The launch: from starting the client executable to its first picture and to the server's
// captions, the median of several launches (the fastest and slowest beside it), beside the same
// for the floor, an empty program linked like the client, the two started in turn. The client's
// launches counted follow one another in one application home, as a person's do; the first
// launch after installing, in a fresh home, is printed apart.
void launchFigures(const std::map<std::string, std::string>& env)
{
    const char* other = std::getenv("TRADEPORTAL_BENCH_CLIENT");
    const std::string program = other && *other ? other : TP_CLIENT_PROGRAM;
    const auto clientLibraries = neededLibraries(program);
    if (clientLibraries.empty() || neededLibraries(TP_LAUNCH_FLOOR_PROGRAM) != clientLibraries) {
        benchsupport::missingFigure("launch", "the floor program is not linked to the client's libraries");
        g_failed = true;
        return;
    }
    auto span = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::pair{v.front(), v.back()};
    };
    const fs::path home = freshFolder("client-bench-launch"), floorHome = freshFolder("client-bench-launch-floor");
    // The launch after installing, not counted: it leaves the home as every later launch finds it.
    launchTimes(program, env, home);
    // The floor answers both moments at once: its first moment is the floor of both figures.
    std::vector<double> first, captions, floorFirst;
    for (int i = 0; i < benchsupport::iterations(20); ++i) {
        auto floor = launchTimes(TP_LAUNCH_FLOOR_PROGRAM, env, floorHome);
        if (floor.count("first-frame"))
            floorFirst.push_back(floor["first-frame"]);
        auto times = launchTimes(program, env, home);
        if (times.count("first-frame") && times.count("captions")) {
            first.push_back(times["first-frame"]);
            captions.push_back(times["captions"]);
        }
    }
    // First launches, each in a fresh home.
    std::vector<double> freshFirst, freshCaptions;
    for (int i = 0; i < benchsupport::iterations(5); ++i) {
        const fs::path fresh = freshFolder("client-bench-launch-fresh");
        auto times = launchTimes(program, env, fresh);
        if (times.count("first-frame") && times.count("captions")) {
            freshFirst.push_back(times["first-frame"]);
            freshCaptions.push_back(times["captions"]);
        }
        std::error_code ec;
        fs::remove_all(fresh, ec);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::remove_all(floorHome, ec);
    if (first.empty() || floorFirst.empty() || freshFirst.empty()) {
        benchsupport::missingFigure("launch", "the client or the floor did not report its times");
        return;
    }
    const auto [firstLow, firstHigh] = span(first);
    const auto [captionsLow, captionsHigh] = span(captions);
    const auto [floorLow, floorHigh] = span(floorFirst);
    const auto [freshLow, freshHigh] = span(freshFirst);
    const auto [freshCaptionsLow, freshCaptionsHigh] = span(freshCaptions);
    const double floor = median(floorFirst);
    std::printf("  (%zu launches, %zu of the floor: %zu libraries, %.1f ms, %.1f to %.1f ms)\n", first.size(),
                floorFirst.size(), clientLibraries.size(), floor, floorLow, floorHigh);
    std::printf(
        "  (launch to first picture, whole process: %.1f ms, %.1f to %.1f ms; to captions: %.1f ms, %.1f to %.1f ms)\n",
        median(first), firstLow, firstHigh, median(captions), captionsLow, captionsHigh);
    std::printf("  (the first launch after installing, in a fresh home, %zu launches: to first picture %.1f ms, %.1f "
                "to %.1f ms, %.2f× the floor; to captions %.1f ms, %.1f to %.1f ms, %.2f×)\n",
                freshFirst.size(), median(freshFirst), freshLow, freshHigh, median(freshFirst) / floor,
                median(freshCaptions), freshCaptionsLow, freshCaptionsHigh, median(freshCaptions) / floor);
    benchsupport::figure("launch to the first picture on the screen ÷ floor (whole process, headless, from spawn, "
                         "a launch after the first; the first picture is the host's launch picture, shown before the "
                         "application launches; the floor: an empty program linked to the client's libraries, spawned "
                         "the same way)",
                         median(first) / floor, "×", 1.4);
    benchsupport::figure("launch to the server's captions ÷ floor (the same launches, with the menus' request to peers "
                         "and its answer drawn)",
                         median(captions) / floor, "×", 1.8);
}

// The --benchmark_filter of the run: a figure is taken when its name in the list at the top matches.
std::optional<std::regex> g_filter;
bool wanted(const std::string& name) { return !g_filter || std::regex_search(name, *g_filter); }

int measure(const std::string& self)
{
    Peers peers(TP_PEERS_PROGRAM);
    if (peers.port <= 0) {
        std::fprintf(stderr, "client_bench: peers did not start\n");
        return 1;
    }
    const std::map<std::string, std::string> env{{"TRADEPORTAL_ROOT_URL", peers.url()}};

    if (wanted("frames")) {
        auto frames = runChild(self, "frames", env);
        figure("one frame of the home tab, 640×960, laid out and drawn whole (main thread's processor time, "
               "headless, median)",
               frames, "home", "ms", 1, 3);
    }

    if (wanted("launch"))
        launchFigures(env);

    if (wanted("memory")) {
        auto memory = runChild(self, "memory", env);
        figure("resident memory after home.tour then tabs.tour in one process, headless", memory, "tours", "MB", 56, 1);
        figure("growth of resident memory over 20 more laps of every tab, a shop page, an item page and a 120-row "
               "list, headless",
               memory, "growth", "MB", 3, 1);
    }
    if (!wanted("scroll") && !wanted("memory-window") && !wanted("idle"))
        return g_failed ? 1 : 0;

    const char* windowFigures[] = {"flicking the shops list in the window", "the same lap in a window",
                                   "idle processor time, window open on the home tab"};
    if (!host_testing::Xvfb::available()) {
        for (const char* name : windowFigures)
            benchsupport::missingFigure(name, "Xvfb is not installed");
        return g_failed ? 1 : 0;
    }
    // Each window figure on an X server of its own.
    auto windowEnv = [&](host_testing::Xvfb& xserver) -> std::optional<std::map<std::string, std::string>> {
        std::string error;
        if (!xserver.start(&error)) {
            std::fprintf(stderr, "client_bench: %s\n", error.c_str());
            g_failed = true;
            return std::nullopt;
        }
        auto withDisplay = env;
        withDisplay["DISPLAY"] = xserver.display();
        return withDisplay;
    };
    if (wanted("scroll")) {
        host_testing::Xvfb xserver;
        if (auto windowed = windowEnv(xserver)) {
            auto scroll = runChild(self, "scroll", *windowed);
            std::printf("  (%.0f frames reached the window over %.0f pages loaded)\n",
                        scroll.count("frames") ? scroll["frames"] : 0.0, scroll.count("pages") ? scroll["pages"] : 0.0);
            figure("flicking the shops list through its page loads in the window (Xvfb): main thread's processor time "
                   "per frame presented, median (run-loop turns with timers, replies and input, layout, drawing, "
                   "presenting)",
                   scroll, "frame", "ms", 1.2, 3);
            if (scroll.count("partial"))
                benchsupport::figureAtLeast("of those frames, drawn in part (not the whole window)", scroll["partial"],
                                            "%", 90);
            else
                benchsupport::missingFigure("of those frames, drawn in part", "could not be measured");
        }
    }
    if (wanted("memory-window")) {
        host_testing::Xvfb xserver;
        if (auto windowed = windowEnv(xserver)) {
            auto window = runChild(self, "memory-window", *windowed);
            figure("resident memory after a lap of every tab, a shop page, an item page and a 120-row list, in a "
                   "window (Xvfb)",
                   window, "after", "MB", 100, 1);
        }
    }
    if (!wanted("idle"))
        return g_failed ? 1 : 0;

    host_testing::Xvfb xserver;
    auto idleEnv = windowEnv(xserver);
    if (!idleEnv)
        return 1;
    // The client executable itself in its window, left alone on the home tab once it is shown.
    const fs::path home = freshFolder("client-bench-idle");
    (*idleEnv)["TRADEPORTAL_HOME"] = home.string();
    const double settle = benchsupport::quick() ? 3 : 8, span = benchsupport::quick() ? 1 : 30;
    Child client({TP_CLIENT_PROGRAM}, *idleEnv);
    std::map<std::string, double> idle;
    if (client.pid() > 0) {
        ::usleep(useconds_t(settle * 1e6));
        const auto cpu = processorSeconds(client.pid());
        const double wall = monotonicSeconds();
        const long switches = contextSwitches(client.pid());
        ::usleep(useconds_t(span * 1e6));
        const double elapsed = monotonicSeconds() - wall;
        const auto cpuAfter = processorSeconds(client.pid());
        if (cpu && cpuAfter) {
            idle["cpu"] = (*cpuAfter - *cpu) / elapsed * 100;
            idle["switches"] = double(contextSwitches(client.pid()) - switches) / elapsed;
        }
    }
    figure("idle processor time, window open on the home tab, the adverts turning (the client executable, all its "
           "threads, over 30 s)",
           idle, "cpu", "%", 0.3, 2);
    std::printf("  (%.0f context switches a second)\n", idle.count("switches") ? idle["switches"] : 0.0);
    std::error_code ec;
    fs::remove_all(home, ec);
    return g_failed || idle.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // scripts/bench hands every benchmark the same arguments (--benchmark_…); only --child and
    // --benchmark_filter count.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_filter="))
            g_filter.emplace(std::string(arg.substr(arg.find('=') + 1)), std::regex::icase);
        if (arg != "--child" || i + 1 >= argc)
            continue;
        const std::string mode = argv[i + 1];
        if (mode == "frames")
            return childFrames();
        if (mode == "scroll")
            return childScroll();
        if (mode == "memory")
            return childMemory(false);
        if (mode == "memory-window")
            return childMemory(true);
        std::fprintf(stderr, "client_bench: unknown child mode %s\n", mode.c_str());
        return 2;
    }
    return measure(fs::read_symlink("/proc/self/exe").string());
}
