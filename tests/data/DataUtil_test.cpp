/*
 * Checks the text dumps, address parsing and sample records of DataUtil against exact expected
 * values. The dump tests open a log capture before they call the code and then compare the
 * captured lines, indentation included. A small fake view tree takes the place of real views, so
 * no window or app is needed. The address tests work on plain strings, apart from the device's own
 * address.
 */
#include "data/DataUtil.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

namespace {

struct FakeRect {
    struct {
        double x, y;
    } origin;
    struct {
        double width, height;
    } size;
};

// Has just the members describeView reads from a view: className, tag, frame and subviews.
// FakeRect nests origin and size for the same reason, so renaming any of them breaks the build.
struct FakeView {
    std::string name;
    int tagValue = 0;
    FakeRect rect{};
    std::vector<std::shared_ptr<FakeView>> children;
    std::string className() const { return name; }
    int tag() const { return tagValue; }
    FakeRect frame() const { return rect; }
    const std::vector<std::shared_ptr<FakeView>>& subviews() const { return children; }
};

}  // namespace

TEST(DebugDump, DictionaryWithNumberAndArray)
{
    logging::Capture capture;
    // Keys come out in the order given, "n" before "list". A nested container opens on the line
    // below its key, at the key's indentation, with its elements four spaces deeper.
    DataUtil::nslog(Value{{"n", 5}, {"list", Value::array({"x"})}});
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"{", "    n:5", "    list:", "    [", "        x", "    ]", "}"}));
}

TEST(DebugDump, NullishValuesShowAsNothingAndOtherKindsAsThemselves)
{
    logging::Capture capture;
    // Level 1 shifts the whole dump by four spaces. The text "NULL" prints like a real null, but
    // "Nil Nilsson" stays whole: beginning with such a word is not enough.
    DataUtil::nslog_level(Value{{"a", "NULL"}, {"b", nullptr}, {"c", "Nil Nilsson"}, {"d", true}}, 1);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"    {", "        a:", "        b:", "        c:Nil Nilsson", "        d:1",
                                        "    }"}));
    capture.clear();
    DataUtil::nslog(Value(2.5));
    DataUtil::nslog(Value(nullptr));
    // One line for two calls: a bare null logs nothing, not even an empty line.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"2.5"}));
}

TEST(DebugDump, ViewTree)
{
    auto root = std::make_shared<FakeView>(FakeView{"UIView", 3, {{0, 0}, {320, 480}}, {}});
    root->children.push_back(std::make_shared<FakeView>(FakeView{"UILabel", 1, {{10, 20.5}, {100, 30}}, {}}));
    root->children.push_back(std::make_shared<FakeView>(FakeView{"UIButton", 2, {{0, 0}, {44, 44}}, {}}));
    logging::Capture capture;
    // Children are written between their parent's opening and closing tags, in subview order;
    // whole coordinates lose their decimals, while 20.5 keeps its own.
    DataUtil::nslog(DataUtil::describeView(*root));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "<UIView,tag=3,frame={{0, 0}, {320, 480}}>",
                  "    <UILabel,tag=1,frame={{10, 20.5}, {100, 30}}>",
                  "    </UILabel>",
                  "    <UIButton,tag=2,frame={{0, 0}, {44, 44}}>",
                  "    </UIButton>",
                  "</UIView>",
              }));
}

TEST(DeviceAddress, StableAcrossCalls)
{
    // The address depends on the machine, so it is compared with a second call and not with a
    // fixed value.
    const std::string first = DataUtil::ip();
    EXPECT_EQ(DataUtil::ip(), first);
    EXPECT_NE(first, "127.0.0.1");
}

TEST(DeviceAddress, OnlyOneLiteralAddressIsAPublicAddress)
{
    struct Case {
        std::string answer, address;
    };
    // Surrounding whitespace is dropped, but not whitespace between two addresses. IPv6 comes back
    // in its short form, and a zone such as %eth0 makes the answer invalid. The explicit length 17
    // (11 + 1 + 5) keeps the NUL and "extra" in the string; without it the case would be a plain
    // valid address.
    const Case cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"203.0.113.7\n", "203.0.113.7"},
        {" \t203.0.113.7\r\n", "203.0.113.7"},
        {"2001:db8::7", "2001:db8::7"},
        {"2001:0db8:0000::0007\n", "2001:db8::7"},
        {"::ffff:203.0.113.7", "::ffff:203.0.113.7"},
        {"", ""},
        {"\n", ""},
        {"<html><body>203.0.113.7</body></html>", ""},
        {R"(<?xml version="1.0"?><soap:Envelope><soap:Body>203.0.113.7</soap:Body></soap:Envelope>)", ""},
        {"203.0.113.7 203.0.113.8", ""},
        {"203.0.113.7\n203.0.113.8", ""},
        {"203.0.113", ""},
        {"203.0.113.256", ""},
        {"203.0.113.7.1", ""},
        {"localhost", ""},
        {"fe80::1%eth0", ""},
        {std::string("203.0.113.7\0extra", 17), ""},
        {std::string(100000, '1'), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataUtil::publicAddressOf(c.answer), c.address) << c.answer.substr(0, 60);
}

TEST(SampleRecords, HaveTheShapesScreensRead)
{
    // These counts are exact, so adding or removing a sample means changing them here.
    EXPECT_EQ(DataUtil::supplies().size(), 8u);
    EXPECT_TRUE(DataUtil::shops()[0].contains("shopId"));
    EXPECT_EQ(DataUtil::imageUrls().size(), 5u);
}
