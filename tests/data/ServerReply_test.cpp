#include "data/ServerReply.h"

#include "data/ReplacingOccurencesOfString.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>

namespace {

// What the handlers see of a cut ServerReply text: the reply as decoded, its msg replaced by the
// msg decoded again where that is an array or object; null when the text is no reply.
Value seen(const std::string& cutText)
{
    ServerReply r = ServerReply::decode(server_reply::decodeEntities(cutText), Value::object(), "X");
    if (!r.reply.is_object())
        return nullptr;
    Value v = r.reply;
    const Value& decoded = r.decodedMsg();
    v["msg"] = decoded.is_array() || decoded.is_object() ? decoded : r.msg;
    return v;
}

// What the handlers must see: the reply parsed, every null made "", and the
// same inside a msg that holds JSON text.
Value emptied(Value v)
{
    if (v.is_null())
        return "";
    if (v.is_object() || v.is_array())
        for (auto& element : v)
            element = emptied(element);
    return v;
}

Value oracle(const std::string& json)
{
    Value v = emptied(Value::parse(json));
    if (v.is_object() && v.contains("msg") && v["msg"].is_string()) {
        Value inner = Value::parse(v["msg"].get<std::string>(), nullptr, false);
        if (!inner.is_discarded() && (inner.is_object() || inner.is_array()))
            v["msg"] = emptied(inner);
    }
    return v;
}

}  // namespace

TEST(ReplyCleaning, Cases)
{
    struct Case {
        const char* in;
        const char* seen;
    };
    const Case cases[] = {
        // Nulls at both levels, before a comma and before a closing brace.
        {R"({"flag":1,"msg":"[{\"id\":null,\"t\":null}]"})", R"({"flag":1,"msg":[{"id":"","t":""}]})"},
        {R"({"flag":0,"msg":null,"info":null})", R"({"flag":0,"msg":"","info":""})"},
        // Ordinary texts stay: words holding null, ":," inside a value, NULL inside msg text.
        {R"({"flag":1,"msg":"[{\"n\":\"Nullarbor nullable NULL\",\"c\":\"a:,b:}\"}]"})",
         R"({"flag":1,"msg":[{"n":"Nullarbor nullable NULL","c":"a:,b:}"}]})"},
        // A plain msg mentioning null is no JSON text: it stays.
        {R"({"flag":0,"msg":"null id"})", R"({"flag":0,"msg":"null id"})"},
        // Entities: the server's XML escaping, and the collapsing "&amp;amp;".
        {R"({"msg":"&lt;b&gt; &amp;amp; &amp;lt;"})", R"({"msg":"<b> & &lt;"})"},
        {"null", "null"},
        {"", "null"},
        {"not json null", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seen(c.in), Value::parse(c.seen)) << c.in;
}

TEST(ReplyCleaning, EscapedQuotesInsideInnerTextsAreNoStringEnds)
{
    // Inner text: {"a":"say \"null\"","b":null}
    const std::string reply = R"({"flag":1,"msg":"{\"a\":\"say \\\"null\\\"\",\"b\":null}"})";
    Value out = seen(reply);
    EXPECT_EQ(out["msg"]["a"], "say \"null\"");
    EXPECT_EQ(out["msg"]["b"], "");
}

TEST(ReplyCleaning, AgreesWithParsingOnRandomReplies)
{
    std::mt19937 rng(11);
    const std::vector<std::string> words = {"null", "Nullarbor", ":,",   ":}", "中文", "\"",
                                            "\\",   "a\nb",      "NULL", "{",  "]"};
    std::function<Value(int)> make = [&](int depth) -> Value {
        switch (rng() % (depth > 2 ? 3 : 5)) {
        case 0: return nullptr;
        case 1: return words[rng() % words.size()] + words[rng() % words.size()];
        case 2: return static_cast<int>(rng() % 100);
        case 3: {
            Value a = Value::array();
            for (int i = rng() % 4; i > 0; --i)
                a.push_back(make(depth + 1));
            return a;
        }
        default: {
            Value o = Value::object();
            for (int i = rng() % 4; i > 0; --i)
                o[words[rng() % words.size()] + std::to_string(i)] = make(depth + 1);
            return o;
        }
        }
    };
    for (int round = 0; round < 2000; ++round) {
        Value reply = Value::object();
        reply["flag"] = rng() % 2 ? Value(1) : Value(nullptr);
        Value payload = make(0);
        reply["msg"] = rng() % 2 ? Value(payload.dump()) : payload;
        reply["info"] = make(1);
        const std::string text = reply.dump();
        ASSERT_EQ(seen(text), oracle(text)) << text;
    }
}

TEST(ReplyCleaning, EntitiesDecodeAsTheThreeRepeatingReplacements)
{
    std::mt19937 rng(5);
    const char* pieces[] = {"&", "amp;", "gt;", "lt;", "&amp;", "&gt;", "&lt;", "a", "中", ";"};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int i = rng() % 10; i > 0; --i)
            text += pieces[rng() % 10];
        std::string expected = text;
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&gt;", ">");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&lt;", "<");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&amp;", "&");
        ASSERT_EQ(server_reply::decodeEntities(text), expected) << text;
    }
}

// A long text is decoded sixteen bytes at a time, into a buffer kept from text to text: entities
// fall at every place of a block and across blocks, and a shorter text after a longer one leaves
// nothing of it behind.
TEST(ReplyCleaning, LongTextsDecodeAsTheThreeRepeatingReplacementsInAKeptBuffer)
{
    std::mt19937 rng(9);
    const char* pieces[] = {"&", "amp;", "gt;", "lt;", "&amp;", "&gt;", "&lt;", "a", "中", ";", "xxxxxxxxxxxxxxx"};
    std::string kept;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = int(rng() % 200); i > 0; --i)
            text += pieces[rng() % std::size(pieces)];
        std::string expected = text;
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&gt;", ">");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&lt;", "<");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(expected, "&amp;", "&");
        server_reply::decodeEntities(text, kept);
        ASSERT_EQ(kept, expected) << text;
    }
}

TEST(ServerReplyDecode, FlagMsgAndSecondDecode)
{
    const Value userInfo = {{"action", "doAct"}, {"operate", "gettype"}};
    ServerReply ok =
        ServerReply::decode(R"({"flag":"1","msg":"{\"page\":{\"title\":\"首页\"}}"})", userInfo, "AppDelegate");
    EXPECT_EQ(ok.operate, "gettype");
    EXPECT_TRUE(ok.succeeded());
    EXPECT_EQ(ok.decodedMsg()["page"]["title"], "首页");

    ServerReply asReceived = ServerReply::decode(R"({"flag":1,"msg":[1,2]})", userInfo, "X");
    EXPECT_EQ(asReceived.decodedMsg(), Value::array({1, 2}));

    for (const char* broken : {"", "<html>", "[1]", "{\"flag\":2}"}) {
        ServerReply r = ServerReply::decode(broken, userInfo, "X");
        EXPECT_FALSE(r.succeeded()) << broken;
        EXPECT_TRUE(r.decodedMsg().is_null()) << broken;
    }
}

TEST(ServerReplyDecode, NestingPastTheLimitAndTheMsgHandedOver)
{
    const Value userInfo = {{"operate", "gettype"}};
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Nested past the limit at either level: no value, and nothing copies it.
    ServerReply outer = ServerReply::decode("{\"flag\":1,\"msg\":" + deep + "}", userInfo, "X");
    EXPECT_FALSE(outer.succeeded());
    EXPECT_TRUE(outer.msg.is_null());
    ServerReply inner = ServerReply::decode(Value{{"flag", 1}, {"msg", deep}}.dump(), userInfo, "X");
    EXPECT_TRUE(inner.succeeded());
    EXPECT_TRUE(inner.decodedMsg().is_null());
    // The msg is moved out of the reply, and the decoded msg is kept, then handed over.
    ServerReply r = ServerReply::decode(R"({"flag":1,"msg":"[{\"a\":1}]","info":"000"})", userInfo, "X");
    EXPECT_TRUE(r.reply["msg"].is_null());
    EXPECT_EQ(r.reply["info"], "000");
    const Value* first = &r.decodedMsg();
    EXPECT_EQ(&r.decodedMsg(), first);
    EXPECT_EQ(std::move(r).decodedMsg(), Value::array({{{"a", 1}}}));
}

// A list longer than the reply_row_limit setting, at either level, refuses the whole reply before
// its rows are built: it counts as failed, with nothing to show.
TEST(ServerReplyDecode, AListPastTheRowLimitRefusesTheReply)
{
    ::setenv("TRADEPORTAL_REPLY_ROW_LIMIT", "3", 1);
    const Value userInfo = {{"operate", "shopinfo"}};
    auto rows = [](int n) {
        Value list = Value::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"shopId", std::to_string(i)}});
        return list;
    };
    struct Case {
        const char* name;
        Value reply;
        bool refused;
    } cases[] = {
        {"msg text at the limit", {{"flag", 1}, {"msg", rows(3).dump()}}, false},
        {"msg text past it", {{"flag", 1}, {"msg", rows(4).dump()}}, true},
        {"msg as received past it", {{"flag", 1}, {"msg", rows(4)}}, true},
        {"a list inside a row", {{"flag", 1}, {"msg", Value::array({{{"sub", rows(4)}}}).dump()}}, true},
        {"beside the msg", {{"flag", 1}, {"msg", "ok"}, {"info", rows(4)}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerReply r = ServerReply::decode(c.reply.dump(), userInfo, "X");
        EXPECT_EQ(r.succeeded(), !c.refused);
        EXPECT_EQ(r.operate, "shopinfo");
        if (c.refused) {
            EXPECT_TRUE(r.reply.is_null());
            EXPECT_TRUE(r.msg.is_null());
            EXPECT_TRUE(r.decodedMsg().is_null());
        }
    }
    ::unsetenv("TRADEPORTAL_REPLY_ROW_LIMIT");
}

TEST(ServerReplyDecode, TheReplyLineIsOnlyMadeForTheDebugLog)
{
    const LogLevel before = logging::minimumLevel();
    logging::Capture capture;
    logging::setMinimumLevel(LogLevel::Info);
    ServerReply::decode(R"({"flag":1,"msg":{"keycode":"k1"}})", {{"operate", "x"}}, "X");
    EXPECT_FALSE(capture.contains("请求[x]"));
    logging::setMinimumLevel(LogLevel::Debug);
    ServerReply::decode(R"({"flag":1,"msg":{"keycode":"k1"}})", {{"operate", "x"}}, "X");
    EXPECT_TRUE(capture.contains("[X].请求[x].成功---->"));
    EXPECT_FALSE(capture.contains("k1"));
    logging::setMinimumLevel(before);
}

TEST(ServerReplyDecode, TheMerchantKeyNeverReachesTheLog)
{
    logging::Capture capture;
    const Value userInfo = {{"operate", "GetPayAccount"}};
    ServerReply::decode(R"({"flag":1,"msg":{"partner":"2088123","seller_key_body":"MIICsecretBODY"}})", userInfo,
                        "PayWayViewController_Shop");
    EXPECT_TRUE(capture.contains("[PayWayViewController_Shop].请求[GetPayAccount].成功---->"));
    EXPECT_FALSE(capture.contains("MIICsecretBODY"));
    EXPECT_FALSE(capture.contains("2088123"));
}

TEST(ServerReplyDecode, TheMemberRecordNeverReachesTheLogButARefusalDoes)
{
    logging::Capture capture;
    const std::string record = R"({"userId":"77","shopId":"3","username":"13800138000","nickname":"茶香会员"})";
    for (const char* operate : {"chklogin", "register"}) {
        SCOPED_TRACE(operate);
        const Value userInfo = {{"operate", operate}};
        const Value reply = {{"flag", 1}, {"msg", record}};
        const ServerReply r = ServerReply::decode(reply.dump(), userInfo, "UserViewController_Shop");
        EXPECT_EQ(r.decodedMsg()["nickname"], "茶香会员");  // the screen still gets it whole
        EXPECT_TRUE(capture.contains(std::string("[UserViewController_Shop].请求[") + operate + "].成功---->"));
        for (const char* part : {"茶香会员", "13800138000", "\"77\""})
            EXPECT_FALSE(capture.contains(part)) << part;
    }
    // A refusal holds no record: its text is logged as it came.
    ServerReply::decode(R"({"flag":0,"msg":"用户名或密码错误"})", Value{{"operate", "chklogin"}},
                        "UserViewController_Shop");
    EXPECT_TRUE(capture.contains("用户名或密码错误"));
}
