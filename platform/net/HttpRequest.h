#pragma once
// One HTTP request of the client: what to send, the caller's user info carried
// through, and afterwards what came back or why nothing did. A request runs
// once, either on a request queue, on its own (startAsynchronous), or blocking
// on a worker thread (startSynchronous).
//
// Everything but startSynchronous belongs to the main thread: the outcome is
// written there and the receivers are called there, on a later turn of the main
// run loop than the call that started or cancelled the request.

#include "platform/foundation/Value.h"
#include "platform/net/HttpMessage.h"
#include "platform/net/HttpTransport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class HttpRequest;
using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using HttpRequestCallback = std::function<void(const HttpRequestPtr&)>;

// Who hears how a request ended: a receiver held weakly, with one operation for
// an answer (any status) and one for a failure. A receiver that is gone hears
// nothing; a missing operation means that outcome is dropped.
class HttpDelegate {
public:
    HttpDelegate() = default;
    HttpDelegate(std::weak_ptr<void> receiver, HttpRequestCallback didFinish, HttpRequestCallback didFail)
        : m_receiver(std::move(receiver)), m_didFinish(std::move(didFinish)), m_didFail(std::move(didFail))
    {
    }

    // Binds member functions of `receiver`; either may be null.
    template <class T>
    static HttpDelegate of(const std::shared_ptr<T>& receiver, void (T::*didFinish)(const HttpRequestPtr&),
                           void (T::*didFail)(const HttpRequestPtr&))
    {
        // The raw pointer is only used while deliver() holds the receiver alive.
        T* target = receiver.get();
        auto bind = [target](void (T::*operation)(const HttpRequestPtr&)) -> HttpRequestCallback {
            if (!operation)
                return nullptr;
            return [target, operation](const HttpRequestPtr& request) { (target->*operation)(request); };
        };
        return HttpDelegate(receiver, bind(didFinish), bind(didFail));
    }

    // Calls the operation matching the request's outcome while keeping the receiver alive.
    void deliver(const HttpRequestPtr& request) const;

private:
    std::weak_ptr<void> m_receiver;
    HttpRequestCallback m_didFinish;
    HttpRequestCallback m_didFail;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    static HttpRequestPtr requestWithURL(std::string url);
    explicit HttpRequest(std::string url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // What to send; set before the request starts.
    const std::string& url() const { return m_spec.url; }
    void setURL(std::string url) { m_spec.url = std::move(url); }
    // Unset: POST with a body, GET without one.
    std::string requestMethod() const { return m_spec.effectiveMethod(); }
    void setRequestMethod(std::string method) { m_spec.method = std::move(method); }
    // Replaces a header of the same name (compared without case), else appends.
    void addRequestHeader(const std::string& name, std::string value);
    const HttpHeaders& requestHeaders() const { return m_spec.headers; }
    const std::string& postBody() const { return m_spec.body; }
    void setPostBody(std::string bytes) { m_spec.body = std::move(bytes); }
    double timeOutSeconds() const { return m_spec.timeOutSeconds; }
    void setTimeOutSeconds(double seconds) { m_spec.timeOutSeconds = seconds; }
    int maxRedirects() const { return m_spec.maxRedirects; }
    void setMaxRedirects(int count) { m_spec.maxRedirects = count; }
    std::size_t maxBodyBytes() const { return m_spec.maxBodyBytes; }
    void setMaxBodyBytes(std::size_t bytes) { m_spec.maxBodyBytes = bytes; }
    // See HttpRequestSpec::atMostOnce: unset, a request that may change something on the server
    // (any method but GET, HEAD and OPTIONS) goes at most once.
    bool isSentAtMostOnce() const { return m_spec.isSentAtMostOnce(); }
    void setSentAtMostOnce(bool once) { m_spec.atMostOnce = once; }
    const HttpRequestSpec& spec() const { return m_spec; }

    // The caller's own dictionary, handed back unchanged with the outcome.
    const Value& userInfo() const { return m_userInfo; }
    void setUserInfo(Value userInfo) { m_userInfo = std::move(userInfo); }

    // The request's own receiver, for a request started on its own (a queue
    // has its receiver too; a request on a queue reports to both, its own first).
    void setDelegate(HttpDelegate delegate) { m_delegate = std::move(delegate); }
    // Nobody hears of this request any more (its queue's receiver included), and it stops.
    void clearDelegatesAndCancel();

    // Main thread. Runs the request on its own through `transport`.
    void startAsynchronous(std::shared_ptr<HttpTransport> transport = HttpTransport::shared());
    // A worker thread. Blocks until the request ends; no receiver is called.
    // The outcome is read from this request afterwards, on the same thread.
    void startSynchronous(std::shared_ptr<HttpTransport> transport = HttpTransport::shared());
    // Main thread. Stops the request; it then ends as cancelled. No effect once it ended.
    void cancel();

    // Main thread. Requests started or queued on the main thread that have not ended yet: a
    // scripted walk waits for none to be left before it looks at the screen, as a person waits
    // for the page to fill.
    static int unfinishedCount();

    bool isExecuting() const { return m_state == State::Executing; }
    bool isFinished() const { return m_state == State::Finished; }
    bool isCancelled() const
    {
        return isFinished() && m_result.failure && m_result.failure->kind == HttpFailureKind::RequestCancelled;
    }

    // The outcome, once finished. A failure leaves status 0, no headers and no body.
    const std::optional<HttpFailure>& error() const { return m_result.failure; }
    int responseStatusCode() const { return m_result.statusCode; }
    const HttpHeaders& responseHeaders() const { return m_result.headers; }
    std::optional<std::string> responseHeader(std::string_view name) const
    {
        return findHttpHeader(m_result.headers, name);
    }
    const std::string& responseData() const { return m_result.body; }
    // The body as UTF-8 text (see decodeHttpText): empty when it is not valid text.
    std::string responseString() const { return decodeHttpText(m_result.body, m_result.headers); }

private:
    friend class HttpRequestQueue;
    using EndHook = std::function<void(const HttpRequestPtr&)>;
    enum class State { Ready, Queued, Executing, Finished };

    // Queue side: join a queue (which hears the end through `onEnd`), then run.
    void enqueue(EndHook onEnd);
    void run(const std::shared_ptr<HttpTransport>& transport);
    // Leaves without a word: used by a queue whose owner is gone.
    void abandon();
    bool isSilenced() const { return m_silenced; }

    // Ends a request that has not ended as cancelled, without telling anyone; false when it had ended.
    bool stop();
    void end(HttpResult result);
    void deliver();
    // Counts this request among the unfinished ones, or stops counting it.
    void setCounted(bool counted);

    HttpRequestSpec m_spec;
    Value m_userInfo = Value::object();
    HttpDelegate m_delegate;
    EndHook m_onEnd;
    State m_state = State::Ready;
    bool m_silenced = false;
    bool m_counted = false;
    std::shared_ptr<HttpTransport> m_transport;
    HttpTransport::TransferId m_transferId = 0;
    HttpResult m_result;
};
