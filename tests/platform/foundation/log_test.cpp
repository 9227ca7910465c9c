#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Log, OneRecordPerCallWithLevels)
{
    std::vector<std::pair<LogLevel, std::string>> records;
    const LogLevel before = logging::minimumLevel();
    logging::setMinimumLevel(LogLevel::Debug);
    auto previous =
        logging::setSink([&](LogLevel level, const std::string& line) { records.emplace_back(level, line); });
    logging::debug("[%@].请求[%@].%@---->\n%@", "HomeViewController", "gettype", "成功", Value::array({"菜单"}));
    logging::error("plain");
    logging::setSink(previous);
    logging::setMinimumLevel(before);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, LogLevel::Debug);
    EXPECT_EQ(records[0].second, "[HomeViewController].请求[gettype].成功---->\n(\n    菜单\n)");
    EXPECT_EQ(records[1].first, LogLevel::Error);
    EXPECT_EQ(records[1].second, "plain");
}

TEST(Log, MinimumLevelDropsRecords)
{
    logging::Capture capture;
    LogLevel before = logging::minimumLevel();
    logging::setMinimumLevel(LogLevel::Warning);
    logging::info("hidden");
    logging::warning("shown");
    logging::setMinimumLevel(before);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"shown"});
}

// The console is quiet by default: the debug log (whole replies, request lines, pointers, file
// paths) shows only when TRADEPORTAL_LOG_LEVEL=debug; a secret stays masked even then.
TEST(Log, TheDefaultLevelIsInfoAndTheDebugLogIsAskedFor)
{
    // This test program runs without TRADEPORTAL_LOG_LEVEL (CTest sets none).
    if (!std::getenv("TRADEPORTAL_LOG_LEVEL")) {
        EXPECT_EQ(logging::minimumLevel(), LogLevel::Info);
    }
    const std::pair<const char*, std::optional<LogLevel>> names[] = {
        {"debug", LogLevel::Debug},  {"DEBUG", LogLevel::Debug},
        {"info", LogLevel::Info},    {"warning", LogLevel::Warning},
        {"warn", LogLevel::Warning}, {"Error", LogLevel::Error},
        {"", std::nullopt},          {"verbose", std::nullopt},
        {"debug ", std::nullopt},
    };
    for (const auto& [name, level] : names)
        EXPECT_EQ(logging::levelNamed(name), level) << name;

    std::vector<std::string> written;
    const LogLevel before = logging::minimumLevel();
    auto previous = logging::setSink([&](LogLevel, const std::string& line) { written.push_back(line); });
    logging::setMinimumLevel(LogLevel::Info);
    logging::debug("[%@].请求[%@].%@---->\n%@", "AppDelegate", "gettype", "成功", "{\"keycode\":\"Ab12Cd34\"}");
    logging::info("shown");
    logging::setMinimumLevel(LogLevel::Debug);
    logging::debug("[%@].请求[%@].%@---->\n%@", "AppDelegate", "gettype", "成功", "{\"keycode\":\"Ab12Cd34\"}");
    logging::setSink(previous);
    logging::setMinimumLevel(before);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "shown");
    EXPECT_EQ(written[1], "[AppDelegate].请求[gettype].成功---->\n{\"keycode\":\"***\"}");
}

TEST(Log, ACaptureSeesTheDebugLogAndPutsTheLevelBack)
{
    const LogLevel before = logging::minimumLevel();
    logging::setMinimumLevel(LogLevel::Warning);
    {
        logging::Capture capture;
        logging::debug("replies");
        EXPECT_TRUE(capture.contains("replies"));
    }
    EXPECT_EQ(logging::minimumLevel(), LogLevel::Warning);
    logging::setMinimumLevel(before);
}

TEST(Log, NestedCapturesEachSeeTheirRecords)
{
    logging::Capture outer;
    logging::info("one");
    {
        logging::Capture inner;
        logging::info("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
    }
    logging::info("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LogRedaction, ValuesOfSensitiveKeysInEveryForm)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"({"AccountID":"450","keycode":"Ab12Cd34Ef56Gh78","ver":"2.0.2"})",
         R"({"AccountID":"450","keycode":"***","ver":"2.0.2"})"},
        {R"(args = "{\"keycode\":\"Ab12\",\"userpass\":\"p,w}\"}")",
         R"(args = "{\"keycode\":\"***\",\"userpass\":\"***\"}")"},
        {"oauth_token=abc&oauth_token_secret=def&name=bob", "oauth_token=***&oauth_token_secret=***&name=bob"},
        {"    business_private_key = MIICXAIBAAKBgQ;\n    account = shop;",
         "    business_private_key = ***;\n    account = shop;"},
        {"<keycode>Ab12Cd34</keycode><operate>gettype</operate>", "<keycode>***</keycode><operate>gettype</operate>"},
        {"\"UserPass\" : \"秘密\"", "\"UserPass\" : \"***\""},
        {"access_token:2.00xyz, uid:1", "access_token:***, uid:1"},
        {"pwd=abc; newPass = 'x y'", "pwd=***; newPass = '***'"},
        {"keychain item tokenKeyForTencent saved", "keychain item tokenKeyForTencent saved"},
        {"获取token失败", "获取token失败"},
        {"本次[doAct]请求的soap字符串是\ngettype", "本次[doAct]请求的soap字符串是\ngettype"},
        {"a -----BEGIN RSA PRIVATE KEY-----\nMIIC\nXAIB\n-----END RSA PRIVATE KEY----- b", "a [private key] b"},
        {"-----BEGIN PUBLIC KEY-----\nMIGf\n-----END PUBLIC KEY-----",
         "-----BEGIN PUBLIC KEY-----\nMIGf\n-----END PUBLIC KEY-----"},
    };
    for (const auto& [line, clean] : cases)
        EXPECT_EQ(logging::redact(line), clean);
}

TEST(LogRedaction, EveryWrittenRecordIsRedacted)
{
    logging::Capture capture;
    logging::info("%@", Value{{"keycode", "Ab12Cd34"}, {"operate", "gettype"}});
    EXPECT_FALSE(capture.contains("Ab12Cd34"));
    EXPECT_TRUE(capture.contains("gettype"));
}

TEST(LogRedaction, RecordsAreRedactedAtAnyDepth)
{
    Value payAccount = {{"partner_id", "2088"},
                        {"business_private_key", "MIIC"},
                        {"nested", {{"Token", "t"}, {"args", R"({"keycode":"K123"})"}}}};
    Value clean = logging::redacted(payAccount);
    EXPECT_EQ(clean["partner_id"], "2088");
    EXPECT_EQ(clean["business_private_key"], "***");
    EXPECT_EQ(clean["nested"]["Token"], "***");
    EXPECT_EQ(clean["nested"]["args"], R"({"keycode":"***"})");
    EXPECT_EQ(clean.begin().key(), "partner_id");  // order kept
}

TEST(LogRedaction, RegisteredSecretsAreMaskedAnywhere)
{
    logging::addSecret("zq9SecretValue");
    logging::addSecret("abc");  // too short to mask
    EXPECT_EQ(logging::redact("url?x=zq9SecretValue&y=abc"), "url?x=***&y=abc");
}

}  // namespace
