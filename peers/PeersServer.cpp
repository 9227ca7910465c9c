/*
 * Runs two local HTTP servers that stand in for the services a client talks to: a plain port for
 * the portal, pictures, maps, video, pages and control requests, and a TLS port for the microblog
 * platforms. A request outside the control paths passes through record, logArrival and takeFault
 * before it is answered, so it is logged and can be delayed, spoiled or dropped. Handlers run on
 * worker threads, and m_waitMutex guards the stop flags and the release counter that wake waiting
 * ones. start() binds the plain port first because the data and the callbacks carry its number;
 * stop() wakes waiting workers before it joins the threads.
 */
#include "peers/PeersServer.h"

#include "peers/MapService.h"
#include "peers/VideoService.h"
#include "peers/PaymentKeys.h"
#include "peers/Pictures.h"
#include "peers/PortalService.h"
#include "peers/PortalStore.h"
#include "peers/SampleData.h"
#include "peers/SoapEnvelope.h"
#include "peers/TlsAuthority.h"
#include "peers/WeiboService.h"

#include <httplib.h>
#include <libxml/parser.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace peers {
namespace {

long long millisecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kXmlType = "text/xml; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// How long a connection may stay silent, before its first request as between two. The client sends
// on the run loop's turn after connecting; under a sanitizer on a busy machine a turn can take a
// few seconds, and a server that closes the connection first leaves it an empty reply it may not
// resend. Idle connections are shut at stop() (wakeKeptAliveConnections), so tests do not wait.
constexpr time_t kKeepAliveSeconds = 10;

// Local time to the millisecond. Both parts come from one clock reading, so the fraction belongs
// to the second before it; 7 ms is padded to ".007".
std::string requestTimeText()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03lld", buf, static_cast<long long>(ms));
    return out;
}

// The title may be the `msg` of a fault, so it is escaped before it goes into the markup.
std::string htmlPage(int status, const std::string& title)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + std::to_string(status) + " " +
        escapeXmlText(title) + "</title></head><body><h1>" + std::to_string(status) + " " + escapeXmlText(title) +
        "</h1></body></html>";
}

// With the default error handler dump() throws on invalid UTF-8; here bad bytes are replaced, so
// texts that came from a client can still be reported.
std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool isLoopback(const std::string& addr)
{
    return addr == "::1" || addr.rfind("127.", 0) == 0 || addr == "::ffff:127.0.0.1";
}

// The ServerReply the fault kinds make of a normal reply.
PortalReply faultedReply(PortalReply reply, const Fault& fault)
{
    switch (fault.kind) {
    case FaultKind::Flag0:
        return PortalReply{0, fault.msg.empty() ? Json("操作失败") : Json(fault.msg), MsgForm::Text, fault.info};
    // The flag stays 1, so the client takes the reply for a success and meets the broken text when
    // it parses `msg`.
    case FaultKind::BadJson: return PortalReply{1, Json("{这不是JSON"), MsgForm::Text, ""};
    case FaultKind::WrongType:
        // A text answer becomes a number. In the other forms an array becomes an object and
        // anything else becomes an array, so the JSON stays valid and just its type is wrong.
        if (reply.form == MsgForm::Text)
            return PortalReply{1, Json(12345), MsgForm::Text, ""};
        reply.msg = reply.msg.is_array() ? Json{{"wrong", "type"}} : Json::array({1, 2, 3});
        return reply;
    default: return reply;
    }
}

}  // namespace

PeersServer::PeersServer(PeersOptions options) : m_options(std::move(options))
{
    // libxml2 wants its global setup done once before several threads parse. The flag is static,
    // so further servers in the same process skip it.
    static std::once_flag xmlInit;
    std::call_once(xmlInit, [] { xmlInitParser(); });
    // The latest added fault wins in FaultTable::take, so a later entry of the options goes before
    // an earlier one that matches the same request.
    for (const auto& f : m_options.faults)
        m_faults.add(f);
}

PeersServer::~PeersServer() { stop(); }

// Meaningful once start() has bound the port, since m_port is set there; with port 0 in the
// options the number is not known earlier.
std::string PeersServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string PeersServer::tlsBaseUrl() const { return "https://127.0.0.1:" + std::to_string(m_tlsPort); }

// Called at the end of start(), when the plain port is known and already served. If this throws,
// m_tlsServer is still unset and the plain server runs on until stop() or the destructor ends it.
void PeersServer::startTls()
{
    const TlsAuthority tls = TlsAuthority::loadOrCreate((std::filesystem::path(m_options.dataDir) / "tls").string());
    m_caFile = tls.caFile;
    auto server = std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str());
    if (!server->is_valid())
        throw std::runtime_error("peers: the TLS certificate cannot be used");
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_tcp_nodelay(true);  // as on the plain port (see start())
    // A failed bind to a chosen port is turned into -1, so that one check below covers both ways
    // of binding.
    m_tlsPort = m_options.tlsPort == 0
        ? server->bind_to_any_port("127.0.0.1")
        : (server->bind_to_port("127.0.0.1", m_options.tlsPort) ? m_options.tlsPort : -1);
    if (m_tlsPort <= 0)
        throw std::runtime_error("peers: cannot bind 127.0.0.1:" + std::to_string(m_options.tlsPort));
    // The callbacks lead to the plain port, not to this one: there the "/weibo/.*" route answers
    // them with a short page.
    WeiboSettings settings;
    settings.sinaRedirect = baseUrl() + "/weibo/sina/callback";
    settings.tencentCallback = baseUrl() + "/weibo/tencent/callback";
    m_weibo = std::make_unique<WeiboService>(settings);
    // The patterns accept any path, because WeiboService::handle decides which paths exist; what
    // it declines becomes a 404.
    server->Get(".*", [this](const auto& req, auto& res) { handleWeibo(req, res); });
    server->Post(".*", [this](const auto& req, auto& res) { handleWeibo(req, res); });
    m_tlsServer = std::move(server);
    m_tlsThread = std::thread([this] { m_tlsServer->listen_after_bind(); });
    // The library's stop() does nothing on a server that is not yet running, so a stop() right
    // after start() could otherwise leave the thread listening and the join waiting.
    while (!m_tlsServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Works like handleService, but just Html, Reply and BadJson change the answer here. Other kinds
// that get past takeFault, such as Empty or a released Stall, end in the platform's normal answer.
void PeersServer::handleWeibo(const httplib::Request& req, httplib::Response& res)
{
    auto started = std::chrono::steady_clock::now();
    RecordedRequest rec = record(req, "weibo");
    // The query and the kept mark are taken out before `rec` is moved into the request log.
    Json query = rec.query;
    const bool kept = rec.onConnection > 1;
    const long long arrival = logArrival(std::move(rec));
    std::string detail = "weibo";
    std::optional<Fault> fault;
    if (takeFault(req, res, "", query, started, arrival, kept, fault, detail) == Outcome::Dropped)
        return;
    FaultKind kind = fault ? fault->kind : FaultKind::Normal;
    if (kind == FaultKind::Html) {
        res.status = fault->status ? fault->status : 500;
        res.set_content(htmlPage(res.status, fault->msg.empty() ? "Internal Server Error" : fault->msg), kHtmlType);
    } else if (kind == FaultKind::Reply) {
        res.status = fault->status ? fault->status : 200;
        res.set_content(fault->body,
                        fault->contentType.empty() ? "text/plain; charset=utf-8" : fault->contentType.c_str());
    } else if (kind == FaultKind::BadJson) {
        res.status = 200;
        // The object is left open on purpose, so the text breaks off where a parser still expects
        // more.
        res.set_content("{\"error_code\": 200", kJsonType);
    } else if (!m_weibo->handle(req, res)) {
        res.status = 404;
        res.set_content(htmlPage(404, "Not Found"), kHtmlType);
    }
    // The request line may carry codes, verifiers and tokens: only the path is logged.
    logLine(req, res.status, detail, millisecondsSince(started));
}

// Returns the bound port. The order matters: bind, build the services on the port's number,
// register the routes, listen, then open the TLS port.
int PeersServer::start()
{
    // stop() leaves m_server set, so one object can be started once and a second start() throws
    // even after a stop().
    if (m_server)
        throw std::runtime_error("peers: already started");
    if (m_options.dataDir.empty())
        throw std::runtime_error("peers: a data folder is required");
    std::filesystem::create_directories(m_options.dataDir);

    m_server = std::make_unique<httplib::Server>();
    // Stalled requests each hold a worker; leave room for the client's four at once per centre and
    // several centres.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    // An answer goes out in several writes (headers, then body): with Nagle's rule the last one
    // waits for the client's delayed acknowledgement of the first, 40 ms on a kept-open
    // connection, and every request of every test and tour would pay it.
    m_server->set_tcp_nodelay(true);
    // Port 0 lets the system choose a free port, so several servers can run side by side.
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        // Clearing the server makes stop() a no-op after the failed bind and lets start() be tried
        // again.
        m_server.reset();
        throw std::runtime_error("peers: cannot bind 127.0.0.1:" + std::to_string(m_options.port));
    }

    // From here on baseUrl() is valid. The sample data is built with it, so this cannot move above
    // the bind.
    m_data = std::make_unique<SampleData>(baseUrl());
    m_store = std::make_unique<PortalStore>((std::filesystem::path(m_options.dataDir) / "portal.sqlite").string(),
                                            m_options.demoUser, m_options.demoPassword);
    m_keys = std::make_unique<PaymentKeys>(
        PaymentKeys::loadOrCreate((std::filesystem::path(m_options.dataDir) / "keys").string()));
    m_portal = std::make_unique<PortalService>(*m_data, *m_store, *m_keys,
                                               PortalSettings{m_options.accountId, m_options.keycode});
    m_portal->seedStore();
    m_pictures = std::make_unique<Pictures>(*m_data, (std::filesystem::path(m_options.dataDir) / "pictures").string());
    m_maps = std::make_unique<MapService>(*m_data);
    m_video = std::make_unique<VideoService>(*m_data);

    // The routes are registered, and the services they call are built, before the listening thread
    // starts. A request accepted from then on finds both in place, and no handler list changes
    // while workers read it.
    routes();
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    startTls();
    return m_port;
}

namespace {

// Wakes the workers that hold a kept-alive connection to `port`. The HTTP library's worker waits
// out the whole keep-alive time on an idle connection before it notices the server has stopped,
// so every stop (and every test's end) would cost that much. Each connected socket of ours is
// taken through a duplicate of its descriptor, so a number closed and reused meanwhile is judged
// by what it is now; shutting one down makes its worker read the end at once.
void wakeKeptAliveConnections(int port)
{
    // With the error code given, a /proc that cannot be opened yields an empty loop, not an
    // exception; then the connections just run out their keep-alive time.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        // The descriptor may have been closed since it was listed, the one used for the listing
        // included; the duplication then fails and the entry is skipped.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            continue;
        sockaddr_in local{}, remote{};
        socklen_t localSize = sizeof local, remoteSize = sizeof remote;
        // The local port must be ours, which leaves out the client's end when the client lives in
        // the same process: there our port is the remote one. The listening socket has our local
        // port too, but no peer, so getpeername fails and it is left alone.
        if (::getsockname(own, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == port && ::getpeername(own, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0)
            ::shutdown(own, SHUT_RDWR);
        ::close(own);
    }
}

}  // namespace

// Can be called again, and before start(): the first call on a started server does the work and
// others return at once, even while the first is still joining. Not to be called from a request
// handler, because the join waits for the workers and the handler would wait for itself.
void PeersServer::stop()
{
    {
        std::lock_guard lock(m_waitMutex);
        if (m_stopped || !m_server)
            return;
        m_stopped = true;
        m_stopping = true;
    }
    // Stalled and delayed handlers wait on this condition. They have to wake and return first, or
    // the library's workers would never finish and the join below would hang on an unlimited
    // stall.
    m_waitCv.notify_all();
    // The server is stopped before its idle connections are shut, so a woken worker sees the end
    // of the server and does not wait for a next request.
    m_server->stop();
    wakeKeptAliveConnections(m_port);
    if (m_thread.joinable())
        m_thread.join();
    if (m_tlsServer) {
        m_tlsServer->stop();
        wakeKeptAliveConnections(m_tlsPort);
    }
    if (m_tlsThread.joinable())
        m_tlsThread.join();
}

// A counter is used and not a flag, so nothing has to be set back. A request that noted 4 on
// arrival is let go when the counter becomes 5; one that arrives afterwards notes 5 and stalls
// until the next release.
void PeersServer::releaseStalled()
{
    {
        std::lock_guard lock(m_waitMutex);
        ++releaseGeneration_;
    }
    m_waitCv.notify_all();
}

// Brings back the seeded store and empties the faults, the request log and the platforms' state.
// Ports, keys and open connections stay, and requests that are already stalled are not released.
void PeersServer::reset()
{
    m_store->reset();
    m_portal->seedStore();
    m_faults.clear();
    m_requests.clear();
    if (m_weibo)
        m_weibo->reset();
}

void PeersServer::routes()
{
    auto& s = *m_server;
    // Catches what a handler on the plain port throws. The client gets a plain 500 page, while the
    // exception's text goes to the log alone.
    s.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(htmlPage(500, "Internal Server Error"), kHtmlType);
        logLine(req, 500, "exception: " + what, 0);
    });
    // The library tries patterns in the order of registration and each must match the whole path.
    // So the control routes come first and the catch-all last, and "/maps" does not take
    // "/maps/api/geocode/json".
    s.Get("/_peers/.*", [this](const auto& req, auto& res) { handleControl(req, res); });
    s.Post("/_peers/.*", [this](const auto& req, auto& res) { handleControl(req, res); });
    s.Delete("/_peers/.*", [this](const auto& req, auto& res) { handleControl(req, res); });
    std::string portal = std::string(kPortalPath);
    std::string pattern;
    // The path is used as a regular expression, so each dot gets a backslash: "a.b" becomes "a\.b"
    // and no longer matches "axb". Other special characters are not handled, so kPortalPath must
    // hold none.
    for (char c : portal) {
        if (c == '.')
            pattern += '\\';
        pattern += c;
    }
    s.Post(pattern, [this](const auto& req, auto& res) { handlePortal(req, res); });
    s.Get(pattern, [this](const auto& req, auto& res) { handlePortal(req, res); });
    s.Get("/pictures/.*", [this](const auto& req, auto& res) { handleService(req, res, "pictures"); });
    s.Get("/maps/api/geocode/json", [this](const auto& req, auto& res) { handleService(req, res, "geocode"); });
    s.Get("/maps", [this](const auto& req, auto& res) { handleService(req, res, "directions"); });
    s.Get("/ip", [this](const auto& req, auto& res) { handleService(req, res, "ip"); });
    s.Get("/pages/.*", [this](const auto& req, auto& res) { handleService(req, res, "pages"); });
    s.Get("/player/.*", [this](const auto& req, auto& res) { handleService(req, res, "video"); });
    s.Get("/weibo/.*", [this](const auto& req, auto& res) { handleService(req, res, "weibo_redirect"); });
    // Unknown paths are recorded and can be given faults like known ones before they end in a 404,
    // so a wrong address used by the client shows up in the request log.
    s.Get(".*", [this](const auto& req, auto& res) { handleService(req, res, "other"); });
    s.Post(".*", [this](const auto& req, auto& res) { handleService(req, res, "other"); });
}

// Gives 1 for the first request on a connection, 2 for the second and so on; above 1 counts as
// kept-alive. It must run once per request, on the worker that serves it: a second call would
// count the same request twice and make a new connection look kept.
int PeersServer::requestOnConnection(const httplib::Request& req)
{
    // The HTTP library serves a kept-alive connection on one worker thread, request after
    // request, until it closes; so a request from the same two ports as this thread's last one
    // came on the same connection. (Another connection from the same client port would first
    // need the client to go through its whole range of ports.)
    struct Last {
        int remotePort = -1;
        int localPort = -1;
        int count = 0;
    };
    // Each worker has its own copy, so no lock is needed although the function is called from many
    // threads.
    thread_local Last last;
    if (req.remote_port == last.remotePort && req.local_port == last.localPort)
        return ++last.count;
    last = {req.remote_port, req.local_port, 1};
    return 1;
}

RecordedRequest PeersServer::record(const httplib::Request& req, const std::string& service) const
{
    RecordedRequest r;
    r.onConnection = requestOnConnection(req);
    r.time = requestTimeText();
    r.service = service;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    r.query = Json::object();
    // A parameter given twice keeps its last value, as each assignment overwrites the one before.
    for (const auto& [k, v] : req.params)
        r.query[k] = v;
    r.headers = Json::object();
    for (const auto& [k, v] : req.headers) {
        // The library itself adds these four entries to the headers; the client did not send them,
        // so they stay out of the record.
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
            continue;
        // A repeated header is joined into one text, so "a" and "b" are recorded as "a, b".
        if (r.headers.contains(k))
            r.headers[k] = r.headers[k].get<std::string>() + ", " + v;
        else
            r.headers[k] = v;
    }
    r.body = req.body;
    return r;
}

// Gives true when the full time has passed and false when the server is stopping. A
// releaseStalled() also wakes the wait, but the condition is still false then and the rest of the
// delay is waited out.
bool PeersServer::waitInterruptibly(int ms)
{
    std::unique_lock lock(m_waitMutex);
    m_waitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    return !m_stopping;
}

// The counter is read before the request shows in the log. A test may see the request there and
// release at once: with 4 noted and the counter now 5, the stall ends immediately. Read after the
// add, the counter could already be 5, and the request would wait for a release that has been and
// gone.
long long PeersServer::logArrival(RecordedRequest rec)
{
    long long generation = 0;
    {
        std::lock_guard lock(m_waitMutex);
        generation = releaseGeneration_;
    }
    m_requests.add(std::move(rec));
    return generation;
}

// Carries out the waiting and closing part of a fault. Answer means the caller goes on to build a
// reply, Dropped that the connection is already shut down and nothing more may be sent.
PeersServer::Outcome PeersServer::delayOrDrop(const httplib::Request& req, const Fault& fault,
                                              const std::string& operate, long long arrival)
{
    if (fault.kind == FaultKind::Stall) {
        // Held until released or stopped; `ms` bounds the hold when given. A release since the
        // request arrived counts, however late its stall began.
        std::unique_lock lock(m_waitMutex);
        // Both values change under m_waitMutex, which the wait holds whenever it checks them, so a
        // release between the check and the sleep cannot be missed.
        auto released = [&] { return m_stopping || releaseGeneration_ != arrival; };
        if (fault.delayMs > 0)
            m_waitCv.wait_for(lock, std::chrono::milliseconds(fault.delayMs), released);
        else
            m_waitCv.wait(lock, released);
        // A stop closes the connection without an answer, while a release or the end of the time
        // limit leads on to the normal answer.
        if (m_stopping) {
            // The search through the descriptors needs none of the guarded state, so the lock is
            // given up and other waiting requests can go on.
            lock.unlock();
            dropConnection(req);
            return Outcome::Dropped;
        }
        return Outcome::Answer;
    }
    // The delay applies to every kind but Stall, before the kind itself acts: a Drop with 300 ms
    // keeps the client waiting for 300 ms and then closes.
    if (fault.delayMs > 0 && !waitInterruptibly(fault.delayMs)) {
        dropConnection(req);
        return Outcome::Dropped;
    }
    // A portal operation's drop_after acts once the operation is done (handlePortal).
    // drop_kept was taken only for a request on a kept-alive connection (FaultTable::take).
    if (fault.kind == FaultKind::Drop || fault.kind == FaultKind::DropKept ||
        (fault.kind == FaultKind::DropAfter && operate.empty())) {
        dropConnection(req);
        return Outcome::Dropped;
    }
    return Outcome::Answer;
}

// Fills `fault` for the caller, which still has to spoil the answer itself when the outcome is
// Answer, and adds the fault's name to `detail` for the log line. On Dropped the log line is
// already written and the caller just returns.
PeersServer::Outcome PeersServer::takeFault(const httplib::Request& req, httplib::Response& res,
                                            const std::string& operate, const Json& args,
                                            std::chrono::steady_clock::time_point started, long long arrival,
                                            bool keptConnection, std::optional<Fault>& fault, std::string& detail)
{
    // This uses up one turn of a counted fault, so it may run once per request.
    fault = m_faults.take(operate, req.path, args, keptConnection);
    if (!fault)
        return Outcome::Answer;
    detail += std::string(" [") + faultKindName(fault->kind) + "]";
    if (delayOrDrop(req, *fault, operate, arrival) == Outcome::Answer)
        return Outcome::Answer;
    // The library still writes out some response after the handler returns. The socket is shut
    // down by then, so the client sees none of it; the log shows status 0 for "no answer".
    res.status = 500;
    res.set_header("Connection", "close");
    logLine(req, 0, detail + " dropped", millisecondsSince(started));
    return Outcome::Dropped;
}

void PeersServer::dropConnection(const httplib::Request& req) const
{
    // httplib does not hand out the connection's socket, so it is found by its two ports and shut
    // down; the client then sees the connection closed with no answer at all.
    long maxFd = sysconf(_SC_OPEN_MAX);
    // The search begins after the three standard streams and ends at 65536, so that a very high
    // limit on open files does not make each drop slow.
    for (int fd = 3; fd < maxFd && fd < 65536; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        // Files, pipes and other descriptors that are no IPv4 socket fail here and are passed
        // over.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
            continue;
        // The plain port's connections and the TLS port's (the microblog platforms) alike.
        if (ntohs(local.sin_port) != m_port && ntohs(local.sin_port) != m_tlsPort)
            continue;
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
            continue;
        // The client's port tells its connection from the others on our ports. The socket is shut
        // down but not closed: the descriptor belongs to the library, which closes it later, and
        // by then a number closed here could stand for another connection.
        if (ntohs(peer.sin_port) != req.remote_port)
            continue;
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
}

void PeersServer::logLine(const httplib::Request& req, int status, const std::string& detail, long long ms)
{
    // `status` is 0 for a dropped connection. The mutex below keeps lines of different workers
    // from running into each other.
    if (!m_options.logRequests)
        return;
    // Only the operation is named: arguments carry the access key and passwords.
    std::lock_guard lock(m_logMutex);
    std::cerr << "peers: " << req.method << ' ' << req.path << ' ' << detail << (detail.empty() ? "" : " ") << status
              << ' ' << ms << "ms" << std::endl;
}

// Parses the SOAP request before logging it, so the record carries the operation and its
// arguments. Then come the fault's waiting or closing part, the operation itself and last the
// fault's effect on the answer.
void PeersServer::handlePortal(const httplib::Request& req, httplib::Response& res)
{
    auto started = std::chrono::steady_clock::now();
    RecordedRequest rec = record(req, "portal");
    SoapRequest soap = parseSoapRequest(req.body);
    rec.action = soap.action;
    rec.operate = soap.operate;
    rec.argsText = soap.args;
    // Parsing without exceptions marks bad text as discarded. That is no real JSON value, so it is
    // replaced by null, which the log can store and the fault match can look at; argsText keeps
    // the text as sent.
    rec.args = Json::parse(soap.args, nullptr, false);
    if (rec.args.is_discarded())
        rec.args = nullptr;
    Json args = rec.args;
    const bool kept = rec.onConnection > 1;
    const long long arrival = logArrival(std::move(rec));

    std::string detail = soap.operate.empty() ? "-" : soap.operate;
    std::optional<Fault> fault;
    // Passing the operation's name makes drop_after wait until the work is done. With no name the
    // connection was already closed in delayOrDrop.
    if (takeFault(req, res, soap.operate, args, started, arrival, kept, fault, detail) == Outcome::Dropped)
        return;

    FaultKind kind = fault ? fault->kind : FaultKind::Normal;
    PortalReply reply;
    // A request without the right shape never reaches the portal and is refused with flag 0. For a
    // Flag0 fault the reply stays at its default here and is filled in by faultedReply further
    // down.
    if (!soap.wellFormed || soap.action != "doAct" || !soap.hasOperate || !soap.hasArgs)
        reply = PortalReply{0, Json("请求格式错误"), MsgForm::Text, ""};
    else if (kind != FaultKind::Flag0)
        // A refusal ("flag" 0) leaves the operation undone, as the portal's own refusals do; the
        // other fault kinds spoil the answer to an operation that did take place.
        reply = m_portal->handle(soap.operate, soap.args);

    // The operation has changed the store by now, so a client that sends the request again makes
    // the portal do it a second time.
    if (kind == FaultKind::DropAfter) {
        dropConnection(req);
        res.status = 500;
        res.set_header("Connection", "close");
        logLine(req, 0, detail + " flag=" + std::to_string(reply.flag) + " dropped", millisecondsSince(started));
        return;
    }
    switch (kind) {
    case FaultKind::SoapFault:
        res.status = 500;
        res.set_content(soapFaultEnvelope("soap:Server", fault->msg.empty() ? "Internal Server Error" : fault->msg),
                        kXmlType);
        break;
    case FaultKind::Empty:
        res.status = fault->status ? fault->status : 200;
        res.set_content("", kXmlType);
        break;
    case FaultKind::NoMarkers:
        res.status = 200;
        res.set_content(soapReplyWithoutMarkers(PortalService::serverReplyText(reply), baseUrl()), kXmlType);
        break;
    case FaultKind::Html:
        res.status = fault->status ? fault->status : 500;
        res.set_content(htmlPage(res.status, fault->msg.empty() ? "Internal Server Error" : fault->msg), kHtmlType);
        break;
    // A portal answer is never a picture, so NotImage acts here like Reply.
    case FaultKind::Reply:
    case FaultKind::NotImage:
        res.status = fault->status ? fault->status : 200;
        res.set_content(fault->body, fault->contentType.empty() ? kXmlType : fault->contentType.c_str());
        break;
    // Takes the normal case and the kinds that change the reply inside a proper envelope.
    // faultedReply hands back the reply unchanged for the others, such as a Stall that was
    // released.
    default:
        if (fault)
            reply = faultedReply(std::move(reply), *fault);
        // A refusal also travels with HTTP status 200; the client learns of it from the flag
        // inside the envelope.
        res.status = 200;
        res.set_content(soapReplyEnvelope(PortalService::serverReplyText(reply), baseUrl()), kXmlType);
    }
    logLine(req, res.status, detail + " flag=" + std::to_string(reply.flag), millisecondsSince(started));
}

// Answers everything on the plain port but the portal and the control paths. `service` is the name
// given in routes(): it goes into the record and the log and picks the normal answer.
void PeersServer::handleService(const httplib::Request& req, httplib::Response& res, const std::string& service)
{
    auto started = std::chrono::steady_clock::now();
    RecordedRequest rec = record(req, service);
    Json query = rec.query;
    const bool kept = rec.onConnection > 1;
    const long long arrival = logArrival(std::move(rec));
    std::string detail = service;
    std::optional<Fault> fault;
    // The operation is empty, so faults are matched by path and by the query in place of the
    // arguments, and drop_after closes at once.
    if (takeFault(req, res, "", query, started, arrival, kept, fault, detail) == Outcome::Dropped)
        return;
    FaultKind kind = fault ? fault->kind : FaultKind::Normal;
    switch (kind) {
    case FaultKind::SoapFault:
        res.status = 500;
        res.set_content(soapFaultEnvelope("soap:Server", "Internal Server Error"), kXmlType);
        break;
    case FaultKind::Empty:
        res.status = fault->status ? fault->status : 200;
        res.set_content("", service == "pictures" ? "image/png" : "text/plain");
        break;
    case FaultKind::Html:
        res.status = fault->status ? fault->status : 500;
        res.set_content(htmlPage(res.status, fault->msg.empty() ? "Internal Server Error" : fault->msg), kHtmlType);
        break;
    case FaultKind::NotImage:
        res.status = fault->status ? fault->status : 200;
        res.set_content(fault->body.empty() ? std::string("this is not a picture") : fault->body,
                        fault->contentType.empty() ? "image/png" : fault->contentType.c_str());
        break;
    case FaultKind::Reply:
        res.status = fault->status ? fault->status : 200;
        res.set_content(fault->body,
                        fault->contentType.empty() ? "text/plain; charset=utf-8" : fault->contentType.c_str());
        break;
    case FaultKind::BadJson:
        res.status = 200;
        // The array is never closed, so the text fails to parse although it begins like a good
        // geocoding answer.
        res.set_content("{\"status\": \"OK\", \"results\": [", service == "geocode" ? kJsonType : "text/plain");
        break;
    case FaultKind::WrongType:
        res.status = 200;
        // Valid JSON, but an array where the geocoding answer is an object.
        res.set_content("[\"OK\"]", kJsonType);
        break;
    default:
        if (service == "pictures") {
            // The name is the path after the prefix: "/pictures/a/b.png" asks for "a/b.png".
            auto picture = m_pictures->get(req.path.substr(std::string("/pictures/").size()));
            if (picture) {
                res.status = 200;
                res.set_content(std::move(picture->bytes), picture->contentType.c_str());
            } else {
                res.status = 404;
                res.set_content(htmlPage(404, "Not Found"), kHtmlType);
            }
        } else if (service == "geocode") {
            res.status = 200;
            // When both parameters are given, `latlng` decides. A missing `address` is read as an
            // empty text, which geocode answers with INVALID_REQUEST.
            res.set_content(req.has_param("latlng") ? m_maps->reverseGeocode(req.get_param_value("latlng"))
                                                    : m_maps->geocode(req.get_param_value("address")),
                            kJsonType);
        } else if (service == "directions") {
            res.status = 200;
            res.set_content(m_maps->directionsPage(req.get_param_value("saddr"), req.get_param_value("daddr")),
                            kHtmlType);
        } else if (service == "video") {
            auto answer = m_video->get(req.path);
            res.status = answer ? 200 : 404;
            if (answer)
                res.set_content(std::move(answer->body), answer->contentType.c_str());
            else
                res.set_content(htmlPage(404, "Not Found"), kHtmlType);
        } else if (service == "ip") {
            res.status = 200;
            res.set_content(kPublicAddress, "text/plain; charset=utf-8");
        } else if (service == "weibo_redirect") {
            // The target of the callbacks set in startTls(). The page is the same whatever the
            // query holds; the query itself is kept in the request log.
            res.status = 200;
            res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>授权</title></head><body>"
                            "<p>正在返回应用……</p></body></html>",
                            kHtmlType);
        } else if (service == "pages" && req.path != "/pages/missing.html") {
            res.status = 200;
            res.set_content(m_data->webPage(req.path.substr(std::string("/pages/").size())), kHtmlType);
        } else {
            // Besides unknown paths, "/pages/missing.html" ends here: the one page name that gives
            // a 404, for a client that follows a dead link.
            res.status = 404;
            res.set_content(htmlPage(404, "Not Found"), kHtmlType);
        }
    }
    logLine(req, res.status, detail, millisecondsSince(started));
}

// Control requests are neither recorded nor given faults, so a test can steer the server under any
// fault without adding to the log it examines.
void PeersServer::handleControl(const httplib::Request& req, httplib::Response& res)
{
    auto reply = [&](int status, const Json& body) {
        res.status = status;
        res.set_content(dumpJson(body), kJsonType);
    };
    // Counted, though not recorded: a request after it on the same connection is a kept one.
    requestOnConnection(req);
    if (!isLoopback(req.remote_addr)) {
        reply(403, {{"error", "the control endpoint answers loopback peers only"}});
        logLine(req, 403, "control", 0);
        return;
    }
    const std::string& p = req.path;
    const std::string& m = req.method;
    if (p == "/_peers/health" && m == "GET") {
        reply(200, {{"ok", true}, {"port", m_port}});
    } else if (p == "/_peers/requests" && m == "GET") {
        // Without `since` the listing starts from 0.
        long long since = 0;
        try {
            if (req.has_param("since"))
                since = std::stoll(req.get_param_value("since"));
        } catch (const std::exception&) {
            reply(400, {{"error", "since is a number"}});
            return;
        }
        res.status = 200;
        res.set_content(m_requests.sinceJson(since).dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
    } else if (p == "/_peers/requests" && m == "DELETE") {
        m_requests.clear();
        reply(200, {{"ok", true}});
    } else if (p == "/_peers/faults" && m == "GET") {
        res.status = 200;
        res.set_content(m_faults.list().dump(), kJsonType);
    } else if (p == "/_peers/faults" && m == "DELETE") {
        m_faults.clear();
        reply(200, {{"ok", true}});
    } else if (p == "/_peers/faults" && m == "POST") {
        nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_discarded()) {
            reply(400, {{"error", "the body is not JSON"}});
        } else {
            // A single fault is wrapped in an array, so one object and a list of them take the
            // same way.
            if (!body.is_array())
                body = nlohmann::json::array({body});
            // All entries are read before the first is added, so one bad description leaves the
            // fault table as it was.
            std::vector<Fault> parsed;
            std::string error;
            for (const auto& f : body) {
                auto fault = faultFromJson(f, error);
                if (!fault)
                    break;
                parsed.push_back(*fault);
            }
            // Fewer parsed faults than entries means the loop broke off, and `error` then
            // describes the entry that failed. An empty list passes and gives an empty list of
            // ids.
            if (parsed.size() != body.size()) {
                reply(400, {{"error", error}});
            } else {
                Json ids = Json::array();
                // The ids come in the order of the entries. Since the latest added fault wins, the
                // last of two entries for the same target acts first.
                for (auto& f : parsed)
                    ids.push_back(m_faults.add(std::move(f)));
                reply(200, {{"ids", ids}});
            }
        }
    } else if (p == "/_peers/release" && m == "POST") {
        releaseStalled();
        reply(200, {{"ok", true}});
    } else if (p == "/_peers/messages" && m == "POST") {
        // A notification message sent to one phone, as the portal's back office would.
        nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
        // A body that is not JSON, a missing key and a value of another type all read as an empty
        // text, so the check below refuses them together. `url` and `time` may be empty and are
        // passed on as they are.
        auto field = [&](const char* key) {
            return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>()
                                                                                   : std::string();
        };
        if (field("token").empty() || field("content").empty()) {
            reply(400, {{"error", "token and content are required texts"}});
        } else {
            long long id = m_store->addDeviceMessage(field("token"), field("content"), field("url"), field("time"));
            reply(200, {{"id", std::to_string(id)}});
        }
    } else if (p == "/_peers/reset" && m == "POST") {
        reset();
        reply(200, {{"ok", true}});
    } else if (p.rfind("/_peers/events/", 0) == 0 && m == "GET") {
        // The rest of the path after the prefix is the key that the store's events are looked up
        // by.
        reply(200, m_store->events(p.substr(std::string("/_peers/events/").size())));
    } else if (p == "/_peers/keys" && m == "GET") {
        reply(200,
              {{"merchant_private_key", m_keys->merchantPrivateKey},
               {"merchant_public_key", m_keys->merchantPublicKey},
               {"payclient_private_key", m_keys->payClientPrivateKey},
               {"payclient_public_key", m_keys->payClientPublicKey}});
    } else if (p == "/_peers/weibo/statuses" && m == "GET") {
        reply(200, m_weibo->statusesJson());
    } else if (p == "/_peers/weibo/expire" && m == "POST") {
        m_weibo->expireTokens();
        reply(200, {{"ok", true}});
    } else {
        reply(404, {{"error", "no such control"}});
    }
    logLine(req, res.status, "control", 0);
}

}  // namespace peers
