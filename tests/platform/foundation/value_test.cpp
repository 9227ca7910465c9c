/*
 * Checks how loosely typed values are read as numbers, booleans and display text, whatever kind
 * they hold. A table gives each input together with the result expected from every numeric
 * conversion, so that their differences on the same input stand side by side. Further tests cover
 * overflow, the tests for a value's kind, including data and dates, and the nested text form of a
 * record. No input is an error here: what cannot be read as a number gives zero or false.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct IntCase {
    Value input;
    int intValue;
    long long integerValue;
    double doubleValue;
    bool boolValue;
};

TEST(ValueNumbers, IntValueAndFriendsOfTextsAndNumbers)
{
    // The integer readings skip leading white space, take one sign and stop at the first character
    // that is no digit, while the double also reads fraction and exponent: \"1e3\" is 1 as an
    // integer but 1000.0 as a double. Results out of range stop at the limits of the type, so
    // \"99999999999\" gives INT_MAX as int and its full value as long long. A fraction is cut
    // toward zero, so -3.7 gives -3.
    const IntCase cases[] = {
        {"  12abc", 12, 12, 12.0, true},
        {"abc", 0, 0, 0.0, false},
        {"-3", -3, -3, -3.0, true},
        {"\n\t 7", 7, 7, 7.0, true},
        {"\xe3\x80\x80"
         "42",
         42, 42, 42.0, true},  // ideographic space is white space
        {"+5", 5, 5, 5.0, true},
        {"", 0, 0, 0.0, false},
        {"- 5", 0, 0, 0.0, false},
        {"3.99", 3, 3, 3.99, true},
        {"1e3", 1, 1, 1000.0, true},
        {".5", 0, 0, 0.5, false},
        {"99999999999", INT_MAX, 99999999999LL, 99999999999.0, true},
        {"-99999999999", INT_MIN, -99999999999LL, -99999999999.0, true},
        {"99999999999999999999999", INT_MAX, LLONG_MAX, 1e23, true},
        {"-99999999999999999999999", INT_MIN, LLONG_MIN, -1e23, true},
        {"2147483647", INT_MAX, 2147483647LL, 2147483647.0, true},
        {"-2147483648", INT_MIN, -2147483648LL, -2147483648.0, true},
        {"YES", 0, 0, 0.0, true},
        {"true", 0, 0, 0.0, true},
        {"no", 0, 0, 0.0, false},
        {"0007", 7, 7, 7.0, true},
        {Value(42), 42, 42, 42.0, true},
        {Value(-7), -7, -7, -7.0, true},
        {Value(3.7), 3, 3, 3.7, true},
        {Value(-3.7), -3, -3, -3.7, true},
        {Value(1e30), INT_MAX, LLONG_MAX, 1e30, true},
        {Value(5000000000LL), INT_MAX, 5000000000LL, 5e9, true},
        {Value(18446744073709551615ull), INT_MAX, LLONG_MAX, 18446744073709551615.0, true},
        {Value(nullptr), 0, 0, 0.0, false},
        {Value(true), 1, 1, 1.0, true},
        {Value(false), 0, 0, 0.0, false},
        {Value::array({1}), 0, 0, 0.0, false},
        {Value::object(), 0, 0, 0.0, false},
    };
    for (const auto& c : cases) {
        // Names the input in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.input.dump());
        EXPECT_EQ(value::intValue(c.input), c.intValue);
        EXPECT_EQ(value::integerValue(c.input), c.integerValue);
        EXPECT_DOUBLE_EQ(value::doubleValue(c.input), c.doubleValue);
        // The table has no float column; the expected double is narrowed instead, which works
        // because even 1e30 fits in a float.
        EXPECT_FLOAT_EQ(value::floatValue(c.input), static_cast<float>(c.doubleValue));
        EXPECT_EQ(value::boolValue(c.input), c.boolValue);
    }
}

TEST(ValueNumbers, BoolValueOfTexts)
{
    // After white space, a Y or T in either case or a digit other than 0 means true. Zeros in
    // front are passed over, so \"0007\" in the table above is true while \"000\" is false.
    EXPECT_TRUE(value::boolValue("  y"));
    EXPECT_TRUE(value::boolValue("T"));
    EXPECT_FALSE(value::boolValue("000"));
    EXPECT_FALSE(value::boolValue("0.5"));  // the digit read is 0
    EXPECT_FALSE(value::boolValue("N"));
}

TEST(ValueNumbers, DoubleValueOverflowAndTextOverloads)
{
    // Too large a text gives infinity here, where the integer readings stop at their limits; too
    // small a one gives 0.
    EXPECT_TRUE(std::isinf(value::doubleValue("1e999")));
    EXPECT_EQ(value::doubleValue("1e-999"), 0.0);
    // Only decimal notation counts. strtod would accept both \"inf\" and \"0x10\", so its result
    // cannot be passed on unchecked.
    EXPECT_EQ(value::doubleValue("inf"), 0.0);
    EXPECT_EQ(value::doubleValue("0x10"), 0.0);
    std::string s = " 8";
    // A plain string and a Value holding it must give the same number.
    EXPECT_EQ(value::intValue(s), 8);
    EXPECT_EQ(value::intValue(Value(s)), 8);
}

TEST(ValueKinds, KindTests)
{
    EXPECT_TRUE(value::isDictionary(Value::object()));
    EXPECT_TRUE(value::isArray(Value::array()));
    EXPECT_TRUE(value::isText(Value("")));
    EXPECT_TRUE(value::isNumber(Value(1)));
    EXPECT_TRUE(value::isNumber(Value(1.5)));
    // A boolean counts as a number, as it does with NSNumber, so code that must tell them apart
    // cannot rely on isNumber alone.
    EXPECT_TRUE(value::isNumber(Value(true)));
    EXPECT_FALSE(value::isNumber(Value("1")));
    EXPECT_FALSE(value::isText(Value(nullptr)));
    EXPECT_TRUE(value::isData(value::data("ab")));
    // Data and dates are separate kinds, and neither passes for the other.
    EXPECT_FALSE(value::isDate(value::data("ab")));
    EXPECT_TRUE(value::isDate(value::date(0)));
    EXPECT_FALSE(value::isData(value::date(0)));
    // Parts of a second survive the round trip; 1.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(value::dateSeconds(value::date(1.5)).value(), 1.5);
}

TEST(ValueDescription, LikeTheFormatDirective)
{
    EXPECT_EQ(value::description(Value("供应 text")), "供应 text");
    EXPECT_EQ(value::description(Value(12)), "12");
    EXPECT_EQ(value::description(Value(2.5)), "2.5");
    // A whole double is written without a fraction, and a boolean as 1.
    EXPECT_EQ(value::description(Value(3.0)), "3");
    EXPECT_EQ(value::description(Value(true)), "1");
    EXPECT_EQ(value::description(Value(nullptr)), "<null>");
    // Bytes are written in hex in groups of four: the five bytes of hello give 68656c6c and then
    // 6f.
    EXPECT_EQ(value::description(value::data("hello")), "<68656c6c 6f>");
    EXPECT_EQ(value::description(value::date(0)), "1970-01-01 00:00:00 +0000");

    Value record = Value::object();
    record["name"] = "茶叶";
    // Puts a number, a text with a space and an empty record inside an array, to show indentation
    // and quoting below the top level.
    record["two words"] = Value::array({1, "a b", Value::object()});
    record["empty"] = "";
    // Keys keep the order they were added in; sorted, empty would come first. Keys and texts are
    // quoted when they are empty or contain a space, but 茶叶 stays bare, and so does a text
    // described on its own, as in the first check. Each level indents by four spaces. Array items
    // are divided by commas with none after the last, while each entry of a record ends in a
    // semicolon.
    EXPECT_EQ(value::description(record),
              "{\n"
              "    name = 茶叶;\n"
              "    \"two words\" = (\n"
              "        1,\n"
              "        \"a b\",\n"
              "        {\n"
              "        }\n"
              "    );\n"
              "    empty = \"\";\n"
              "}");
}

}  // namespace
