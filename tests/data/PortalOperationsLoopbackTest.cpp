// Every portal operation sent through its builder and a real DataCenter to
// peers/ over loopback; the server's record of the parsed args is compared
// with the operations table (keys in order, value kinds, the variant of the
// common keys), and the caller keys must come back in the RequestUserInfo.

#include "data/PortalOperations.h"
#include "data/ServerReply.h"

#include "peers/PeersServer.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

#include "tests/data/RecordingDelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// The server gets this value as an option and the client gets it through the environment, so both
// sides must use the one constant.
constexpr const char* kKeycode = "loopback-key-0042";

using Recorder = RecordingDelegate;

// The kind of each value as the table gives it: t text, n number, a array, o object.
std::string kinds(const nlohmann::ordered_json& args)
{
    // Builds one line such as "AccountID:t orderid:n" from the parsed args. The ordered_json type
    // keeps the keys as they arrived, so comparing the line checks order and kinds together.
    std::string out;
    for (auto it = args.begin(); it != args.end(); ++it) {
        const auto& v = it.value();
        // A boolean or null becomes "?", which no row of the table expects, so such a value makes
        // the comparison fail.
        out += it.key() + ":" + (v.is_string() ? "t" : v.is_number() ? "n" : v.is_array() ? "a" : v.is_object() ? "o" : "?") + " ";
    }
    // Drops the trailing blank; the guard matters because pop_back() on an empty string is
    // undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

// Gives each test its own peers server with a private data directory, and a DataCenter that
// reaches it through the environment. The server has to be running before its base URL is read,
// and the variables have to be set before the centre is initialised.
class PortalLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dataDir = std::filesystem::temp_directory_path() / ("data-loopback-" + std::to_string(rd()));
        std::filesystem::create_directories(dataDir);
        peers::PeersOptions options;
        options.dataDir = dataDir.string();
        options.keycode = kKeycode;
        options.logRequests = false;
        server = std::make_unique<peers::PeersServer>(options);
        server->start();
        ::setenv("TRADEPORTAL_ROOT_URL", server->baseUrl().c_str(), 1);
        ::setenv("TRADEPORTAL_KEYCODE", kKeycode, 1);
        ::setenv("TRADEPORTAL_ACCOUNT_ID", "450", 1);
        centre = std::make_shared<DataCenter>();
        // Without an argument, init() uses no fake transport, so the requests really travel over
        // loopback.
        centre->init();
        recorder = std::make_shared<Recorder>();
        centre->setDelegate(recorder);
    }
    void TearDown() override
    {
        // The client goes before the server, so no centre is left with requests to a server that
        // has stopped.
        centre.reset();
        server.reset();
        ::unsetenv("TRADEPORTAL_ROOT_URL");
        ::unsetenv("TRADEPORTAL_KEYCODE");
        ::unsetenv("TRADEPORTAL_ACCOUNT_ID");
        // With an error code the removal cannot throw, so a failed clean-up does not hide the
        // result of the test.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // Declared first and so destroyed last, the loop is still there while the centre and the
    // server are torn down.
    RunLoop::ScopedManualMain main;
    std::filesystem::path dataDir;
    std::unique_ptr<peers::PeersServer> server;
    std::shared_ptr<DataCenter> centre;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(PortalLoopback, EveryOperationArrivesAsTheTableSays)
{
    using namespace PortalOperations;
    // The four variants of the common keys: AccountID is sent as text or as a number, each with or
    // without ver and os. Every row starts with one of them, and its own keys follow in the order
    // in which they are sent.
    const std::string std_ = "AccountID:t keycode:t ver:t os:t";
    const std::string stdNoVersion = "AccountID:t keycode:t";
    const std::string num = "AccountID:n keycode:t ver:t os:t";
    const std::string numNoVersion = "AccountID:n keycode:t";
    // A fixed time gives the date fields the same content on every run.
    const std::time_t now = 1700000000;
    const Value order = Value{{"goodsid", 7}, {"number", 1}};
    // The paying order starts from the common keys and gains userid, which is why its row expects
    // userid before pay_way.
    Value payingOrder = commonArgs(CommonKeys::NumNoVersion);
    payingOrder["userid"] = 5;

    // The expected user info lists just the keys the builder adds itself; those common to all
    // requests are added in the loop.
    struct Case { PortalRequest request; std::string expectedKinds; Value expectedUserInfo; };
    // The kinds in the args and in the user info can differ: upgradeorders(31) sends orderid as a
    // number but returns it to the caller as the text "31". Where the menu index is left out, as
    // in the second searchs row, its key is absent from the user info as well.
    const std::vector<Case> cases = {
        {gettype(), std_, Value::object()},
        {pcdJson(), stdNoVersion, Value::object()},
        {flowcount("12", "茶叶", "0", "", now), std_ + " TitleId:t TitleName:t ParentId:t PhoneType:t IpAddress:t CreateDate:t", Value::object()},
        {devicebook("tok", now), std_ + " UUID:t PhoneType:t IP:t times:t", Value::object()},
        {upgradeorders(31), num + " orderid:n pay_way:t", Value{{"orderid", "31"}}},
        {getmessinfo("3", 2, true, 1), std_ + " mtype:t page:t", Value{{"more", true}, {"selectedIndexForHorizontedMenu", "1"}}},
        {getmessinfoLinker("3", "88"), std_ + " mtype:t page:t subjectid:a", Value{{"LinkerView", "LinkerView"}}},
        {searchs(" 绿茶 \n", "1", 1, false, 0), std_ + " keyword:t type:t page:t", Value{{"more", false}, {"selectedIndexForHorizontedMenu", "0"}}},
        {searchs("茶", "3", 2, true), std_ + " keyword:t type:t page:t", Value{{"more", true}}},
        {adinfo(), std_, Value{{"selectedIndexForHorizontedMenu", "0"}}},
        {shopinfoHome(true, 1, false, 0), std_ + " top:t page:t", Value{{"more", false}, {"selectedIndexForHorizontedMenu", "0"}}},
        {shopinfoList(2, "5", true, 3), std_ + " top:t page:t type:t", Value{{"more", true}, {"selectedIndexForHorizontedMenu", "3"}}},
        {shopinfoLinker("5", "9"), std_ + " top:t page:t type:t shopid:t", Value{{"LinkerView", "LinkerView"}}},
        {shopinfoOfItem(9), std_ + " page:t shopid:t", Value::object()},
        {gqlistCategory(1, "14", false, 2), std_ + " type:t page:t stype:t", Value{{"more", false}, {"selectedIndexForHorizontedMenu", "2"}}},
        {gqlistLinker("14", "77"), std_ + " type:t page:t stype:t subjectid:a", Value{{"LinkerView", "LinkerView"}}},
        {gqlistOfShop("1", 1, "9", false), std_ + " type:t page:t stype:t ShopId:t MemberID:t", Value{{"more", false}}},
        {collection("77", 1, 5, "0", now), std_ + " SubjectID:t Type:t CuserId:t BuserId:t PhoneType:t CreateDate:t", Value::object()},
        {submitcomments("77", 5, "demo", "好茶 <b> & a:,b", 1, now), std_ + " news_id:t member_id:t cache_username:t ip_address:t message:t created:t type:t", Value::object()},
        {submitFeedback(5, "demo", "建议", now), std_ + " news_id:t member_id:t cache_username:t message:t created:t type:t", Value::object()},
        {getcomments("77", 1, 1, false, true), std_ + " SubjectId:t page:t type:t", Value{{"more", false}, {"removeloading", true}}},
        {chklogin("13800138000", "demo123456"), std_ + " username:t userpass:t", Value::object()},
        {registerMember("13900000000", "pw123456"), std_ + " username:t userpass:t", Value::object()},
        {showcollection(5, 1, 1, false), numNoVersion + " CuserId:n Type:n page:t", Value{{"more", false}}},
        {orderLists(5, 2, true), numNoVersion + " userid:n type:n", Value{{"more", true}}},
        {shopCarList(5, false), numNoVersion + " userid:n", Value{{"more", false}}},
        {delcollection("77", 1, 5, 3), num + " SubjectId:t Type:t UserId:t", Value{{"index", 3}}},
        {delOrder("12", 5, 0), num + " orderid:a Type:t UserId:t", Value{{"index", 0}}},
        {delShopCarLine("4", 1), num + " shopcarid:a", Value{{"index", 1}}},
        {delShopCarRow("9", 5, 2), num + " shopcarid:t Type:t UserId:t", Value{{"index", 2}}},
        {msgGetmsg("tok", true), std_ + " PhoneType:t UUID:t", Value{{"more", true}}},
        {msgClickurl("6"), std_ + " PhoneType:t msgid:t", Value::object()},
        {productAttr("77", "9", true), std_ + " goodsid:t companyid:t", Value::object()},
        {productAttr("77", "9", false), stdNoVersion + " goodsid:t companyid:t", Value::object()},
        {getPayAccount(9), numNoVersion + " companyid:n type:t", Value::object()},
        {addShopCar(5, 9, 77, "龙井", "12.50", 2.004, "规格:250g"), numNoVersion + " userid:n companyid:n goodsid:n goodsname:t goodsprice:t goodsnumber:n goodsattr:t", Value::object()},
        {addOrder(order), numNoVersion + " order:a", Value::object()},
        {shopCarOrder(payingOrder, "货到付款"), numNoVersion + " userid:n pay_way:t", Value::object()},
        {lbsInterval(120.15, 30.28, "383", 4, 1), std_ + " top:t longitude:t latitude:t cityid:t lbstypeid:t page:t", Value::object()},
        {lbsIntervalLinker(120.15, 30.28, "383", 4, "9"), std_ + " top:t longitude:t latitude:t cityid:t lbstypeid:t page:t shopid:t",
         Value{{"LinkerView", "LinkerView"}}},
        {getSpecialTopic("2"), std_ + " id:t", Value{{"selectedIndexForHorizontedMenu", "0"}}},
    };

    // A stale key of an earlier request must not ride along with a later one.
    centre->setUserInfo(Value{{"stale", true}});
    // All rows go through the same centre, one after another, so user info left over from one row
    // would show up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.operate + " " + c.expectedKinds);
        recorder->replies.clear();
        recorder->failures.clear();
        // Emptying the server's record before sending lets since(0) return this row's request
        // alone, and a request sent twice would break the count of one.
        server->requests().clear();
        send(*centre, c.request);
        // Waiting for a failure as well as a reply ends the wait at once when the request fails,
        // and the next check then prints that failure.
        ASSERT_TRUE(main.loop.runUntil([&] { return !recorder->replies.empty() || !recorder->failures.empty(); }, 20));
        ASSERT_TRUE(recorder->failures.empty()) << recorder->failures[0].dump();
        auto recorded = server->requests().since(0);
        ASSERT_EQ(recorded.size(), 1u);
        const auto& r = recorded[0];
        EXPECT_EQ(r.operate, c.request.operate);
        EXPECT_EQ(r.action, "doAct");
        EXPECT_EQ(kinds(r.args), c.expectedKinds);
        EXPECT_EQ(r.args["keycode"], kKeycode);
        // The number 450 and the text "450" are both brought to the same characters. A text needs
        // get() because dump() would keep its quotes.
        EXPECT_EQ(r.args["AccountID"].is_number() ? r.args["AccountID"].dump() : r.args["AccountID"].get<std::string>(), "450");
        // Compares the text itself and not the parsed values, so a comment such as "好茶 <b> & a:,b"
        // has to survive escaping in the envelope and unescaping on the server unchanged.
        EXPECT_EQ(r.argsText, json::write(c.request.args)) << "the server reads exactly what was built";

        // Built in the centre's own order: the default action, then the caller's keys, then args
        // and operate from the body, where a later entry replaces an earlier one.
        Value expectedInfo = Value{{"action", "doAct"}};
        for (auto it = c.expectedUserInfo.begin(); it != c.expectedUserInfo.end(); ++it)
            expectedInfo[it.key()] = it.value();
        expectedInfo["args"] = r.argsText;
        expectedInfo["operate"] = c.request.operate;
        // Whole dictionaries are compared, so an extra key such as the stale one set before the
        // loop fails the test just as a missing one does.
        EXPECT_EQ(recorder->replies[0].second, expectedInfo);
    }
}

TEST_F(PortalLoopback, ALoginReplyDecodesAfterCleaning)
{
    PortalOperations::send(*centre, PortalOperations::chklogin("13800138000", "demo123456"));
    // Only a reply ends this wait, so a failed request shows up as the wait running out.
    ASSERT_TRUE(main.loop.runUntil([&] { return !recorder->replies.empty(); }, 20));
    // The recorded text has already been cut from the envelope and cleaned, and the decoder is
    // given it together with the user info of the same reply.
    ServerReply reply = ServerReply::decode(recorder->replies[0].first, recorder->replies[0].second, "UserViewController_Shop");
    EXPECT_TRUE(reply.succeeded()) << recorder->replies[0].first;
    // Success alone is not enough: the message inside the reply must itself have been decoded into
    // an object.
    EXPECT_TRUE(reply.decodedMsg().is_object());
}

}  // namespace
