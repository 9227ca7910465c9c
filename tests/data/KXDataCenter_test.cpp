/*
 * Drives DataCenter and KXDataCenter through a fake transport, so requests can be inspected and
 * answered without a network. A test sends an operation, picks its id from the transport's running
 * list, answers or fails it, and then runs the main loop by hand. The outcome is read from what
 * the delegate recorded, so checks on the delegate have to follow runUntilIdle(). The server
 * address comes from the environment, which the fixture sets before it creates a centre.
 */
#include "data/DataCenter.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FakeTransport.h"

#include "tests/data/RecordingDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Recorder = RecordingDelegate;

// Overrides the reply callback alone, so a failure falls to the default of KXDataCenterDelegate
// and must not raise the counter.
struct RepliesOnly : KXDataCenterDelegate {
    int replies = 0;
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string&,
                                                                 const Value&) override
    {
        ++replies;
    }
};

// The fixed start of an envelope, shared by the expected texts below. They are compared byte for
// byte, so its tabs and line breaks count.
const char* kEnvelopeHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
    "\t\t<soap:Body>\n";

class RequestCentre : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TRADEPORTAL_ROOT_URL", "http://127.0.0.1:8089", 1);
        // Each centre a test makes gets this same transport, so the requests of two centres appear
        // together in one running list.
        transport = std::make_shared<FakeTransport>();
        centre = makeCentre();
        recorder = std::make_shared<Recorder>();
        centre->setDelegate(recorder);
    }
    void TearDown() override { ::unsetenv("TRADEPORTAL_ROOT_URL"); }

    std::shared_ptr<DataCenter> makeCentre()
    {
        auto c = std::make_shared<DataCenter>();
        c->init(transport);
        return c;
    }
    void send(const std::string& operate, Value userInfo = Value::object())
    {
        centre->sendOperation(operate, Value{{"AccountID", "450"}, {"keycode", "K3yC0de5ecret123"}},
                              std::move(userInfo));
        // Lets the work queued by sendOperation() finish, so callers can look at the transport
        // straight after send().
        main.loop.runUntilIdle();
    }

    // Members are destroyed in reverse order, so the loop, declared first, outlives the centre and
    // the transport.
    RunLoop::ScopedManualMain main;
    std::shared_ptr<FakeTransport> transport;
    std::shared_ptr<DataCenter> centre;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(RequestCentre, EnvelopeBytesForTwoKeysAndEscaping)
{
    Value body = Value::object();
    // Angle brackets and the ampersand must arrive as entities, while the quotes of the JSON stay
    // as they are.
    body["args"] = R"({"a":"<b> & c"})";
    body["operate"] = "gettype";
    const std::string expected = std::string(kEnvelopeHead) +
        "\t\t\t<doAct xmlns=\"http://127.0.0.1:8089\">\n"
        "\t\t\t\t<args>{\"a\":\"&lt;b&gt; &amp; c\"}</args>\n"
        "<operate>gettype</operate>\n"
        "\n"
        "\t\t\t</doAct>\n"
        "\t\t</soap:Body>\n"
        "</soap:Envelope>\n";
    EXPECT_EQ(centre->generateSOAPStringWithBodyInfo(body), expected);
    // An empty dictionary yields no envelope at all, whereas an empty parameter text, checked
    // next, yields a full envelope around a blank line.
    EXPECT_EQ(centre->generateSOAPStringWithBodyInfo(Value::object()), "");
    EXPECT_EQ(centre->generateSOAPStringWithParameter("").value(),
              std::string(kEnvelopeHead) +
                  "\t\t\t<doAct xmlns=\"http://127.0.0.1:8089\">\n\t\t\t\t\n\t\t\t</doAct>\n"
                  "\t\t</soap:Body>\n</soap:Envelope>\n");
}

TEST_F(RequestCentre, MissingSettingsGiveNoEnvelope)
{
    logging::Capture capture;
    auto bare = std::make_shared<KXDataCenter>();
    bare->init(transport);
    bare->setDebugging(true);
    // The settings are filled in one at a time, so each refusal has fewer gaps than the last:
    // first all are unset, then xmlns is there, and finally the address alone is enough to refuse.
    EXPECT_FALSE(bare->generateSOAPStringWithParameter("x"));
    bare->setXmlns("urn:x");
    EXPECT_FALSE(bare->generateSOAPStringWithParameter("x"));
    bare->setAction("doAct");
    EXPECT_FALSE(bare->generateSOAPStringWithParameter("x"));
    EXPECT_TRUE(capture.contains("soap请求的[xmlns]项没有设置"));
    EXPECT_TRUE(capture.contains("soap请求的[action]项没有设置"));
    EXPECT_TRUE(capture.contains("soap请求的[soapAddress]项没有设置"));
}

TEST_F(RequestCentre, PortalRequestOnTheWire)
{
    logging::Capture capture;
    centre->sendOperation("chklogin", Value{{"keycode", "K3yC0de5ecret123"}, {"userpass", "pa55word!"}});
    main.loop.runUntilIdle();
    ASSERT_EQ(transport->started().size(), 1u);
    const HttpRequestSpec& spec = transport->started()[0];
    EXPECT_EQ(spec.url, "http://127.0.0.1:8089/Interface/www/soap/stdserver.php?wsdl");
    EXPECT_EQ(spec.effectiveMethod(), "POST");
    EXPECT_EQ(spec.timeOutSeconds, 60);
    EXPECT_EQ(findHttpHeader(spec.headers, "Content-Type"), "text/json; charset=utf-8");
    // The length is that of the encoded body in bytes, so a multi-byte character counts more than
    // once.
    EXPECT_EQ(findHttpHeader(spec.headers, "Content-Length"), std::to_string(spec.body.size()));
    EXPECT_FALSE(findHttpHeader(spec.headers, "SOAPAction"));
    EXPECT_NE(spec.body.find("<operate>chklogin</operate>"), std::string::npos);
    // The log shows the operate name where the envelope would stand, and the next two checks make
    // sure that neither the password nor the keycode is logged.
    EXPECT_TRUE(capture.contains("本次[doAct]请求的soap字符串是\nchklogin"));
    EXPECT_FALSE(capture.contains("pa55word!"));
    EXPECT_FALSE(capture.contains("K3yC0de5ecret123"));
}

TEST_F(RequestCentre, EmptyBodyIsAGetWithLengthZero)
{
    // An empty body produces no envelope, and that turns the request into a GET.
    centre->setBodyInfo(Value::object());
    centre->readData();
    const HttpRequestSpec& spec = transport->started().at(0);
    EXPECT_EQ(spec.effectiveMethod(), "GET");
    EXPECT_EQ(spec.body, "");
    EXPECT_EQ(findHttpHeader(spec.headers, "Content-Length"), "0");
}

TEST_F(RequestCentre, RequestUserInfoMergeOrder)
{
    // The three keys test three ranks: the caller's action beats the default one, the operate of
    // the body beats the caller's, and more has no rival and passes through.
    centre->setUserInfo(Value{{"action", "mine"}, {"operate", "stale"}, {"more", true}});
    centre->setBodyInfo(Value{{"args", "{}"}, {"operate", "getmessinfo"}});
    centre->readData();
    centre->readData();  // no new userInfo: the same caller keys again
    // This is a copy of the ids, so answering requests inside the loop cannot disturb the
    // iteration.
    auto ids = transport->running();
    ASSERT_EQ(ids.size(), 2u);
    for (auto id : ids)
        transport->respond(id, 200, "<parameters>{\"flag\":1}</parameters>");
    main.loop.runUntilIdle();
    ASSERT_EQ(recorder->replies.size(), 2u);
    for (const auto& [text, info] : recorder->replies) {
        EXPECT_EQ(text, "{\"flag\":1}");
        EXPECT_EQ(info["action"], "mine");
        EXPECT_EQ(info["operate"], "getmessinfo");
        EXPECT_EQ(info["more"], true);
        EXPECT_EQ(info["args"], "{}");
    }
}

TEST_F(RequestCentre, FourAtOnceTheFifthWaits)
{
    for (int i = 0; i < 5; ++i)
        send("op" + std::to_string(i));
    auto running = transport->running();
    ASSERT_EQ(running.size(), 4u);
    // Any finished request frees a place, so the third is answered instead of the first. The fifth
    // starts once the loop has run.
    transport->respond(running[2], 200, "");
    main.loop.runUntilIdle();
    EXPECT_EQ(transport->running().size(), 4u);
    EXPECT_EQ(transport->started().size(), 5u);
    // Index 4 is the fifth request started, so op4 was held back and sent later, not dropped.
    EXPECT_NE(transport->started()[4].body.find("<operate>op4</operate>"), std::string::npos);
}

TEST_F(RequestCentre, ATimeOutCancelsTheOthersOfItsCentreOnly)
{
    auto other = makeCentre();
    auto otherRecorder = std::make_shared<Recorder>();
    other->setDelegate(otherRecorder);
    // The numbers in the userInfo tell the failures apart later. Three requests here and one from
    // the other centre make four, so all of them are running when the time-out comes.
    send("a", Value{{"n", 1}});
    send("b", Value{{"n", 2}});
    send("c", Value{{"n", 3}});
    other->sendOperation("d", Value::object());
    main.loop.runUntilIdle();
    auto running = transport->running();
    ASSERT_EQ(running.size(), 4u);
    // The list was taken while all four were running: index 1 is "b" with n 2, and index 3 belongs
    // to the other centre.
    transport->fail(running[1], HttpFailureKind::RequestTimedOut);
    main.loop.runUntilIdle();
    transport->respond(running[3], 200, "<parameters>{\"flag\":1}</parameters>");
    main.loop.runUntilIdle();

    ASSERT_EQ(recorder->failures.size(), 3u);
    EXPECT_EQ(recorder->failures[0]["error"], "请求超时");
    // The request that timed out is reported first with its own text, and the cancellations of "a"
    // and "c" follow.
    EXPECT_EQ(recorder->failures[0]["n"], 2);
    EXPECT_EQ(recorder->failures[1]["error"], "请求被取消");
    EXPECT_EQ(recorder->failures[2]["error"], "请求被取消");
    EXPECT_TRUE(recorder->replies.empty());
    ASSERT_EQ(otherRecorder->replies.size(), 1u);
    EXPECT_TRUE(otherRecorder->failures.empty());
}

TEST_F(RequestCentre, ARequestSentFromTheFailureHandlerSurvivesTheCancellations)
{
    // Sends a new request from inside the failure callback, the moment at which the centre is
    // cancelling its other requests. The base method records first, so a size of 1 marks the first
    // failure; the cancellation that follows makes it 2 and sends nothing more.
    struct Resender : Recorder {
        DataCenter* centre = nullptr;
        void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* c, const Value& info) override
        {
            Recorder::kxDataCenterLoadDataFailed_withUserInfo(c, info);
            if (failures.size() == 1)
                centre->sendOperation("gettype", Value::object());
        }
    };
    auto resender = std::make_shared<Resender>();
    // A plain pointer is enough, because the fixture owns the centre for the whole test.
    resender->centre = centre.get();
    centre->setDelegate(resender);
    send("a");
    send("b");
    auto running = transport->running();
    transport->fail(running[0], HttpFailureKind::ConnectionFailure);
    main.loop.runUntilIdle();
    // One connection failure and one cancellation: a third entry would mean that the new request
    // had been cancelled too.
    ASSERT_EQ(resender->failures.size(), 2u);
    EXPECT_EQ(resender->failures[0]["error"], "连接服务器失败");
    EXPECT_EQ(resender->failures[1]["error"], "请求被取消");
    ASSERT_EQ(transport->running().size(), 1u);
    EXPECT_NE(transport->spec(transport->running()[0]).body.find("gettype"), std::string::npos);
}

TEST_F(RequestCentre, AFreedCentreStaysSilent)
{
    send("a");
    ASSERT_EQ(transport->running().size(), 1u);
    // The fixture holds the owning pointer, so this destroys the centre. Its request must leave
    // the transport at once, before the loop runs again.
    centre.reset();
    EXPECT_TRUE(transport->running().empty());
    // Running the loop gives any late callback the chance to arrive; the recorder must still have
    // heard nothing.
    main.loop.runUntilIdle();
    EXPECT_TRUE(recorder->replies.empty());
    EXPECT_TRUE(recorder->failures.empty());
}

TEST_F(RequestCentre, AGoneDelegateHearsNothingAndAReplyOnlyDelegateDropsFailures)
{
    auto repliesOnly = std::make_shared<RepliesOnly>();
    centre->setDelegate(repliesOnly);
    send("a");
    transport->fail(transport->running()[0], HttpFailureKind::ConnectionFailure);
    main.loop.runUntilIdle();
    EXPECT_EQ(repliesOnly->replies, 0);

    send("b");
    // The centre does not keep its delegate alive, so this ends the delegate while the request is
    // still running.
    repliesOnly.reset();
    transport->respond(transport->running()[0], 200, "<parameters>{}</parameters>");
    main.loop.runUntilIdle();
    // The recorder was the delegate before; the answer must not fall back to it.
    EXPECT_TRUE(recorder->replies.empty());
}

TEST_F(RequestCentre, FailureTexts)
{
    // Codes 1 to 11 have a text, with 6 and 7 sharing one. The neighbours 0 and 12 check that a
    // code outside the range gives the empty text.
    const std::pair<int, const char*> table[] = {
        {1, "连接服务器失败"},
        {2, "请求超时"},
        {3, "验证失败"},
        {4, "请求被取消"},
        {5, "不能创建请求"},
        {6, "系统出错，不能发送请求"},
        {7, "系统出错，不能发送请求"},
        {8, "文件管理出错"},
        {9, "重定向请求过多"},
        {10, "展示未处理"},
        {11, "数据压缩时出现问题"},
        {0, ""},
        {12, ""},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(KXDataCenter::failureMessageForCode(code), text) << code;
}

TEST_F(RequestCentre, AnswersAreCutAndCleaned)
{
    logging::Capture capture;
    const std::string soap =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        "<ns1:doActResponse><parameters xsi:type=\"xsd:string\">";
    const std::string tail = "</parameters></ns1:doActResponse></soap:Body></soap:Envelope>";
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // A fault with status 500 still counts as a reply, with empty text, and not as a failure. A
    // body without the markers passes through unchanged.
    const Case cases[] = {
        {200, soap + "{\"flag\":1,\"msg\":\"ok\"}" + tail, "{\"flag\":1,\"msg\":\"ok\"}"},
        // A comment that holds the markers stays whole.
        {200, soap + "{\"flag\":1,\"msg\":\"&lt;/parameters&gt; &lt;soap:Fault a:,b\"}" + tail,
         "{\"flag\":1,\"msg\":\"</parameters> <soap:Fault a:,b\"}"},
        {500,
         "<soap:Envelope><soap:Body><soap:Fault><faultcode>SOAP-ENV:Server</faultcode>"
         "<faultstring>boom</faultstring></soap:Fault></soap:Body></soap:Envelope>",
         ""},
        {200, "", ""},
        {200, "plain text", "plain text"},
    };
    for (const Case& c : cases) {
        // The centre and recorder serve all cases, so old replies are dropped first to let the
        // count of one below refer to this case.
        recorder->replies.clear();
        send("gettype");
        transport->respond(transport->running().at(0), c.status, c.body);
        main.loop.runUntilIdle();
        ASSERT_EQ(recorder->replies.size(), 1u) << c.body;
        EXPECT_EQ(recorder->replies[0].first, c.expected) << c.body;
        EXPECT_TRUE(recorder->failures.empty());
    }
    EXPECT_TRUE(capture.contains("获取响应字符串中的有效部分时发现服务器出现异常:-----------------------------------"));
    EXPECT_TRUE(capture.contains("<faultcode>SOAP-ENV:Server</faultcode><faultstring>boom</faultstring></soap:Fault>"));
    // The logged fault text is closed by a line of 69 dashes.
    EXPECT_TRUE(capture.contains(std::string(69, '-')));
}

TEST_F(RequestCentre, InvalidUtf8ReadsAsTheEmptyText)
{
    send("gettype");
    // The bytes ff and fe never occur in UTF-8. The "<" after them also ends the hex escape, as it
    // is no hex digit.
    transport->respond(transport->running().at(0), 200, "<parameters>\xff\xfe</parameters>");
    main.loop.runUntilIdle();
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0].first, "");
}

}  // namespace
