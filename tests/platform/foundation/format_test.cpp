#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

namespace {

TEST(Format, Directives)
{
    Value msg = Value::array({"a"});
    std::string name = "HomeViewController";
    EXPECT_EQ(text::format("[%@].请求[%@].%@---->\n%@", name, "gettype", "成功", Value("ok")),
              "[HomeViewController].请求[gettype].成功---->\nok");
    EXPECT_EQ(text::format("%@", msg), "(\n    a\n)");
    EXPECT_EQ(text::format("%d条", 12), "12条");
    EXPECT_EQ(text::format("%ld/%lld/%i", 5000000000LL, -1LL, 7), "5000000000/-1/7");
    EXPECT_EQ(text::format("%.2f", 14.75), "14.75");
    EXPECT_EQ(text::format("%.2f", 10.5f + 4.25f), "14.75");
    EXPECT_EQ(text::format("%f", 116.4074), "116.407400");
    EXPECT_EQ(text::format("%s-%s", "a", std::string("b")), "a-b");
    EXPECT_EQ(text::format("100%%"), "100%");
    EXPECT_EQ(text::format("%05d|%-3d|%x", 42, 7, 255u), "00042|7  |ff");
    EXPECT_EQ(text::format("%@ %@ %@", 1.5, true, 3u), "1.5 1 3");
}

TEST(Format, ConvertsArgumentsTheFoundationWay)
{
    EXPECT_EQ(text::format("%d", "  12abc"), "12");
    EXPECT_EQ(text::format("%d", Value("7")), "7");
    EXPECT_EQ(text::format("%.1f", Value("2.25")), "2.2");
    EXPECT_EQ(text::format("%s", 3), "3");
    EXPECT_EQ(text::format("%d", 3.9), "3");
}

TEST(Format, MissingArgumentsAndUnknownDirectives)
{
    EXPECT_EQ(text::format("a%@b%dc"), "abc");
    EXPECT_EQ(text::format("%k %"), "%k %");
    EXPECT_EQ(text::format("%@", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(text::format("%@", nullptr), "(null)");  // nil, as the platform prints it
    EXPECT_EQ(text::format("%@", Value(nullptr)), "<null>");
    EXPECT_EQ(text::format("%@", nlohmann::json{{"a", 1}}), "{\n    a = 1;\n}");  // converted, kept alive
    std::string longText(500, 'x');
    EXPECT_EQ(text::format("%s!", longText), longText + "!");
}

}  // namespace
