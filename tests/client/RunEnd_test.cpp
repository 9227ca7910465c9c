// The client program ends when it is told to, at once, whatever it is doing: here while it draws
// its tabs into --screenshots and every reply and picture comes slowly, so that a tab is never
// quiet. A --seconds limit, SIGTERM and SIGINT each end it with status 0 within a few seconds.
// The bound is loose; what it catches is an end that waits for the pictures of the tabs still to
// draw, which takes half a minute here.
#include "peers/PeersServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Far more than an end needs (well under a second; a second or two under the sanitizers, whose
// exit checks take their time, more on a loaded machine), and a third of what drawing the
// remaining tabs with slow replies takes (five seconds a tab).
constexpr double kPromptEnd = 10;
// The delay of every reply and picture: a tab has something arriving all the time.
constexpr int kReplyDelayMs = 1940;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class Client {
public:
    Client(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env)
    {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('='))))
                entries.push_back(entry);
        }
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<std::string> argv = {TP_CLIENT_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> envp, args;
        for (auto& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        started = monotonicSeconds();
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Client()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool running() const { return m_pid > 0; }
    void signal(int number) const { ::kill(m_pid, number); }
    // Waits up to `seconds` for the end; the exit status, or nullopt while it still runs.
    std::optional<int> waitUpTo(double seconds)
    {
        const double until = monotonicSeconds() + seconds;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = 0;
                ended = monotonicSeconds();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (monotonicSeconds() >= until)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    double started = 0;
    double ended = 0;

private:
    pid_t m_pid = 0;
};

class RunEndTest : public ::testing::Test {
protected:
    RunEndTest()
    {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() / ("run-end-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_root / "peers");
        peers::PeersOptions options;
        options.dataDir = (m_root / "peers").string();
        options.logRequests = false;
        m_server = std::make_unique<peers::PeersServer>(options);
        m_server->start();
        peers::Fault slow;
        slow.target = "*";
        slow.delayMs = kReplyDelayMs;
        m_server->faults().add(slow);
    }
    ~RunEndTest() override
    {
        m_server->stop();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // A headless client against the slow peers in a home of its own.
    std::unique_ptr<Client> start(const std::string& name, std::vector<std::string> arguments)
    {
        const auto home = m_root / name / "home";
        std::filesystem::create_directories(home);
        arguments.insert(arguments.begin(), "--headless");
        return std::make_unique<Client>(arguments,
                                        std::map<std::string, std::string>{
                                            {"TRADEPORTAL_HOME", home.string()},
                                            {"TRADEPORTAL_ROOT_URL", m_server->baseUrl()},
                                            {"TRADEPORTAL_SINA_WEIBO_URL", m_server->tlsBaseUrl()},
                                            {"TRADEPORTAL_TENCENT_WEIBO_URL", m_server->tlsBaseUrl()},
                                            {"TRADEPORTAL_CA_FILE", m_server->caFile()},
                                        });
    }
    std::filesystem::path shots(const std::string& name) const { return m_root / name / "shots"; }
    // Until the client has begun drawing its tabs (it makes the folder then).
    bool waitForTheWalk(Client& client, const std::string& name)
    {
        for (int i = 0; i < 60 * 50; ++i) {
            if (std::filesystem::exists(shots(name)))
                return true;
            if (client.waitUpTo(0.02))
                return false;
        }
        return false;
    }

    std::filesystem::path m_root;
    std::unique_ptr<peers::PeersServer> m_server;
};

TEST_F(RunEndTest, ASignalEndsARunThatDrawsItsTabsAtOnce)
{
    for (const int number : {SIGTERM, SIGINT}) {
        const std::string name = number == SIGTERM ? "term" : "int";
        SCOPED_TRACE(name);
        auto client = start(name, {"--screenshots", shots(name).string()});
        ASSERT_TRUE(client->running());
        // The first tab is brought to the front as the folder is made: its adverts and pictures
        // are still on their way.
        ASSERT_TRUE(waitForTheWalk(*client, name)) << "the client never began to draw its tabs";
        const double told = monotonicSeconds();
        client->signal(number);
        const auto status = client->waitUpTo(60);
        ASSERT_TRUE(status) << "still running a minute after the signal";
        EXPECT_EQ(*status, 0);
        EXPECT_LT(client->ended - told, kPromptEnd);
    }
}

TEST_F(RunEndTest, ASecondsLimitEndsARunThatDrawsItsTabsAtOnce)
{
    // Long enough for the slow menus to be shown and the tabs to begin (after about 4.5 s): the
    // limit falls while the first tabs are drawn, half a minute before the last would be.
    constexpr double kSeconds = 9;
    auto client = start("seconds", {"--seconds", "9", "--screenshots", shots("seconds").string()});
    ASSERT_TRUE(client->running());
    const auto status = client->waitUpTo(60);
    ASSERT_TRUE(status) << "still running a minute after it started";
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(std::filesystem::exists(shots("seconds"))) << "it ended before it began to draw its tabs";
    EXPECT_LT(client->ended - client->started, kSeconds + kPromptEnd);
}

// The measures of the texts a run laid out are kept in the application home's caches as the run
// ends, and the next run takes them as it starts: what it did not measure itself it keeps for the
// run after it.
TEST_F(RunEndTest, ARunKeepsItsMeasuresAndTheNextTakesThemAsItStarts)
{
    m_server->faults().clear();
    const auto measures = [this] { return m_root / "measures" / "home" / "Library" / "Caches" / "Measures"; };
    auto read = [&] {
        std::ifstream in(measures(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        auto client = start("measures", {"--seconds", "1.5"});
        const auto status = client->waitUpTo(60);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
    std::string bytes = read();
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 8), "MEASURES");
    // The title the shops tab's bar shows from the launch on.
    EXPECT_NE(bytes.find("城市选择"), std::string::npos);
    // One more measure, as if an earlier run had measured it: kept with this program's fingerprint.
    std::uint32_t fingerprint = 0, count = 0;
    std::memcpy(&fingerprint, bytes.data() + 8, 4);
    std::memcpy(&count, bytes.data() + 12 + fingerprint, 4);
    ++count;
    std::memcpy(bytes.data() + 12 + fingerprint, &count, 4);
    const std::string planted = "measured by an earlier run";
    const std::uint32_t length = std::uint32_t(planted.size());
    const double size[2] = {12, 34};
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes += planted;
    bytes.append(reinterpret_cast<const char*>(size), sizeof size);
    std::ofstream(measures(), std::ios::binary | std::ios::trunc) << bytes;
    {
        auto client = start("measures", {"--seconds", "1.5"});
        const auto status = client->waitUpTo(60);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 0);
    }
    const std::string next = read();
    EXPECT_NE(next.find(planted), std::string::npos);
    EXPECT_NE(next.find("城市选择"), std::string::npos);
}

}  // namespace
