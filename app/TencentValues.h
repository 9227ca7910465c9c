#pragma once
// Where the Tencent Weibo log-in lives between runs: the access token and its secret in the
// keychain stand-in (items "tokenKeyForTencent" and "tokenSecretForTencent"), the account's name
// and the expiry ("yyyyMMddHHmmss", local time) in user.plist under "usernameForTencent" and
// "expireTime". An empty text means "not set".
#include <ctime>
#include <string>

struct TencentValues {
    std::string tokenKey;
    std::string tokenSecret;
    std::string username;
    std::string expireTime;

    // A log-in lasts five days from the moment it was stored.
    static constexpr std::time_t kLifetimeSeconds = 432000;
    // The keychain service the two items are filed under.
    static constexpr const char* kKeychainService = "org.tradeportal.client.tencent-weibo";

    static TencentValues load();
    void store() const;

    bool anyEmpty() const { return tokenKey.empty() || tokenSecret.empty() || username.empty() || expireTime.empty(); }
    // Set, and the expiry parses and lies after `now`.
    bool isValidAt(std::time_t now) const;

    // The values of a Tencent access-token reply (a query string: oauth_token,
    // oauth_token_secret, name), expiring kLifetimeSeconds after `now`.
    static TencentValues fromTokenReply(const std::string& reply, std::time_t now);
};
