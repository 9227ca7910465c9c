/*
 * Keeps a log-in both in memory and in three keychain items, and sends form POSTs whose replies
 * come back as parsed JSON or as an error. The engine must be given its application key before the
 * keychain is used, because the key is part of the service name. A post runs from postStatus
 * through a SinaWeiboRequest to the PostListener, which sorts failures by platform code before the
 * engine's delegate hears of them. The engine owns both request and listener, while they point
 * back only weakly.
 */
#include "platform/services/SinaWeibo.h"

#include "platform/foundation/Json.h"
#include "platform/services/FormBody.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIImage.h"

#include <cstdio>
#include <cstdlib>

namespace {
const char* const kUserIDItem = "WeiBoUserID";
const char* const kAccessTokenItem = "WeiBoAccessToken";
const char* const kExpireTimeItem = "WeiBoExpireTime";
}  // namespace

void SinaWeibo::initWithAppKey_appSecret_appRedirectURI(const std::string& appKey, const std::string& appSecret,
                                                        const std::string& redirectURI)
{
    m_appKey = appKey;
    m_appSecret = appSecret;
    m_redirectURI = redirectURI;
    // Must come after m_appKey is set: with the key "123" the items are looked up under
    // "WB_123_tolvane".
    readAuthData();
}

void SinaWeibo::readAuthData()
{
    std::string service = keychainService();
    // A missing item reads as empty text or 0, and isLoggedIn() needs all three, so a partly
    // stored log-in counts as none.
    m_userID = keychain::read(service, kUserIDItem).value_or("");
    m_accessToken = keychain::read(service, kAccessTokenItem).value_or("");
    std::string expiry = keychain::read(service, kExpireTimeItem).value_or("");
    // strtod does not throw: text that does not start with a number gives 0, which means logged
    // out.
    m_expirationDate = expiry.empty() ? 0 : std::strtod(expiry.c_str(), nullptr);
}

bool SinaWeibo::isLoggedIn() const { return !m_userID.empty() && !m_accessToken.empty() && m_expirationDate > 0; }

// The expiry moment itself is already too late: with an expiry of 1000, 999 is valid and 1000 is
// not.
bool SinaWeibo::isAuthValid(double now) const { return isLoggedIn() && m_expirationDate > now; }

bool SinaWeibo::storeAuthData(const std::string& accessToken, const std::string& userID, double expirationDate)
{
    char expiry[64];
    // Written with six decimals, so 1700000000 is stored as "1700000000.000000", which
    // readAuthData turns back into a double.
    std::snprintf(expiry, sizeof expiry, "%lf", expirationDate);
    std::string service = keychainService();
    // The chain stops at the first failed save. logOut() then removes what was already written, so
    // the next start cannot find a mix of old and new items; the previous log-in is given up too.
    // The members change only after all three saves succeed.
    bool stored = keychain::save(service, kUserIDItem, userID) &&
        keychain::save(service, kAccessTokenItem, accessToken) && keychain::save(service, kExpireTimeItem, expiry);
    if (!stored) {
        logOut();
        return false;
    }
    m_accessToken = accessToken;
    m_userID = userID;
    m_expirationDate = expirationDate;
    return true;
}

void SinaWeibo::logOut()
{
    // The key, secret and redirect address stay, so storeAuthData can take a new log-in without
    // another init.
    std::string service = keychainService();
    keychain::remove(service, kUserIDItem);
    keychain::remove(service, kAccessTokenItem);
    keychain::remove(service, kExpireTimeItem);
    m_userID.clear();
    m_accessToken.clear();
    m_expirationDate = 0;
}

// ---- the kit's request ----------------------------------------------------------------------

std::shared_ptr<SinaWeiboRequest>
SinaWeiboRequest::requestWithPath_params_picture_delegate(const std::string& path, Params params,
                                                          std::vector<std::uint8_t> picture,
                                                          std::weak_ptr<SinaWeiboRequestDelegate> delegate)
{
    auto request = std::make_shared<SinaWeiboRequest>();
    // The two parts are joined as they are, so `path` brings its own leading slash. Nothing is
    // sent until connect().
    request->m_url = settings::sinaWeiboURL() + path;
    request->m_params = std::move(params);
    request->m_picture = std::move(picture);
    request->m_delegate = std::move(delegate);
    return request;
}

void SinaWeiboRequest::connect()
{
    // Each call builds a new HTTP request from the stored parts, and startExchange stops one still
    // running. The object must be held by a shared_ptr, because startExchange calls
    // shared_from_this().
    auto http = HttpRequest::requestWithURL(m_url);
    http->setRequestMethod("POST");
    // Every request of the kit spends something or makes something: a token exchange spends its
    // one-time code, a post makes a status. Sent again unasked, the platform would refuse the
    // code or show the status twice.
    http->setSentAtMostOnce(true);
    http->setTimeOutSeconds(60);
    http->setMaxBodyBytes(1 << 20);
    if (m_picture.empty())
        form_body::setUrlEncoded(*http, m_params);
    else
        form_body::setMultipart(*http, m_params, "pic", "image.png", "image/png",
                                std::string_view(reinterpret_cast<const char*>(m_picture.data()), m_picture.size()));
    startExchange(std::move(http));
}

void SinaWeiboRequest::disconnect() { stopExchange(); }

void SinaWeiboRequest::answered(const HttpRequestPtr& request, SinaWeiboRequestDelegate& delegate)
{
    std::optional<Value> reply = json::read(request->responseData());
    // The HTTP status is not consulted here: the body alone decides between result and failure.
    if (!reply || !reply->is_object()) {
        delegate.request_didFailWithError(this, {kSinaWeiboSDKErrorDomain, 1, "the reply is no JSON object"},
                                          Value::object());
        return;
    }
    if (reply->contains("error_code")) {
        const Value& code = (*reply)["error_code"];
        // A code that is not a JSON number is read from its text form. Either way userInfo carries
        // it as a number, which PostListener relies on when it reads it as a long long.
        const long long number =
            code.is_number() ? code.get<long long>() : value::integerValue(value::description(code));
        Value userInfo = {{"error_code", number}};
        if (reply->contains("error"))
            userInfo["error"] = (*reply)["error"];
        delegate.request_didFailWithError(this, {kSinaWeiboSDKErrorDomain, static_cast<int>(number), "platform error"},
                                          userInfo);
        return;
    }
    delegate.request_didFinishLoadingWithResult(this, *reply);
}

void SinaWeiboRequest::failedWith(const HttpRequestPtr& request, SinaWeiboRequestDelegate& delegate)
{
    // The empty userInfo tells a failed transfer from a platform refusal, since it holds no
    // "error_code".
    delegate.request_didFailWithError(
        this, {"NSURLErrorDomain", -1, request->error() ? request->error()->detail : "failed"}, Value::object());
}

// ---- posting ----------------------------------------------------------------------------------

struct SinaWeibo::PostListener : SinaWeiboRequestDelegate {
    // Weak, because the engine owns the listener; a strong pointer would make a cycle that keeps
    // both alive.
    std::weak_ptr<SinaWeibo> engine;
    void request_didFinishLoadingWithResult(SinaWeiboRequest*, const Value&) override
    {
        if (auto e = engine.lock())
            if (auto d = e->delegate())
                d->sinaweiboDidPostStatus(e.get());
    }
    void request_didFailWithError(SinaWeiboRequest*, const ServiceError& error, const Value& userInfo) override
    {
        auto e = engine.lock();
        if (!e)
            return;
        // Failures without a platform code, such as a lost connection, keep 0. That matches
        // neither group below and so reaches the delegate as a general failure.
        const long long code =
            userInfo.is_object() && userInfo.contains("error_code") ? userInfo["error_code"].get<long long>() : 0;
        if (isExpiredCode(code)) {
            // Logged out before the delegate is told, so isLoggedIn() is already false inside its
            // call. A token refused as not authorised leaves the stored log-in in place.
            e->logOut();
            if (auto d = e->delegate())
                d->sinaweiboAuthorizationExpired(e.get());
        } else if (isNotAuthorizedCode(code)) {
            if (auto d = e->delegate())
                d->sinaweiboNotAuthorized(e.get());
        } else if (auto d = e->delegate()) {
            d->sinaweibo_postDidFailWithError(e.get(), error, userInfo);
        }
    }
};

bool SinaWeibo::isExpiredCode(long long code) { return code == 21315 || code == 21327; }
bool SinaWeibo::isNotAuthorizedCode(long long code) { return code == 21301 || code == 21332; }

void SinaWeibo::postStatus(const std::string& text, const std::shared_ptr<UIImage>& picture)
{
    // Made at the first post rather than in a constructor, where weak_from_this() would still be
    // empty and outcomes would reach nobody. The member keeps the listener alive, as the request
    // holds it only weakly.
    if (!m_postListener) {
        m_postListener = std::make_shared<PostListener>();
        m_postListener->engine = weak_from_this();
    }
    // One post runs at a time: a new one stops the one before it, whose outcome is then not
    // reported.
    if (m_postRequest)
        m_postRequest->disconnect();
    std::vector<std::uint8_t> png = picture ? UIImagePNGRepresentation(picture) : std::vector<std::uint8_t>{};
    // An image that yields no PNG bytes is posted as text alone. The choice has to match
    // connect(), which picks the multipart form by the same test, and must be made before `png` is
    // moved away.
    const char* path = png.empty() ? "/2/statuses/update.json" : "/2/statuses/upload.json";
    m_postRequest = SinaWeiboRequest::requestWithPath_params_picture_delegate(
        path, {{"access_token", m_accessToken}, {"status", text}}, std::move(png), m_postListener);
    m_postRequest->connect();
}
