/*
 * Checks how resources, translated texts and settings are looked up in the main bundle, and that
 * secret settings are masked in the log. One test reads the bundle that was built; the rest use a
 * fixture that writes a small bundle into a temporary folder, makes it the main bundle and reloads
 * the settings. Main bundle and settings are state shared by the whole process, so the fixture
 * switches both again after each test. Environment variables then override the file's values for
 * the length of a scope.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

namespace {

TEST(MainBundle, TheBuiltBundleIsFoundWithItsInformation)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), "2.0.2");
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleDisplayName").is_string());
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleIdentifier").is_string());
    const Value& types = bundle->objectForInfoDictionaryKey("CFBundleURLTypes");
    // The two asserts end the test before types[0] is read from something that is no array or has
    // no entry.
    ASSERT_TRUE(types.is_array());
    ASSERT_FALSE(types.empty());
    const Value& schemes = types[0]["CFBundleURLSchemes"];
    ASSERT_TRUE(schemes.is_array());
    EXPECT_FALSE(schemes[0].get<std::string>().empty());
    // An absent key gives null and no error, so callers can test the kind of what they get.
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("NoSuchKey").is_null());
    EXPECT_TRUE(bundle->pathForResource_ofType("settings", "plist").has_value());
}

// A bundle of our own in a temporary folder, made the main bundle for one test.
class BundleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = home.path() + "/Test.bundle";
        // A failed assert in SetUp ends it and skips the test body, so no test runs against a
        // half-written bundle.
        ASSERT_TRUE(files::makeFolders(dir + "/images"));
        ASSERT_TRUE(plist::writeFile(dir + "/Info.plist", Value{{"CFBundleVersion", "9.9"}}));
        // The addresses cover three shapes: a full one with a closing slash, a path to be put
        // after the root (\"/ip\"), and a lone \"/\" that stands for the root itself.
        ASSERT_TRUE(plist::writeFile(dir + "/settings.plist",
                                     Value{{"root_url", "http://127.0.0.1/"},
                                           {"keycode", "FileKeycode12345"},
                                           {"account_id", 450},
                                           {"ip_lookup_url", "/ip"},
                                           {"map_service_url", "http://maps.example/"},
                                           {"video_service_url", "/"},
                                           {"default_latitude", 39.9},
                                           {"sina_weibo_app_secret", "sinaSecretValue"}}));
        ASSERT_TRUE(files::writeAtomically(dir + "/images/返回2.0@2x.png", "png"));
        ASSERT_TRUE(plist::writeFile(dir + "/Localizable.strings", Value{{"网络错误", "Network error"}}));
        // The path comes first, so that the reload reads settings.plist from this folder.
        NSBundle::setMainBundlePath(dir);
        settings::reload();
    }
    void TearDown() override
    {
        // Same order as in SetUp: leave the temporary folder, then reload, so that its values do
        // not carry over into later tests.
        NSBundle::setMainBundlePath("");
        settings::reload();
    }
    TempHome home;
    std::string dir;
};

TEST_F(BundleFixture, ResourcesByNameAndType)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->bundlePath(), dir);
    EXPECT_EQ(bundle->pathForResource_ofType("返回2.0@2x", "png").value(), dir + "/images/返回2.0@2x.png");
    // With an empty type the name is taken whole, extension included.
    EXPECT_EQ(bundle->pathForResource_ofType("Info.plist", "").value(), dir + "/Info.plist");
    EXPECT_FALSE(bundle->pathForResource_ofType("missing", "png").has_value());
    // This path leads back to an Info.plist that does exist, so it is refused for its \"..\" and
    // not for a missing file.
    EXPECT_FALSE(bundle->pathForResource_ofType("../Test.bundle/Info", "plist").has_value());
    EXPECT_FALSE(bundle->pathForResource_ofType("images", "").has_value());  // a folder is no resource
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), "9.9");
}

TEST_F(BundleFixture, LocalizedReturnsTheKeyUnlessTheTableHasIt)
{
    EXPECT_EQ(localized("网络错误"), "Network error");
    // The table has no entry for this text, so the key itself is shown.
    EXPECT_EQ(localized("提示"), "提示");
}

TEST_F(BundleFixture, SettingsFromTheFileOverriddenByTheEnvironment)
{
    // The file's closing slash is dropped, so that root and \"/ip\" join with a single slash.
    EXPECT_EQ(settings::rootURL(), "http://127.0.0.1");
    EXPECT_EQ(settings::keycode(), "FileKeycode12345");
    EXPECT_EQ(settings::accountID(), 450);
    EXPECT_EQ(settings::ipLookupURL(), "http://127.0.0.1/ip");
    EXPECT_EQ(settings::mapServiceURL(), "http://maps.example");
    EXPECT_DOUBLE_EQ(settings::defaultLatitude(), 39.9);
    EXPECT_EQ(settings::text("no_such_setting"), "");

    {
        // The test calls no reload() around this block: the variables count as soon as they are
        // set, and the file's values are back once the scope ends.
        ScopedEnv root("TRADEPORTAL_ROOT_URL", "http://127.0.0.1:45678");
        ScopedEnv key("TRADEPORTAL_KEYCODE", "EnvKeycode000001");
        ScopedEnv account("TRADEPORTAL_ACCOUNT_ID", "368");
        ScopedEnv empty("TRADEPORTAL_DEFAULT_LATITUDE", "");
        EXPECT_EQ(settings::rootURL(), "http://127.0.0.1:45678");
        EXPECT_EQ(settings::ipLookupURL(), "http://127.0.0.1:45678/ip");  // services follow the root
        // The file's \"/\" is put after the overriding root, and the closing slash is dropped here
        // too.
        EXPECT_EQ(settings::videoServiceURL(), "http://127.0.0.1:45678");
        EXPECT_EQ(settings::keycode(), "EnvKeycode000001");
        // The variable is text, \"368\", yet the setting comes back as a number.
        EXPECT_EQ(settings::accountID(), 368);
        EXPECT_DOUBLE_EQ(settings::defaultLatitude(), 39.9);  // an empty variable does not override
    }
    EXPECT_EQ(settings::rootURL(), "http://127.0.0.1");
    EXPECT_EQ(settings::keycode(), "FileKeycode12345");
}

TEST_F(BundleFixture, SecretValuesNeverReachTheLog)
{
    ScopedEnv key("TRADEPORTAL_KEYCODE", "EnvKeycode000002");
    std::string keycode = settings::keycode();
    logging::Capture capture;
    // Masking goes by the value, since nothing in the message names a setting. One secret comes
    // from the environment, the other from the file.
    logging::info("sending %@ with %@", keycode, std::string("sinaSecretValue"));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "sending *** with ***");
    EXPECT_TRUE(settings::isSecret("keycode"));
    // The fixture's file has no such setting, so the answer depends on the name and not on a
    // stored value.
    EXPECT_TRUE(settings::isSecret("tencent_weibo_app_secret"));
    EXPECT_FALSE(settings::isSecret("root_url"));
}

}  // namespace
