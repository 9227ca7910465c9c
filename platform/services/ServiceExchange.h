#pragma once
// One HTTP exchange of a client kit with its platform, held by the kit's own request object
// (`Self`) on behalf of a weak delegate. The request object is the HTTP request's receiver, so a
// reply to a request the delegate has dropped reaches nobody; an outcome is taken only from the
// request this exchange started last, once, and the request object stays alive while its delegate
// hears of it (a delegate may drop its last reference to it from inside the call).

#include "platform/net/HttpRequest.h"

#include <memory>
#include <utility>

template <class Self, class Delegate> class ServiceExchange : public std::enable_shared_from_this<Self> {
public:
    virtual ~ServiceExchange() = default;

protected:
    // Starts `request`; an exchange still running is stopped first and heard of no more.
    void startExchange(HttpRequestPtr request)
    {
        stopExchange();
        m_http = std::move(request);
        auto self = std::static_pointer_cast<ServiceExchange>(this->shared_from_this());
        m_http->setDelegate(HttpDelegate::of(self, &ServiceExchange::finished, &ServiceExchange::failed));
        m_http->startAsynchronous();
    }
    void stopExchange()
    {
        if (m_http)
            m_http->clearDelegatesAndCancel();
        m_http.reset();
    }

    // The request's answer (any status) and its failure, for a delegate that is still there.
    virtual void answered(const HttpRequestPtr& request, Delegate& delegate) = 0;
    virtual void failedWith(const HttpRequestPtr& request, Delegate& delegate) = 0;

    std::weak_ptr<Delegate> m_delegate;

private:
    void finished(const HttpRequestPtr& request) { deliver(request, &ServiceExchange::answered); }
    void failed(const HttpRequestPtr& request) { deliver(request, &ServiceExchange::failedWith); }
    void deliver(const HttpRequestPtr& request, void (ServiceExchange::*outcome)(const HttpRequestPtr&, Delegate&))
    {
        if (!m_http || request != m_http)
            return;
        m_http.reset();
        auto keep = this->shared_from_this();
        if (auto delegate = m_delegate.lock())
            (this->*outcome)(request, *delegate);
    }

    HttpRequestPtr m_http;
};
