#pragma once
// The microblog client kit's engine: the application key, secret and redirect
// address the client was built with, and the log-in (user id, access token and
// expiry) kept in the keychain under the service "WB_" + key + "_tolvane", so a
// binding survives a restart. The OAuth log-in page belongs to the client's Weibo
// screens; the engine holds and stores what they obtain, and posts statuses.
//
// SinaWeiboRequest is the kit's request: a form POST (or a multipart one with a
// picture) to the open platform, whose JSON reply is handed back parsed; a reply
// holding the platform's `error_code` (or no JSON object at all) is a failure.
// The platform's address is the build setting sina_weibo_url.

#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/ServiceError.h"
#include "platform/services/ServiceExchange.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class SinaWeibo;
class SinaWeiboRequest;
class UIImage;

inline const char* const kSinaWeiboSDKErrorDomain = "WeiboSDKErrorDomain";

struct SinaWeiboRequestDelegate {
    virtual ~SinaWeiboRequestDelegate() = default;
    virtual void request_didFinishLoadingWithResult(SinaWeiboRequest* request, const Value& result) = 0;
    // userInfo holds the platform's "error_code" (and "error") when it answered with one.
    virtual void request_didFailWithError(SinaWeiboRequest* request, const ServiceError& error,
                                          const Value& userInfo) = 0;
};

class SinaWeiboRequest : public ServiceExchange<SinaWeiboRequest, SinaWeiboRequestDelegate> {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;
    // `path` on the platform ("/oauth2/access_token"); a picture makes it a multipart POST with
    // the picture as the part "pic".
    static std::shared_ptr<SinaWeiboRequest>
    requestWithPath_params_picture_delegate(const std::string& path, Params params, std::vector<std::uint8_t> picture,
                                            std::weak_ptr<SinaWeiboRequestDelegate> delegate);
    void connect();
    // Stops the request; nobody hears of it any more.
    void disconnect();
    void setDelegate(std::weak_ptr<SinaWeiboRequestDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& url() const { return m_url; }

private:
    void answered(const HttpRequestPtr& request, SinaWeiboRequestDelegate& delegate) override;
    void failedWith(const HttpRequestPtr& request, SinaWeiboRequestDelegate& delegate) override;

    std::string m_url;
    Params m_params;
    std::vector<std::uint8_t> m_picture;
};

// What the engine tells the screen that posts through it.
struct SinaWeiboDelegate {
    virtual ~SinaWeiboDelegate() = default;
    virtual void sinaweiboDidPostStatus(SinaWeibo* engine) { (void)engine; }
    virtual void sinaweibo_postDidFailWithError(SinaWeibo* engine, const ServiceError& error, const Value& userInfo)
    {
        (void)engine;
        (void)error;
        (void)userInfo;
    }
    // The platform refused the token as not authorised.
    virtual void sinaweiboNotAuthorized(SinaWeibo* engine) { (void)engine; }
    // The platform reported the token expired; the engine has already logged out.
    virtual void sinaweiboAuthorizationExpired(SinaWeibo* engine) { (void)engine; }
};

class SinaWeibo : public std::enable_shared_from_this<SinaWeibo> {
public:
    // Reads the stored log-in of this application key.
    void initWithAppKey_appSecret_appRedirectURI(const std::string& appKey, const std::string& appSecret,
                                                 const std::string& redirectURI);

    const std::string& appKey() const { return m_appKey; }
    const std::string& appSecret() const { return m_appSecret; }
    const std::string& appRedirectURI() const { return m_redirectURI; }
    const std::string& userID() const { return m_userID; }
    const std::string& accessToken() const { return m_accessToken; }
    // Seconds since 1970; 0 when unknown.
    double expirationDate() const { return m_expirationDate; }

    // Bound: a user id, an access token and an expiry above 0.
    bool isLoggedIn() const;
    // Bound and not yet expired at `now` (seconds since 1970).
    bool isAuthValid(double now) const;

    // Takes a new log-in and stores its three keychain items, each replacing the old one.
    // False when the keychain cannot be written (the engine then holds nothing).
    bool storeAuthData(const std::string& accessToken, const std::string& userID, double expirationDate);
    // Forgets the log-in and deletes its keychain items.
    void logOut();

    std::string keychainService() const { return "WB_" + m_appKey + "_tolvane"; }

    std::shared_ptr<SinaWeiboDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SinaWeiboDelegate> delegate) { m_delegate = std::move(delegate); }
    // Posts `text` (with the picture as PNG when there is one); the outcome goes to the delegate.
    void postStatus(const std::string& text, const std::shared_ptr<UIImage>& picture);
    // Platform error codes of an expired token and of a token refused as not authorised.
    static bool isExpiredCode(long long code);
    static bool isNotAuthorizedCode(long long code);

private:
    struct PostListener;
    void readAuthData();

    std::weak_ptr<SinaWeiboDelegate> m_delegate;
    std::shared_ptr<SinaWeiboRequest> m_postRequest;
    std::shared_ptr<PostListener> m_postListener;

    std::string m_appKey;
    std::string m_appSecret;
    std::string m_redirectURI;
    std::string m_userID;
    std::string m_accessToken;
    double m_expirationDate = 0;
};
