/*
 * Takes a request from Ready, perhaps through Queued, to Executing and Finished. A transport's
 * outcome comes in through end(), a cancellation through stop() and a posted turn; both reach
 * deliver(), which calls the request's own delegate and then the queue's hook. startSynchronous()
 * stays outside that path and only stores the result.
 */
#include "platform/net/HttpRequest.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>

void HttpDelegate::deliver(const HttpRequestPtr& request) const
{
    const HttpRequestCallback& operation = request->error() ? m_didFail : m_didFinish;
    if (!operation)
        return;
    auto receiver = m_receiver.lock();
    if (!receiver)
        return;
    operation(request);
}

HttpRequestPtr HttpRequest::requestWithURL(std::string url) { return std::make_shared<HttpRequest>(std::move(url)); }

HttpRequest::HttpRequest(std::string url) { m_spec.url = std::move(url); }

void HttpRequest::addRequestHeader(const std::string& name, std::string value)
{
    auto it = std::find_if(m_spec.headers.begin(), m_spec.headers.end(),
                           [&](const auto& header) { return httpNameEquals(header.first, name); });
    // A replaced header keeps its place and its first spelling: setting "accept" after "Accept"
    // changes only the value.
    if (it != m_spec.headers.end()) {
        it->second = std::move(value);
    } else {
        m_spec.headers.emplace_back(name, std::move(value));
    }
}

void HttpRequest::clearDelegatesAndCancel()
{
    m_delegate = {};
    // The queue's hook stays in place, so the deliver() posted by cancel() still tells the queue
    // that the request is over; abandon() drops the hook too.
    m_silenced = true;
    cancel();
}

namespace {
std::atomic<int> g_unfinished{0};
}

// A request let go of before it ended (its queue gone) is no longer waited for.
HttpRequest::~HttpRequest() { setCounted(false); }

int HttpRequest::unfinishedCount() { return g_unfinished.load(); }

void HttpRequest::setCounted(bool counted)
{
    // A queued request is counted by enqueue() and again by run(); this check makes the second
    // call add nothing, and likewise lets the destructor follow an earlier end.
    if (counted == m_counted)
        return;
    m_counted = counted;
    g_unfinished += counted ? 1 : -1;
}

void HttpRequest::startAsynchronous(std::shared_ptr<HttpTransport> transport)
{
    if (m_state != State::Ready)
        return;
    run(transport);
}

void HttpRequest::startSynchronous(std::shared_ptr<HttpTransport> transport)
{
    if (m_state != State::Ready)
        return;
    m_state = State::Executing;
    m_result = transport->sendSynchronous(m_spec);
    m_state = State::Finished;
}

bool HttpRequest::stop()
{
    if (m_state == State::Finished)
        return false;
    // Only an executing request has a transfer to cancel; a ready or queued one just changes
    // state.
    if (m_state == State::Executing)
        m_transport->cancel(m_transferId);
    m_transport.reset();
    m_state = State::Finished;
    setCounted(false);
    m_result = HttpResult::failed(HttpFailureKind::RequestCancelled, "cancelled");
    return true;
}

void HttpRequest::cancel()
{
    if (!stop())
        return;
    // Receivers hear of it on a later turn, like of any other end, so that a
    // caller cancelling inside a callback is never re-entered.
    RunLoop::main().post([self = shared_from_this()] { self->deliver(); });
}

void HttpRequest::enqueue(EndHook onEnd)
{
    m_onEnd = std::move(onEnd);
    m_state = State::Queued;
    setCounted(true);
}

void HttpRequest::run(const std::shared_ptr<HttpTransport>& transport)
{
    m_state = State::Executing;
    setCounted(true);
    m_transport = transport;
    // The transfer keeps the request alive until its outcome is in.
    m_transferId =
        transport->start(m_spec, [self = shared_from_this()](HttpResult result) { self->end(std::move(result)); });
}

void HttpRequest::abandon()
{
    m_delegate = {};
    m_onEnd = nullptr;
    m_silenced = true;
    stop();
}

void HttpRequest::end(HttpResult result)
{
    if (m_state != State::Executing)
        return;  // cancelled after the transport had finished
    m_state = State::Finished;
    setCounted(false);
    m_transport.reset();
    m_result = std::move(result);
    deliver();
}

void HttpRequest::deliver()
{
    // Keeps the request alive should a receiver or the hook drop the last other reference.
    auto self = shared_from_this();
    if (!m_silenced)
        m_delegate.deliver(self);
    if (auto onEnd = std::move(m_onEnd)) {
        // A moved-from std::function has an unspecified value, so the member is emptied by hand
        // before the hook runs.
        m_onEnd = nullptr;
        onEnd(self);
    }
}
