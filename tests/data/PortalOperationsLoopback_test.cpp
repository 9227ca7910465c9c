// Every portal operation sent through its builder and a real DataCenter to
// peers/ over loopback; the server's record of the parsed args is compared
// with the operations table (keys in order, value kinds, the variant of the
// common keys), and the caller keys must come back in the RequestUserInfo.

#include "data/PortalOperations.h"
#include "data/ServerReply.h"

#include "peers/PeersServer.h"
#include "peers/PortalStore.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

#include "tests/data/RecordingDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <random>

namespace {

// Both sides get this one key: the server through its options and the client through the
// environment, so the later check of args["keycode"] needs no second copy.
constexpr const char* kKeycode = "loopback-key-0042";

using Recorder = RecordingDelegate;

// The kind of each value as the table gives it: t text, n number, a array, o object.
std::string kinds(const nlohmann::ordered_json& args)
{
    // ordered_json walks its keys in the order they arrived, so the text fixes the order as well
    // as the kinds: {"AccountID":"450","orderid":31} gives "AccountID:t orderid:n". A boolean or
    // null becomes "?", which no expected text holds, so it fails the comparison.
    std::string out;
    for (auto it = args.begin(); it != args.end(); ++it) {
        const auto& v = it.value();
        out += it.key() + ":" +
            (v.is_string()       ? "t"
                 : v.is_number() ? "n"
                 : v.is_array()  ? "a"
                 : v.is_object() ? "o"
                                 : "?") +
            " ";
    }
    // Each entry ends with a space, so the last one is dropped. Empty args add no entry, and
    // pop_back on an empty string would be undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

// Gives each test its own server, data directory, request centre and recorder, so nothing stored
// by one test is seen by the next. The order in SetUp matters: the server starts first, its base
// URL goes into the environment, and only then is the centre created.
class PortalLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random suffix keeps test processes running side by side out of each other's stored
        // data.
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
        // The environment is complete before the centre exists, so neither its init nor a builder
        // called from a test body can meet the variables unset.
        centre = std::make_shared<DataCenter>();
        centre->init();
        recorder = std::make_shared<Recorder>();
        centre->setDelegate(recorder);
    }
    void TearDown() override
    {
        // The client goes before the server it talks to, and the directory is removed only after
        // the server that was given it is gone.
        centre.reset();
        server.reset();
        ::unsetenv("TRADEPORTAL_ROOT_URL");
        ::unsetenv("TRADEPORTAL_KEYCODE");
        ::unsetenv("TRADEPORTAL_ACCOUNT_ID");
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // Declared first, so it is built before the other members and destroyed after them. The tests
    // drive main.loop themselves through runUntil while they wait for an outcome.
    RunLoop::ScopedManualMain main;
    std::filesystem::path dataDir;
    std::unique_ptr<peers::PeersServer> server;
    std::shared_ptr<DataCenter> centre;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(PortalLoopback, EveryOperationArrivesAsTheTableSays)
{
    using namespace PortalOperations;
    // The four forms of the common keys: AccountID as text or as a number, each with or without
    // ver and os. They come first in the args, so each expected text below starts with one of
    // them.
    const std::string std_ = "AccountID:t keycode:t ver:t os:t";
    const std::string stdNoVersion = "AccountID:t keycode:t";
    const std::string num = "AccountID:n keycode:t ver:t os:t";
    const std::string numNoVersion = "AccountID:n keycode:t";
    // A fixed time keeps the date arguments independent of the clock.
    const std::time_t now = 1700000000;
    // Passed to addOrder without the common keys. The builder adds them and puts the order in an
    // array, hence "order:a" in its row.
    const Value order = Value{{"goodsid", 7}, {"number", 1}};
    // shopCarOrder is handed args that already start with the common keys. Its row expects those,
    // then userid, then the pay_way that the builder appends.
    Value payingOrder = commonArgs(CommonKeys::NumNoVersion);
    payingOrder["userid"] = 5;

    // expectedUserInfo lists just the keys the caller adds. The loop below merges in action, args
    // and operate, which depend on the request itself.
    struct Case {
        PortalRequest request;
        std::string expectedKinds;
        Value expectedUserInfo;
    };
    // The builders run while this table is filled, after SetUp has set the key and account. The
    // same value can differ in kind between the two results: upgradeorders(31) sends orderid as a
    // number but keeps the text "31" in its user info.
    const std::vector<Case> cases = {
        {gettype(), std_, Value::object()},
        {pcdJson(), stdNoVersion, Value::object()},
        {flowcount("12", "茶叶", "0", "", now),
         std_ + " TitleId:t TitleName:t ParentId:t PhoneType:t IpAddress:t CreateDate:t", Value::object()},
        {devicebook("tok", now), std_ + " UUID:t PhoneType:t IP:t times:t", Value::object()},
        {upgradeorders(31), num + " orderid:n pay_way:t", Value{{"orderid", "31"}}},
        {getmessinfo("3", 2, true, 1), std_ + " mtype:t page:t",
         Value{{"more", true}, {"selectedIndexForHorizontedMenu", "1"}}},
        {getmessinfoLinker("3", "88"), std_ + " mtype:t page:t subjectid:a", Value{{"LinkerView", "LinkerView"}}},
        {searchs(" 绿茶 \n", "1", 1, false, 0), std_ + " keyword:t type:t page:t",
         Value{{"more", false}, {"selectedIndexForHorizontedMenu", "0"}}},
        {searchs("茶", "3", 2, true), std_ + " keyword:t type:t page:t", Value{{"more", true}}},
        {adinfo(), std_, Value{{"selectedIndexForHorizontedMenu", "0"}}},
        {shopinfoHome(true, 1, false, 0), std_ + " top:t page:t",
         Value{{"more", false}, {"selectedIndexForHorizontedMenu", "0"}}},
        {shopinfoList(2, "5", true, 3), std_ + " top:t page:t type:t",
         Value{{"more", true}, {"selectedIndexForHorizontedMenu", "3"}}},
        {shopinfoLinker("5", "9"), std_ + " top:t page:t type:t shopid:t", Value{{"LinkerView", "LinkerView"}}},
        {shopinfoOfItem(9), std_ + " page:t shopid:t", Value::object()},
        {gqlistCategory(1, "14", false, 2), std_ + " type:t page:t stype:t",
         Value{{"more", false}, {"selectedIndexForHorizontedMenu", "2"}}},
        {gqlistLinker("14", "77"), std_ + " type:t page:t stype:t subjectid:a", Value{{"LinkerView", "LinkerView"}}},
        {gqlistOfShop("1", 1, "9", false), std_ + " type:t page:t stype:t ShopId:t MemberID:t", Value{{"more", false}}},
        {collection("77", 1, 5, "0", now), std_ + " SubjectID:t Type:t CuserId:t BuserId:t PhoneType:t CreateDate:t",
         Value::object()},
        {submitcomments("77", 5, "demo", "好茶 <b> & a:,b", 1, now),
         std_ + " news_id:t member_id:t cache_username:t ip_address:t message:t created:t type:t", Value::object()},
        {submitFeedback(5, "demo", "建议", now),
         std_ + " news_id:t member_id:t cache_username:t message:t created:t type:t", Value::object()},
        {getcomments("77", 1, 1, false, true), std_ + " SubjectId:t page:t type:t",
         Value{{"more", false}, {"removeloading", true}}},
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
        {addShopCar(5, 9, 77, "龙井", "12.50", 2.004, "规格:250g"),
         numNoVersion + " userid:n companyid:n goodsid:n goodsname:t goodsprice:t goodsnumber:n goodsattr:t",
         Value::object()},
        {addOrder(order), numNoVersion + " order:a", Value::object()},
        {shopCarOrder(payingOrder, "货到付款"), numNoVersion + " userid:n pay_way:t", Value::object()},
        {lbsInterval(120.15, 30.28, "383", 4, 1), std_ + " top:t longitude:t latitude:t cityid:t lbstypeid:t page:t",
         Value::object()},
        {lbsIntervalLinker(120.15, 30.28, "383", 4, "9"),
         std_ + " top:t longitude:t latitude:t cityid:t lbstypeid:t page:t shopid:t",
         Value{{"LinkerView", "LinkerView"}}},
        {getSpecialTopic("2"), std_ + " id:t", Value{{"selectedIndexForHorizontedMenu", "0"}}},
    };

    // A stale key of an earlier request must not ride along with a later one.
    centre->setUserInfo(Value{{"stale", true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.operate + " " + c.expectedKinds);
        // Replies, failures and the server's record are emptied for each row, so index 0 and the
        // count of one below belong to this request alone.
        recorder->replies.clear();
        recorder->failures.clear();
        server->requests().clear();
        send(*centre, c.request);
        // A failure ends the wait too, so the next line can print its details instead of the test
        // running into the time limit.
        ASSERT_TRUE(main.loop.runUntil([&] { return !recorder->replies.empty() || !recorder->failures.empty(); }, 20));
        ASSERT_TRUE(recorder->failures.empty()) << recorder->failures[0].dump();
        // since(0) reads the record from its beginning. Exactly one entry shows that the request
        // arrived and was not repeated, and it makes recorded[0] valid.
        auto recorded = server->requests().since(0);
        ASSERT_EQ(recorded.size(), 1u);
        const auto& r = recorded[0];
        EXPECT_EQ(r.operate, c.request.operate);
        EXPECT_EQ(r.action, "doAct");
        EXPECT_EQ(kinds(r.args), c.expectedKinds);
        EXPECT_EQ(r.args["keycode"], kKeycode);
        // The account is text in some variants and a number in others. dump() gives 450 for the
        // number but would put quotes around the text, so the text is read with get.
        EXPECT_EQ(r.args["AccountID"].is_number() ? r.args["AccountID"].dump() : r.args["AccountID"].get<std::string>(),
                  "450");
        // kinds() ignores the values. This compares the whole text, so characters such as "&", "<"
        // and "茶" must survive the trip unchanged.
        EXPECT_EQ(r.argsText, json::write(c.request.args)) << "the server reads exactly what was built";

        // Rebuilds the complete user info, because the whole object is compared: a key left over
        // from an earlier request, such as "stale", would fail the test as surely as a lost one.
        Value expectedInfo = Value{{"action", "doAct"}};
        for (auto it = c.expectedUserInfo.begin(); it != c.expectedUserInfo.end(); ++it)
            expectedInfo[it.key()] = it.value();
        // args holds the text the server recorded, not the structured value.
        expectedInfo["args"] = r.argsText;
        expectedInfo["operate"] = c.request.operate;
        EXPECT_EQ(recorder->replies[0].second, expectedInfo);
    }
}

// What the portal keeps that the state-changing operations below touch, as counts.
nlohmann::ordered_json storedState(peers::PortalStore& store)
{
    // The same member id that the state-changing requests below send.
    constexpr long long kDemoMember = 1;
    nlohmann::ordered_json state;
    std::size_t favourites = 0;
    // Sums over the four types, so a favourite added or deleted shows in the total whichever of
    // them it has.
    for (int type = 1; type <= 4; ++type)
        favourites += store.favourites(kDemoMember, type).size();
    state["favourites"] = favourites;
    // The item that the comment case below writes to.
    state["comments"] = store.comments("10101001", 1).size();
    state["cart"] = store.cartRows(kDemoMember).size();
    const auto open = store.orders(kDemoMember, false);
    state["open orders"] = open.size();
    // Paid orders are counted apart from the list's length, so a report that only turns the flag
    // of an existing order still changes the state.
    state["paid"] = std::count_if(open.begin(), open.end(), [](const auto& o) { return o.paid; });
    for (const char* kind : {"flowcount", "devicebook", "msg_clickurl", "feedback"})
        state[kind] = store.events(kind).size();
    // Tries the name and password that the registration case sends, so it turns true once that
    // member is stored.
    state["registered"] = store.checkLogin("13912340000", "pw123456").has_value();
    return state;
}

// A kept-open connection turns out closed after the server did the work: libcurl would send the
// request again on a new connection unasked, and the portal would do it twice. Each operation
// that changes something goes out once: the dropped attempt is the only one the server sees, it
// leaves exactly what one answered attempt leaves, and the sender hears of a failure (its
// screen's failure road; the user decides whether to try again). Reads keep libcurl's resend.
TEST_F(PortalLoopback, AnOperationThatChangesSomethingReachesThePortalAtMostOnce)
{
    using namespace PortalOperations;
    const std::time_t now = 1700000000;
    // This reference is used after every server->reset(), so it relies on reset keeping the same
    // store object and changing only its contents.
    auto& store = server->store();
    // Returns at once if either list still holds something, so both must be empty before a request
    // is sent.
    auto awaitEnd = [&] {
        return main.loop.runUntil([&] { return !recorder->replies.empty() || !recorder->failures.empty(); }, 20);
    };
    // Counts by operation, since the gettype request that opens the connection is recorded as
    // well. A count of one after the dropped attempt relies on reset() emptying the record too:
    // the answered attempt before it sent the same operation.
    auto recordedCount = [&](const std::string& operate) {
        auto all = server->requests().since(0);
        return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.operate == operate; });
    };
    // Sample state again, then one request answered: its connection is kept open.
    auto freshStateAndKeptConnection = [&] {
        server->reset();
        recorder->replies.clear();
        send(*centre, gettype());
        // ASSERT_TRUE leaves the enclosing function with a plain return, so this lambda has to
        // return void.
        ASSERT_TRUE(awaitEnd());
        ASSERT_EQ(recorder->replies.size(), 1u);
        recorder->replies.clear();
    };
    // The fault applies to one arrival of the named operation. A resend would therefore get
    // through and be answered, which is what makes an unwanted one visible.
    auto dropOnce = [&](const std::string& operate, peers::FaultKind kind) {
        peers::Fault fault;
        fault.target = operate;
        fault.kind = kind;
        fault.times = 1;
        server->faults().add(fault);
    };

    // A read dropped on the kept connection is sent again and answered: the connection was
    // reused, so what follows is no accident of a fresh one.
    freshStateAndKeptConnection();
    // Here the read is dropped by Drop; the changing operations below use DropAfter, where the
    // work is done before the connection closes.
    dropOnce("adinfo", peers::FaultKind::Drop);
    send(*centre, adinfo());
    ASSERT_TRUE(awaitEnd());
    EXPECT_EQ(recorder->replies.size(), 1u);
    // Two arrivals for one reply: the dropped attempt and libcurl's resend.
    EXPECT_EQ(recordedCount("adinfo"), 2);

    // make is a function because order and cart ids are looked up in the store. It runs once after
    // each reset, so both attempts name rows that exist at that moment.
    struct Case {
        const char* name;
        std::function<PortalRequest()> make;  // built on the sample state
    };
    const Case cases[] = {
        {"visit record", [&] { return flowcount("12", "茶叶", "0", "", now); }},
        {"device registration", [&] { return devicebook("tok-once", now); }},
        {"paid order report", [&] { return upgradeorders(store.orders(1, false).at(0).id); }},
        {"favourite", [&] { return collection("10102003", 1, 1, "0", now); }},
        {"comment", [&] { return submitcomments("10101001", 1, "13800138000", "好茶", 1, now); }},
        {"feedback", [&] { return submitFeedback(1, "13800138000", "建议", now); }},
        {"registration", [&] { return registerMember("13912340000", "pw123456"); }},
        {"favourite deleted", [&] { return delcollection("10101001", 1, 1, 0); }},
        {"order deleted", [&] { return delOrder(std::to_string(store.orders(1, false).at(0).id), 1, 0); }},
        {"cart line deleted", [&] { return delShopCarLine(std::to_string(store.cartRows(1).at(0).id), 0); }},
        {"cart row deleted", [&] { return delShopCarRow(std::to_string(store.cartRows(1).at(0).companyId), 1, 0); }},
        {"message click", [&] { return msgClickurl("6"); }},
        {"cart line added",
         [&] {
             // at(0) throws if the sample cart is empty, which fails the test instead of reading
             // past the list.
             const auto row = store.cartRows(1).at(0);
             return addShopCar(1, row.companyId, row.goodsId, row.goodsName, "12.50", 1, "");
         }},
        {"order placed",
         [&] {
             // The order names goods taken from a sample cart row, with the id and the count sent
             // as text.
             const auto row = store.cartRows(1).at(0);
             return addOrder(
                 Value{{"userid", 1},
                       {"pay_way", "cash"},
                       {"consignee", "王小明"},
                       {"goods", Value::array({{{"goodsid", std::to_string(row.goodsId)}, {"counts", "1"}}})}});
         }},
        {"cart ordered",
         [&] {
             // As in the table test, shopCarOrder needs the common keys already in its args,
             // whereas addOrder above adds them itself.
             Value order = commonArgs(CommonKeys::NumNoVersion);
             order["userid"] = 1;
             // The cart lines to order go as an array of ids in text form, here with one entry.
             order["carid"] = Value::array({std::to_string(store.cartRows(1).at(0).id)});
             order["consignee"] = "王小明";
             return shopCarOrder(order, "货到付款");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshStateAndKeptConnection();
        // Taken after the reset and the gettype request, so the operation under test is the only
        // thing between this state and the next.
        const auto untouched = storedState(store);

        // Answered: what one arrival leaves.
        PortalRequest request = c.make();
        // changesState must answer yes for every operation in this table, or the once-only rule
        // tested here would not be expected of it.
        ASSERT_TRUE(changesState(request.operate)) << request.operate;
        send(*centre, request);
        ASSERT_TRUE(awaitEnd());
        ASSERT_EQ(recorder->replies.size(), 1u);
        // An answer can still be a refusal. Without a success flag, the state taken next would not
        // show what one completed attempt leaves.
        ASSERT_TRUE(ServerReply::decode(recorder->replies[0].first, recorder->replies[0].second, "X").succeeded())
            << recorder->replies[0].first;
        const auto once = storedState(store);
        // Proves that storedState notices this operation. If it did not, the equality after the
        // dropped attempt would hold whatever the server had done.
        EXPECT_NE(once, untouched);

        // Done, then dropped: the same, heard as a failure.
        freshStateAndKeptConnection();
        // Built again because the reset has replaced the rows whose ids the first request carried.
        request = c.make();
        dropOnce(request.operate, peers::FaultKind::DropAfter);
        send(*centre, request);
        ASSERT_TRUE(awaitEnd());
        EXPECT_TRUE(recorder->replies.empty());
        // The sender must hear of the drop exactly once, and as a failure with no reply beside it.
        ASSERT_EQ(recorder->failures.size(), 1u);
        EXPECT_EQ(recorder->failures[0]["error"], "连接服务器失败");
        // The counts alone could miss a repeat: deleting the same row twice leaves the same totals
        // as deleting it once. The number of arrivals settles it.
        EXPECT_EQ(recordedCount(request.operate), 1);
        EXPECT_EQ(storedState(store), once);
        // freshStateAndKeptConnection clears the replies only. A failure left here would end the
        // next case's first wait before its answer came.
        recorder->failures.clear();
    }
}

// Follows one real login from the builder through the server and both decoding steps: first the
// reply, then the record inside its msg.
TEST_F(PortalLoopback, ALoginReplyDecodesAfterCleaning)
{
    PortalOperations::send(*centre, PortalOperations::chklogin("13800138000", "demo123456"));
    // Waits for a reply alone, so a failed request runs into the limit and fails here, before
    // replies[0] is read.
    ASSERT_TRUE(main.loop.runUntil([&] { return !recorder->replies.empty(); }, 20));
    ServerReply reply =
        ServerReply::decode(recorder->replies[0].first, recorder->replies[0].second, "UserViewController_Shop");
    EXPECT_TRUE(reply.succeeded()) << recorder->replies[0].first;
    EXPECT_TRUE(reply.decodedMsg().is_object());
}

}  // namespace
