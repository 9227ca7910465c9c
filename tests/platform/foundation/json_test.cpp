#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>

namespace {

struct EscapeCase {
    std::string input;
    std::string written;  // without the surrounding quotes
};

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters)
{
    const EscapeCase cases[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x01", "\\u0001"},
        {"\x0b", "\\u000b"},
        {"\x1f", "\\u001f"},
        {"\x7f", "\x7f"},  // DEL is not below 32
        {"a/b", "a/b"},  // "/" unescaped
        {"中文·供应", "中文·供应"},  // Chinese as UTF-8
        {"😀", "😀"},  // outside the basic plane
        {"<tag>&amp;'", "<tag>&amp;'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::write(Value(c.input)), "\"" + c.written + "\"")
            << "input byte " << int(c.input.empty() ? -1 : c.input[0]);
}

TEST(JsonWriter, EveryControlCharacterHasTheShortOrLowerCaseHexForm)
{
    for (int c = 0; c < 32; ++c) {
        std::string out = json::write(Value(std::string(1, static_cast<char>(c))));
        ASSERT_GE(out.size(), 4u);
        EXPECT_EQ(out[1], '\\') << c;
        for (char ch : out)
            EXPECT_FALSE(ch >= 'A' && ch <= 'F') << "upper-case hex for " << c;
        EXPECT_EQ(json::read(out).value(), Value(std::string(1, static_cast<char>(c))));
    }
}

TEST(JsonWriter, CompactInInsertionOrderNested)
{
    Value args = Value::object();
    args["AccountID"] = "450";
    args["keycode"] = "K";
    args["ver"] = "2.0.2";
    args["os"] = "ios";
    args["zeta"] = Value::array({1, "二", true, nullptr});
    args["alpha"] = {{"z", 1}, {"a", Value::object()}, {"m", Value::array()}};
    EXPECT_EQ(json::write(args),
              R"({"AccountID":"450","keycode":"K","ver":"2.0.2","os":"ios","zeta":[1,"二",true,null],)"
              R"("alpha":{"z":1,"a":{},"m":[]}})");
}

TEST(JsonWriter, KeysAreEscapedLikeTexts)
{
    Value v = Value::object();
    v["a\"b\n"] = 1;
    EXPECT_EQ(json::write(v), "{\"a\\\"b\\n\":1}");
}

TEST(JsonWriter, Numbers)
{
    const std::pair<Value, std::string> cases[] = {
        {Value(450), "450"},
        {Value(-3), "-3"},
        {Value(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {Value(18446744073709551615ull), "18446744073709551615"},
        {Value(2.5), "2.5"},
        {Value(3.0), "3"},
        {Value(0.1), "0.1"},
        {Value(value::rounded(2.345678, 2)), "2.35"},  // "goodsnumber": two decimals
        {Value(value::rounded(1.1f, 2)), "1.1"},  // a single-precision quantity
        {Value(value::rounded(3.0, 2)), "3"},
        {Value(value::rounded(-0.004, 2)), "0"},
        {Value(1e21), "1e+21"},
        {Value(std::nan("")), "null"},
        {Value(std::numeric_limits<double>::infinity()), "null"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(nullptr), "null"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(json::write(v), text);
}

TEST(JsonWriter, RealsReadBackExactly)
{
    for (double d : {0.1, 0.1 + 0.2, 1.0 / 3.0, 123456.789, -0.000123, 5e-324}) {
        auto back = json::read(json::write(Value(d)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get<double>(), d);
    }
}

TEST(JsonReader, InvalidTextGivesNoValue)
{
    const char* bad[] = {
        "", " ", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} x", "'a'", "\xff\xfe", "{\"a\":\"\xc3\"}", "NaN", "[1,]"};
    for (const char* t : bad)
        EXPECT_FALSE(json::read(t).has_value()) << t;
}

TEST(JsonReader, NestingPastTheLimitGivesNoValue)
{
    auto arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto objects = [](std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i)
            t += "{\"a\":";
        return t + "1" + std::string(n, '}');
    };
    const std::size_t limit = json::kMaxDepth;
    struct Case {
        std::string text;
        bool read;
    } cases[] = {
        {arrays(limit), true},
        {arrays(limit + 1), false},
        {objects(limit), true},
        {objects(limit + 1), false},
        {arrays(100000), false},
        {std::string(100000, '['), false},
        // Brackets inside texts are no nesting, escaped quotes included.
        {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true},
        // The doubly encoded form: the outer reply is shallow; its msg text nests.
        {"{\"msg\":\"" + std::string(1000, '[') + "\"}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(json::read(c.text).has_value(), c.read);
    }
    EXPECT_FALSE(json::nestsDeeperThan("[[]]", 2));
    EXPECT_TRUE(json::nestsDeeperThan("[[[]]]", 2));
}

// The portal's replies are read with every null inside them as the empty text, by the fast reader
// and by the general one it hands the rest to (an integer past 64 bits).
TEST(JsonReader, NullsInsideContainersCanReadAsEmptyTexts)
{
    const json::ReadOptions emptyNulls{.nullsAsEmptyTexts = true};
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"([null,{"a":null,"b":[null,"null"]}])", R"(["",{"a":"","b":["","null"]}])"},
        {R"({"big":18446744073709551616,"n":null})", R"({"big":1.8446744073709552e+19,"n":""})"},
        {"null", "null"},
        {R"("null")", R"("null")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(json::read(c.text, emptyNulls).has_value());
        EXPECT_EQ(json::read(c.text, emptyNulls)->dump(), c.expected);
        EXPECT_EQ(json::read(c.text), Value::parse(c.text));  // without the option nulls stay
    }
}

// A list past the limit is refused, at any level, by either reader, and the reason is told apart
// from nesting and from texts that are no JSON.
TEST(JsonReader, ListsPastTheLimitAreRefusedWithTheirReason)
{
    const json::ReadOptions three{.maxListLength = 3};
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    struct Case {
        std::string text;
        json::ReadRefusal why;
    } cases[] = {
        {"[1,2,3]", json::ReadRefusal::None},
        {R"({"a":[{"b":[1,2,3]}],"c":{}})", json::ReadRefusal::None},
        {"[1,2,3,4]", json::ReadRefusal::TooLong},
        {R"({"a":[{"b":[1,2,3,[]]}]})", json::ReadRefusal::TooLong},
        {"[18446744073709551616,2,3,4]", json::ReadRefusal::TooLong},  // the general reader's
        {"[18446744073709551616,2,3]", json::ReadRefusal::None},
        {deep, json::ReadRefusal::TooDeep},
        {"nope", json::ReadRefusal::NotJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        json::ReadRefusal why = json::ReadRefusal::NotJson;
        EXPECT_EQ(json::read(c.text, three, &why).has_value(), c.why == json::ReadRefusal::None);
        EXPECT_EQ(why, c.why);
    }
    EXPECT_TRUE(json::read("[1,2,3,4]").has_value());  // no limit unless asked
}

// The reader builds its tree from a fast structural scan; every text must read exactly as the
// JSON library's own reader reads it (same kinds, same key order, same refusals), since code
// everywhere tests is_number_unsigned, iterates keys in order and writes values back.
TEST(JsonReader, ReadsEveryTextAsTheGeneralReaderDoes)
{
    std::string manyKeys = "{";
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + (i < 39 ? "," : "}");
    const std::string texts[] = {
        "0",
        "-0",
        "7",
        "-7",
        "1.0",
        "-1.5e3",
        "1E2",
        "0.1",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1e308",
        "1e400",
        "-1e400",
        "4.9e-324",
        "1e-400",
        "true",
        "false",
        "null",
        "\"\"",
        "\"a\\u0000b\"",
        "\"\\ud83d\\ude00\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800x\"",
        "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
        "\"\\x\"",
        "\"tab\there\"",
        "\"西湖龙井\"",
        "{}",
        "[]",
        " [ 1 , 2 ] ",
        "{\"b\":1,\"a\":2}",
        "{\"a\":1,\"b\":2,\"a\":3}",
        manyKeys,
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[+1]",
        "[1,2]x",
        "{\"a\" 1}",
        "[true false]",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xc0\xaf\"",
        "[1]\n",
        "\xef\xbb\xbf[1]",
        "[\"\x1f\"]",
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t);
        const Value general = Value::parse(t, nullptr, /*allow_exceptions=*/false);
        const auto ours = json::read(t);
        ASSERT_EQ(ours.has_value(), !general.is_discarded());
        if (!ours)
            continue;
        // "-0" is the one text whose kind differs (the general reader keeps the sign's signed
        // kind for a zero); both are the integer 0 and write as "0".
        if (t != "-0") {
            EXPECT_EQ(ours->type(), general.type());
        }
        EXPECT_EQ(*ours, general);
        EXPECT_EQ(ours->dump(), general.dump());
    }
}

TEST(JsonReader, ReadsALargeReplyAsTheGeneralReaderDoes)
{
    // Past the size where the reader keeps its working memory, and with a record per line.
    Value list = Value::array();
    for (int i = 0; list.size() < 20000; ++i)
        list.push_back(Value{{"id", std::to_string(i)},
                             {"n", i},
                             {"p", i * 0.5},
                             {"neg", -i},
                             {"t", "西湖 <特级> & \"x\""},
                             {"z", nullptr}});
    const std::string text = list.dump();
    ASSERT_GT(text.size(), std::size_t(1) << 20);
    const auto ours = json::read(text);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->dump(), Value::parse(text).dump());
    EXPECT_EQ(json::write(*ours), json::write(Value::parse(text)));
}

// The flat reader gives exactly what read() gives, or nothing (and read() then decides): for
// every text, plain or not, that it reads, the value, its kinds and its key order are read()'s.
void expectFlatReadAsRead(const std::string& text, bool flat)
{
    SCOPED_TRACE(text.size() < 300 ? text : text.substr(0, 300) + "...");
    const auto ours = json::readFlatObject(text);
    ASSERT_EQ(ours.has_value(), flat);
    if (!ours)
        return;
    const auto full = json::read(text);
    ASSERT_TRUE(full);
    EXPECT_EQ(*ours, *full);
    EXPECT_EQ(ours->dump(), full->dump());
    for (auto a = ours->begin(), b = full->begin(); a != ours->end() && b != full->end(); ++a, ++b) {
        EXPECT_EQ(a.key(), b.key());
        EXPECT_EQ(a->type(), b->type());
    }
}

TEST(JsonFlatReader, ReadsTheFlatFormAsReadDoes)
{
    const std::string flat[] = {
        R"({"flag":1,"msg":"[{\"id\":\"1\",\"t\":\"a\/b\"}]"})",
        R"( { "flag" : 0 , "msg" : "操作失败" , "info" : "000" } )",
        "{\"flag\":123456789012345678,\"msg\":\"\\b\\f\\n\\r\\t\\\\\\\"\\/\"}\r\n",
        R"({"msg":"","flag":0})",
        R"({"":""})",
        R"({"a\"b":"x"})",
    };
    for (const auto& t : flat)
        expectFlatReadAsRead(t, true);
    // Forms left to read(): valid or not, read() alone decides on them.
    const std::string other[] = {
        "",
        "{}",
        "[]",
        "1",
        "\"x\"",
        "{\"flag\":-1}",
        "{\"flag\":-0}",
        "{\"flag\":1.5}",
        "{\"flag\":1e2}",
        "{\"flag\":01}",
        "{\"flag\":1234567890123456789}",
        "{\"flag\":true}",
        "{\"flag\":null}",
        "{\"msg\":[1]}",
        "{\"msg\":{}}",
        "{\"msg\":\"\\u4e2d\"}",
        "{\"msg\":\"\\x\"}",
        "{\"msg\":\"a\tb\"}",
        "{\"msg\":\"a\"",
        "{\"msg\":\"a}",
        "{\"a\":1,\"a\":2}",
        "{\"a\":1 \"b\":2}",
        "{\"a\":1,}",
        "{\"a\":1}x",
        "{\"a\":1}}",
        "{\"msg\":\"\xc0\xaf\"}",
        "{\"msg\":\"\xed\xa0\x80\"}",
        "\xef\xbb\xbf{\"a\":1}",
        "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":8,\"i\":9,\"j\":10,\"k\":11,\"l\":12,"
        "\"m\":13,\"n\":14,\"o\":15,\"p\":16,\"q\":17}",
    };
    for (const auto& t : other)
        expectFlatReadAsRead(t, false);
}

// Long texts are unescaped sixteen bytes at a time: escapes and the closing quote fall at every
// place of a block and across blocks, in runs and apart.
TEST(JsonFlatReader, UnescapesLongTextsAsReadDoes)
{
    std::mt19937 rng(11);
    const std::string pieces[] = {"a", "中", "\"", "\\", "/", "\b", "\n", "\t", "xxxxxxxxxxxxxxx", "<&>", ":,"};
    for (int round = 0; round < 3000; ++round) {
        std::string msg;
        const int count = round < 2000 ? int(rng() % 80) : int(rng() % 3000);
        for (int i = 0; i < count; ++i)
            msg += pieces[rng() % std::size(pieces)];
        Value reply = Value::object();
        reply["flag"] = rng() % 2;
        reply["msg"] = msg;
        if (rng() % 4 == 0)
            reply["info"] = std::string(rng() % 40, '0');
        std::string text = json::write(reply);
        // The writer leaves "/" as it is; the server may escape it.
        if (rng() % 2) {
            for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2))
                text.insert(at, "\\");
        }
        expectFlatReadAsRead(text, true);
        const auto ours = json::readFlatObject(text);
        ASSERT_TRUE(ours);
        ASSERT_EQ((*ours)["msg"], msg);
        // A long text keeps room behind it for its own reading.
        if (msg.size() >= 4096) {
            EXPECT_GE(json::roomBehind((*ours)["msg"].get_ref<const std::string&>()), json::kReadPadding);
        }
        // Cut anywhere, or spoilt by a control character, the text is left to read().
        const std::size_t cut = rng() % text.size();
        expectFlatReadAsRead(text.substr(0, cut), false);
        std::string spoilt = text;
        spoilt.insert(spoilt.size() - 2 - rng() % std::min<std::size_t>(msg.size() + 1, 40), 1, '\x01');
        expectFlatReadAsRead(spoilt, false);
    }
}

TEST(JsonReader, KeepsKeyOrderAndRoundTrips)
{
    std::string text = R"({"flag":1,"msg":"[{\"b\":\"供应\",\"a\":null}]","info":"000"})";
    auto reply = json::read(text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(json::write(*reply), text);
    auto inner = json::read((*reply)["msg"].get<std::string>());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->at(0).begin().key(), "b");
}

}  // namespace
