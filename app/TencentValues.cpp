/*
 * Carries a Tencent Weibo log-in from the token reply to its two stores and back, and checks
 * whether it still holds. fromTokenReply only builds the values; they outlast the run once store()
 * is called on them.
 */
#include "app/TencentValues.h"

#include "data/KXCache.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Keychain.h"
#include "platform/services/ServiceURL.h"

TencentValues TencentValues::load()
{
    auto cache = KXCache::sharedCache();
    TencentValues v;
    // A missing item becomes an empty text, which isValidAt rejects through anyEmpty.
    v.tokenKey = keychain::read(kKeychainService, "tokenKeyForTencent").value_or("");
    v.tokenSecret = keychain::read(kKeychainService, "tokenSecretForTencent").value_or("");
    v.username = cache->getValueForKeyInUserinfoFile("usernameForTencent");
    v.expireTime = cache->getValueForKeyInUserinfoFile("expireTime");
    return v;
}

void TencentValues::store() const
{
    keychain::save(kKeychainService, "tokenKeyForTencent", tokenKey);
    keychain::save(kKeychainService, "tokenSecretForTencent", tokenSecret);
    Value info = Value::object();
    info["usernameForTencent"] = username;
    info["expireTime"] = expireTime;
    KXCache::sharedCache()->addIntoUserinfoFileWithInfo(info);
}

bool TencentValues::isValidAt(std::time_t now) const
{
    if (anyEmpty())
        return false;
    // Text that does not parse counts as expired, and so does an expiry equal to `now`.
    auto expiry = date::parseCompact(expireTime);
    return expiry && *expiry > now;
}

TencentValues TencentValues::fromTokenReply(const std::string& reply, std::time_t now)
{
    TencentValues v;
    // A repeated name keeps its last value; an absent one stays empty, so isValidAt fails even
    // though the expiry is set below.
    for (const auto& [name, value] : serviceURL::queryPairs(reply)) {
        if (name == "oauth_token")
            v.tokenKey = value;
        else if (name == "oauth_token_secret")
            v.tokenSecret = value;
        else if (name == "name")
            v.username = value;
    }
    v.expireTime = date::formatCompact(now + kLifetimeSeconds);
    return v;
}
