/*
 * Checks how a telephone URL is reduced to the characters that can be dialled, and that URLs
 * opened through the shared application leave one outbox entry under the kind that fits their
 * scheme.
 */
#include "platform/foundation/Files.h"
#include "platform/services/Outbox.h"
#include "platform/services/Telephone.h"
#include "tests/platform/services/ServicesTestSupport.h"

namespace {

TEST(TelephoneNumber, KeepsOnlyDialableCharacters)
{
    // Escapes must be decoded before filtering: in the second case %20 becomes a space and is
    // dropped, otherwise its digits 2 and 0 would join the number.
    const std::pair<const char*, const char*> cases[] = {
        {"tel://0571-8888 6666", "057188886666"},
        {"tel:+86%20138%200013%208000", "+8613800138000"},
        {"TEL:*21#", "*21#"},
        {"tel:010,123;ext", "010,123;"},
        {"tel:138&body=x%0d%0aevil", "138"},
    };
    for (const auto& [url, number] : cases)
        EXPECT_EQ(telephone::numberFromURL(url), std::optional<std::string>(number)) << url;
    // The last one has tel: in its path, which must not count as the scheme.
    for (const char* url : {"tel:", "tel://abc", "mailto:a@b.c", "http://x/tel:1"})
        EXPECT_FALSE(telephone::numberFromURL(url)) << url;
}

class TelephoneTest : public ServicesTest { };

TEST_F(TelephoneTest, OpenURLRecordsTheCallAndShowsTheNumber)
{
    auto app = UIApplication::sharedApplication();
    EXPECT_TRUE(app->openURL("tel://400-123-4567"));
    EXPECT_EQ(telephone::lastDialledNumber(), "4001234567");
    auto calls = outbox::entries("call");
    ASSERT_EQ(calls.size(), 1u);
    // The entry holds the reduced number, not the URL as opened.
    EXPECT_EQ(files::readWhole(calls[0]), std::optional<std::string>("tel:4001234567\n"));
    EXPECT_FALSE(app->openURL("tel://nothing")) << "no digits, no call";
    EXPECT_EQ(outbox::entries("call").size(), 1u);
}

TEST_F(TelephoneTest, BrowserAndAppStoreURLsAreRouted)
{
    auto app = UIApplication::sharedApplication();
    EXPECT_TRUE(app->openURL("https://example.org/a"));
    EXPECT_TRUE(app->openURL("itms-apps://itunes.apple.com/app/weixin"));
    EXPECT_EQ(outbox::entries("browser").size(), 1u);
    EXPECT_EQ(outbox::entries("appstore").size(), 1u);
    EXPECT_FALSE(app->openURL("unknown-scheme://x"));
}

}  // namespace
