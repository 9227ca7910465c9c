/*
 * Checks the helpers for loosely typed values: lookups that replace missing or null entries, the
 * test for emptiness, entity decoding, shuffling, reversing and filtering. Most tests are tables
 * of inputs with the exact result expected, so a new rule is best added as a row. Some helpers
 * change their argument and others return a new value, which is why several tests work on a local
 * copy.
 */
#include "data/NSMutableArrayReverse.h"
#include "data/NSObjectAdditions.h"

#include <gtest/gtest.h>

using namespace NSObjectAdditions;

TEST(SafeLookup, MissingNullAndNullTextsReadEmpty)
{
    // The J delimiter is needed because "(null)" contains a bracket followed by a quote, which
    // would end a plain raw string early.
    const Value record = Value::parse(R"J({"a":null,"b":"null","c":" NIL ","d":"(null)","e":"<NULL>",
        "f":"Nullarbor","g":"Nil Nilsson","h":0,"i":[1],"j":"nullable","k":""})J");
    struct Case {
        const char* key;
        Value expected;
    };
    // A text reads as null when the whole of it, trimmed and without regard to case, is a null
    // word: " NIL " does, but "Nullarbor" and "Nil Nilsson" merely begin with one. The number 0 is
    // kept.
    const Case cases[] = {
        {"a", ""},          {"b", ""},
        {"c", ""},          {"d", ""},
        {"e", ""},          {"missing", ""},
        {"f", "Nullarbor"}, {"g", "Nil Nilsson"},
        {"h", 0},           {"i", Value::array({1})},
        {"j", "nullable"},  {"k", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(objectForKey_inDictionary(c.key, record), c.expected) << c.key;
    // A holder that is no dictionary gives the same empty text as a missing key.
    EXPECT_EQ(objectForKey_inDictionary("a", Value::array({1})), "");
    EXPECT_EQ(objectForKey_inDictionary("a", Value()), "");
}

TEST(TypedLookup, DefaultsAndMismatch)
{
    const Value record = Value::parse(R"({"n":5,"blank":"  ","list":[1],"text":"x"})");
    // The number 5 is not converted to "5"; a value of the wrong class gives the empty value of
    // the class asked for.
    EXPECT_EQ(objectForKey_inDictionary_espectedType("n", record, ValueClass::String), "");
    EXPECT_EQ(objectForKey_inDictionary_espectedType("blank", record, ValueClass::String), "");
    EXPECT_EQ(objectForKey_inDictionary_espectedType("list", record, ValueClass::Array), Value::array({1}));
    EXPECT_EQ(objectForKey_inDictionary_espectedType("text", record, ValueClass::Array), Value::array());
    EXPECT_EQ(objectForKey_inDictionary_espectedType("missing", record, ValueClass::Dictionary), Value::object());
    // A number has no empty form, so a mismatch reads as null here and callers must check for it.
    EXPECT_TRUE(objectForKey_inDictionary_espectedType("text", record, ValueClass::Number).is_null());
}

TEST(Emptiness, Cases)
{
    EXPECT_TRUE(isEmpty(Value()));
    // The ideographic space U+3000 counts as white space too.
    EXPECT_TRUE(isEmpty(" \n\t\u3000"));
    EXPECT_TRUE(isEmpty(Value::array()));
    EXPECT_TRUE(isEmpty(Value::object()));
    EXPECT_FALSE(isEmpty(0));
    EXPECT_FALSE(isEmpty(" x "));
    // An array is judged by its length, not its contents, so one null element makes it non-empty.
    EXPECT_FALSE(isEmpty(Value::array({Value()})));
}

TEST(HtmlEntities, DecodedInTheirOrder)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The replacement order shows in the rows: "&amp;nbsp;" first becomes "&nbsp;" and then a
    // space, but "&amp;gt;" stops at "&gt;" because that entity's turn has passed. A bare "&;" is
    // removed, and unknown names stay.
    const Case cases[] = {
        {"a&nbsp;b", "a b"},
        {"a&amp;nbsp;b", "a b"},
        {"&trade;&copy;&hellip;", "\u2122\u00A9\u2026"},
        {"&amp;copy;", "\u00A9"},
        {"&amp;gt;", "&gt;"},
        {"x&;y&;", "xy"},
        {"&#169;&unknown;", "&#169;&unknown;"},
        {"&sup3;&sup;&sube;&sub;", "\u00B3\u2283\u2286\u2282"},
        {"&Omega;&omega;&Prime;&prime;", "\u03A9\u03C9\u2033\u2032"},
    };
    for (const Case& c : cases) {
        // The decoder works in place, so each case needs its own string.
        std::string text = c.in;
        transferHtmlString(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(Shuffles, KeepTheElements)
{
    Value list = Value::array({1, 2, 3, 4, 5, 6});
    Value shuffled = confuse(list);
    ASSERT_TRUE(shuffled.is_array());
    std::vector<int> sorted = shuffled.get<std::vector<int>>();
    // The order after a shuffle is random, so the elements are sorted and compared as a set of
    // values.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    Value text = confuse("中文ab");
    ASSERT_TRUE(text.is_string());
    // Sizes are in bytes: two Chinese characters of three bytes each and two letters make 8.
    EXPECT_EQ(text.get<std::string>().size(), std::string("中文ab").size());
    EXPECT_TRUE(confuse(5).is_null());
}

TEST(ArrayHelpers, ReverseAndFilters)
{
    Value list = Value::array({1, 2, 3});
    NSMutableArrayReverse::reverse(list);
    EXPECT_EQ(list, Value::array({3, 2, 1}));
    Value one = Value::array({1});
    NSMutableArrayReverse::reverse(one);
    EXPECT_EQ(one, Value::array({1}));

    const Value words = Value::array({"apple", "berry", "cherry", "date"});
    // The keyword is trimmed to "r", which berry and cherry contain and the other two do not.
    EXPECT_EQ(NSMutableArrayReverse::filtedMutableArrayByKeyword(words, "  r \n"), Value::array({"berry", "cherry"}));
    // A keyword of blanks alone switches the filter off.
    EXPECT_EQ(NSMutableArrayReverse::filtedMutableArrayByKeyword(words, "   "), words);

    const Value rows = Value::parse(R"([{"t":"2"},{"t":2},{"x":1},{"t":"3"}])");
    // The text "2" and the number 2 both match, so the kind of the stored value does not matter.
    EXPECT_EQ(NSMutableArrayReverse::filtedMutableArrayByKey_value(rows, "t", "2").size(), 2u);
    EXPECT_EQ(NSMutableArrayReverse::filtedMutableArrayByKey_value(rows, "t", 0).size(), 1u);
    // An empty key returns the rows unfiltered, whatever the value is.
    EXPECT_EQ(NSMutableArrayReverse::filtedMutableArrayByKey_value(rows, "", 0), rows);
}
