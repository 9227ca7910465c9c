/*
 * Keeps a bounded set of HTTP requests running over one transport. Requests pass from m_waiting to
 * m_running in startWaiting, which runs again after whatever may free or add a place: go, a new
 * limit, a new request, an end. Ends come back through the callback installed by addRequest, which
 * leads to requestEnded and from there to the delegate.
 */
#include "platform/net/HttpRequestQueue.h"

#include <algorithm>

std::shared_ptr<HttpRequestQueue> HttpRequestQueue::queue(std::shared_ptr<HttpTransport> transport)
{
    // make_shared could not reach the private constructor.
    return std::shared_ptr<HttpRequestQueue>(new HttpRequestQueue(std::move(transport)));
}

HttpRequestQueue::HttpRequestQueue(std::shared_ptr<HttpTransport> transport) : m_transport(std::move(transport)) { }

HttpRequestQueue::~HttpRequestQueue()
{
    for (const auto& request : m_running)
        request->abandon();
    for (const auto& request : m_waiting)
        request->abandon();
}

void HttpRequestQueue::setMaxConcurrent(int count)
{
    // Lowering the limit stops nothing already running; starts pause until enough requests have
    // ended.
    m_maxConcurrent = std::max(1, count);
    startWaiting();
}

void HttpRequestQueue::go()
{
    m_started = true;
    startWaiting();
}

void HttpRequestQueue::addRequest(const HttpRequestPtr& request)
{
    if (!request || request->m_state != HttpRequest::State::Ready)
        return;
    std::weak_ptr<HttpRequestQueue> weakQueue = weak_from_this();
    // A weak reference, so that a request held by the queue does not in turn keep the queue alive.
    request->enqueue([weakQueue](const HttpRequestPtr& ended) {
        if (auto queue = weakQueue.lock())
            queue->requestEnded(ended);
    });
    m_waiting.push_back(request);
    startWaiting();
}

void HttpRequestQueue::cancelAll()
{
    // Emptied first, so that requests added from here on find free places at once.
    std::vector<HttpRequestPtr> cancelled = std::move(m_running);
    m_running.clear();
    cancelled.insert(cancelled.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    for (const auto& request : cancelled)
        request->cancel();
}

void HttpRequestQueue::startWaiting()
{
    while (m_started && static_cast<int>(m_running.size()) < m_maxConcurrent && !m_waiting.empty()) {
        HttpRequestPtr next = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (next->isFinished())
            continue;  // cancelled while waiting; its end is on its way
        // Listed before run(), so the loop's count already includes it.
        m_running.push_back(next);
        next->run(m_transport);
    }
}

void HttpRequestQueue::requestEnded(const HttpRequestPtr& request)
{
    // Held for the whole call: the receiver may drop its last reference to the queue.
    auto self = shared_from_this();
    // After cancelAll a request is in neither list, yet its end is still delivered below.
    if (auto it = std::find(m_running.begin(), m_running.end(), request); it != m_running.end()) {
        m_running.erase(it);
    } else if (auto waiting = std::find(m_waiting.begin(), m_waiting.end(), request); waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
    }
    if (!request->isSilenced())
        m_delegate.deliver(request);
    startWaiting();
}
