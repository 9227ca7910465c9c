#pragma once
// A request queue: runs at most `maxConcurrent` of its requests at once, the
// others waiting in the order they were added, and tells its receiver of each
// end on the main run loop, in the order the requests ended.
//
// The queue only runs requests. Policies such as "a failure cancels the
// others" belong to its owner, which has cancelAll for them.
//
// Main thread only. The owner holds the queue; when the queue goes, every
// request still waiting or running is cancelled and nobody hears of it again.

#include "platform/net/HttpRequest.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

class HttpRequestQueue : public std::enable_shared_from_this<HttpRequestQueue> {
public:
    static std::shared_ptr<HttpRequestQueue> queue(std::shared_ptr<HttpTransport> transport = HttpTransport::shared());
    ~HttpRequestQueue();
    HttpRequestQueue(const HttpRequestQueue&) = delete;
    HttpRequestQueue& operator=(const HttpRequestQueue&) = delete;

    // 4 unless changed; at least 1.
    int maxConcurrent() const { return m_maxConcurrent; }
    void setMaxConcurrent(int count);
    void setDelegate(HttpDelegate delegate) { m_delegate = std::move(delegate); }

    // Requests added before go() wait until it is called.
    void go();
    bool isStarted() const { return m_started; }
    void addRequest(const HttpRequestPtr& request);
    // Every request waiting or running ends as cancelled (running ones first,
    // then waiting ones, each in the order they were added); each is reported
    // to the receivers as a failure. Requests added afterwards run normally.
    void cancelAll();

    std::size_t runningCount() const { return m_running.size(); }
    std::size_t waitingCount() const { return m_waiting.size(); }

private:
    explicit HttpRequestQueue(std::shared_ptr<HttpTransport> transport);
    void startWaiting();
    void requestEnded(const HttpRequestPtr& request);

    std::shared_ptr<HttpTransport> m_transport;
    HttpDelegate m_delegate;
    int m_maxConcurrent = 4;
    bool m_started = false;
    std::vector<HttpRequestPtr> m_running;
    std::deque<HttpRequestPtr> m_waiting;
};
