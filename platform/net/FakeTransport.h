#pragma once
// A transport for tests of queue logic without threads: transfers only start,
// and the test ends each one by hand. The outcome still arrives on a later turn
// of the main run loop, as it does from the real transport, so code under test
// sees the same order of events.

#include "platform/net/HttpTransport.h"

#include <map>
#include <mutex>
#include <vector>

class FakeTransport final : public HttpTransport {
public:
    TransferId start(const HttpRequestSpec& spec, Completion done) override;
    void cancel(TransferId id) override;
    // Answers with `respondSynchronously`, or fails as a connection failure without one.
    HttpResult sendSynchronous(const HttpRequestSpec& spec) override;

    // Transfers started and not yet ended or cancelled, oldest first.
    std::vector<TransferId> running() const;
    // Every transfer ever started, oldest first (ended ones included).
    const std::vector<HttpRequestSpec>& started() const { return m_started; }
    const HttpRequestSpec& spec(TransferId id) const;
    std::size_t cancelledCount() const { return m_cancelledCount; }

    // Ends a running transfer; its completion is posted to the main loop.
    void respond(TransferId id, int status, std::string body = {}, HttpHeaders headers = {});
    void fail(TransferId id, HttpFailureKind kind);
    void end(TransferId id, HttpResult result);

    // Any thread; set before the code under test runs.
    std::function<HttpResult(const HttpRequestSpec&)> respondSynchronously;

private:
    struct Transfer {
        HttpRequestSpec spec;
        Completion done;
    };
    std::map<TransferId, Transfer> m_running;
    std::vector<HttpRequestSpec> m_started;
    std::size_t m_cancelledCount = 0;
    TransferId m_nextId = 1;
};
