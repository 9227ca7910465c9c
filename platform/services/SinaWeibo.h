#pragma once
// The microblog client kit's engine: the application key, secret and redirect
// address the client was built with, and the log-in (user id, access token and
// expiry) kept in the keychain under the service "WB_" + key + "_tolvane", so a
// binding survives a restart. The OAuth log-in page and posting belong to the
// client's Weibo screens; the engine holds and stores what they obtain.

#include <memory>
#include <string>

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

private:
    void readAuthData();

    std::string m_appKey;
    std::string m_appSecret;
    std::string m_redirectURI;
    std::string m_userID;
    std::string m_accessToken;
    double m_expirationDate = 0;
};
