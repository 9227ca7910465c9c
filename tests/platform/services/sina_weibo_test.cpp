/*
 * Checks that a login is kept in the keychain and found again by a new engine. The engines in a
 * test share nothing but that store, so making another one stands for a restart. Each test creates
 * its temporary home before touching an engine or the keychain.
 */
#include "platform/foundation/Keychain.h"
#include "platform/services/SinaWeibo.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

namespace {

// A fresh object with the same app key each time, so all of them look under the same keychain
// entry.
std::shared_ptr<SinaWeibo> engine()
{
    auto e = std::make_shared<SinaWeibo>();
    e->initWithAppKey_appSecret_appRedirectURI("2870112233", "secret", "http://127.0.0.1/weibo/sina/callback");
    return e;
}

TEST(SinaWeiboEngine, LogInSurvivesARestartAndLogOutForgetsIt)
{
    TempHome home;
    auto first = engine();
    EXPECT_FALSE(first->isLoggedIn());
    ASSERT_TRUE(first->storeAuthData("token-1", "1904178193", 1800000000));
    // The expiry is stored as text with six decimals, and the entry's name contains the app key.
    EXPECT_EQ(keychain::read("WB_2870112233_tolvane", "WeiBoExpireTime"),
              std::optional<std::string>("1800000000.000000"));

    auto restarted = engine();
    EXPECT_TRUE(restarted->isLoggedIn());
    EXPECT_EQ(restarted->userID(), "1904178193");
    EXPECT_EQ(restarted->accessToken(), "token-1");
    // The argument is the time to judge by: 1700000000 is before the stored expiry of 1800000000,
    // and 1900000000 is after it.
    EXPECT_TRUE(restarted->isAuthValid(1700000000));
    EXPECT_FALSE(restarted->isAuthValid(1900000000));

    restarted->logOut();
    EXPECT_FALSE(restarted->isLoggedIn());
    // A new engine finds nothing either, so logging out cleared the store and not just the object.
    EXPECT_FALSE(engine()->isLoggedIn());
    EXPECT_FALSE(keychain::read("WB_2870112233_tolvane", "WeiBoUserID"));
}

TEST(SinaWeiboEngine, AMissingPieceIsNoLogIn)
{
    TempHome home;
    keychain::save("WB_2870112233_tolvane", "WeiBoUserID", "1");
    keychain::save("WB_2870112233_tolvane", "WeiBoAccessToken", "t");
    EXPECT_FALSE(engine()->isLoggedIn()) << "no expiry";
    // All three pieces are now present, yet an expiry of 0 counts as having none.
    keychain::save("WB_2870112233_tolvane", "WeiBoExpireTime", "0");
    EXPECT_FALSE(engine()->isLoggedIn()) << "expiry 0";
}

}  // namespace
