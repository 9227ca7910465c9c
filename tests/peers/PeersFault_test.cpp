// Fault modes chosen through the control endpoint, and the record of what the client sent.

#include "tests/peers/PeersFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Faults are set over HTTP, as a separate client would set them, while the record of requests can
// also be read directly from the server object.
class PeersFaultTest : public PeersFixture {
protected:
    void fault(const OJson& f)
    {
        OJson answer = control("POST", "/_peers/faults", f.dump());
        // The ids in the answer show that the fault was accepted. A failure here leaves this
        // helper only; the test itself goes on.
        ASSERT_TRUE(answer.contains("ids")) << answer;
    }
    // Waits until the server has recorded `count` requests (a request in flight is recorded on arrival).
    void awaitRecorded(size_t count)
    {
        // The deadline turns a request that never arrives into a failed check instead of an
        // endless wait, so the count is tested once more after the loop.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_server->requests().since(0).size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GE(m_server->requests().since(0).size(), count);
    }
};

TEST_F(PeersFaultTest, PortalFaultKindsShapeTheAnswer)
{
    // The extra fields are added to the fault description, and check examines the first answer
    // given under that fault.
    struct Case {
        const char* kind;
        OJson extra;
        std::function<void(const PortalAnswer&)> check;
    };
    const std::vector<Case> cases = {
        {"soap_fault",
         {},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.status, 500);
             EXPECT_NE(a.body.find("<soap:Fault>"), std::string::npos);
             EXPECT_FALSE(a.hasParameters);
         }},
        {"empty",
         {},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.status, 200);
             EXPECT_TRUE(a.body.empty());
         }},
        {"no_markers",
         {},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.status, 200);
             // The JSON is there, but without the parameter tags around it that a client looks
             // for.
             EXPECT_EQ(a.body.find("<parameter"), std::string::npos);
             EXPECT_NE(a.body.find("\"flag\":1"), std::string::npos);
         }},
        {"flag0",
         {{"msg", "系统维护中"}, {"info", "000"}},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.reply["flag"], 0);
             EXPECT_EQ(a.reply["msg"], "系统维护中");
             EXPECT_EQ(a.reply["info"], "000");
         }},
        {"bad_json",
         {},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.reply["flag"], 1);
             ASSERT_TRUE(a.reply["msg"].is_string());
             // The reply itself is valid and only the JSON text inside msg is broken. With
             // exceptions switched off, parse returns a discarded value for such text.
             EXPECT_TRUE(OJson::parse(a.reply["msg"].get<std::string>(), nullptr, false).is_discarded());
         }},
        {"wrong_type",
         {},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.reply["flag"], 1);
             EXPECT_TRUE(OJson::parse(a.reply["msg"].get<std::string>()).is_array());  // the menus are an object
         }},
        {"html",
         {{"status", 502}},
         [](const PortalAnswer& a) {
             EXPECT_EQ(a.status, 502);
             EXPECT_NE(a.body.find("<html>"), std::string::npos);
         }},
        {"reply",
         {{"status", 200}, {"body", "<x>free form</x>"}},
         [](const PortalAnswer& a) { EXPECT_EQ(a.body, "<x>free form</x>"); }},
    };
    for (const auto& c : cases) {
        // Names the fault kind in the message when a check inside one of the lambdas fails.
        SCOPED_TRACE(c.kind);
        // With times set to 1 the first call below uses the fault up, so the second one must get
        // the normal answer.
        OJson f = {{"target", "gettype"}, {"kind", c.kind}, {"times", 1}};
        for (const auto& [k, v] : c.extra.items())
            f[k] = v;
        fault(f);
        c.check(call("gettype", commonArgs()));
        // Counted faults wear off; other operations were never touched.
        EXPECT_EQ(call("gettype", commonArgs()).reply["flag"], 1);
    }
}

TEST_F(PeersFaultTest, ARefusalLeavesTheOperationUndone)
{
    const OJson account = {{"username", "13912345678"}, {"userpass", "tea-pass"}};
    // The refusal comes before any work is done. Had the account been made anyway, the second call
    // would be answered as a repeat, with flag 0.
    fault({{"target", "register"}, {"kind", "flag0"}, {"times", 1}});
    EXPECT_EQ(call("register", commonArgs(account)).reply["flag"], 0);
    // Once the refusal has worn off the same registration is a first one, not a repeat.
    EXPECT_EQ(call("register", commonArgs(account)).reply["msg"], "注册成功");
}

TEST_F(PeersFaultTest, WrongTypedValueMsgAndTextMsg)
{
    // Neither fault has a times field, and each one meets a single call. The replacement depends
    // on the operation: register normally answers with a text and gets a number here.
    fault({{"target", "ProductAttr"}, {"kind", "wrong_type"}});
    fault({{"target", "register"}, {"kind", "wrong_type"}});
    auto attr = call("ProductAttr", commonArgs({{"goodsid", "10101001"}, {"companyid", "1"}}));
    EXPECT_TRUE(attr.reply["msg"].is_array());
    auto reg = call("register", commonArgs({{"username", "13600000000"}, {"userpass", "123456"}}));
    EXPECT_TRUE(reg.reply["msg"].is_number());
}

TEST_F(PeersFaultTest, DropClosesWithoutAnswer)
{
    fault({{"target", "adinfo"}, {"kind", "drop"}});
    auto res =
        m_http->Post("/Interface/www/soap/stdserver.php?wsdl", envelope("adinfo", commonArgs().dump()), "text/json");
    // The client's result is false when the connection closes before a response arrives.
    EXPECT_FALSE(res);
    EXPECT_EQ(call("gettype", commonArgs()).reply["flag"], 1);
}

TEST_F(PeersFaultTest, DropAfterDoesTheOperationThenClosesWithoutAnswer)
{
    const OJson account = {{"username", "13912345600"}, {"userpass", "tea-pass"}};
    fault({{"target", "register"}, {"kind", "drop_after"}, {"times", 1}});
    auto res = m_http->Post("/Interface/www/soap/stdserver.php?wsdl", envelope("register", commonArgs(account).dump()),
                            "text/json");
    EXPECT_FALSE(res);
    // The account was made before the connection went: the same registration is now a repeat.
    EXPECT_EQ(call("register", commonArgs(account)).reply["flag"], 0);
    // The dropped request is in the record too, so both attempts count.
    EXPECT_EQ(m_server->requests().since(0).size(), 2u);
    // Elsewhere it is a plain drop.
    fault({{"target", "/ip"}, {"kind", "drop_after"}, {"times", 1}});
    EXPECT_FALSE(m_http->Get("/ip"));
    EXPECT_TRUE(m_http->Get("/ip"));
}

TEST_F(PeersFaultTest, DropKeptClosesOnlyAKeptAliveConnection)
{
    // The fault is used up only when it strikes. The two requests that follow leave it in place,
    // although times is 1.
    fault({{"target", "/ip"}, {"kind", "drop_kept"}, {"times", 1}});
    // A connection for each request: every one is its connection's first, and answered.
    EXPECT_TRUE(m_http->Get("/ip"));
    EXPECT_TRUE(m_http->Get("/ip"));
    // On one kept-alive connection the first is answered and the second dropped.
    httplib::Client kept("127.0.0.1", m_server->port());
    // Without this the client would open a new connection for each request, and the fault would
    // never apply.
    kept.set_keep_alive(true);
    kept.set_read_timeout(20, 0);
    EXPECT_TRUE(kept.Get("/ip"));
    EXPECT_FALSE(kept.Get("/ip"));
    // Used up: a later request on a kept connection is answered.
    EXPECT_TRUE(kept.Get("/ip"));
    EXPECT_TRUE(kept.Get("/ip"));
    std::vector<int> places;
    for (const auto& r : control("GET", "/_peers/requests"))
        places.push_back(r["on_connection"].get<int>());
    // The first two entries are the separate connections. The kept client then sends its first and
    // second request, the second being dropped, and has to reconnect, so its count starts again at
    // 1 and 2. The control request that fetches the record is not in it.
    EXPECT_EQ(places, (std::vector<int>{1, 1, 1, 2, 1, 2}));
}

TEST_F(PeersFaultTest, DelayHoldsTheAnswerBack)
{
    fault({{"target", "shopinfo"}, {"kind", "delay"}, {"ms", 150}});
    // The clock starts before the request is sent. Only the lower limit is checked, since a busy
    // machine may take longer.
    auto started = std::chrono::steady_clock::now();
    auto a = call("shopinfo", commonArgs({{"top", "1"}, {"page", "1"}}));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(a.reply["flag"], 1);
}

TEST_F(PeersFaultTest, StallHoldsSeveralConnectionsUntilReleased)
{
    fault({{"target", "gqlist"}, {"kind", "stall"}});
    std::vector<std::thread> clients;
    // A flag of -1 means no answer yet, 1 an answer with flag 1, and 0 any other answer with
    // status 200. Each thread writes only its own element.
    std::vector<int> flags(3, -1);
    for (int i = 0; i < 3; ++i) {
        clients.emplace_back([this, i, &flags] {
            // Each thread has its own client, so that three connections are open at the same time.
            httplib::Client c("127.0.0.1", m_server->port());
            auto res = c.Post("/Interface/www/soap/stdserver.php?wsdl",
                              envelope("gqlist", commonArgs({{"type", "0"}, {"page", "1"}, {"stype", "104"}}).dump()),
                              "text/json");
            if (res && res->status == 200)
                flags[i] = res->body.find("\"flag\":1") != std::string::npos ? 1 : 0;
        });
    }
    // Without this wait, a flag of -1 below could also mean that the request had not reached the
    // server yet.
    awaitRecorded(3);
    // Other operations go on while those three are held.
    EXPECT_EQ(call("gettype", commonArgs()).reply["flag"], 1);
    for (int f : flags)
        EXPECT_EQ(f, -1);
    // The fault goes first and the held requests are released second, so a request that arrives in
    // between is not held again.
    control("DELETE", "/_peers/faults");
    control("POST", "/_peers/release");
    // The flags may be read only after the threads have finished writing them.
    for (auto& t : clients)
        t.join();
    for (int f : flags)
        EXPECT_EQ(f, 1);
}

TEST_F(PeersFaultTest, StoppingTheServerEndsStalls)
{
    fault({{"target", "*"}, {"kind", "stall"}});
    // Starts as true, so the false expected at the end must come from the client thread.
    bool answered = true;
    std::thread client([this, &answered] {
        httplib::Client c("127.0.0.1", m_server->port());
        answered = static_cast<bool>(c.Get("/ip"));
    });
    // The request must already be held when the server stops; otherwise the test would show only a
    // refused connection.
    awaitRecorded(1);
    m_server->stop();
    client.join();
    EXPECT_FALSE(answered);
}

TEST_F(PeersFaultTest, FaultsMatchArgsAndPaths)
{
    // The "when" part limits the fault to calls whose arguments match, so page 1 is answered
    // normally and page 2 is refused.
    fault({{"target", "gqlist"}, {"kind", "flag0"}, {"when", {{"page", "2"}}}});
    // The star at the end covers every path that begins with /pictures/.
    fault({{"target", "/pictures/*"}, {"kind", "html"}, {"status", 404}});
    EXPECT_EQ(call("gqlist", commonArgs({{"type", "0"}, {"page", "1"}, {"stype", "104"}})).reply["flag"], 1);
    EXPECT_EQ(call("gqlist", commonArgs({{"type", "0"}, {"page", "2"}, {"stype", "104"}})).reply["flag"], 0);
    auto pic = m_http->Get("/pictures/logo/1.png");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->status, 404);
    EXPECT_EQ(control("GET", "/_peers/faults").size(), 2u);
    control("DELETE", "/_peers/faults");
    EXPECT_EQ(m_http->Get("/pictures/logo/1.png")->status, 200);
}

TEST_F(PeersFaultTest, BadFaultDescriptionsAreRefused)
{
    // In turn: broken JSON, no target, an unknown kind, a delay that is not a number, and a list
    // whose second entry has an empty target.
    for (const char* body : {"{", "{\"kind\":\"flag0\"}", "{\"target\":\"x\",\"kind\":\"explode\"}",
                             "{\"target\":\"x\",\"ms\":\"soon\"}", "[{\"target\":\"x\"},{\"target\":\"\"}]"}) {
        auto res = m_http->Post("/_peers/faults", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
    }
    // Nothing is kept, not even the valid first entry of the list: a list is taken as a whole or
    // refused.
    EXPECT_TRUE(control("GET", "/_peers/faults").empty());
}

TEST_F(PeersFaultTest, CommandLineFaultForm)
{
    std::string error;
    // The target stands before the equals sign, the kind after it and the milliseconds after the
    // colon. A delay is not a kind of its own: it becomes the Normal kind with delayMs set to 250.
    auto f = peers::faultFromSpec("/ip=delay:250", error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->target, "/ip");
    EXPECT_EQ(f->kind, peers::FaultKind::Normal);
    EXPECT_EQ(f->delayMs, 250);
    // The three refused forms have no kind, an unknown kind and a delay that is not a number.
    EXPECT_FALSE(peers::faultFromSpec("gettype", error));
    EXPECT_FALSE(peers::faultFromSpec("gettype=melt", error));
    EXPECT_FALSE(peers::faultFromSpec("gettype=delay:x", error));
}

TEST_F(PeersFaultTest, RecordHoldsExactlyWhatWasSent)
{
    OJson args = commonArgs({{"mtype", "3"}, {"page", "1"}, {"subjectid", OJson::array({"900300"})}});
    std::string body = envelope("getmessinfo", args.dump(), "http://portal.example");
    post(body);
    m_http->Get("/maps/api/geocode/json?address=%E4%B8%AD%E5%B1%B1%E8%B7%AF&sensor=true&language=zh-CN");

    OJson all = control("GET", "/_peers/requests");
    // Stops the test before the entries are indexed below.
    ASSERT_EQ(all.size(), 2u);
    const OJson& r = all[0];
    EXPECT_EQ(r["service"], "portal");
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["target"], "/Interface/www/soap/stdserver.php?wsdl");
    EXPECT_EQ(r["body"], body);
    EXPECT_EQ(r["action"], "doAct");
    EXPECT_EQ(r["operate"], "getmessinfo");
    // The arguments are kept twice: as the exact text that was sent, and parsed for comparing
    // single fields.
    EXPECT_EQ(r["args_text"], args.dump());
    EXPECT_EQ(r["args"], args);
    EXPECT_EQ(r["args"].begin().key(), "AccountID");  // key order kept
    EXPECT_TRUE(r["args"]["subjectid"].is_array());
    EXPECT_EQ(r["headers"]["Content-Type"], "text/json; charset=utf-8");
    const OJson& g = all[1];
    EXPECT_EQ(g["service"], "geocode");
    // The query values are stored decoded: the nine escaped bytes of the address are the three
    // characters of 中山路.
    EXPECT_EQ(g["query"]["address"], "中山路");

    // The since parameter is exclusive: asking from the first request's own number returns only
    // the one after it.
    EXPECT_EQ(control("GET", "/_peers/requests?since=" + std::to_string(r["seq"].get<long long>())).size(), 1u);
    control("DELETE", "/_peers/requests");
    EXPECT_TRUE(control("GET", "/_peers/requests").empty());
}

TEST_F(PeersFaultTest, ControlRequestsAreNotRecorded)
{
    control("GET", "/_peers/health");
    control("GET", "/_peers/faults");
    // Read directly from the server object, so that the check does not depend on the control
    // endpoint it is about.
    EXPECT_TRUE(m_server->requests().since(0).empty());
    EXPECT_EQ(control("GET", "/_peers/health")["port"], m_server->port());
    // An unknown control path is answered with an error in JSON, which the fixture can parse like
    // other answers.
    EXPECT_EQ(control("GET", "/_peers/nothing")["error"], "no such control");
}

}  // namespace
