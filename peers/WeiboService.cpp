/*
 * Routes a request by path and method to a handler that checks it, changes the in-memory tables
 * and fills the response. Both log-in flows run in a fixed order: a log-in form leads to a
 * short-lived code or verifier, that is exchanged for an access token, and the token then allows
 * posting. Both platforms append to one status list, which also serves their repeat checks.
 * Handlers that touch the tables hold m_mutex from the first lookup to the last write, and the
 * private helpers they call expect it to be held already.
 */
#include "peers/WeiboService.h"

#include "peers/SoapEnvelope.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace peers {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kForm = "text/plain; charset=utf-8";
// What the platform tells a client about a Sina token's lifetime.
constexpr long long kSinaExpiresIn = 157679999;
constexpr int kStatusLimit = 140;

// Counts text as UTF-16 units, so the post limit is not in bytes. The lead byte gives the sequence
// length, and a four-byte sequence counts as two units, a surrogate pair. "茶a😀" is 3 + 1 + 4 bytes
// and yields 1 + 1 + 2 = 4.
std::size_t utf16Length(const std::string& s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        n += len == 4 ? 2 : 1;
        i += static_cast<std::size_t>(len);
    }
    return n;
}

// Looks in the query and form parameters first, then in multipart parts, so one handler can serve
// both kinds of body. A missing parameter and an empty one both come back as "".
std::string param(const httplib::Request& req, const char* name)
{
    if (req.has_param(name))
        return req.get_param_value(name);
    if (req.is_multipart_form_data() && req.has_file(name))
        return req.get_file_value(name).content;
    return "";
}

void sinaError(httplib::Response& res, int status, const std::string& error, int code, const std::string& path)
{
    res.status = status;
    res.set_content(Json{{"error", error}, {"error_code", code}, {"request", path}}.dump(), kJson);
}

// Failures too go out with HTTP status 200; the client has to read ret and errcode to tell them
// from success. Without a data argument the field is JSON null.
void tencentReply(httplib::Response& res, int ret, int errcode, const std::string& msg, Json data = nullptr)
{
    res.status = 200;
    res.set_content(Json{{"ret", ret}, {"msg", msg}, {"errcode", errcode}, {"data", std::move(data)}}.dump(), kJson);
}

std::string hidden(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=\"" + escapeXmlText(name) + "\" value=\"" + escapeXmlText(value) + "\">";
}

// hiddenFields goes into the page as ready HTML, so build it with hidden(), which escapes; the
// other arguments are escaped here. Both submit buttons are named "action", and the form handlers
// tell log-in from cancel by the button's text, so a label changed here must change there too.
std::string loginPage(const std::string& title, const std::string& action, const std::string& hiddenFields,
                      const std::string& notice)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeXmlText(title) +
        "</title></head><body><h2>" + escapeXmlText(title) + "</h2>" +
        (notice.empty() ? "" : "<p><font color=\"#cc0000\">" + escapeXmlText(notice) + "</font></p>") +
        "<p>授权“中国茶叶商贸网”访问你的帐号：发表微博。</p>"
        "<form method=\"post\" action=\"" +
        escapeXmlText(action) + "\">" + hiddenFields +
        "<input type=\"text\" name=\"userId\" placeholder=\"帐号\">"
        "<input type=\"password\" name=\"passwd\" placeholder=\"密码\">"
        "<input type=\"submit\" name=\"action\" value=\"登录\">"
        "<input type=\"submit\" name=\"action\" value=\"取消\">"
        "</form></body></html>";
}

// Joins with "&" when the address already has a query, so a registered address with its own
// parameters keeps them.
std::string withQuery(const std::string& address, const std::string& query)
{
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

// The platform's own address of this request, as the client signed it.
std::string selfUrl(const httplib::Request& req) { return "https://" + req.get_header_value("Host") + req.path; }

}  // namespace

// Works on bytes, not characters: a space becomes %20 and "茶" (E8 8C B6) becomes %E8%8C%B6. The
// hex digits must stay upper case, since the result is signed and one differing letter changes the
// signature.
std::string oauthPercentEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
    // index outside the hex table.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string oauth1Signature(const std::string& method, const std::string& baseUrl,
                            const std::multimap<std::string, std::string>& params, const std::string& consumerSecret,
                            const std::string& tokenSecret)
{
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [k, v] : params)
        if (k != "oauth_signature")
            encoded.emplace_back(oauthPercentEncode(k), oauthPercentEncode(v));
    // Sorting comes after encoding because the order is defined on the encoded text. Pairs compare
    // by name, then by value, so repeated names also get one fixed order.
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (const auto& [k, v] : encoded)
        joined += (joined.empty() ? "" : "&") + k + "=" + v;
    // The joined parameters are encoded a second time: "a=b%20c&d=1" enters the base as
    // "a%3Db%2520c%26d%3D1". Only the two joining "&" signs stay bare.
    const std::string base = method + "&" + oauthPercentEncode(baseUrl) + "&" + oauthPercentEncode(joined);
    // The "&" stays even when there is no token secret yet, as when a request token is asked for.
    const std::string key = oauthPercentEncode(consumerSecret) + "&" + oauthPercentEncode(tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
         base.size(), digest, &length);
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // closing zero byte. For the 20 bytes of SHA-1 that is 4 * 7 + 1 = 29; the resize below drops
    // the zero and leaves 28.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Needs m_mutex held, because it advances counter_. The result is the prefix, the counter and 24
// hex digits; the counter alone keeps two values with the same prefix apart.
std::string WeiboService::newSecret(const char* prefix)
{
    unsigned char bytes[12];
    RAND_bytes(bytes, sizeof bytes);
    char hex[32];
    // Each call writes two digits and a zero byte, which the next call overwrites; the last zero
    // lands at index 24 of 32.
    for (int i = 0; i < 12; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    return std::string(prefix) + std::to_string(++counter_) + hex;
}

// A known path with the wrong method also returns false and leaves the response untouched, so the
// caller can still answer it.
bool WeiboService::handle(const httplib::Request& req, httplib::Response& res)
{
    const std::string& p = req.path;
    const bool get = req.method == "GET", post = req.method == "POST";
    if (p == "/oauth2/authorize" && get)
        sinaAuthorizePage(req, res);
    else if (p == "/oauth2/authorize" && post)
        sinaAuthorizeForm(req, res);
    else if (p == "/oauth2/access_token" && post)
        sinaAccessToken(req, res);
    else if (p == "/2/statuses/update.json" && post)
        sinaStatus(req, res, false);
    else if (p == "/2/statuses/upload.json" && post)
        sinaStatus(req, res, true);
    else if (p == "/cgi-bin/request_token" && get)
        tencentRequestToken(req, res);
    else if (p == "/cgi-bin/authorize" && get)
        tencentAuthorizePage(req, res);
    else if (p == "/cgi-bin/authorize" && post)
        tencentAuthorizeForm(req, res);
    else if (p == "/cgi-bin/access_token" && get)
        tencentAccessToken(req, res);
    else if (p == "/api/t/add" && post)
        tencentStatus(req, res, false);
    else if (p == "/api/t/add_pic" && post)
        tencentStatus(req, res, true);
    else
        return false;
    return true;
}

// Reads only the settings, which no method changes after construction, and so takes no lock.
void WeiboService::sinaAuthorizePage(const httplib::Request& req, httplib::Response& res)
{
    if (param(req, "client_id") != m_settings.sinaKey)
        return sinaError(res, 400, "invalid_client", 21324, req.path);
    if (param(req, "redirect_uri") != m_settings.sinaRedirect)
        return sinaError(res, 400, "redirect_uri_mismatch", 21322, req.path);
    if (param(req, "response_type") != "code")
        return sinaError(res, 400, "unsupported_response_type", 21329, req.path);
    res.status = 200;
    res.set_content(loginPage("新浪微博 - 应用授权", "/oauth2/authorize",
                              hidden("client_id", m_settings.sinaKey) +
                                  hidden("redirect_uri", m_settings.sinaRedirect) + hidden("response_type", "code"),
                              ""),
                    kHtml);
}

// Repeats the page's checks on client and redirect, since the hidden fields come back from the
// browser and may differ from what was sent out.
void WeiboService::sinaAuthorizeForm(const httplib::Request& req, httplib::Response& res)
{
    if (param(req, "client_id") != m_settings.sinaKey)
        return sinaError(res, 400, "invalid_client", 21324, req.path);
    if (param(req, "redirect_uri") != m_settings.sinaRedirect)
        return sinaError(res, 400, "redirect_uri_mismatch", 21322, req.path);
    // Tested before the account and password, so cancelling works with both fields empty.
    if (param(req, "action") == "取消") {
        res.status = 302;
        res.set_header("Location",
                       withQuery(m_settings.sinaRedirect,
                                 "error_uri=%2Foauth2%2Fauthorize&error=access_denied&"
                                 "error_description=user%20denied&error_code=21330"));
        return;
    }
    // A failed log-in shows the form again with status 200 and the same hidden fields; no code is
    // issued and the user can retry.
    if (param(req, "userId") != m_settings.account || param(req, "passwd") != m_settings.password) {
        res.status = 200;
        res.set_content(loginPage("新浪微博 - 应用授权", "/oauth2/authorize",
                                  hidden("client_id", m_settings.sinaKey) +
                                      hidden("redirect_uri", m_settings.sinaRedirect) + hidden("response_type", "code"),
                                  "帐号或密码错误"),
                        kHtml);
        return;
    }
    std::lock_guard lock(m_mutex);
    std::string code = newSecret("sc");
    // The redirect is kept with the code so that the exchange can demand the same one. The steady
    // clock keeps the ten minutes right when the system time is changed.
    m_sinaCodes[code] = Grant{m_settings.sinaRedirect, Clock::now() + std::chrono::minutes(10), false};
    res.status = 302;
    res.set_header("Location", withQuery(m_settings.sinaRedirect, "code=" + code));
}

void WeiboService::sinaAccessToken(const httplib::Request& req, httplib::Response& res)
{
    if (param(req, "client_id") != m_settings.sinaKey || param(req, "client_secret") != m_settings.sinaSecret)
        return sinaError(res, 401, "invalid_client", 21324, req.path);
    if (param(req, "grant_type") != "authorization_code")
        return sinaError(res, 400, "unsupported_grant_type", 21328, req.path);
    std::lock_guard lock(m_mutex);
    auto it = m_sinaCodes.find(param(req, "code"));
    // Unknown, used and outdated codes get the same answer. A used code stays in the map, marked,
    // until reset().
    if (it == m_sinaCodes.end() || it->second.used || it->second.expires < Clock::now())
        return sinaError(res, 400, "invalid_grant", 21325, req.path);
    // Checked before the code is marked used, so a wrong redirect does not spend it.
    if (param(req, "redirect_uri") != it->second.value)
        return sinaError(res, 400, "redirect_uri_mismatch", 21322, req.path);
    it->second.used = true;
    std::string token = newSecret("2.00");
    m_sinaTokens[token] = false;
    res.status = 200;
    res.set_content(Json{{"access_token", token},
                         {"remind_in", std::to_string(kSinaExpiresIn)},
                         {"expires_in", kSinaExpiresIn},
                         {"uid", "1404376560"}}
                        .dump(),
                    kJson);
}

// One lock covers the repeat check and the append; otherwise two equal posts arriving together
// could both pass. Checks run from token to text to picture, and a refused post leaves nothing in
// the list.
void WeiboService::sinaStatus(const httplib::Request& req, httplib::Response& res, bool withPicture)
{
    std::lock_guard lock(m_mutex);
    auto it = m_sinaTokens.find(param(req, "access_token"));
    if (it == m_sinaTokens.end())
        return sinaError(res, 403, "invalid_access_token", 21332, req.path);
    if (it->second)
        return sinaError(res, 403, "expired_token", 21327, req.path);
    const std::string text = param(req, "status");
    if (text.empty())
        return sinaError(res, 400, "content is null!", 20008, req.path);
    if (utf16Length(text) > kStatusLimit)
        return sinaError(res, 400, "text too long", 20012, req.path);
    // Only the exact text on the same platform counts as a repeat. The picture is ignored, so the
    // same text with another picture is refused too.
    for (const auto& s : m_statuses)
        if (s.platform == "sina" && s.text == text)
            return sinaError(res, 400, "repeat content!", 20019, req.path);
    std::size_t picture = 0;
    if (withPicture) {
        if (!req.has_file("pic") || req.get_file_value("pic").content.empty())
            return sinaError(res, 400, "pic is null!", 20007, req.path);
        picture = req.get_file_value("pic").content.size();
        // Exactly 5242880 bytes is still accepted.
        if (picture > 5 * 1024 * 1024)
            return sinaError(res, 400, "image size too large", 20006, req.path);
    }
    m_statuses.push_back({"sina", "1404376560", text, picture});
    res.status = 200;
    // The id comes from the list size after the append, so the first post gets 3400000000000001.
    // Posts on the other platform move the number on as well.
    res.set_content(Json{{"id", static_cast<long long>(3400000000000000 + m_statuses.size())}, {"text", text}}.dump(),
                    kJson);
}

// Needs m_mutex held for the token lookup. On failure why holds the reason; on success token is
// either empty or a key of m_tencentTokens, and callers rely on that when they use the iterator
// they find.
bool WeiboService::tencentSigned(const httplib::Request& req, std::string& token, std::string& why)
{
    std::multimap<std::string, std::string> params;
    for (const auto& [k, v] : req.params)
        params.emplace(k, v);
    // In a multipart body the plain fields are signed, but a part with a file name, such as the
    // picture, is not.
    if (req.is_multipart_form_data())
        for (const auto& [k, f] : req.files)
            if (f.filename.empty())
                params.emplace(k, f.content);
    auto value = [&](const char* name) {
        auto found = params.find(name);
        return found == params.end() ? std::string() : found->second;
    };
    if (value("oauth_consumer_key") != m_settings.tencentKey) {
        why = "unknown consumer";
        return false;
    }
    if (value("oauth_signature_method") != "HMAC-SHA1" || value("oauth_nonce").empty() ||
        value("oauth_timestamp").empty()) {
        why = "oauth parameters missing";
        return false;
    }
    token = value("oauth_token");
    std::string tokenSecret;
    // A request without a token is signed with an empty token secret. Callers that need a token
    // must check for an empty one themselves.
    if (!token.empty()) {
        auto it = m_tencentTokens.find(token);
        if (it == m_tencentTokens.end()) {
            why = "unknown token";
            return false;
        }
        tokenSecret = it->second.secret;
    }
    const std::string expected =
        oauth1Signature(req.method, selfUrl(req), params, m_settings.tencentSecret, tokenSecret);
    if (expected != value("oauth_signature")) {
        why = "bad signature";
        return false;
    }
    return true;
}

void WeiboService::tencentRequestToken(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(m_mutex);
    std::string token, why;
    // A valid signature that carries a token is refused too; why is then empty, which selects the
    // "token not expected" text.
    if (!tencentSigned(req, token, why) || !token.empty()) {
        res.status = 401;
        res.set_content("errcode=1&msg=" + oauthPercentEncode(why.empty() ? "token not expected" : why), kForm);
        return;
    }
    if (param(req, "oauth_callback") != m_settings.tencentCallback) {
        res.status = 401;
        res.set_content("errcode=2&msg=callback%20mismatch", kForm);
        return;
    }
    token = newSecret("rt");
    std::string secret = newSecret("rs");
    m_tencentTokens[token] = TencentToken{secret, "", false, false};
    res.status = 200;
    res.set_content("oauth_token=" + token + "&oauth_token_secret=" + secret + "&oauth_callback_confirmed=true", kForm);
}

std::map<std::string, WeiboService::TencentToken>::iterator WeiboService::authorizingToken(const httplib::Request& req,
                                                                                           httplib::Response& res)
{
    auto it = m_tencentTokens.find(param(req, "oauth_token"));
    if (it != m_tencentTokens.end() && !it->second.access)
        return it;
    res.status = 400;
    res.set_content("<html><body><p>授权参数错误</p></body></html>", kHtml);
    return m_tencentTokens.end();
}

void WeiboService::tencentAuthorizePage(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(m_mutex);
    auto it = authorizingToken(req, res);
    if (it == m_tencentTokens.end())
        return;
    res.status = 200;
    res.set_content(loginPage("腾讯微博 - 应用授权", "/cgi-bin/authorize", hidden("oauth_token", it->first), ""),
                    kHtml);
}

// The iterator from authorizingToken() is used down to the end, so the lock has to outlive it.
void WeiboService::tencentAuthorizeForm(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(m_mutex);
    auto it = authorizingToken(req, res);
    if (it == m_tencentTokens.end())
        return;
    if (param(req, "action") == "取消") {
        res.status = 302;
        // Denial is told by the empty verifier alone; the request token stays in the map.
        res.set_header("Location",
                       withQuery(m_settings.tencentCallback, "oauth_token=" + it->first + "&oauth_verifier="));
        return;
    }
    if (param(req, "userId") != m_settings.account || param(req, "passwd") != m_settings.password) {
        res.status = 200;
        res.set_content(
            loginPage("腾讯微博 - 应用授权", "/cgi-bin/authorize", hidden("oauth_token", it->first), "帐号或密码错误"),
            kHtml);
        return;
    }
    // Gives six digits, from 100000 to 999999, so it is never empty. In a new service the request
    // token and its secret bring counter_ to 2, and the first verifier is 100000 + 2 * 7919 =
    // 115838.
    it->second.verifier = std::to_string(100000 + (counter_++ * 7919) % 900000);
    res.status = 302;
    res.set_header("Location",
                   withQuery(m_settings.tencentCallback,
                             "oauth_token=" + it->first + "&oauth_verifier=" + it->second.verifier + "&openid=0A1B2C"));
}

void WeiboService::tencentAccessToken(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard lock(m_mutex);
    std::string token, why;
    if (!tencentSigned(req, token, why)) {
        res.status = 401;
        res.set_content("errcode=1&msg=" + oauthPercentEncode(why), kForm);
        return;
    }
    auto it = m_tencentTokens.find(token);
    // The empty test must come first: find() then gives end(), which must not be dereferenced. An
    // empty stored verifier means the user has not logged in yet, and without that test a request
    // with no verifier would match it.
    if (token.empty() || it->second.access || it->second.verifier.empty() ||
        it->second.verifier != param(req, "oauth_verifier")) {
        res.status = 401;
        res.set_content("errcode=3&msg=invalid%20verifier", kForm);
        return;
    }
    m_tencentTokens.erase(it);  // a request token is exchanged once
    std::string access = newSecret("at");
    std::string secret = newSecret("as");
    // The access token has its own secret, so later requests must be signed with that one and not
    // with the request token's.
    m_tencentTokens[access] = TencentToken{secret, "", true, false};
    res.status = 200;
    res.set_content("oauth_token=" + access + "&oauth_token_secret=" + secret + "&name=" + m_settings.account, kForm);
}

void WeiboService::tencentStatus(const httplib::Request& req, httplib::Response& res, bool withPicture)
{
    std::lock_guard lock(m_mutex);
    std::string token, why;
    if (!tencentSigned(req, token, why))
        return tencentReply(res, 3, 1, "check sign error: " + why);
    auto it = m_tencentTokens.find(token);
    // A request token can sign correctly but may not post; only the access flag permits it.
    if (token.empty() || !it->second.access)
        return tencentReply(res, 3, 2, "token not authorized");
    if (it->second.expired)
        return tencentReply(res, 3, 37, "access token expired");
    const std::string text = param(req, "content");
    if (text.empty())
        return tencentReply(res, 1, 0, "content is empty");
    if (utf16Length(text) > kStatusLimit)
        return tencentReply(res, 4, 8, "text too long");
    for (const auto& s : m_statuses)
        if (s.platform == "tencent" && s.text == text)
            return tencentReply(res, 4, 13, "repeat content");
    std::size_t picture = 0;
    if (withPicture) {
        if (!req.has_file("pic") || req.get_file_value("pic").content.empty())
            return tencentReply(res, 1, 0, "pic is empty");
        picture = req.get_file_value("pic").content.size();
    }
    m_statuses.push_back({"tencent", m_settings.account, text, picture});
    // Numbered by the shared list as well: after two posts on the other platform, the first one
    // here gets "5003".
    tencentReply(res, 0, 0, "ok", Json{{"id", std::to_string(5000 + m_statuses.size())}, {"time", 0}});
}

std::vector<WeiboStatus> WeiboService::statuses() const
{
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

// Takes no lock itself: statuses() locks and returns a copy, and locking the non-recursive mutex
// here as well would deadlock.
nlohmann::json WeiboService::statusesJson() const
{
    nlohmann::json out = nlohmann::json::array();
    for (const auto& s : statuses())
        out.push_back(
            {{"platform", s.platform}, {"user", s.user}, {"text", s.text}, {"picture_bytes", s.pictureBytes}});
    return out;
}

// Tokens are marked and not erased, so clients get the "expired" error instead of "unknown token".
// Codes not yet exchanged still work and give fresh tokens.
void WeiboService::expireTokens()
{
    std::lock_guard lock(m_mutex);
    for (auto& [token, expired] : m_sinaTokens)
        expired = true;
    for (auto& [token, t] : m_tencentTokens)
        t.expired = true;
}

// The counter keeps running, so tokens issued after a reset do not repeat earlier numbers.
void WeiboService::reset()
{
    std::lock_guard lock(m_mutex);
    m_sinaCodes.clear();
    m_sinaTokens.clear();
    m_tencentTokens.clear();
    m_statuses.clear();
}

}  // namespace peers
