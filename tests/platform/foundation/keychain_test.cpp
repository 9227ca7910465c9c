#include "platform/foundation/Keychain.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(Keychain, ItemsBySeviceAndAccountInAnOwnerOnlyFile)
{
    TempHome home;
    logging::Capture capture;
    const std::string service = "WB_2870112233_tolvane";
    EXPECT_FALSE(keychain::read(service, "WeiBoAccessToken").has_value());
    ASSERT_TRUE(keychain::save(service, "WeiBoAccessToken", "2.00abcSECRET"));
    ASSERT_TRUE(keychain::save(service, "WeiBoUserID", "1234"));
    ASSERT_TRUE(keychain::save("", "tokenKeyForTencent", "tencentTok"));
    EXPECT_EQ(keychain::read(service, "WeiBoAccessToken").value(), "2.00abcSECRET");
    EXPECT_EQ(keychain::read("", "tokenKeyForTencent").value(), "tencentTok");

    // Saving again replaces.
    ASSERT_TRUE(keychain::save(service, "WeiBoAccessToken", "2.00newer"));
    EXPECT_EQ(keychain::read(service, "WeiBoAccessToken").value(), "2.00newer");

    std::string file = keychain::filePath();
    EXPECT_EQ(file.rfind(home.path(), 0), 0u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.substr(0, file.rfind('/'))), 0700u);
    // Never in user.plist nor anywhere under Documents.
    EXPECT_TRUE(files::walk(appHome::documents()).empty());

    EXPECT_TRUE(keychain::remove(service, "WeiBoAccessToken"));
    EXPECT_FALSE(keychain::read(service, "WeiBoAccessToken").has_value());
    EXPECT_EQ(keychain::read(service, "WeiBoUserID").value(), "1234");
    EXPECT_TRUE(keychain::remove(service, "absent"));
    EXPECT_EQ(modeOf(file), 0600u);  // still after a rewrite

    for (const auto& line : capture.lines())
        EXPECT_EQ(line.find("2.00"), std::string::npos) << line;
}

TEST(Keychain, EachHomeHasItsOwnItems)
{
    {
        TempHome home;
        ASSERT_TRUE(keychain::save("s", "a", "first"));
    }
    TempHome other;
    EXPECT_FALSE(keychain::read("s", "a").has_value());
}

}  // namespace
