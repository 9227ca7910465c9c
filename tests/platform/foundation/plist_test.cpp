#include "platform/foundation/Plist.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "tests/platform/foundation/TempHome.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

namespace {

Value nestedRecord()
{
    Value menus = Value::object();
    menus["page"] = Value::array({{{"title", "首页"}, {"id", 12}, {"mapping", {{"type", "url"}, {"value", "a&b<c>"}}}},
                                  {{"title", "新闻"}, {"id", -3}, {"hidden", false}}});
    menus["ratio"] = 0.1 + 0.2;
    menus["big"] = 9007199254740993LL;
    menus["flag"] = true;
    menus["empty"] = "";
    menus["emptyList"] = Value::array();
    menus["emptyDict"] = Value::object();
    menus["blob"] = value::data(std::string("\0\x01\xff", 3));
    menus["when"] = value::date(1700000000);
    menus["zz last"] = "😀";
    return menus;
}

TEST(Plist, RoundTripOfANestedRecordKeepsKindsValuesAndOrder)
{
    TempHome home;
    std::string path = files::joinPath(appHome::documents(), "info");
    Value record = nestedRecord();
    ASSERT_TRUE(plist::writeFile(path, record));
    auto back = plist::readFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
    // Read back as an ordinary, changeable value.
    (*back)["page"][0]["title"] = "改";
    EXPECT_EQ((*back)["page"][0]["title"], "改");
    // The XML form, as the file holds it.
    auto xml = files::readWhole(path);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<string>a&amp;b&lt;c&gt;</string>"), std::string::npos);
    EXPECT_NE(xml->find("<integer>-3</integer>"), std::string::npos);
}

TEST(Plist, NullIsRefusedAndTheOldFileStaysUntouched)
{
    TempHome home;
    std::string path = files::joinPath(appHome::documents(), "user.plist");
    Value old = {{"UUID", "abc"}};
    ASSERT_TRUE(plist::writeFile(path, old));
    auto before = files::readWhole(path);

    const Value refused[] = {
        Value(nullptr),
        Value{{"UUID", nullptr}},
        Value{{"list", Value::array({1, Value::object({{"deep", nullptr}})})}},
        Value{{"nan", std::numeric_limits<double>::quiet_NaN()}},
        Value{{"huge", 18446744073709551615ull}},
    };
    for (const auto& v : refused) {
        EXPECT_TRUE(plist::holdsUnwritable(v));
        EXPECT_FALSE(plist::writeFile(path, v)) << v.dump();
        EXPECT_FALSE(plist::toXml(v).has_value());
    }
    EXPECT_EQ(files::readWhole(path), before);
    EXPECT_EQ(files::list(appHome::documents()), std::vector<std::string>{"user.plist"});  // no temporary left
}

TEST(Plist, UnreadableInputGivesNothing)
{
    TempHome home;
    EXPECT_FALSE(plist::readFile(files::joinPath(home.path(), "missing")).has_value());
    EXPECT_FALSE(plist::fromBytes("").has_value());
    EXPECT_FALSE(plist::fromBytes("not a property list").has_value());
}

TEST(Plist, WritesWithTheRequestedMode)
{
    TempHome home;
    std::string path = files::joinPath(home.path(), "secret.plist");
    ASSERT_TRUE(plist::writeFile(path, Value::array({"x"}), 0600));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

namespace {

Value nestedArrays(int depth)
{
    Value v = "leaf";
    for (int i = 0; i < depth; ++i)
        v = Value::array({std::move(v)});
    return v;
}

TEST(Plist, DeepNestingIsRefusedOnWriteAndOnRead)
{
    TempHome home;
    std::string path = files::joinPath(appHome::documents(), "info");
    ASSERT_TRUE(plist::writeFile(path, nestedArrays(64)));
    auto before = files::readWhole(path);
    // One level more than any stored copy may have: refused, the old file stays.
    EXPECT_TRUE(plist::holdsUnwritable(nestedArrays(65)));
    EXPECT_FALSE(plist::writeFile(path, nestedArrays(65)));
    EXPECT_EQ(files::readWhole(path), before);
    EXPECT_EQ(plist::readFile(path), nestedArrays(64));
    // A file nested deeper than the reader follows reads as no value.
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 300; ++i)
        xml += "<array>";
    for (int i = 0; i < 300; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(plist::fromBytes(xml));
}

}  // namespace
