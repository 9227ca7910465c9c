#pragma once
// The real transport: every transfer runs on one worker thread that drives a
// libcurl multi handle, so connections to the same server are kept and reused.
// Outcomes are posted to the main run loop (start) or handed to the waiting
// caller (sendSynchronous).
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

#include <memory>

class CurlTransport final : public HttpTransport {
public:
    CurlTransport();
    // Abandons what is still running (no completion runs) and joins the worker.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    TransferId start(const HttpRequestSpec& spec, Completion done) override;
    void cancel(TransferId id) override;
    HttpResult sendSynchronous(const HttpRequestSpec& spec) override;
    // Wakes the worker out of its wait on the multi handle and ends it.
    void shutDown() override;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
