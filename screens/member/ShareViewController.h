#pragma once
// The Weibo binding page: the platform's own log-in in a web view. Type 0 is the Sina Weibo
// authorisation-code flow (OAuth 2), type 1 the Tencent Weibo flow (OAuth 1: request token,
// log-in, verifier, access token). The page watches every navigation of the web view; only an
// address at the registered redirect address itself (scheme, host, port and path exactly) is
// taken as the platform's answer, so a look-alike host or path never hands over a code.
//
// Once bound, a page opened with `sendable` goes on to the composer with the text and picture
// handed to it; otherwise it goes back and tells its delegate. A binding that does not come about
// (the platform's refusal or denial, a page or an exchange that fails on the way, a certificate
// the client does not trust) is said in an alert; the page stays, with the log-in form for
// another try where the platform can still show it. Codes, verifiers, tokens and their secrets
// are never logged.
#include "platform/services/SinaWeibo.h"
#include "platform/services/TencentWeibo.h"
#include "platform/services/UIWebView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/member/ShareViewControllerDelegate.h"
#include "ui/KXViewController.h"

#include <memory>
#include <optional>
#include <string>

class UIImage;

class ShareViewController : public UIViewController,
                            public UIWebViewDelegate,
                            public SinaWeiboRequestDelegate,
                            public TencentConnectionDelegate,
                            public KXViewControllerDelegate {
public:
    ~ShareViewController() override;
    void initWithSharedType_sendable(int type, bool sendable);

    void setContent(const std::string& content) { m_content = content; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    void setNativeImageUrl(const std::string& path) { m_nativeImageUrl = path; }
    void setDelegate(std::weak_ptr<ShareViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    int type() const { return m_type; }
    bool sendable() const { return m_sendable; }
    const std::shared_ptr<UIWebView>& webView() const { return m_webView; }
    const std::shared_ptr<UIActivityIndicatorView>& indicatorView() const { return m_indicatorView; }

    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void back();

    // The second piece of the first "&"-separated part that splits at "=" into exactly two
    // pieces, the first being `key`; pieces are not URL-decoded.
    static std::optional<std::string> valueForKey_ofQuery(const std::string& key, const std::string& query);
    // Whether `url` is at `redirect` exactly: the same address before any query or fragment.
    static bool isAtRedirectAddress(const std::string& url, const std::string& redirect);

    // UIWebViewDelegate
    bool webView_shouldStartLoadWithRequest_navigationType(UIWebView* webView, const NSURLRequest& request,
                                                           UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView* webView) override;
    void webViewDidFinishLoad(UIWebView* webView) override;
    void webView_didFailLoadWithError(UIWebView* webView, const ServiceError& error) override;
    // SinaWeiboRequestDelegate: the token reply.
    void request_didFinishLoadingWithResult(SinaWeiboRequest* request, const Value& result) override;
    void request_didFailWithError(SinaWeiboRequest* request, const ServiceError& error, const Value& userInfo) override;
    // TencentConnectionDelegate: the request-token reply.
    void connection_didReceiveResponse(TencentConnection* connection, long long expectedLength) override;
    void connection_didReceiveData(TencentConnection* connection, const std::string& data) override;
    void connectionDidFinishLoading(TencentConnection* connection) override;
    void connection_didFailWithError(TencentConnection* connection, const ServiceError& error,
                                     const Value& userInfo) override;
    void kxViewControllerWillBePopped(KXViewController*) override { }

private:
    void loadSinaAuthorizePage();
    // The log-in form's keyboard goes with the page.
    void endEditing();
    void exchangeTencentVerifier(const std::string& verifier);
    void pushComposer(int suggestType);
    void bound(int suggestType);
    // The binding did not come about: an alert says why, the spinner stops, the keyboard goes;
    // the page stays, its back button working.
    void fail(const std::string& message);
    // The token request failed: the failure is said and the log-in form comes back.
    void sinaTokenFailed(const std::string& message);

    std::shared_ptr<TencentConnection> m_connection;
    std::shared_ptr<SinaWeibo> m_engine;
    std::shared_ptr<SinaWeiboRequest> m_request;
    std::shared_ptr<UIWebView> m_webView;
    std::weak_ptr<ShareViewControllerDelegate> m_delegate;
    int m_type = 0;
    std::shared_ptr<UIActivityIndicatorView> m_indicatorView;
    std::string m_responseData;
    std::shared_ptr<UIImage> m_image;
    std::string m_content;
    std::string m_nativeImageUrl;
    bool m_sendable = false;
    bool m_exchanging = false;
};
