// The request path against peers/ answering at once, beside bare libcurl.
//
// The client's way: a portal read ("getcomments", a one-page answer of 1.7 KB) sent through a
// DataCenter (the envelope built, the request queue, the libcurl worker thread, the answer posted
// back to the main loop, cut and cleaned, handed to the delegate). The bare way: one libcurl easy
// handle sending the same bytes to the same address, one request after another on the calling
// thread. Both keep their connection open, as the client does with the portal.
//
// Rounds alternate between the two ways, so that a busy machine slows both alike; the figure is
// the median of the rounds' ratios. Goal: the client's way within 1.1 times the bare one.

#include "bench/BenchSupport.h"
#include "data/DataCenter.h"
#include "data/PortalOperations.h"
#include "peers/PeersServer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/FakeTransport.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const int kRounds = benchsupport::iterations(15);
const int kRequestsPerRound = benchsupport::size(100, 2);

// peers/ on a free loopback port, in a temporary data folder.
class Peers {
public:
    Peers()
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("net-bench-" + std::to_string(rd()) + std::to_string(rd()));
        peers::PeersOptions options;
        options.dataDir = m_root.string();
        options.logRequests = false;
        m_server = std::make_unique<peers::PeersServer>(options);
        m_server->start();
        ::setenv("TRADEPORTAL_ROOT_URL", m_server->baseUrl().c_str(), 1);
    }
    ~Peers()
    {
        m_server->stop();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

private:
    fs::path m_root;
    std::unique_ptr<peers::PeersServer> m_server;
};

PortalRequest theRequest() { return PortalOperations::getcomments("10101001", 1, 1, false, true); }

// The request exactly as the client puts it on the wire.
HttpRequestSpec wireForm()
{
    RunLoop::ScopedManualMain main;
    auto fake = std::make_shared<FakeTransport>();
    auto centre = std::make_shared<DataCenter>();
    centre->init(fake);
    PortalOperations::send(*centre, theRequest());
    return fake->started().at(0);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// One easy handle on the calling thread.
class BareLibcurl {
public:
    explicit BareLibcurl(const HttpRequestSpec& spec) : m_spec(spec)
    {
        for (const auto& [name, value] : spec.headers)
            m_headers = curl_slist_append(m_headers, (name + ": " + value).c_str());
        m_headers = curl_slist_append(m_headers, "Expect:");
        m_easy = curl_easy_init();
        curl_easy_setopt(m_easy, CURLOPT_URL, m_spec.url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_spec.body.c_str());
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_spec.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &discard);
    }
    ~BareLibcurl()
    {
        curl_easy_cleanup(m_easy);
        curl_slist_free_all(m_headers);
    }
    bool send()
    {
        long status = 0;
        return curl_easy_perform(m_easy) == CURLE_OK &&
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }

private:
    HttpRequestSpec m_spec;
    curl_slist* m_headers = nullptr;
    CURL* m_easy = nullptr;
};

// A DataCenter on a transport of its own, on a main loop with the system clock.
class ClientWay : public KXDataCenterDelegate, public std::enable_shared_from_this<ClientWay> {
public:
    void start()
    {
        RunLoop::setMain(m_loop);
        m_centre = std::make_shared<DataCenter>();
        m_centre->init(std::make_shared<CurlTransport>());
        m_centre->setDelegate(weak_from_this());
    }
    void stop()
    {
        m_centre.reset();
        RunLoop::setMain(nullptr);
    }
    bool send()
    {
        m_replies = m_failures = 0;
        PortalOperations::send(*m_centre, m_request);
        m_loop->runUntil([this] { return m_replies + m_failures > 0; }, 30);
        return m_replies == 1;
    }
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string& text,
                                                                 const Value&) override
    {
        m_replies += text.empty() ? 0 : 1;
        m_failures += text.empty() ? 1 : 0;
    }
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value&) override { ++m_failures; }

private:
    std::shared_ptr<RunLoop> m_loop = std::make_shared<RunLoop>();
    std::shared_ptr<DataCenter> m_centre;
    const PortalRequest m_request = theRequest();
    int m_replies = 0;
    int m_failures = 0;
};

// Seconds per request over one round; negative when a request failed.
template <typename Way> double round(Way& way)
{
    const auto start = Clock::now();
    for (int i = 0; i < kRequestsPerRound; ++i)
        if (!way.send())
            return -1;
    return std::chrono::duration<double>(Clock::now() - start).count() / kRequestsPerRound;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ClientRequestBesideBareLibcurl(benchmark::State& state)
{
    if (!std::getenv("TRADEPORTAL_LOG_LEVEL"))
        logging::setMinimumLevel(LogLevel::Warning);
    Peers peers;
    BareLibcurl bare(wireForm());
    auto client = std::make_shared<ClientWay>();
    client->start();
    // Both connections are open before the first round.
    const bool warm = bare.send() && client->send();
    std::vector<double> bareTimes, clientTimes, ratios;
    for (auto _ : state) {
        for (int r = 0; warm && r < kRounds; ++r) {
            const double b = round(bare);
            const double c = round(*client);
            if (b <= 0 || c <= 0)
                break;
            bareTimes.push_back(b);
            clientTimes.push_back(c);
            ratios.push_back(c / b);
        }
    }
    client->stop();
    if (ratios.size() != static_cast<std::size_t>(kRounds)) {
        state.SkipWithError("a request failed");
        return;
    }
    state.counters["bare_us"] = median(bareTimes) * 1e6;
    state.counters["client_us"] = median(clientTimes) * 1e6;
    state.counters["ratio"] = median(ratios);
    benchsupport::figure("request queue ÷ raw libcurl", median(ratios), "×", 1.1);
}
BENCHMARK(BM_ClientRequestBesideBareLibcurl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
