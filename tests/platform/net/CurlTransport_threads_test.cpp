// The libcurl transport against a real server on a free loopback port. The
// server checks what arrived on its side; the client's outcomes arrive on the
// manual main loop, which the tests turn until they are in.

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpRequestQueue.h"

#include "platform/foundation/RunLoop.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The server library comes built without ThreadSanitizer: the memory its pool
// threads share is partly invisible to the checker, which then reports races
// inside it between two server threads. Our own code stays fully checked.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }

namespace {

std::string gzip(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A loopback port on which nobody listens.
int closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// What the server saw of one request.
struct Seen {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
};

std::string header(const Seen& seen, const char* name)
{
    auto it = seen.headers.find(name);
    return it == seen.headers.end() ? std::string("<none>") : it->second;
}

struct Receiver {
    std::vector<HttpRequestPtr> ended;
    void didEnd(const HttpRequestPtr& request) { ended.push_back(request); }
};

class CurlTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto record = [this](const httplib::Request& request) {
            std::lock_guard lock(mutex);
            seen.push_back(Seen{request.method, request.path, request.headers, request.body});
        };
        auto echo = [this, record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("answer to " + request.method, "application/octet-stream");
        };
        server.Get("/echo", echo);
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(gzip("unpacked \xE4\xB8\xAD\xE6\x96\x87 text"), "application/octet-stream");
        });
        server.Get("/bad-gzip", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content("this is not gzip at all", "application/octet-stream");
        });
        server.Get("/fault", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("<soap:Fault>broken</soap:Fault>", "application/octet-stream");
        });
        server.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            int left = std::stoi(request.matches[1]);
            if (left == 0) {
                response.set_content("arrived", "application/octet-stream");
            } else {
                response.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        server.Get("/loop",
                   [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        // Holds the answer until the test lets one through (or ends).
        server.Get("/held", [this, record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            std::unique_lock lock(mutex);
            ++held;
            maxHeld = std::max(maxHeld, held);
            changed.notify_all();
            changed.wait(lock, [this] { return permits > 0 || closing; });
            if (permits > 0)
                --permits;
            --held;
            response.set_content("released", "application/octet-stream");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        // The socket already listens; waiting for the accept loop only makes sure
        // that stop() in TearDown finds it running.
        while (!server.is_running())
            std::this_thread::yield();
    }

    void TearDown() override
    {
        transport.reset();  // abandons held transfers before the server goes
        // The loop's transfer driver keeps the connections it made open for the next request;
        // closed now, the server's stop need not wait for them to time out.
        main.loop.setSource(nullptr);
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        server.stop();
        serverThread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Runs `request` on its own through the transport and waits for its end.
    void runToEnd(const HttpRequestPtr& request)
    {
        request->startAsynchronous(transport);
        ASSERT_TRUE(main.loop.runUntil([&] { return request->isFinished(); }, 20)) << request->url();
    }

    int heldCount()
    {
        std::lock_guard lock(mutex);
        return held;
    }
    void release(int count)
    {
        {
            std::lock_guard lock(mutex);
            permits += count;
        }
        changed.notify_all();
    }

    RunLoop::ScopedManualMain main;
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>();
    httplib::Server server;
    std::thread serverThread;
    int port = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> seen;
    int held = 0;
    int maxHeld = 0;
    int permits = 0;
    bool closing = false;
};

TEST_F(CurlTransportTest, PostArrivesWithBodyAndHeadersExactlyAsSent)
{
    const std::string body("<args>\x00\x01\xFF \xE4\xB8\xAD</args>", 20);
    auto request = HttpRequest::requestWithURL(url("/echo"));
    request->addRequestHeader("Content-Type", "text/json; charset=utf-8");
    request->addRequestHeader("Content-Length", "999");  // a stale length never goes out
    request->addRequestHeader("X-Trace", "a b;c");
    request->setPostBody(body);
    runToEnd(request);

    ASSERT_FALSE(request->error()) << request->error()->detail;
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(request->responseData(), "answer to POST");
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(header(seen[0], "Content-Type"), "text/json; charset=utf-8");
    EXPECT_EQ(seen[0].headers.count("Content-Length"), 1u);
    EXPECT_EQ(header(seen[0], "Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(header(seen[0], "X-Trace"), "a b;c");
    EXPECT_EQ(seen[0].headers.count("Expect"), 0u);
}

TEST_F(CurlTransportTest, GetWithEmptyBodyCarriesContentLengthZeroWhenAsked)
{
    auto request = HttpRequest::requestWithURL(url("/echo?q=%E4%B8%AD"));
    request->addRequestHeader("Content-Length", "");
    runToEnd(request);

    EXPECT_EQ(request->responseData(), "answer to GET");
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(header(seen[0], "Content-Length"), "0");
}

TEST_F(CurlTransportTest, OtherMethodsCarryTheirBody)
{
    auto request = HttpRequest::requestWithURL(url("/echo"));
    request->setRequestMethod("PUT");
    request->setPostBody("replacement");
    runToEnd(request);

    EXPECT_EQ(request->responseData(), "answer to PUT");
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.at(0).body, "replacement");
}

TEST_F(CurlTransportTest, GzipAnswerIsDecoded)
{
    auto request = HttpRequest::requestWithURL(url("/gzip"));
    runToEnd(request);
    ASSERT_FALSE(request->error());
    EXPECT_EQ(request->responseString(), "unpacked \xE4\xB8\xAD\xE6\x96\x87 text");
}

TEST_F(CurlTransportTest, ErrorStatusIsAnAnswerWithItsBody)
{
    auto request = HttpRequest::requestWithURL(url("/fault"));
    runToEnd(request);
    EXPECT_FALSE(request->error());
    EXPECT_EQ(request->responseStatusCode(), 500);
    EXPECT_EQ(request->responseString(), "<soap:Fault>broken</soap:Fault>");
    EXPECT_EQ(request->responseHeader("content-type"), "application/octet-stream");
}

TEST_F(CurlTransportTest, RedirectsAreFollowedUpToTheLimit)
{
    auto within = HttpRequest::requestWithURL(url("/hop/3"));
    within->setMaxRedirects(3);
    runToEnd(within);
    EXPECT_EQ(within->responseData(), "arrived");
    EXPECT_EQ(within->responseStatusCode(), 200);
    EXPECT_FALSE(findHttpHeader(within->responseHeaders(), "Location")) << "only the final answer's headers";

    auto beyond = HttpRequest::requestWithURL(url("/hop/4"));
    beyond->setMaxRedirects(3);
    runToEnd(beyond);
    ASSERT_TRUE(beyond->error());
    EXPECT_EQ(beyond->error()->kind, HttpFailureKind::TooMuchRedirection);
}

struct FailureCase {
    const char* name;
    // A path on the test server when it starts with "/", else the whole URL.
    std::string target;
    HttpFailureKind expected;
    std::pair<std::string, std::string> header{};
    double timeOut = 60;
};

class CurlTransportFailureTest : public CurlTransportTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(CurlTransportFailureTest, EndsWithTheRightKind)
{
    const FailureCase& c = GetParam();
    std::string target = c.target;
    if (target == "closed-port")
        target = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    auto request = HttpRequest::requestWithURL(target.starts_with("/") ? url(target) : target);
    if (!c.header.first.empty())
        request->addRequestHeader(c.header.first, c.header.second);
    request->setTimeOutSeconds(c.timeOut);
    runToEnd(request);

    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->kind, c.expected) << request->error()->detail;
    EXPECT_EQ(request->responseStatusCode(), 0);
    EXPECT_TRUE(request->responseData().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CurlTransportFailureTest,
    ::testing::Values(FailureCase{"RefusedPort", "closed-port", HttpFailureKind::ConnectionFailure},
                      FailureCase{"StalledServer", "/held", HttpFailureKind::RequestTimedOut, {}, 0.2},
                      FailureCase{"RedirectLoop", "/loop", HttpFailureKind::TooMuchRedirection},
                      FailureCase{"CorruptGzip", "/bad-gzip", HttpFailureKind::Compression},
                      FailureCase{"MalformedURL", "http://127.0.0.1:99999999/", HttpFailureKind::UnableToCreateRequest},
                      FailureCase{"NotHttp", "file:///etc/passwd", HttpFailureKind::UnableToCreateRequest},
                      FailureCase{"NoURL", "", HttpFailureKind::UnableToCreateRequest},
                      FailureCase{"HeaderValueWithLineBreak",
                                  "/echo",
                                  HttpFailureKind::InternalErrorWhileBuildingRequest,
                                  {"X-Injected", "a\r\nHost: elsewhere"}},
                      FailureCase{"HeaderNameWithBlank",
                                  "/echo",
                                  HttpFailureKind::InternalErrorWhileBuildingRequest,
                                  {"Bad Name", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlTransportTest, RequestsThatCannotBeBuiltNeverReachTheServer)
{
    auto request = HttpRequest::requestWithURL(url("/echo"));
    request->setRequestMethod("GET /other HTTP/1.1\r\nX:");
    runToEnd(request);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->kind, HttpFailureKind::InternalErrorWhileBuildingRequest);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(seen.empty());
}

TEST_F(CurlTransportTest, CancellingARunningRequestEndsItAsCancelled)
{
    auto receiver = std::make_shared<Receiver>();
    auto queue = HttpRequestQueue::queue(transport);
    queue->setDelegate(HttpDelegate::of(receiver, &Receiver::didEnd, &Receiver::didEnd));
    queue->go();
    auto request = HttpRequest::requestWithURL(url("/held"));
    queue->addRequest(request);
    ASSERT_TRUE(main.loop.runUntil([&] { return heldCount() == 1; }));

    request->cancel();
    ASSERT_TRUE(main.loop.runUntil([&] { return !receiver->ended.empty(); }));
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->kind, HttpFailureKind::RequestCancelled);
    EXPECT_EQ(receiver->ended.size(), 1u);
}

TEST_F(CurlTransportTest, QueueRunsAtMostFourAndTheFifthStartsWhenOneEnds)
{
    auto receiver = std::make_shared<Receiver>();
    auto queue = HttpRequestQueue::queue(transport);
    queue->setDelegate(HttpDelegate::of(receiver, &Receiver::didEnd, &Receiver::didEnd));
    queue->go();
    std::vector<HttpRequestPtr> requests;
    for (int i = 0; i < 5; ++i) {
        requests.push_back(HttpRequest::requestWithURL(url("/held?n=" + std::to_string(i))));
        queue->addRequest(requests.back());
    }
    ASSERT_TRUE(main.loop.runUntil([&] { return heldCount() == 4; }));
    EXPECT_EQ(queue->waitingCount(), 1u);
    EXPECT_FALSE(requests[4]->isExecuting());

    release(1);
    ASSERT_TRUE(main.loop.runUntil([&] { return receiver->ended.size() == 1 && heldCount() == 4; }));
    EXPECT_TRUE(requests[4]->isExecuting());

    release(4);
    ASSERT_TRUE(main.loop.runUntil([&] { return receiver->ended.size() == 5; }));
    for (const auto& request : requests)
        EXPECT_EQ(request->responseData(), "released");
    std::lock_guard lock(mutex);
    EXPECT_EQ(maxHeld, 4);
}

TEST_F(CurlTransportTest, FreedQueueStopsItsTransfersAndDeliversNothing)
{
    auto receiver = std::make_shared<Receiver>();
    auto queue = HttpRequestQueue::queue(transport);
    queue->setDelegate(HttpDelegate::of(receiver, &Receiver::didEnd, &Receiver::didEnd));
    queue->go();
    for (int i = 0; i < 5; ++i)
        queue->addRequest(HttpRequest::requestWithURL(url("/held")));
    ASSERT_TRUE(main.loop.runUntil([&] { return heldCount() == 4; }));
    queue.reset();
    release(4);

    // A request sent afterwards on the same transport marks the point by which
    // anything of the freed queue would have arrived.
    auto marker = HttpRequest::requestWithURL(url("/echo"));
    runToEnd(marker);
    main.loop.runUntilIdle();
    EXPECT_TRUE(receiver->ended.empty());
}

TEST_F(CurlTransportTest, SynchronousGetOnAWorkerThread)
{
    HttpRequest request(url("/gzip"));
    std::thread worker([&] { request.startSynchronous(std::shared_ptr<HttpTransport>(transport)); });
    worker.join();
    ASSERT_FALSE(request.error());
    EXPECT_EQ(request.responseStatusCode(), 200);
    EXPECT_EQ(request.responseString(), "unpacked \xE4\xB8\xAD\xE6\x96\x87 text");
}

TEST_F(CurlTransportTest, SynchronousGetReportsFailures)
{
    HttpRequest request("http://127.0.0.1:" + std::to_string(closedPort()) + "/picture.png");
    std::thread worker([&] { request.startSynchronous(transport); });
    worker.join();
    ASSERT_TRUE(request.error());
    EXPECT_EQ(request.error()->kind, HttpFailureKind::ConnectionFailure);
}

// A transfer started on the loop's thread is driven by the loop itself: the loop sleeps on its
// socket, so an answer ends the loop's wait the moment it arrives.
TEST_F(CurlTransportTest, TheLoopSleepsOnItsTransfersAndWakesWhenTheAnswerArrives)
{
    auto request = HttpRequest::requestWithURL(url("/held"));
    request->startAsynchronous(transport);
    ASSERT_TRUE(main.loop.runUntil([&] { return heldCount() == 1; }));
    auto source = main.loop.source();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isBusy());

    release(1);
    const auto before = std::chrono::steady_clock::now();
    // Each turn sleeps until something happens, however long it may: only the answer can end it.
    for (int turns = 0; turns < 20 && !request->isFinished(); ++turns)
        main.loop.runOnce(20);
    ASSERT_TRUE(request->isFinished());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(request->responseData(), "released");
    EXPECT_FALSE(source->isBusy());

    // The wait tells whether another descriptor it slept on (a display's connection) can be read:
    // a wait that the clock ended brought nothing from it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(source->wait(0.01, {&pipeFds[0], 1}));
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    EXPECT_TRUE(source->wait(10, {&pipeFds[0], 1}));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// A request started in a long turn of the loop (the launch) goes out before the turn ends, on a
// new connection too: to a server this near the connection is up before the start returns, and
// the request is sent on it then, not once the loop turns again.
TEST_F(CurlTransportTest, ARequestGoesOutBeforeTheLoopTurnsEvenOnANewConnection)
{
    auto request = HttpRequest::requestWithURL(url("/held"));
    request->startAsynchronous(transport);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [this] { return held == 1; }));
    }
    release(1);
    ASSERT_TRUE(main.loop.runUntil([&] { return request->isFinished(); }, 20));
    EXPECT_EQ(request->responseData(), "released");
}

// A loop freed while its transfer is in flight takes the transfer with it: nothing is delivered,
// and what the transfer held (the request) goes too.
TEST_F(CurlTransportTest, AFreedLoopEndsItsTransfersAndDeliversNothing)
{
    std::weak_ptr<HttpRequest> weak;
    {
        RunLoop::ScopedManualMain inner;
        auto request = HttpRequest::requestWithURL(url("/held"));
        weak = request;
        request->startAsynchronous(transport);
        ASSERT_TRUE(inner.loop.runUntil([&] { return heldCount() == 1; }));
    }
    EXPECT_TRUE(weak.expired());
    // The transport goes on with the loop in force.
    auto later = HttpRequest::requestWithURL(url("/echo"));
    runToEnd(later);
    EXPECT_EQ(later->responseData(), "answer to GET");
    release(1);
}

// The application's end: a synchronous download its server holds returns at once as cancelled, a
// started transfer never completes, and a transfer asked for afterwards ends at once.
TEST_F(CurlTransportTest, ShutDownEndsEveryTransferWithoutWaitingForItsServer)
{
    auto receiver = std::make_shared<Receiver>();
    auto queue = HttpRequestQueue::queue(transport);
    queue->setDelegate(HttpDelegate::of(receiver, &Receiver::didEnd, &Receiver::didEnd));
    queue->go();
    queue->addRequest(HttpRequest::requestWithURL(url("/held")));
    HttpRequest download(url("/held"));
    std::thread worker([&] { download.startSynchronous(transport); });
    ASSERT_TRUE(main.loop.runUntil([&] { return heldCount() == 2; }));

    transport->shutDown();
    worker.join();  // nothing releases the server's hold
    ASSERT_TRUE(download.error());
    EXPECT_EQ(download.error()->kind, HttpFailureKind::RequestCancelled);
    HttpRequest later(url("/echo"));
    std::thread afterwards([&] { later.startSynchronous(transport); });
    afterwards.join();
    ASSERT_TRUE(later.error());
    EXPECT_EQ(later.error()->kind, HttpFailureKind::RequestCancelled);
    main.loop.runUntilIdle();
    EXPECT_TRUE(receiver->ended.empty());
    std::lock_guard lock(mutex);
    for (const auto& s : seen)
        EXPECT_NE(s.path, "/echo");
}

// An HTTPS server whose certificate no authority signed, for 127.0.0.1.
class SelfSignedServer {
public:
    SelfSignedServer() : m_key(EVP_EC_gen("P-256")), m_certificate(X509_new())
    {
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(m_certificate, name);
        X509_set_pubkey(m_certificate, m_key);
        X509_sign(m_certificate, m_key, EVP_sha256());
        m_server = std::make_unique<httplib::SSLServer>(m_certificate, m_key);
        m_server->Get("/", [this](const httplib::Request&, httplib::Response& response) {
            answered = true;
            response.set_content("secret", "text/plain");
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::yield();
    }
    ~SelfSignedServer()
    {
        m_server->stop();
        m_thread.join();
        m_server.reset();
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::atomic<bool> answered{false};

private:
    EVP_PKEY* m_key;
    X509* m_certificate;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The certificate checks are always on: a server that cannot prove who it is
// never gets the request.
TEST(CurlTransportTlsTest, UntrustedCertificateFailsTheConnection)
{
    RunLoop::ScopedManualMain main;
    SelfSignedServer server;
    auto transport = std::make_shared<CurlTransport>();
    auto request = HttpRequest::requestWithURL(server.url());
    request->startAsynchronous(transport);
    ASSERT_TRUE(main.loop.runUntil([&] { return request->isFinished(); }, 20));
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->kind, HttpFailureKind::ConnectionFailure) << request->error()->detail;
    EXPECT_FALSE(server.answered);
}

}  // namespace
