/*
 * Binds a Sina (type 0) or Tencent (type 1) Weibo account by showing the platform's log-in page in
 * a web view and catching the redirect that carries its answer. Sina's page loads at once and its
 * code is traded for a token by m_request; Tencent first needs a request token from m_connection,
 * and its verifier is then exchanged under m_exchanging. Success ends in bound, which opens the
 * composer or leaves the page, and failures are reported through fail. initWithSharedType_sendable
 * must run before the view loads, since viewDidLoad chooses the path by m_type. back silences
 * whatever is still pending before it pops.
 */
#include "screens/member/ShareViewController.h"

#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/KXDataCenter.h"
#include "platform/net/HttpFailure.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "screens/member/SuggestViewController.h"
#include "ui/WebViewController.h"

namespace {

// A binding that did not come about is said in an alert of this title.
constexpr const char* kFailedTitle = "登录失败";
// What it says when neither the platform nor the network gave a reason.
constexpr const char* kNotCompleted = "未能完成授权，请重试。";

// A failure on the way to the platform, in the request centre's words.
std::string networkMessage(const ServiceError& error)
{
    // Stands for whatever is not singled out below, including errors from another domain.
    HttpFailureKind kind = HttpFailureKind::ConnectionFailure;
    if (error.domain == NSURLErrorDomain) {
        if (error.code == NSURLErrorTimedOut)
            kind = HttpFailureKind::RequestTimedOut;
        else if (error.code == NSURLErrorBadURL || error.code == NSURLErrorUnsupportedURL)
            kind = HttpFailureKind::UnableToCreateRequest;
        else if (error.code == NSURLErrorHTTPTooManyRedirects)
            kind = HttpFailureKind::TooMuchRedirection;
    }
    // The enum's number serves as the code the data centre looks its wording up by.
    return KXDataCenter::failureMessageForCode(static_cast<int>(kind));
}

// The first value of `name` among the (decoded) query parameters, "" when there is none.
std::string parameter(const std::vector<std::pair<std::string, std::string>>& query, const char* name)
{
    // The first match wins: a=1&a=2 gives "1" for a. A parameter that is present but empty looks
    // the same as a missing one, which the callers rely on when they test with empty().
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return "";
}

}  // namespace

// Covers a page that goes away without back having been called.
ShareViewController::~ShareViewController()
{
    if (m_connection)
        m_connection->cancel();
    if (m_request) {
        // The delegate is cleared before the disconnect so that no callback can reach an object
        // being destroyed.
        m_request->setDelegate({});
        m_request->disconnect();
    }
    if (m_webView)
        m_webView->setDelegate({});
}

void ShareViewController::initWithSharedType_sendable(int type, bool sendable)
{
    UIViewController::init();
    m_type = type;
    m_sendable = sendable;
    // Only the Sina path uses the engine. It may still be null afterwards; the redirect address
    // then comes from the settings, and a token reply ends as a failure because there is nowhere
    // to store it.
    if (type == 0)
        if (auto app = AppDelegate::shared())
            m_engine = app->engine();
}

bool ShareViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientation::Portrait;
}

void ShareViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto self = selfAs<ShareViewController>();
    setTitle(localized(m_type == 0 ? "新浪微博登录" : "腾讯微博登录"));
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", self, &ShareViewController::back));

    const double viewHeight = view()->frame().size.height;
    double barHeight = 44;
    if (auto nav = navigationController())
        barHeight = nav->navigationBar()->frame().size.height;
    // For a view 460 high this gives 411 from system version 7 on, and 416 below it with a bar of
    // 44.
    const double height =
        UIDevice::currentDevice().systemVersionFloat() >= 7 ? viewHeight - 49 : viewHeight - barHeight;
    m_webView = alloc<UIWebView>();
    m_webView->initWithFrame(CGRectMake(0, 0, view()->frame().size.width, height));
    m_webView->setExclusiveTouch(true);
    // The delegate is set before any load starts, because the redirect is caught in its
    // shouldStartLoad callback.
    m_webView->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(self));
    view()->addSubview(m_webView);

    if (m_type == 1) {
        // The view can be loaded again after an unload, so a connection left from the earlier load
        // is ended before a new one takes its place.
        if (m_connection)
            m_connection->cancel();
        // No page is loaded yet: the authorize address needs the request token, so
        // connectionDidFinishLoading loads it when the reply is in.
        m_connection = tencent_weibo::requestTokenWithAppKey_appSecret_delegate(
            settings::tencentWeiboAppKey(), settings::tencentWeiboAppSecret(),
            std::static_pointer_cast<TencentConnectionDelegate>(self));
    } else if (m_type == 0) {
        loadSinaAuthorizePage();
    }

    m_indicatorView = alloc<UIActivityIndicatorView>();
    m_indicatorView->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::Gray);
    m_indicatorView->setFrame(CGRectMake(0, 0, 20, 20));
    const CGPoint centre = m_webView->center();
    // Sits 30 points above the web view's centre, and is added after the web view so that it lies
    // on top.
    m_indicatorView->setCenter({centre.x, centre.y - 30});
    view()->addSubview(m_indicatorView);
    m_indicatorView->startAnimating();
}

// Lets go of the views only. A running connection or token request goes on, which is why the later
// steps test m_webView and m_indicatorView for null.
void ShareViewController::viewDidUnload()
{
    UIViewController::viewDidUnload();
    m_indicatorView.reset();
    if (m_webView) {
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    m_webView.reset();
}

// Used for the first load and again by sinaTokenFailed. The web view must exist when it is called.
void ShareViewController::loadSinaAuthorizePage()
{
    // The same choice is made in the shouldStartLoad callback. Both must agree, or the redirect
    // would not be recognised and the token request would name another address than the
    // authorization did.
    const std::string redirect = m_engine ? m_engine->appRedirectURI() : settings::sinaWeiboRedirectURL();
    // The values are percent-encoded because a redirect address contains characters such as : and
    // / that have to travel inside a query.
    const std::string query = "client_id=" + text::percentEncodeComponent(settings::sinaWeiboAppKey()) +
        "&response_type=code&redirect_uri=" + text::percentEncodeComponent(redirect) + "&display=mobile";
    m_webView->loadRequest(NSURLRequest::requestWithURL_cachePolicy_timeoutInterval(
        settings::sinaWeiboURL() + "/oauth2/authorize?" + query, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData,
        30));
}

void ShareViewController::endEditing()
{
    if (m_webView)
        for (const auto& field : m_webView->formFields())
            field->resignFirstResponder();
}

// The one way out, used by the left bar button and by bound when nothing is to be sent. Pending
// work is stopped and detached first, then the delegate is told, then the page is popped.
void ShareViewController::back()
{
    // The pop or the delegate may drop the last outside reference, so this one keeps the page
    // alive to the end of the method.
    auto keep = selfAs<ShareViewController>();
    endEditing();
    if (m_connection)
        m_connection->cancel();
    m_connection.reset();
    if (m_engine)
        m_engine->setDelegate({});
    if (m_request) {
        m_request->setDelegate({});
        m_request->disconnect();
    }
    if (m_exchanging)
        tencent_weibo::cancelAccessTokenExchanges();
    // A reply that still arrives finds the flag down and is ignored by the callback in
    // exchangeTencentVerifier.
    m_exchanging = false;
    if (m_webView)
        m_webView->setDelegate({});
    // Told before the pop, while the page is still on the navigation stack.
    if (auto delegate = m_delegate.lock())
        delegate->shareViewControllerWillBePopped(this);
    if (auto nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// ---- addresses -----------------------------------------------------------------------------------

std::optional<std::string> ShareViewController::valueForKey_ofQuery(const std::string& key, const std::string& query)
{
    // Only parts of the form key=value count: a=b=c splits into three pieces and is passed over.
    // The first match is returned as it stands, without percent-decoding.
    for (const std::string& part : text::split(query, "&")) {
        const std::vector<std::string> pieces = text::split(part, "=");
        if (pieces.size() == 2 && pieces[0] == key)
            return pieces[1];
    }
    return std::nullopt;
}

// Compares everything before the first ? or # with the redirect address, and the match must be
// exact: an address that merely begins with the redirect, or differs in a trailing slash, is an
// ordinary page. An empty redirect matches nothing.
bool ShareViewController::isAtRedirectAddress(const std::string& url, const std::string& redirect)
{
    if (redirect.empty())
        return false;
    const std::string address = url.substr(0, url.find_first_of("?#"));
    return address == redirect;
}

// ---- the web view ----------------------------------------------------------------------------------

bool ShareViewController::webView_shouldStartLoadWithRequest_navigationType(UIWebView*, const NSURLRequest& request,
                                                                            UIWebViewNavigationType)
{
    // Returning true lets the web view load the address, false stops it. Ordinary pages of the
    // log-in pass through; only the redirect address is looked into.
    const std::string& url = request.URL;
    if (m_type == 0) {
        const std::string redirect = m_engine ? m_engine->appRedirectURI() : settings::sinaWeiboRedirectURL();
        if (!isAtRedirectAddress(url, redirect))
            return true;
        // The platform answers in the query's parameters: a code, or an error in its place (the
        // user's denial is error=access_denied with error_code=21330).
        const auto query = serviceURL::queryPairsOfURL(url);
        const std::string code = parameter(query, "code");
        if (code.empty()) {
            // The description is preferred as the fuller text, and the short error name stands in
            // when it is missing.
            const std::string reason = !parameter(query, "error_description").empty()
                ? parameter(query, "error_description")
                : parameter(query, "error");
            // The redirect address with neither a code nor any error field is no answer, so it
            // loads like any other page.
            if (reason.empty() && parameter(query, "error_code").empty())
                return true;
            // No token request; the log-in form stays for another try.
            fail(reason.empty() ? localized(kNotCompleted) : reason);
            return false;
        }
        // Registered with the log before the code goes into a request.
        logging::addSecret(code);
        // The redirect can be reached again while an exchange runs. The older request is detached
        // first, so only the newest one reports back.
        if (m_request) {
            m_request->setDelegate({});
            m_request->disconnect();
        }
        // The authorization code grant asks for the same redirect address that was used to obtain
        // the code, hence the shared variable.
        m_request = SinaWeiboRequest::requestWithPath_params_picture_delegate(
            "/oauth2/access_token",
            {{"client_id", settings::sinaWeiboAppKey()},
             {"client_secret", settings::sinaWeiboAppSecret()},
             {"grant_type", "authorization_code"},
             {"redirect_uri", redirect},
             {"code", code}},
            {}, std::static_pointer_cast<SinaWeiboRequestDelegate>(selfAs<ShareViewController>()));
        m_request->connect();
        // The redirect page is allowed to load while the token request runs, unlike on the Tencent
        // path. That is why a failed exchange has to bring the log-in form back.
        return true;
    }
    if (m_type == 1) {
        if (!isAtRedirectAddress(url, settings::tencentWeiboRedirectURL()))
            return true;
        const std::size_t q = url.find('?');
        // Takes the text between ? and #. In "p?a=1#x" q is 1 and # is at 5, so 5 - 1 - 1 = 3
        // characters give "a=1". Without a # the count becomes huge, and substr stops at the end
        // of the string.
        const std::string query = q == std::string::npos ? "" : url.substr(q + 1, url.find('#', q) - q - 1);
        const std::optional<std::string> verifier = valueForKey_ofQuery("oauth_verifier", query);
        // A missing verifier and an empty one are treated alike.
        if (!verifier || verifier->empty()) {
            // The platform came back without a verifier (the user cancelled): the log-in form
            // stays for another try.
            fail(localized(kNotCompleted));
            return false;
        }
        // The redirect page waits until the access token is stored; the page then moves on.
        exchangeTencentVerifier(*verifier);
        return false;
    }
    return true;
}

void ShareViewController::webViewDidStartLoad(UIWebView*)
{
    if (!m_indicatorView)
        return;
    // Undoes the alpha of 0 set when the previous load finished.
    m_indicatorView->setAlpha(1);
    m_indicatorView->startAnimating();
}

void ShareViewController::webViewDidFinishLoad(UIWebView*)
{
    // The indicator is gone after viewDidUnload, and a late callback may still come.
    if (!m_indicatorView)
        return;
    m_indicatorView->stopAnimating();
    m_indicatorView->setAlpha(0);
}

void ShareViewController::webView_didFailLoadWithError(UIWebView* webView, const ServiceError& error)
{
    // A failed load ends the spinner the same way a finished one does, even when no alert follows.
    webViewDidFinishLoad(webView);
    // A load ended on purpose says nothing; while the platform's answer is being exchanged, the
    // exchange's own outcome speaks for the page.
    if (error.code == NSURLErrorCancelled || m_request || m_exchanging)
        return;
    fail(networkMessage(error));
}

void ShareViewController::fail(const std::string& message)
{
    // A page the user has left, or moved on from once bound, says nothing.
    auto nav = navigationController();
    // Only the page on top of the navigation stack may speak, so callbacks that arrive late raise
    // no alert over another screen.
    if (!nav || nav->topViewController().get() != this)
        return;
    endEditing();
    // Closes the keyboard wherever the focus is, beyond the form fields of the web view.
    if (auto window = UIApplication::sharedApplication()->keyWindow())
        window->endEditing(true);
    if (m_indicatorView) {
        m_indicatorView->stopAnimating();
        m_indicatorView->setAlpha(0);
    }
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(localized(kFailedTitle), message, {},
                                                                              localized("我知道了"), {});
    alert->show();
}

// ---- Sina ----------------------------------------------------------------------------------------

void ShareViewController::request_didFinishLoadingWithResult(SinaWeiboRequest*, const Value& result)
{
    // bound may pop the page through back, so it is held until this method returns.
    auto keep = selfAs<ShareViewController>();
    // Dropped before anything else: while m_request is set, webView_didFailLoadWithError stays
    // silent, and reloading the log-in form needs its errors heard again.
    m_request.reset();
    // The token must be a non-empty string, while the uid only has to be present, because it may
    // come as a number and is turned into text below.
    const bool complete = result.is_object() && result.contains("access_token") && result.contains("uid") &&
        result["access_token"].is_string() && !result["access_token"].get<std::string>().empty();
    if (!complete) {
        logging::info("登录失败，原因：%@", "the token reply holds no access token and user id");
        sinaTokenFailed(localized(kNotCompleted));
        return;
    }
    const std::string token = result["access_token"].get<std::string>();
    logging::addSecret(token);
    const std::string uid =
        result["uid"].is_string() ? result["uid"].get<std::string>() : value::description(result["uid"]);
    const long long expiresIn = result.contains("expires_in") ? value::integerValue(result["expires_in"]) : 0;
    // The engine gets a moment in time, not a duration: at clock 1000000 with expires_in 3600 it
    // stores 1003600. A reply without expires_in counts as 0 and gives the present moment.
    if (!m_engine || !m_engine->storeAuthData(token, uid, static_cast<double>(CalendarClock::now() + expiresIn))) {
        logging::info("登录失败，原因：%@", "the log-in cannot be stored");
        sinaTokenFailed(localized(kNotCompleted));
        return;
    }
    // The number is the composer's suggest type: 1 for Sina here, 2 on the Tencent path.
    bound(1);
}

void ShareViewController::request_didFailWithError(SinaWeiboRequest*, const ServiceError& error, const Value& userInfo)
{
    m_request.reset();
    logging::info("登录失败，原因：%@", error.description());
    // The platform's refusal names its reason ("error"); a reply that is no JSON gives none; a
    // request that never got an answer failed on the way.
    const Value reason = userInfo.is_object() && userInfo.contains("error") ? userInfo["error"] : Value();
    if (reason.is_string() && !text::trim(reason.get<std::string>()).empty())
        sinaTokenFailed(reason.get<std::string>());
    else
        sinaTokenFailed(error.domain == NSURLErrorDomain ? networkMessage(error) : localized(kNotCompleted));
}

void ShareViewController::sinaTokenFailed(const std::string& message)
{
    // fail may stay silent when the page is not on top; the form is reloaded all the same as long
    // as the web view exists.
    fail(message);
    // The page shows the platform's redirect page ("正在返回应用……"): the log-in form comes back
    // in its place for another try.
    if (m_webView)
        loadSinaAuthorizePage();
}

// The common end of both platforms. A sendable page pushes the composer and stays below it on the
// stack; otherwise the page closes through back, which also tells the delegate.
void ShareViewController::bound(int suggestType)
{
    endEditing();
    if (m_webView) {
        m_webView->setUserInteractionEnabled(true);
        m_webView->setAlpha(1);
    }
    if (m_sendable)
        pushComposer(suggestType);
    else
        back();
}

void ShareViewController::pushComposer(int suggestType)
{
    auto composer = alloc<SuggestViewController>();
    // The type is set before the picture and text that the opener gave this page are handed on.
    composer->initWithSuggestType(suggestType);
    composer->setSendFromSV(true);
    composer->setNativeImageUrl(m_nativeImageUrl);
    composer->setImage(m_image);
    composer->setContent(m_content);
    if (auto nav = navigationController())
        nav->pushViewController_animated(composer, true);
}

// ---- Tencent -------------------------------------------------------------------------------------

void ShareViewController::connection_didReceiveResponse(TencentConnection*, long long) { m_responseData.clear(); }

// The reply may arrive in several pieces. They are joined here until connectionDidFinishLoading
// reads them, and the response callback has emptied the buffer beforehand.
void ShareViewController::connection_didReceiveData(TencentConnection*, const std::string& data)
{
    m_responseData += data;
}

void ShareViewController::connectionDidFinishLoading(TencentConnection*)
{
    auto keep = selfAs<ShareViewController>();
    auto app = AppDelegate::shared();
    // Parsed into a copy, so the buffer can be cleared while the refusal's message is still
    // needed.
    const auto reply = serviceURL::queryPairs(m_responseData);
    // A finished connection is not yet a success: only a reply with a token leads on to the log-in
    // page.
    if (parameter(reply, "oauth_token").empty()) {
        // A refusal (errcode and msg) or no reply at all: no log-in page to show, and nothing is
        // stored.
        m_responseData.clear();
        if (m_connection)
            m_connection->cancel();
        m_connection.reset();
        const std::string reason = parameter(reply, "msg");
        fail(text::trim(reason).empty() ? localized(kNotCompleted) : reason);
        return;
    }
    if (app) {
        // Must come before the page load below, which reads tokenKeyForTencent, and before the
        // buffer is cleared.
        app->parseTokenKeyWithResponseThenSave(m_responseData);
        logging::addSecret(app->tokenKeyForTencent);
        logging::addSecret(app->tokenSecretForTencent);
    }
    m_responseData.clear();
    // The view may have been unloaded while the reply was on its way; the token is then stored but
    // no page is loaded.
    if (m_webView && app)
        m_webView->loadRequest(NSURLRequest::requestWithURL_cachePolicy_timeoutInterval(
            settings::tencentWeiboURL() +
                "/cgi-bin/authorize?oauth_token=" + text::percentEncodeComponent(app->tokenKeyForTencent),
            NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, 60));
    if (m_connection)
        m_connection->cancel();
    m_connection.reset();
}

void ShareViewController::connection_didFailWithError(TencentConnection*, const ServiceError& error,
                                                      const Value& userInfo)
{
    logging::info("error.code-->%d, error.domain-->%@", error.code, error.domain);
    if (userInfo.is_object())
        for (auto it = userInfo.begin(); it != userInfo.end(); ++it)
            logging::info("error.key[%@]value[%@]", it.key(), value::description(it.value()));
    if (m_connection)
        m_connection->cancel();
    // Released before the alert, so no finished connection stays behind for back or a later
    // viewDidLoad to cancel.
    m_connection.reset();
    fail(networkMessage(error));
}

// Trades the verifier for the access token, using the request token's key and secret that
// connectionDidFinishLoading had stored. One exchange runs at a time, so a second redirect during
// it is ignored.
void ShareViewController::exchangeTencentVerifier(const std::string& verifier)
{
    auto app = AppDelegate::shared();
    if (!app || m_exchanging)
        return;
    logging::addSecret(verifier);
    // Raised before the call, since the callback drops any reply that finds the flag down.
    m_exchanging = true;
    // Held weakly so that a pending exchange does not keep a closed page alive.
    std::weak_ptr<ShareViewController> weak = selfAs<ShareViewController>();
    tencent_weibo::accessTokenWithAppKey_appSecret_tokenKey_tokenSecret_verifier(
        settings::tencentWeiboAppKey(), settings::tencentWeiboAppSecret(), app->tokenKeyForTencent,
        app->tokenSecretForTencent, verifier, [weak](const std::string& reply) {
            auto self = weak.lock();
            if (!self || !self->m_exchanging)
                return;
            // Lowered before the outcome is handled: back, reached through bound, would otherwise
            // cancel exchanges that are already over.
            self->m_exchanging = false;
            // Nothing came back: the exchange failed on the way. Nothing is stored, and the
            // log-in form stays for another try.
            if (reply.empty()) {
                // The error is made up here only to reach the shared wording; its code is not
                // singled out in networkMessage, so the connection failure text is shown.
                self->fail(networkMessage({NSURLErrorDomain, NSURLErrorCannotConnectToHost, ""}));
                return;
            }
            // A refusal is stored as it came: the account then counts as not bound.
            if (auto app = AppDelegate::shared()) {
                // The parser that stored the request token takes this reply too, so the key and
                // secret are read again and registered with the log afresh.
                app->parseTokenKeyWithResponseThenSave(reply);
                logging::addSecret(app->tokenKeyForTencent);
                logging::addSecret(app->tokenSecretForTencent);
            }
            self->bound(2);
        });
}
