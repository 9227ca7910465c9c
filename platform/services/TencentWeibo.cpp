/*
 * Signs OAuth 1.0 requests with HMAC-SHA1 and sends them to the platform. Callers name the method
 * and address, signedParams adds the oauth_ parameters and the signature, and the same set then
 * travels in the query or the form body. The request-token and posting calls return a
 * TencentConnection, which the caller must hold for the answer to arrive. The access-token
 * exchange returns nothing, so a shared set keeps its request alive until it ends or is cancelled.
 */
#include "platform/services/TencentWeibo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/services/FormBody.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

namespace {

std::string joinQuery(const tencent_weibo::Params& params)
{
    return form_body::urlEncoded(form_body::Fields(params.begin(), params.end()));
}

// Ordered by pointer, so erasing needs the same request object that was inserted.
std::set<HttpRequestPtr>& exchanges()
{
    static std::set<HttpRequestPtr> running;
    return running;
}

}  // namespace

namespace tencent_weibo {

std::string signature(const std::string& method, const std::string& url, const Params& params,
                      const std::string& appSecret, const std::string& tokenSecret)
{
    std::vector<std::pair<std::string, std::string>> encoded;
    // The signature cannot cover itself, so it is left out if present. Names and values are
    // encoded before sorting because OAuth orders the encoded forms, by name and then by value,
    // which is how pairs compare.
    for (const auto& [name, value] : params)
        if (name != "oauth_signature")
            encoded.emplace_back(text::percentEncodeComponent(name), text::percentEncodeComponent(value));
    std::sort(encoded.begin(), encoded.end());
    std::vector<std::string> pairs;
    for (const auto& [name, value] : encoded)
        pairs.push_back(name + "=" + value);
    // The joined pairs are encoded a second time, as OAuth requires. The parameters a = "1" and b
    // = "x y" first give "a=1&b=x%20y" and then "a%3D1%26b%3Dx%2520y", so the only bare "&" signs
    // are the two between method, address and parameters.
    const std::string base =
        method + "&" + text::percentEncodeComponent(url) + "&" + text::percentEncodeComponent(text::join(pairs, "&"));
    // The "&" stays even when the token secret is empty, as it is for a request token: the key is
    // then the encoded application secret followed by "&".
    const std::string key = text::percentEncodeComponent(appSecret) + "&" + text::percentEncodeComponent(tokenSecret);
    // The buffer fits any OpenSSL digest; SHA-1 fills 20 bytes of it, which become 28 base64
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
         base.size(), digest, &length);
    return text::base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

Params signedParams(const std::string& method, const std::string& url, Params params, const std::string& appKey,
                    const std::string& appSecret, const std::string& token, const std::string& tokenSecret)
{
    // Two 32-bit numbers give 16 hexadecimal digits, 17 bytes with the closing zero.
    char nonce[24];
    std::snprintf(nonce, sizeof nonce, "%08x%08x", static_cast<unsigned>(randomUInt32()),
                  static_cast<unsigned>(randomUInt32()));
    // The platform checks the timestamp against its own clock: the wall clock, not the loop's.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    params.emplace("oauth_consumer_key", appKey);
    params.emplace("oauth_signature_method", "HMAC-SHA1");
    params.emplace("oauth_timestamp", std::to_string(now.count()));
    params.emplace("oauth_nonce", nonce);
    params.emplace("oauth_version", "1.0");
    // The request-token step has no token yet, and an empty oauth_token is neither signed nor
    // sent.
    if (!token.empty())
        params.emplace("oauth_token", token);
    // Added last, because the signature covers every parameter present at this point. One added or
    // changed afterwards would no longer match it.
    params.emplace("oauth_signature", signature(method, url, params, appSecret, tokenSecret));
    return params;
}

std::shared_ptr<TencentConnection>
requestTokenWithAppKey_appSecret_delegate(const std::string& appKey, const std::string& appSecret,
                                          std::weak_ptr<TencentConnectionDelegate> delegate)
{
    const std::string url = settings::tencentWeiboURL() + "/cgi-bin/request_token";
    // The address is signed without its query; the parameters enter the signature separately and
    // are appended to the address only below.
    Params params =
        signedParams("GET", url, {{"oauth_callback", settings::tencentWeiboRedirectURL()}}, appKey, appSecret, "", "");
    auto request = HttpRequest::requestWithURL(url + "?" + joinQuery(params));
    // A GET, but it issues a request token and spends a nonce: sent again unasked, the platform
    // would see the nonce twice.
    request->setSentAtMostOnce(true);
    request->setTimeOutSeconds(60);
    auto connection = std::make_shared<TencentConnection>();
    connection->start(request, std::move(delegate));
    return connection;
}

void accessTokenWithAppKey_appSecret_tokenKey_tokenSecret_verifier(
    const std::string& appKey, const std::string& appSecret, const std::string& tokenKey,
    const std::string& tokenSecret, const std::string& verifier, std::function<void(const std::string&)> done)
{
    const std::string url = settings::tencentWeiboURL() + "/cgi-bin/access_token";
    Params params = signedParams("GET", url, {{"oauth_verifier", verifier}}, appKey, appSecret, tokenKey, tokenSecret);
    auto request = HttpRequest::requestWithURL(url + "?" + joinQuery(params));
    // A GET that spends the one-time verifier: it goes out once.
    request->setSentAtMostOnce(true);
    request->setTimeOutSeconds(60);
    request->setMaxBodyBytes(64 * 1024);
    // Serves success and failure alike. The request leaves the running set before `done` is
    // called, and a failure arrives as empty text.
    auto finish = [done](const HttpRequestPtr& answer) {
        exchanges().erase(answer);
        done(answer->error() ? std::string() : answer->responseString());
    };
    // The running set holds the request until it ends; it is also the receiver the answer needs.
    request->setDelegate(HttpDelegate(std::weak_ptr<void>(request), finish, finish));
    // Inserted before the start, so that however soon the exchange ends, `finish` finds it to
    // erase.
    exchanges().insert(request);
    request->startAsynchronous();
}

void cancelAccessTokenExchanges()
{
    // The set is emptied into a local one first, so the loop runs over a set nobody else can
    // change. A moved-from set has unspecified contents, hence the clear(). The `done` callbacks
    // of cancelled exchanges are not called, as their delegates are cleared.
    auto running = std::move(exchanges());
    exchanges().clear();
    for (const auto& request : running)
        request->clearDelegatesAndCancel();
}

std::shared_ptr<TencentConnection> postWithAppKey_appSecret_tokenKey_tokenSecret_content_picture_resultType_delegate(
    const std::string& appKey, const std::string& appSecret, const std::string& tokenKey,
    const std::string& tokenSecret, const std::string& content, const std::string& picturePath, int resultType,
    std::weak_ptr<TencentConnectionDelegate> delegate)
{
    std::optional<std::string> picture;
    if (!picturePath.empty())
        picture = files::readWhole(picturePath);
    // No picture bytes means a text post. This is settled before the address is chosen, because
    // the address is part of the signature.
    if (picture && picture->empty())
        picture.reset();
    const std::string url = settings::tencentWeiboURL() + (picture ? "/api/t/add_pic" : "/api/t/add");
    // Only result type 1 asks for JSON; any other value gives XML.
    Params params = signedParams(
        "POST", url, {{"format", resultType == 1 ? "json" : "xml"}, {"content", content}, {"clientip", "127.0.0.1"}},
        appKey, appSecret, tokenKey, tokenSecret);
    auto request = HttpRequest::requestWithURL(url);
    request->setRequestMethod("POST");
    // A post makes a status: it goes out once.
    request->setSentAtMostOnce(true);
    request->setTimeOutSeconds(60);
    request->setMaxBodyBytes(1 << 20);
    // Taken from the signed parameters unchanged, so the body carries exactly what was signed. The
    // picture goes in as a part of its own, outside the signature.
    const form_body::Fields fields(params.begin(), params.end());
    if (!picture)
        form_body::setUrlEncoded(*request, fields);
    else
        form_body::setMultipart(*request, fields, "pic", "image", "application/octet-stream", *picture);
    auto connection = std::make_shared<TencentConnection>();
    connection->start(request, std::move(delegate));
    return connection;
}

}  // namespace tencent_weibo

void TencentConnection::start(HttpRequestPtr request, std::weak_ptr<TencentConnectionDelegate> delegate)
{
    // Set before the exchange starts, because the outcome is delivered to whatever m_delegate
    // holds when it arrives.
    m_delegate = std::move(delegate);
    startExchange(std::move(request));
}

void TencentConnection::cancel()
{
    stopExchange();
    // Needed when a delegate cancels from inside a callback: the exchange has by then let go of
    // its HTTP request, so only the emptied m_delegate can hold back the remaining calls.
    m_delegate.reset();
}

void TencentConnection::answered(const HttpRequestPtr& request, TencentConnectionDelegate& delegate)
{
    const std::string& body = request->responseData();
    // The body is already complete here, so the delegate gets one response call with the full
    // length, one data call and the finish.
    delegate.connection_didReceiveResponse(this, static_cast<long long>(body.size()));
    // The caller holds the delegate during these calls, so it cannot vanish between them;
    // expired() reports that the delegate called cancel().
    if (m_delegate.expired())
        return;
    delegate.connection_didReceiveData(this, body);
    if (m_delegate.expired())
        return;
    delegate.connectionDidFinishLoading(this);
}

void TencentConnection::failedWith(const HttpRequestPtr& request, TencentConnectionDelegate& delegate)
{
    // The same text serves the error object and the userInfo entry, with "failed" when the request
    // names no error.
    const std::string detail = request->error() ? request->error()->detail : "failed";
    delegate.connection_didFailWithError(this, {"NSURLErrorDomain", -1, detail},
                                         Value{{"NSLocalizedDescription", detail}});
}
