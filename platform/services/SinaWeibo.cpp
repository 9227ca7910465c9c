#include "platform/services/SinaWeibo.h"

#include "platform/foundation/Keychain.h"

#include <cstdio>
#include <cstdlib>

namespace {
const char* const kUserIDItem = "WeiBoUserID";
const char* const kAccessTokenItem = "WeiBoAccessToken";
const char* const kExpireTimeItem = "WeiBoExpireTime";
} // namespace

void SinaWeibo::initWithAppKey_appSecret_appRedirectURI(const std::string& appKey, const std::string& appSecret,
                                                         const std::string& redirectURI)
{
    m_appKey = appKey;
    m_appSecret = appSecret;
    m_redirectURI = redirectURI;
    readAuthData();
}

void SinaWeibo::readAuthData()
{
    std::string service = keychainService();
    m_userID = keychain::read(service, kUserIDItem).value_or("");
    m_accessToken = keychain::read(service, kAccessTokenItem).value_or("");
    std::string expiry = keychain::read(service, kExpireTimeItem).value_or("");
    m_expirationDate = expiry.empty() ? 0 : std::strtod(expiry.c_str(), nullptr);
}

bool SinaWeibo::isLoggedIn() const
{
    return !m_userID.empty() && !m_accessToken.empty() && m_expirationDate > 0;
}

bool SinaWeibo::isAuthValid(double now) const
{
    return isLoggedIn() && m_expirationDate > now;
}

bool SinaWeibo::storeAuthData(const std::string& accessToken, const std::string& userID, double expirationDate)
{
    char expiry[64];
    std::snprintf(expiry, sizeof expiry, "%lf", expirationDate);
    std::string service = keychainService();
    bool stored = keychain::save(service, kUserIDItem, userID) && keychain::save(service, kAccessTokenItem, accessToken)
        && keychain::save(service, kExpireTimeItem, expiry);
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
    std::string service = keychainService();
    keychain::remove(service, kUserIDItem);
    keychain::remove(service, kAccessTokenItem);
    keychain::remove(service, kExpireTimeItem);
    m_userID.clear();
    m_accessToken.clear();
    m_expirationDate = 0;
}
