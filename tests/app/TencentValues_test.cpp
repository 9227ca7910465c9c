// The Tencent Weibo log-in values: saved after the token reply with an expiry five days on,
// kept apart (token and secret in the keychain stand-in, name and expiry in user.plist),
// restored at launch, and dropped everywhere once the five days are over (manual clock).
#include "AppShellFixture.h"
#include "app/CalendarClock.h"
#include "app/TencentValues.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Keychain.h"

#include <ctime>

namespace {

class TencentTest : public AppShellTest {
protected:
    TencentTest()
    {
        app = alloc<AppDelegate>();
        // Ten o'clock in the morning, local time.
        std::tm tenOClock{};
        tenOClock.tm_year = 2026 - 1900;
        tenOClock.tm_mon = 11;
        tenOClock.tm_mday = 5;
        tenOClock.tm_hour = 10;
        tenOClock.tm_isdst = -1;
        m_receivedAt = std::mktime(&tenOClock);
        CalendarClock::pinForTesting(m_receivedAt);
    }
    std::string userPlist(const char* key) { return KXCache::sharedCache()->getValueForKeyInUserinfoFile(key); }
    std::string keychainItem(const char* account)
    {
        return keychain::read(TencentValues::kKeychainService, account).value_or("<none>");
    }
    // The four values in memory and in their stores.
    void expectValues(const std::string& token, const std::string& secret, const std::string& name,
                      const std::string& expiry)
    {
        EXPECT_EQ(app->tokenKeyForTencent, token);
        EXPECT_EQ(app->tokenSecretForTencent, secret);
        EXPECT_EQ(app->usernameForTencent, name);
        EXPECT_EQ(app->expireTimeForTencent, expiry);
        EXPECT_EQ(keychainItem("tokenKeyForTencent"), token);
        EXPECT_EQ(keychainItem("tokenSecretForTencent"), secret);
        EXPECT_EQ(userPlist("usernameForTencent"), name);
        EXPECT_EQ(userPlist("expireTime"), expiry);
    }
    void expectAllEmpty() { expectValues("", "", "", ""); }

    std::time_t m_receivedAt = 0;
};

TEST_F(TencentTest, TheReplysValuesAreStoredApartWithAnExpiryFiveDaysOn)
{
    app->parseTokenKeyWithResponseThenSave(
        "oauth_token=tok123&oauth_token_secret=sec%2B456&name=%E8%8C%B6%E5%8F%8B&openid=x");
    expectValues("tok123", "sec+456", "茶友", "20261210100000");
    // The secrets never reach user.plist.
    auto plistText = files::readWhole((m_root / "home" / "Documents" / "user.plist").string());
    ASSERT_TRUE(plistText);
    EXPECT_EQ(plistText->find("tok123"), std::string::npos);
    EXPECT_EQ(plistText->find("sec+456"), std::string::npos);
}

TEST_F(TencentTest, TheLogInLastsFiveDaysToTheSecond)
{
    app->parseTokenKeyWithResponseThenSave("oauth_token=t&oauth_token_secret=s&name=n");
    main.loop.advanceBy(double(TencentValues::kLifetimeSeconds) - 1);
    EXPECT_TRUE(app->tencentIsLogIn());
    EXPECT_EQ(app->tokenKeyForTencent, "t");
    main.loop.advanceBy(2);
    EXPECT_FALSE(app->tencentIsLogIn());
    expectAllEmpty();
}

TEST_F(TencentTest, IncompleteOrUnreadableValuesAreNoLogIn)
{
    const TencentValues cases[] = {
        {"", "", "茶友", "20990101000000"},  // a name without a token
        {"t", "s", "n", "2099-01-01 00:00:00"},  // an expiry in another form
        {"t", "", "n", "20990101000000"},
    };
    for (const auto& stored : cases) {
        SCOPED_TRACE(stored.tokenKey + "|" + stored.tokenSecret + "|" + stored.username + "|" + stored.expireTime);
        stored.store();
        EXPECT_FALSE(app->tencentIsLogIn());
        expectAllEmpty();
    }
}

TEST_F(TencentTest, LaunchRestoresTheStoredValuesWithoutCheckingTheExpiry)
{
    TencentValues{"t", "s", "茶友", "20000101000000"}.store();
    peersDown();
    launch();
    EXPECT_EQ(app->tokenKeyForTencent, "t");
    EXPECT_EQ(app->tokenSecretForTencent, "s");
    EXPECT_EQ(app->usernameForTencent, "茶友");
    EXPECT_EQ(app->expireTimeForTencent, "20000101000000");
    // Unbinding on the settings screen: empty values, stored.
    app->tokenKeyForTencent.clear();
    app->tokenSecretForTencent.clear();
    app->usernameForTencent.clear();
    app->expireTimeForTencent.clear();
    app->saveTencentValues();
    expectAllEmpty();
}

}  // namespace
