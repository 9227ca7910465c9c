#include "platform/net/CurlTransport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <future>
#include <span>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using RawCompletion = std::function<void(HttpResult)>;

HttpFailureKind failureKindFor(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailureKind::RequestTimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpFailureKind::UnableToCreateRequest;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR: return HttpFailureKind::Authentication;
    case CURLE_TOO_MANY_REDIRECTS: return HttpFailureKind::TooMuchRedirection;
    case CURLE_BAD_CONTENT_ENCODING: return HttpFailureKind::Compression;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_FILESIZE_EXCEEDED: return HttpFailureKind::FileManagement;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_NOT_BUILT_IN: return HttpFailureKind::InternalErrorWhileBuildingRequest;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFailureKind::RequestCancelled;
    default:
        // Resolving, connecting, TLS, sending and receiving: the server could
        // not be talked to.
        return HttpFailureKind::ConnectionFailure;
    }
}

// RFC 9110 token characters: what a method or a header name may hold. Anything
// else (a blank, CR, LF) would let a caller's text rewrite the request line.
bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
            std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool isHeaderValue(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Only absolute http and https URLs with a host are requests we can make.
std::optional<HttpFailure> checkURL(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "out of memory"};
    std::optional<HttpFailure> failure;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        failure = HttpFailure{HttpFailureKind::UnableToCreateRequest, "malformed URL"};
    } else if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
               (!httpNameEquals(scheme, "http") && !httpNameEquals(scheme, "https"))) {
        failure = HttpFailure{HttpFailureKind::UnableToCreateRequest, "only http and https URLs are requested"};
    } else if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK || !*host) {
        failure = HttpFailure{HttpFailureKind::UnableToCreateRequest, "URL without a host"};
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return failure;
}

}  // namespace

// One transfer, owned by the worker thread from the moment it is set up. Its easy handle is
// lent by the worker for the transfer's time (see Worker::takeHandle).
struct Transfer {
    HttpTransport::TransferId id = 0;
    HttpRequestSpec spec;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResult result;
    SteadyClock::duration timeOut{};
    SteadyClock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { curl_slist_free_all(headerList); }

    SteadyClock::time_point deadline() const { return lastActivity + timeOut; }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const std::size_t limit = transfer->spec.maxBodyBytes;
        if (limit && size * count > limit - std::min(limit, transfer->result.body.size()))
            return 0;  // past the request's limit: a write error, as below
        try {
            transfer->result.body.append(data, size * count);
        } catch (const std::bad_alloc&) {
            return 0;  // libcurl then fails the transfer with a write error
        }
        transfer->lastActivity = SteadyClock::now();
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        std::string_view line(data, size * count);
        transfer->lastActivity = SteadyClock::now();
        // A status line starts the headers of a new answer (after a redirect or
        // a 100 Continue); only the final answer's headers are kept.
        if (line.starts_with("HTTP/")) {
            transfer->result.headers.clear();
            return line.size();
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return size * count;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        try {
            transfer->result.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return size * count;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
    {
        auto* transfer = static_cast<Transfer*>(self);
        if (down != transfer->lastDown || up != transfer->lastUp) {
            transfer->lastDown = down;
            transfer->lastUp = up;
            transfer->lastActivity = SteadyClock::now();
        }
        return 0;
    }

    // Prepares the lent easy handle (fresh or reset) for a URL checkURL has passed; a failure
    // means the request never goes out. `caFile`: one more authority to trust, "" for none.
    std::optional<HttpFailure> setUp(const std::string& caFile)
    {
        const std::string method = spec.effectiveMethod();
        if (!isToken(method)) {
            return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "invalid method"};
        }
        bool callerSetExpect = false;
        for (const auto& [name, value] : spec.headers) {
            if (!isToken(name) || !isHeaderValue(value)) {
                return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "invalid header " + name};
            }
            std::string line;
            if (httpNameEquals(name, "Content-Length")) {
                // The length always tells the truth about the body we send, so a
                // stale caller value cannot cut the body or swallow the next request.
                line = name + ": " + std::to_string(spec.body.size());
            } else if (value.empty()) {
                line = name + ";";  // libcurl's spelling of a header with an empty value
            } else {
                line = name + ": " + value;
            }
            callerSetExpect = callerSetExpect || httpNameEquals(name, "Expect");
            headerList = curl_slist_append(headerList, line.c_str());
            if (!headerList)
                return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "out of memory"};
        }
        if (!callerSetExpect) {
            // No "Expect: 100-continue" round trip before larger bodies.
            headerList = curl_slist_append(headerList, "Expect:");
            if (!headerList)
                return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "out of memory"};
        }

        if (!easy)
            return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, "cannot make a transfer"};
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK)
                rc = curl_easy_setopt(easy, option, value);
        };
        set(CURLOPT_URL, spec.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // No redirects allowed: the 3xx answer itself is delivered (the web view shows each hop to
        // its delegate before following it).
        set(CURLOPT_FOLLOWLOCATION, spec.maxRedirects > 0 ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, spec.maxRedirects)));
        set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        // One more authority to trust (the local peers' own); the system's directory of
        // authorities stays in use beside it.
        if (!caFile.empty())
            set(CURLOPT_CAINFO, caFile.c_str());
        // Never on a kept connection: libcurl resends only what it sent on one (see atMostOnce).
        if (spec.isSentAtMostOnce())
            set(CURLOPT_FRESH_CONNECT, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_PRIVATE, static_cast<void*>(this));
        set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(this));
        set(CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_HTTPHEADER, headerList);
        if (!spec.body.empty() || method == "POST") {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body.size()));
            set(CURLOPT_POSTFIELDS, spec.body.c_str());
            if (method != "POST")
                set(CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (method == "GET") {
            set(CURLOPT_HTTPGET, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (rc != CURLE_OK)
            return HttpFailure{HttpFailureKind::InternalErrorWhileBuildingRequest, curl_easy_strerror(rc)};

        double seconds = spec.timeOutSeconds > 0 ? spec.timeOutSeconds : 60;
        timeOut = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        lastActivity = SteadyClock::now();
        return std::nullopt;
    }

    HttpResult finish(CURLcode code)
    {
        if (code != CURLE_OK) {
            std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
            return HttpResult::failed(failureKindFor(code), std::move(detail));
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.statusCode = static_cast<int>(status);
        return std::move(result);
    }
};

namespace {

// Transfer numbers are unique in the process, whichever thread drives the transfer.
std::atomic<HttpTransport::TransferId> g_nextTransferId{1};

}  // namespace

// Transfers on one libcurl multi handle, driven by one thread at a time: the main loop's
// (LoopDriver), or a worker's for callers that block (Worker). The multi handle keeps the
// connections, so transfers to one server reuse them whichever easy handle they get.
class TransferDriver {
public:
    using TransferId = HttpTransport::TransferId;
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    // Called once, before OpenSSL's own exit handler: see endDriversAtExit.
    virtual void endAtExit() = 0;

    // Starts libcurl, and the TLS library with its first easy handle (libcurl starts OpenSSL
    // there, not in its global start).
    static void startLibraries()
    {
        initialiseCurlOnce();
        if (CURL* easy = curl_easy_init())
            curl_easy_cleanup(easy);
    }

protected:
    // libcurl is started before anything of it is used (on another thread, it may be starting).
    TransferDriver() : m_multi((initialiseCurlOnce(), curl_multi_init())) { }
    virtual ~TransferDriver() { close(); }

    // Hands a transfer's outcome on; cancelled transfers are not found and their outcome goes.
    virtual void deliver(TransferId id, HttpResult result) = 0;

    static void initialiseCurlOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            // Registered after libcurl has started OpenSSL, whose own exit handler is therefore
            // registered before this one and runs after it.
            std::atexit(endDriversAtExit);
        });
    }

    // Every driver alive is listed, so that the exit handler reaches it; the derived class
    // enlists itself once made and leaves before it is taken apart.
    void enlist()
    {
        std::lock_guard lock(s_driversMutex);
        m_next = s_firstDriver;
        if (m_next)
            m_next->m_previous = this;
        s_firstDriver = this;
    }
    void leave()
    {
        std::lock_guard lock(s_driversMutex);
        (m_previous ? m_previous->m_next : s_firstDriver) = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
        m_previous = m_next = nullptr;
    }

    // Sets the transfer up on a kept or fresh easy handle and gives it to libcurl; a transfer
    // that cannot go out is delivered as failed at once.
    void add(std::unique_ptr<Transfer> transfer, const std::string& caFile)
    {
        TransferId id = transfer->id;
        if (!m_multi) {
            deliver(id, HttpResult::failed(HttpFailureKind::RequestCancelled, "transport stopped"));
            return;
        }
        try {
            // Nearly every request goes to the one portal address: it is parsed once.
            if (transfer->spec.url != m_checkedURL) {
                if (auto failure = checkURL(transfer->spec.url)) {
                    deliver(id, HttpResult::failed(failure->kind, std::move(failure->detail)));
                    return;
                }
                m_checkedURL = transfer->spec.url;
            }
            transfer->easy = takeHandle();
            if (auto failure = transfer->setUp(caFile)) {
                giveBack(*transfer);
                deliver(id, HttpResult::failed(failure->kind, std::move(failure->detail)));
                return;
            }
            // Filed before libcurl has it, so that nothing that throws leaves a handle in the
            // multi handle without its transfer.
            Transfer& added = *m_active.emplace(id, std::move(transfer)).first->second;
            if (CURLMcode rc = curl_multi_add_handle(m_multi, added.easy); rc != CURLM_OK) {
                giveBack(added);
                m_active.erase(id);
                deliver(
                    id,
                    HttpResult::failed(HttpFailureKind::InternalErrorWhileBuildingRequest, curl_multi_strerror(rc)));
            }
        } catch (const std::exception& error) {
            // Thrown while the transfer was still ours (not filed): its handle comes back.
            if (transfer)
                giveBack(*transfer);
            deliver(id, HttpResult::failed(HttpFailureKind::UnhandledException, error.what()));
        }
    }

    // Moves every transfer on as far as it can without waiting, and delivers those that ended.
    void perform()
    {
        if (!m_multi)
            return;
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            CURLcode code = message->data.result;
            complete(transfer->id, transfer->finish(code));
        }
        expireIdleTransfers();
    }

    // Waits on the multi handle's sockets (and `extra`) until something moves, it is woken or
    // `maxMs` pass. False when none of `extra` can be read at its end.
    bool poll(long maxMs, std::span<const int> extra = {})
    {
        if (!m_multi)
            return true;
        std::vector<curl_waitfd> fds;
        fds.reserve(extra.size());
        for (int fd : extra)
            fds.push_back(curl_waitfd{fd, CURL_WAIT_POLLIN, 0});
        if (curl_multi_poll(m_multi, fds.data(), static_cast<unsigned>(fds.size()),
                            static_cast<int>(pollTimeoutMs(maxMs)), nullptr) != CURLM_OK)
            return true;
        return std::any_of(fds.begin(), fds.end(), [](const curl_waitfd& fd) { return fd.revents != 0; });
    }

    // Ends an active transfer without delivering anything: detached from libcurl, handle kept.
    void drop(TransferId id)
    {
        auto it = m_active.find(id);
        if (it == m_active.end())
            return;
        curl_multi_remove_handle(m_multi, it->second->easy);
        giveBack(*it->second);
        m_active.erase(it);
    }

    // Ends every transfer and closes the connections; nothing is delivered. Later transfers
    // fail at once (see add).
    void close()
    {
        if (!m_multi)
            return;
        for (auto& [id, transfer] : m_active) {
            curl_multi_remove_handle(m_multi, transfer->easy);
            curl_easy_cleanup(transfer->easy);
            transfer->easy = nullptr;
        }
        m_active.clear();
        for (CURL* easy : m_idleHandles)
            curl_easy_cleanup(easy);
        m_idleHandles.clear();
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }

    // Ends waits on the multi handle; any thread, until close().
    void wakeUp()
    {
        if (m_multi)
            curl_multi_wakeup(m_multi);
    }

    bool hasActiveTransfers() const { return !m_active.empty(); }

    // The exit handler and the destructors of threaded drivers never run at once.
    static inline std::mutex s_driversMutex;

private:
    // Ends an active transfer: detaches it from libcurl and hands over its result.
    void complete(TransferId id, HttpResult result)
    {
        drop(id);
        deliver(id, std::move(result));
    }

    // An easy handle for the next transfer: a kept one when there is one. Making a handle costs
    // more than a small request on a kept connection (libcurl allocates and clears its buffers).
    CURL* takeHandle()
    {
        if (m_idleHandles.empty())
            return curl_easy_init();
        CURL* easy = m_idleHandles.back();
        m_idleHandles.pop_back();
        return easy;
    }

    // Takes back the handle of a transfer that has left the multi handle. It is reset at once:
    // nothing of this transfer (its options, its callbacks' pointers to it) reaches the next.
    void giveBack(Transfer& transfer)
    {
        CURL* easy = std::exchange(transfer.easy, nullptr);
        if (!easy)
            return;
        if (m_idleHandles.size() >= kKeptHandles) {
            curl_easy_cleanup(easy);
            return;
        }
        curl_easy_reset(easy);
        m_idleHandles.push_back(easy);
    }

    void expireIdleTransfers()
    {
        if (m_active.empty())
            return;
        auto now = SteadyClock::now();
        std::vector<TransferId> expired;
        for (auto& [id, transfer] : m_active) {
            if (now >= transfer->deadline())
                expired.push_back(id);
        }
        for (TransferId id : expired) {
            complete(id, HttpResult::failed(HttpFailureKind::RequestTimedOut, "no data moved within the time-out"));
        }
    }

    long pollTimeoutMs(long maxMs)
    {
        long curlTimeout = -1;
        curl_multi_timeout(m_multi, &curlTimeout);
        long timeout = curlTimeout >= 0 ? std::min(curlTimeout, maxMs) : maxMs;
        auto now = SteadyClock::now();
        for (auto& [id, transfer] : m_active) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(transfer->deadline() - now).count();
            timeout = std::min<long>(timeout, std::max<long>(0, left));
        }
        return std::max(0L, timeout);
    }

    // OpenSSL frees its global state in an exit handler, and a thread's own state (its error
    // queue, its random generators) only when that thread ends while OpenSSL is still there. A
    // driver still alive at exit (the main loop's, or a transport owned by a static) would
    // otherwise end after that, leaving its connections' TLS objects to be freed into a library
    // that has already cleaned up. So every driver ends here first.
    static void endDriversAtExit()
    {
        std::lock_guard lock(s_driversMutex);
        for (TransferDriver* driver = s_firstDriver; driver; driver = driver->m_next)
            driver->endAtExit();
    }

    // Easy handles kept for reuse: enough for the transfers that usually run at once.
    static constexpr std::size_t kKeptHandles = 8;

    CURLM* m_multi = nullptr;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> m_active;
    std::vector<CURL*> m_idleHandles;
    std::string m_checkedURL;  // the last URL that checkURL passed

    // Constant-initialised, so the list outlives every exit handler; under s_driversMutex.
    static inline TransferDriver* s_firstDriver = nullptr;
    TransferDriver* m_previous = nullptr;
    TransferDriver* m_next = nullptr;
};

namespace {

// The transfers a main loop drives itself: they move on at the start of each of its turns, and
// the loop sleeps on their sockets, so a request leaves and its answer is read on the loop's own
// thread without a hand-over to another thread either way. Loop thread only, but for wake().
// One per loop, shared by every transport that starts transfers on it; the loop owns it.
class LoopDriver final : public RunLoop::Source, public TransferDriver {
public:
    explicit LoopDriver(RunLoop& loop) : m_loop(loop)
    {
        TransferDriver::initialiseCurlOnce();
        enlist();
    }
    ~LoopDriver() override
    {
        leave();
        close();
        // What the completions hold goes here, on the owner's thread.
        m_completions.clear();
    }

    // The loop's driver; one is installed when the loop has none.
    static std::shared_ptr<LoopDriver> of(RunLoop& loop)
    {
        if (auto driver = std::dynamic_pointer_cast<LoopDriver>(loop.source()))
            return driver;
        auto driver = std::make_shared<LoopDriver>(loop);
        loop.setSource(driver);
        return driver;
    }

    TransferId start(const void* owner, const HttpRequestSpec& spec, const std::string& caFile, RawCompletion done)
    {
        auto transfer = std::make_unique<Transfer>();
        transfer->spec = spec;
        const TransferId id = transfer->id = g_nextTransferId++;
        m_completions.emplace(id, Pending{owner, std::move(done)});
        add(std::move(transfer), caFile);
        // Sent now rather than on the next turn: on a kept connection the request is on its way
        // before the caller returns. A new connection to a near server is usually up by the time
        // the first pass returns, and a second pass sends the request on it: otherwise it would
        // wait for the end of the caller's turn (at launch, the whole of the launch) before
        // going out, and its answer would come that much later.
        perform();
        perform();
        return id;
    }

    void cancel(TransferId id)
    {
        auto it = m_completions.find(id);
        if (it == m_completions.end())
            return;
        RawCompletion dropped = std::move(it->second.done);
        m_completions.erase(it);
        drop(id);
    }

    // Every transfer `owner` started ends now; none of their completions runs.
    void abandon(const void* owner)
    {
        std::vector<RawCompletion> dropped;
        for (auto it = m_completions.begin(); it != m_completions.end();) {
            if (it->second.owner != owner) {
                ++it;
                continue;
            }
            drop(it->first);
            dropped.push_back(std::move(it->second.done));
            it = m_completions.erase(it);
        }
    }

    void dispatch() override
    {
        if (hasActiveTransfers())
            perform();
    }

    bool wait(double maxSeconds, std::span<const int> alsoReadable) override
    {
        // Rounded up: waking a moment early would only turn the loop for nothing.
        const double ms = std::ceil(std::max(0.0, maxSeconds) * 1000);
        return poll(ms >= 86'400'000 ? 86'400'000L : static_cast<long>(ms), alsoReadable);
    }

    void wake() override { wakeUp(); }
    bool isBusy() const override { return hasActiveTransfers(); }

    void endAtExit() override { close(); }

private:
    void deliver(TransferId id, HttpResult result) override
    {
        auto it = m_completions.find(id);
        if (it == m_completions.end())
            return;
        RawCompletion done = std::move(it->second.done);
        m_completions.erase(it);
        // Posted from the loop's own thread: it runs in this very turn when the turn's dispatch
        // delivered it, on the next one otherwise; never inside the caller's start().
        m_loop.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    }

    struct Pending {
        const void* owner;
        RawCompletion done;
    };
    RunLoop& m_loop;
    std::unordered_map<TransferId, Pending> m_completions;
};

}  // namespace

// Transfers whose callers block until they end (image downloads and lookups on worker threads):
// they run on a thread of their own, which is started when the first one comes.
class CurlTransport::Worker final : public TransferDriver {
public:
    explicit Worker(std::string caFile) : m_caFile(std::move(caFile))
    {
        initialiseCurlOnce();
        m_thread = std::thread([this] { run(); });
        enlist();
    }

    ~Worker() override
    {
        {
            std::lock_guard lock(s_driversMutex);
            stop();
        }
        leave();
        // Completions never run now; they are dropped here, on the owner's thread.
        m_completions.clear();
    }

    // Ends the worker now, with its transfers: a synchronous caller's promise is dropped with
    // its completion, which it reads as cancelled. Later submissions end at once (see submit).
    void shutDown()
    {
        {
            std::lock_guard lock(s_driversMutex);
            stop();
        }
        std::unordered_map<TransferId, RawCompletion> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_completions);
        }
    }

    TransferId submit(const HttpRequestSpec& spec, RawCompletion done)
    {
        auto transfer = std::make_unique<Transfer>();
        transfer->spec = spec;
        const TransferId id = transfer->id = g_nextTransferId++;
        {
            std::lock_guard lock(m_mutex);
            if (!m_stop) {
                m_completions.emplace(id, std::move(done));
                m_incoming.push_back(std::move(transfer));
                // Under the lock: once stopped, the multi handle is gone.
                wakeUp();
                return id;
            }
        }
        // The process is exiting: nothing runs any more, and a synchronous caller must not wait
        // for an answer that cannot come.
        done(HttpResult::failed(HttpFailureKind::RequestCancelled, "transport stopped"));
        return id;
    }

    // The transfer ends without its completion, which goes here, on the caller's thread.
    void cancel(TransferId id)
    {
        RawCompletion dropped;
        std::lock_guard lock(m_mutex);
        auto it = m_completions.find(id);
        if (it == m_completions.end())
            return;
        dropped = std::move(it->second);
        m_completions.erase(it);
        m_cancelled.push_back(id);
        wakeUp();
    }

    void endAtExit() override { stop(); }

private:
    // Ends the worker thread and closes the connections it kept; s_driversMutex held (so that
    // the exit handler and the destructor never join the same thread at once).
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                return;
            m_stop = true;
            wakeUp();
        }
        m_thread.join();
        std::lock_guard lock(m_mutex);
        close();
    }

    void run()
    {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<TransferId> cancelled;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    break;
                incoming.swap(m_incoming);
                cancelled.swap(m_cancelled);
            }
            for (auto& transfer : incoming)
                add(std::move(transfer), m_caFile);
            incoming.clear();
            for (TransferId id : cancelled)
                drop(id);
            cancelled.clear();
            perform();
            poll(60'000);
        }
    }

    void deliver(TransferId id, HttpResult result) override
    {
        RawCompletion done;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_completions.find(id);
            if (it == m_completions.end())
                return;  // the caller is gone
            done = std::move(it->second);
            m_completions.erase(it);
        }
        done(std::move(result));
    }

    const std::string m_caFile;
    std::thread m_thread;
    // Shared with the callers, under m_mutex.
    std::mutex m_mutex;
    bool m_stop = false;
    std::vector<std::unique_ptr<Transfer>> m_incoming;
    std::vector<TransferId> m_cancelled;
    std::unordered_map<TransferId, RawCompletion> m_completions;
};

// The settings are read here, once: a transfer reads no environment.
CurlTransport::CurlTransport() : m_caFile(settings::caFile()) { }

CurlTransport::~CurlTransport()
{
    for (const auto& weak : m_drivers)
        if (auto driver = std::static_pointer_cast<LoopDriver>(weak.lock()))
            driver->abandon(this);
}

HttpTransport::TransferId CurlTransport::start(const HttpRequestSpec& spec, Completion done)
{
    std::shared_ptr<RunLoop> loop = RunLoop::mainPtr();
    if (m_shutDown) {
        // The application is ending: nothing goes out, and the caller hears so on a later turn.
        loop->post([done = std::move(done)] {
            done(HttpResult::failed(HttpFailureKind::RequestCancelled, "transport stopped"));
        });
        return g_nextTransferId++;
    }
    if (!loop->isLoopThread()) {
        // Not the loop's own thread: the worker takes it, and the outcome goes to the loop that
        // started the transfer, kept alive until then, even if a test has installed another main
        // loop meanwhile.
        return worker().submit(spec, [loop = std::move(loop), done = std::move(done)](HttpResult result) mutable {
            // Moved into the posted task so that the caller's completion (and what it keeps
            // alive) is released on the main thread, not here.
            loop->post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }
    auto driver = LoopDriver::of(*loop);
    std::erase_if(m_drivers, [](const std::weak_ptr<TransferDriver>& weak) { return weak.expired(); });
    if (std::none_of(m_drivers.begin(), m_drivers.end(), [&](const auto& weak) { return weak.lock() == driver; }))
        m_drivers.push_back(driver);
    return driver->start(this, spec, m_caFile, std::move(done));
}

void CurlTransport::cancel(TransferId id)
{
    for (const auto& weak : m_drivers)
        if (auto driver = std::static_pointer_cast<LoopDriver>(weak.lock()))
            driver->cancel(id);
    std::lock_guard lock(m_workerMutex);
    if (m_worker)
        m_worker->cancel(id);
}

void CurlTransport::shutDown()
{
    m_shutDown = true;
    for (const auto& weak : m_drivers)
        if (auto driver = std::static_pointer_cast<LoopDriver>(weak.lock()))
            driver->abandon(this);
    std::lock_guard lock(m_workerMutex);
    if (m_worker)
        m_worker->shutDown();
}

CurlTransport::Worker& CurlTransport::worker()
{
    std::lock_guard lock(m_workerMutex);
    if (!m_worker)
        m_worker = std::make_unique<Worker>(m_caFile);
    return *m_worker;
}

HttpResult CurlTransport::sendSynchronous(const HttpRequestSpec& spec)
{
    if (m_shutDown)
        return HttpResult::failed(HttpFailureKind::RequestCancelled, "transport stopped");
    auto promise = std::make_shared<std::promise<HttpResult>>();
    auto future = promise->get_future();
    // The completion holds the only reference: dropped without an answer (a shut-down worker), it
    // breaks the promise and the wait below ends.
    worker().submit(spec, [promise = std::move(promise)](HttpResult result) { promise->set_value(std::move(result)); });
    try {
        return future.get();
    } catch (const std::future_error&) {
        // The transport went away before the transfer ended.
        return HttpResult::failed(HttpFailureKind::RequestCancelled, "transport stopped");
    }
}

TransportStartedAhead::TransportStartedAhead() : m_thread([] { TransferDriver::startLibraries(); }) { }

TransportStartedAhead::~TransportStartedAhead() { m_thread.join(); }
