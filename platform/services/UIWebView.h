#pragma once
// The web view stand-in. It fetches pages over the HTTP client, reads them with
// libxml2's HTML parser and shows them as a simple column of blocks (headings,
// paragraphs, links, pictures) in a scroll view. Every navigation — a loaded
// request or a tapped link — first asks the delegate's should-start (which sees
// the URL), then reports did-start and did-finish or did-fail, on the main loop.
//
// Forms show their text and password fields (they take the keyboard like any text field) and
// their submit buttons; a tap on a submit button sends the form's hidden inputs, its fields and
// the button's own name and value, URL-encoded, by GET or POST, as a form-submitted navigation.
// Redirects are followed one hop at a time, each hop going through should-start like any other
// navigation, so the delegate sees (and may stop) every address the page passes through.
//
// Only http and https pages are loaded: tel: and mailto: go to the application's
// handlers for them, and any other scheme fails as an unsupported URL.

#include "platform/net/HttpRequest.h"
#include "platform/services/HtmlPage.h"
#include "platform/services/ServiceError.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIScrollView;
class UITextField;
class UIWebView;

enum class NSURLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2
};

struct NSURLRequest {
    std::string URL;  // empty: no URL (an address that could not be read)
    NSURLRequestCachePolicy cachePolicy = NSURLRequestCachePolicy::UseProtocolCachePolicy;
    double timeoutInterval = 60;
    std::string HTTPMethod = "GET";
    std::string HTTPBody;  // a submitted form's fields, URL-encoded

    static NSURLRequest requestWithURL(const std::string& url)
    {
        NSURLRequest request;
        request.URL = url;
        return request;
    }
    static NSURLRequest requestWithURL_cachePolicy_timeoutInterval(const std::string& url,
                                                                   NSURLRequestCachePolicy policy, double timeout)
    {
        NSURLRequest request = requestWithURL(url);
        request.cachePolicy = policy;
        request.timeoutInterval = timeout;
        return request;
    }
};

enum class UIWebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

inline const char* const NSURLErrorDomain = "NSURLErrorDomain";
enum NSURLErrorCode {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorHTTPTooManyRedirects = -1007,
};

struct UIWebViewDelegate {
    virtual ~UIWebViewDelegate() = default;
    virtual bool webView_shouldStartLoadWithRequest_navigationType(UIWebView* webView, const NSURLRequest& request,
                                                                   UIWebViewNavigationType type)
    {
        (void)webView;
        (void)request;
        (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView* webView) { (void)webView; }
    virtual void webViewDidFinishLoad(UIWebView* webView) { (void)webView; }
    virtual void webView_didFailLoadWithError(UIWebView* webView, const ServiceError& error)
    {
        (void)webView;
        (void)error;
    }
};

class UIWebView : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    ~UIWebView() override;

    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { m_delegate = std::move(delegate); }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    std::shared_ptr<UIScrollView> scrollView() const { return m_scrollView; }
    // The transport pages are fetched with (tests may hand in their own).
    void setTransport(std::shared_ptr<HttpTransport> transport) { m_transport = std::move(transport); }

    void loadRequest(const NSURLRequest& request) { navigate(request, UIWebViewNavigationType::Other, true); }
    void loadHTMLString_baseURL(const std::string& html, const std::string& baseURL);
    // Ends a running load, which fails as cancelled.
    void stopLoading();
    void reload();
    bool isLoading() const { return m_loading != nullptr; }
    bool canGoBack() const { return m_historyIndex > 0; }
    bool canGoForward() const { return m_historyIndex + 1 < static_cast<int>(m_history.size()); }
    void goBack();
    void goForward();

    // What is shown: the page's address, title and blocks.
    const std::string& currentURL() const { return m_currentURL; }
    const HtmlPage& page() const { return m_page; }
    // The links on screen with their frames in the web view's coordinates (scrolling included).
    std::vector<std::pair<CGRect, std::string>> visibleLinks() const;
    // A tap on the page: follows the link under the point (through should-start); false when none.
    bool tapAtPoint(CGPoint point);
    // The text fields of the page's forms, in page order.
    std::vector<std::shared_ptr<UITextField>> formFields() const;
    // Sends form `form` as its submit button `submitBlock` (an index into page().blocks) would.
    void submitForm(int form, int submitBlock);

    // Redirect hops followed for one navigation before it fails as too many.
    static constexpr int kMaxRedirects = 10;

    void layoutSubviews() override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;

private:
    void navigate(const NSURLRequest& request, UIWebViewNavigationType type, bool addToHistory, int hops = 0);
    void pageLoaded(const HttpRequestPtr& request);
    void pageFailed(const HttpRequestPtr& request);
    void show(HtmlPage page, const std::string& url);
    void fail(const ServiceError& error);

    std::weak_ptr<UIWebViewDelegate> m_delegate;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<HttpTransport> m_transport;
    bool m_scalesPageToFit = false;
    HttpRequestPtr m_loading;
    bool m_loadingAddsToHistory = false;
    int m_loadingHops = 0;
    // The page's fields, made once per page so that what was typed survives a new layout.
    std::vector<std::pair<int, std::shared_ptr<UITextField>>> m_fields;  // block index, field
    std::string m_currentURL;
    HtmlPage m_page;
    // Links in the scroll view's content coordinates.
    std::vector<std::pair<CGRect, std::string>> m_links;
    std::vector<std::string> m_history;
    int m_historyIndex = -1;
};
