#pragma once
// The real transport, on libcurl multi handles, so connections to the same server are kept and
// reused. Transfers started on the main loop's thread are driven by that loop itself: the loop
// sleeps on their sockets, and the request leaves and its answer is read without a hand-over to
// another thread (each hand-over costs a thread's wake-up, about as long as a small request on a
// kept connection). Outcomes are posted to the loop. Callers that block (sendSynchronous, from
// worker threads) are served by a worker thread of the transport's own, started on first use.
//
// What every transfer gets, whatever the caller asks: only http and https, also
// on redirects; TLS peer and host checks on; gzip and deflate accepted and
// decoded; redirects followed up to the request's limit; a time-out that counts
// the time during which nothing moved; a request sent at most once never rides
// on a kept connection.
//
// The one setting it reads (ca_file, one more authority to trust) is read when
// the transport is made; a transport made later sees a changed setting.

#include "platform/net/HttpTransport.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TransferDriver;

class CurlTransport final : public HttpTransport {
public:
    CurlTransport();
    // Abandons what is still running (no completion runs) and joins the worker, if it started.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    TransferId start(const HttpRequestSpec& spec, Completion done) override;
    void cancel(TransferId id) override;
    HttpResult sendSynchronous(const HttpRequestSpec& spec) override;
    // Ends the transfers the loop drives, and the worker with its own.
    void shutDown() override;

private:
    class Worker;
    Worker& worker();

    const std::string m_caFile;
    std::atomic<bool> m_shutDown = false;
    // The loops' drivers this transport has started transfers on (main thread).
    std::vector<std::weak_ptr<TransferDriver>> m_drivers;
    std::mutex m_workerMutex;
    std::unique_ptr<Worker> m_worker;
};

// Starts libcurl and the TLS library under it on a thread of its own, while the process does its
// other first work: OpenSSL's start (its configuration file, its tables of ciphers and errors)
// took about a quarter of the launch sequence's own work on the main thread, just before the
// first request left. A transfer that comes meanwhile waits for what is still under way. Made
// before any transport is; the destructor waits for the thread, so that a process ending at once
// never runs its exit handlers beside it.
class TransportStartedAhead {
public:
    TransportStartedAhead();
    ~TransportStartedAhead();
    TransportStartedAhead(const TransportStartedAhead&) = delete;
    TransportStartedAhead& operator=(const TransportStartedAhead&) = delete;

private:
    std::thread m_thread;
};
