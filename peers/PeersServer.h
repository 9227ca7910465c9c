#pragma once
// The local outside world on one loopback port: the portal's SOAP endpoint, the picture host, the
// map service, the what-is-my-IP service and a few web pages, with per-request faults, a record of
// every request, and a control endpoint under /_peers/ that answers loopback peers only.
//
// Control endpoint (JSON):
//   GET    /_peers/health             {"ok":true,"port":N}
//   GET    /_peers/requests?since=N   the recorded requests after number N
//   DELETE /_peers/requests           forget the record
//   POST   /_peers/faults             one fault object or an array of them → {"ids":[...]}
//   GET    /_peers/faults             the faults in force
//   DELETE /_peers/faults             back to normal answers
//   POST   /_peers/release            let every stalled request go on
//   POST   /_peers/reset              sample state again, no faults, empty record
//   GET    /_peers/events/<kind>      devicebook, flowcount, msg_clickurl or feedback rows kept
//   POST   /_peers/messages           {"token","content","url"}: a notification message to one phone → {"id"}
//   GET    /_peers/keys               the test payment keys (for the payment-client stand-in)
//   GET    /_peers/weibo/statuses     what the two microblog platforms received
//   POST   /_peers/weibo/expire       every microblog token issued so far is expired
//
// A second loopback port serves TLS (a throw-away authority made on first start, <data>/tls/):
// the two microblog open platforms (peers/WeiboService.h). The plain port serves the client's
// registered redirect pages under /weibo/.

#include "peers/Fault.h"
#include "peers/RequestLog.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace peers {

class SampleData;
class PortalStore;
class PortalService;
class Pictures;
class MapService;
class VideoService;
class WeiboService;
struct PaymentKeys;

struct PeersOptions {
    int port = 0;  // 0 = any free port
    int tlsPort = 0;  // the TLS port; 0 = any free port
    std::string dataDir;  // required: database, picture cache, test keys
    std::string keycode = "TPk3yc0deL0ca1x9";  // the client's default setting (resources/settings.plist)
    std::string accountId = "450";
    std::string demoUser = "13800138000";
    std::string demoPassword = "demo123456";
    bool logRequests = true;  // one line per request on stderr
    std::vector<Fault> faults;  // in force from the start
};

class PeersServer {
public:
    explicit PeersServer(PeersOptions options);
    ~PeersServer();
    PeersServer(const PeersServer&) = delete;
    PeersServer& operator=(const PeersServer&) = delete;

    // Binds 127.0.0.1, starts serving on a thread of its own and returns the port.
    // Throws std::runtime_error when the port cannot be bound or the data folder cannot be used.
    int start();
    // Wakes stalled requests (their connections are dropped), stops and joins. Idempotent.
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const;
    int tlsPort() const { return m_tlsPort; }
    std::string tlsBaseUrl() const;
    // The authority's certificate the client must trust for the TLS port.
    const std::string& caFile() const { return m_caFile; }
    WeiboService& weibo() { return *m_weibo; }

    FaultTable& faults() { return m_faults; }
    RequestLog& requests() { return m_requests; }
    // The members' state (accounts, device registrations, messages to phones ...).
    PortalStore& store() { return *m_store; }
    // Frees every stalled request that has arrived (is in the request log) by now; one arriving
    // later stalls until the next release.
    void releaseStalled();
    void reset();

private:
    enum class Outcome { Answer, Dropped };

    void routes();
    void handlePortal(const httplib::Request& req, httplib::Response& res);
    void handleControl(const httplib::Request& req, httplib::Response& res);
    void handleService(const httplib::Request& req, httplib::Response& res, const std::string& service);
    void handleWeibo(const httplib::Request& req, httplib::Response& res);
    void startTls();

    // Takes the fault for this request and applies its delay, stall or drop; Dropped means the
    // connection is gone and the request is logged. `arrival` is what logArrival returned.
    // `keptConnection`: the request came on a connection that carried an earlier one.
    Outcome takeFault(const httplib::Request& req, httplib::Response& res, const std::string& operate,
                      const nlohmann::ordered_json& args, std::chrono::steady_clock::time_point started,
                      long long arrival, bool keptConnection, std::optional<Fault>& fault, std::string& detail);
    // The request's place on its connection (1: the connection's first); called once per request.
    static int requestOnConnection(const httplib::Request& req);
    RecordedRequest record(const httplib::Request& req, const std::string& service) const;
    // Adds the request to the log and returns the release generation it arrived in: a release
    // that comes after the log holds the request (what a test waits for before it releases) frees
    // it, even if its stall has not begun yet.
    long long logArrival(RecordedRequest rec);
    // Applies the delay, stall and drop parts of a fault; Dropped means the connection is gone.
    // `operate` is empty for requests that are no portal operation; `arrival` is what logArrival
    // returned.
    Outcome delayOrDrop(const httplib::Request& req, const Fault& fault, const std::string& operate, long long arrival);
    bool waitInterruptibly(int ms);  // false when the server is stopping
    void dropConnection(const httplib::Request& req) const;
    void logLine(const httplib::Request& req, int status, const std::string& detail, long long ms);

    PeersOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    std::unique_ptr<SampleData> m_data;
    std::unique_ptr<PortalStore> m_store;
    std::unique_ptr<PortalService> m_portal;
    std::unique_ptr<Pictures> m_pictures;
    std::unique_ptr<MapService> m_maps;
    std::unique_ptr<VideoService> m_video;
    std::unique_ptr<PaymentKeys> m_keys;
    std::unique_ptr<WeiboService> m_weibo;
    std::unique_ptr<httplib::Server> m_tlsServer;
    std::thread m_tlsThread;
    int m_tlsPort = 0;
    std::string m_caFile;

    FaultTable m_faults;
    RequestLog m_requests;

    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;
    long long releaseGeneration_ = 0;
    bool m_stopping = false;
    bool m_stopped = false;
    std::mutex m_logMutex;
};

}  // namespace peers
