#pragma once
// The Tencent microblog client kit: OAuth 1.0a requests signed with HMAC-SHA1 (the application
// key and secret, and the token's secret once there is a token), sent to the open platform at the
// build setting tencent_weibo_url:
//   request token   GET /cgi-bin/request_token with the callback address (a build setting)
//   access token    GET /cgi-bin/access_token with the request token and the verifier
//   post            POST /api/t/add, or /api/t/add_pic with a picture file (multipart)
// Replies come through a connection (response, data, finished or failed, on the main loop); the
// access-token operation hands back its reply text.

#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/ServiceError.h"
#include "platform/services/ServiceExchange.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class TencentConnection;

struct TencentConnectionDelegate {
    virtual ~TencentConnectionDelegate() = default;
    virtual void connection_didReceiveResponse(TencentConnection* connection, long long expectedLength)
    {
        (void)connection;
        (void)expectedLength;
    }
    virtual void connection_didReceiveData(TencentConnection* connection, const std::string& data) = 0;
    virtual void connectionDidFinishLoading(TencentConnection* connection) = 0;
    virtual void connection_didFailWithError(TencentConnection* connection, const ServiceError& error,
                                             const Value& userInfo) = 0;
};

class TencentConnection : public ServiceExchange<TencentConnection, TencentConnectionDelegate> {
public:
    // Stops the connection; its delegate hears nothing more.
    void cancel();
    void start(HttpRequestPtr request, std::weak_ptr<TencentConnectionDelegate> delegate);

private:
    void answered(const HttpRequestPtr& request, TencentConnectionDelegate& delegate) override;
    void failedWith(const HttpRequestPtr& request, TencentConnectionDelegate& delegate) override;
};

namespace tencent_weibo {

using Params = std::multimap<std::string, std::string>;

// The OAuth 1 signature (Base64 of HMAC-SHA1) of `method` on `url` (no query) with `params`.
std::string signature(const std::string& method, const std::string& url, const Params& params,
                      const std::string& appSecret, const std::string& tokenSecret);
// `params` with the oauth_* parameters added and signed.
Params signedParams(const std::string& method, const std::string& url, Params params, const std::string& appKey,
                    const std::string& appSecret, const std::string& token, const std::string& tokenSecret);

std::shared_ptr<TencentConnection>
requestTokenWithAppKey_appSecret_delegate(const std::string& appKey, const std::string& appSecret,
                                          std::weak_ptr<TencentConnectionDelegate> delegate);

// The reply text of the access-token exchange (a refusal's text too; "" when nothing came back).
void accessTokenWithAppKey_appSecret_tokenKey_tokenSecret_verifier(
    const std::string& appKey, const std::string& appSecret, const std::string& tokenKey,
    const std::string& tokenSecret, const std::string& verifier, std::function<void(const std::string& reply)> done);
// Cancels a running access-token exchange; its `done` is never called.
void cancelAccessTokenExchanges();

// Posts `content` (with the picture file when `picturePath` names a readable file) and answers in
// the format of `resultType` (1: JSON).
std::shared_ptr<TencentConnection> postWithAppKey_appSecret_tokenKey_tokenSecret_content_picture_resultType_delegate(
    const std::string& appKey, const std::string& appSecret, const std::string& tokenKey,
    const std::string& tokenSecret, const std::string& content, const std::string& picturePath, int resultType,
    std::weak_ptr<TencentConnectionDelegate> delegate);

}  // namespace tencent_weibo
