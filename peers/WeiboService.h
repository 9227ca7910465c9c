#pragma once
// The two microblog open platforms, served on the peers' TLS port:
//
// Sina (OAuth 2, authorisation code):
//   GET  /oauth2/authorize?client_id&response_type=code&redirect_uri&display   log-in form (HTML)
//   POST /oauth2/authorize      the form: account, password, or "取消" → 302 to redirect_uri with
//                               ?code=... or ?error=access_denied&error_code=21330
//   POST /oauth2/access_token   client_id, client_secret, grant_type, redirect_uri, code → JSON token
//   POST /2/statuses/update.json  access_token, status (form)
//   POST /2/statuses/upload.json  access_token, status, pic (multipart)
//   Errors are JSON {"error","error_code","request"} with status 400 (403 for authorisation).
//
// Tencent (OAuth 1.0a, HMAC-SHA1; every request's signature is checked here with our own code):
//   GET  /cgi-bin/request_token   oauth_callback → oauth_token, oauth_token_secret (query form)
//   GET  /cgi-bin/authorize?oauth_token    log-in form; POST: 302 to the callback with
//                                oauth_token and oauth_verifier (denied: an empty verifier)
//   GET  /cgi-bin/access_token    oauth_token, oauth_verifier → oauth_token, oauth_token_secret, name
//   POST /api/t/add, /api/t/add_pic   content (+ pic, multipart) → JSON {"ret","errcode","msg"}
//
// The registered redirect and callback addresses are the client's defaults on the peers' own
// plain port; client keys and secrets are the client's defaults (resources/settings.plist).
// Codes live ten minutes and are used once; tokens can be expired at once by a test.

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace peers {

struct WeiboSettings {
    std::string sinaKey = "2870112233";
    std::string sinaSecret = "peerssinasecret0000000000000000a1";
    std::string sinaRedirect;  // full address, set by the server
    std::string tencentKey = "801122334";
    std::string tencentSecret = "peerstencentsecret00000000000b2";
    std::string tencentCallback;  // full address, set by the server
    std::string account = "weibo_tester";
    std::string password = "wb123456";
};

struct WeiboStatus {
    std::string platform;  // "sina" or "tencent"
    std::string user;  // uid or name
    std::string text;
    std::size_t pictureBytes = 0;
};

// HMAC-SHA1 signature of an OAuth 1 request, Base64: method, the address without query, and every
// parameter but oauth_signature, each percent-encoded as RFC 3986 says.
std::string oauth1Signature(const std::string& method, const std::string& baseUrl,
                            const std::multimap<std::string, std::string>& params, const std::string& consumerSecret,
                            const std::string& tokenSecret);
std::string oauthPercentEncode(const std::string& text);

class WeiboService {
public:
    explicit WeiboService(WeiboSettings settings) : m_settings(std::move(settings)) { }

    // True when the request was one of the platforms' addresses (the answer is then set).
    bool handle(const httplib::Request& req, httplib::Response& res);

    std::vector<WeiboStatus> statuses() const;
    nlohmann::json statusesJson() const;
    // Every token issued so far is expired from now on.
    void expireTokens();
    void reset();
    const WeiboSettings& settings() const { return m_settings; }

private:
    using Clock = std::chrono::steady_clock;
    struct Grant {
        std::string value;
        Clock::time_point expires;
        bool used = false;
    };
    struct TencentToken {
        std::string secret;
        std::string verifier;  // request tokens: issued at authorisation
        bool access = false;
        bool expired = false;
    };

    void sinaAuthorizePage(const httplib::Request& req, httplib::Response& res);
    void sinaAuthorizeForm(const httplib::Request& req, httplib::Response& res);
    void sinaAccessToken(const httplib::Request& req, httplib::Response& res);
    void sinaStatus(const httplib::Request& req, httplib::Response& res, bool withPicture);
    void tencentRequestToken(const httplib::Request& req, httplib::Response& res);
    void tencentAuthorizePage(const httplib::Request& req, httplib::Response& res);
    void tencentAuthorizeForm(const httplib::Request& req, httplib::Response& res);
    void tencentAccessToken(const httplib::Request& req, httplib::Response& res);
    // The request token an authorisation page or form names (m_mutex held); where it names none, or
    // an access token, the answer is already the 400 page and end() comes back.
    std::map<std::string, TencentToken>::iterator authorizingToken(const httplib::Request& req, httplib::Response& res);
    void tencentStatus(const httplib::Request& req, httplib::Response& res, bool withPicture);
    // Checks the request's OAuth 1 signature; the token's secret (or "") is found by oauth_token.
    bool tencentSigned(const httplib::Request& req, std::string& token, std::string& why);

    std::string newSecret(const char* prefix);

    WeiboSettings m_settings;
    mutable std::mutex m_mutex;
    std::map<std::string, Grant> m_sinaCodes;  // code → redirect it was issued for
    std::map<std::string, bool> m_sinaTokens;  // token → expired
    std::map<std::string, TencentToken> m_tencentTokens;  // request and access tokens
    std::vector<WeiboStatus> m_statuses;
    unsigned long long counter_ = 0;
};

}  // namespace peers
