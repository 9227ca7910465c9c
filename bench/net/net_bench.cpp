// Small POSTs over loopback, one after another: through a request queue (main
// loop hand-over, libcurl worker thread, reply posted back) against a bare
// libcurl easy handle doing the same transfers on the calling thread. Both
// keep their connection open, as the client does with the portal server.
//
// Goal: the queue's time per request within 1.5 times the bare handle's
// ("vs_raw" on the queue line; it needs the raw line to run first).

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpRequestQueue.h"

#include "platform/foundation/RunLoop.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

const int kRequests = benchsupport::iterations(1000);
const std::string kBody = R"({"AccountID":"450","operate":"gettype","ver":"2.0.2","os":"ios"})";

// The loopback server both variants talk to.
class Server {
public:
    Server() {
        m_server.set_tcp_nodelay(true);  // answers go out at once, not after a delayed ACK
        m_server.Post("/post", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~Server() {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/post"; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

Server& server() {
    static Server instance;
    return instance;
}

double g_rawSecondsPerRequest = 0;

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_RawEasyHandlePost(benchmark::State& state) {
    const std::string url = server().url();
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/json; charset=utf-8");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (curl_easy_perform(easy) != CURLE_OK) ++failures;
    }
    g_rawSecondsPerRequest = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRequests;
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    if (failures) state.SkipWithError("a raw POST failed");
}

void BM_RequestQueuePost(benchmark::State& state) {
    const std::string url = server().url();
    auto loop = std::make_shared<RunLoop>();
    RunLoop::setMain(loop);
    auto transport = std::make_shared<CurlTransport>();
    auto queue = HttpRequestQueue::queue(transport);
    queue->go();
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto request = HttpRequest::requestWithURL(url);
        request->addRequestHeader("Content-Type", "text/json; charset=utf-8");
        request->setPostBody(kBody);
        request->setUserInfo(Value{{"action", "doAct"}, {"operate", "gettype"}});
        queue->addRequest(request);
        loop->runUntil([&] { return request->isFinished(); }, 30);
        if (request->error() || request->responseStatusCode() != 200) ++failures;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRequests;
    if (g_rawSecondsPerRequest > 0) state.counters["vs_raw"] = seconds / g_rawSecondsPerRequest;
    queue.reset();
    transport.reset();
    RunLoop::setMain(nullptr);
    if (failures) state.SkipWithError("a queued POST failed");
}

BENCHMARK(BM_RawEasyHandlePost)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RequestQueuePost)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
