#pragma once
// The seam between request queues and the wire. The real transport runs every
// transfer on one libcurl worker thread; the fake one (FakeTransport.h) lets
// tests end transfers by hand, on the main thread, without any thread.

#include "platform/net/HttpMessage.h"

#include <cstdint>
#include <functional>
#include <memory>

class HttpTransport {
public:
    using TransferId = std::uint64_t;
    // Receives the outcome on the main run loop.
    using Completion = std::function<void(HttpResult)>;

    virtual ~HttpTransport() = default;

    // Main thread. Starts a transfer and returns at once. `done` runs exactly
    // once on the main run loop, on a later turn, unless cancel() comes first.
    virtual TransferId start(const HttpRequestSpec& spec, Completion done) = 0;
    // Main thread. Abandons the transfer: its completion never runs (it is
    // destroyed on the calling thread). Unknown or ended ids are ignored.
    virtual void cancel(TransferId id) = 0;
    // Any thread but the main one (image downloads, lookups on worker threads).
    // Blocks until the transfer ends; needs no run loop.
    virtual HttpResult sendSynchronous(const HttpRequestSpec& spec) = 0;

    // The application's end, from any thread: every transfer ends now, without waiting for its
    // server. Started ones never complete (their completions are dropped on the calling thread),
    // synchronous callers return at once as cancelled, and so do transfers asked for later.
    // The base does nothing.
    virtual void shutDown() { }

    // The transport new requests and queues use: the process-wide libcurl one,
    // started on first use, unless a test installed another.
    static std::shared_ptr<HttpTransport> shared();
    static void setShared(std::shared_ptr<HttpTransport> transport);
    // shutDown() of the shared transport, when there is one.
    static void shutDownShared();
};
