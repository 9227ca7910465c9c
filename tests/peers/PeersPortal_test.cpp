// The portal endpoint: reply shape, msg forms per operation, rejections, sample data that holds
// together, and the state members change.

#include "tests/peers/PeersFixture.h"

#include <set>

namespace {

// How msg travels inside the reply. JsonText is a string that must be parsed once more, Value is
// the JSON value itself, and Text is a plain string that must not parse as JSON.
enum class Form { JsonText, Value, Text };

// One row of the table in EveryOperationAnswersInItsForm. The args are merged over the common
// keys, and type is compared after the second parse for JsonText, directly for Value; for Text the
// check is on being a string.
struct OperationCase {
    const char* operate;
    OJson args;
    Form form;
    OJson::value_t type;  // of the (decoded) msg
};

class PeersPortalTest : public PeersFixture { };

// Checks the raw body as well as the parsed reply, because a client that cuts by markers depends
// on the exact characters and not just on equivalent XML.
TEST_F(PeersPortalTest, ReplyIsSoapAnswerWithServerReplyInParameters)
{
    auto a = call("gettype", commonArgs());
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("<soap:Envelope"), std::string::npos);
    EXPECT_NE(a.body.find("<soap:Body>"), std::string::npos);
    ASSERT_TRUE(a.hasParameters);
    // Quotes stay literal: the client cuts by markers and decodes only &amp; &lt; &gt;.
    EXPECT_EQ(a.body.find("&quot;"), std::string::npos);
    // rfind with position 0 is a starts-with test. It pins the key order, flag before msg, and the
    // opening quote shows that msg is sent as a string and not as a nested object.
    EXPECT_EQ(a.parameters.rfind("{\"flag\":1,\"msg\":\"", 0), 0u) << a.parameters.substr(0, 40);
    // Nothing before the answer element holds the client's "<parameter" marker.
    EXPECT_EQ(a.body.find("<parameter"), a.body.find("<parameters>"));
}

// Sends one successful request per table row to the same server, in table order, and checks the
// form of msg. Rows that change state therefore affect later ones: showcollection must already
// find sample favourites, since the collection row comes after it.
TEST_F(PeersPortalTest, EveryOperationAnswersInItsForm)
{
    long long user = demoUserId();
    std::string u = std::to_string(user);
    // The phone "abc" is registered, so the portal keeps messages for it.
    call("devicebook", commonArgs({{"UUID", "abc"}, {"PhoneType", "2"}, {"IP", ""}, {"times", "2026-12-14 09:00:00"}}));
    const std::vector<OperationCase> cases = {
        {"gettype", {}, Form::JsonText, OJson::value_t::object},
        {"PcdJson", {}, Form::JsonText, OJson::value_t::array},
        {"adinfo", {}, Form::JsonText, OJson::value_t::object},
        {"shopinfo", {{"top", "1"}, {"page", "1"}}, Form::JsonText, OJson::value_t::array},
        {"getmessinfo", {{"mtype", "2"}, {"page", "1"}}, Form::JsonText, OJson::value_t::array},
        {"gqlist", {{"type", "0"}, {"page", "1"}, {"stype", "10101"}}, Form::JsonText, OJson::value_t::array},
        {"searchs", {{"keyword", "龙井"}, {"type", "1"}, {"page", "1"}}, Form::JsonText, OJson::value_t::array},
        {"getcomments",
         {{"SubjectId", "10101000"}, {"page", "1"}, {"type", "1"}},
         Form::JsonText,
         OJson::value_t::array},
        {"showcollection", {{"CuserId", user}, {"Type", 1}, {"page", "1"}}, Form::JsonText, OJson::value_t::array},
        {"msg_getmsg", {{"PhoneType", "2"}, {"UUID", "abc"}}, Form::JsonText, OJson::value_t::array},
        {"LbsInterval",
         {{"top", "0"},
          {"longitude", "120.155100"},
          {"latitude", "30.274100"},
          {"cityid", "3301"},
          {"lbstypeid", "1"},
          {"page", "1"}},
         Form::JsonText,
         OJson::value_t::object},
        {"LbsPcdInfo", {}, Form::JsonText, OJson::value_t::array},
        {"ProductAttr", {{"goodsid", "10101001"}, {"companyid", "1"}}, Form::Value, OJson::value_t::object},
        {"GetPayAccount", {{"companyid", 1}, {"type", "alipay"}}, Form::Value, OJson::value_t::object},
        {"OrderLists", {{"userid", user}, {"type", 1}}, Form::Value, OJson::value_t::array},
        {"ShopCarList", {{"userid", user}}, Form::Value, OJson::value_t::array},
        {"GetSpecialTopic", {{"id", "1"}}, Form::Value, OJson::value_t::array},
        {"flowcount",
         {{"TitleId", "2"},
          {"TitleName", "最新资讯"},
          {"PhoneType", "2"},
          {"IpAddress", ""},
          {"ParentId", "50"},
          {"CreateDate", "2026-12-14 15:05:00"}},
         Form::Text,
         OJson::value_t::string},
        {"devicebook",
         {{"UUID", "tok"}, {"PhoneType", "2"}, {"IP", ""}, {"times", "2026-12-14 15:05:00"}},
         Form::Text,
         OJson::value_t::string},
        {"msg_clickurl", {{"PhoneType", "2"}, {"msgid", "500"}}, Form::Text, OJson::value_t::string},
        {"collection",
         {{"SubjectID", "10101002"},
          {"Type", "1"},
          {"CuserId", u},
          {"BuserId", "0"},
          {"PhoneType", "2"},
          {"CreateDate", "2026-12-14 15:05:00"}},
         Form::Text,
         OJson::value_t::string},
        {"register", {{"username", "13900000001"}, {"userpass", "secret99"}}, Form::Text, OJson::value_t::string},
    };
    for (const auto& c : cases) {
        // An empty {} in the table makes a null value, whose items() yields nothing, so such a row
        // sends just the common keys.
        auto a = call(c.operate, commonArgs(c.args));
        // Stops the test at the first refused operation, because a refusal's msg says nothing
        // about the form expected on success.
        ASSERT_EQ(a.reply.value("flag", -1), 1) << c.operate << ": " << a.parameters;
        const OJson& msg = a.reply["msg"];
        switch (c.form) {
        case Form::JsonText: {
            ASSERT_TRUE(msg.is_string()) << c.operate;
            // Parsing without exceptions turns bad JSON into a discarded value, which then shows
            // up as a type mismatch that names the operation.
            OJson decoded = OJson::parse(msg.get<std::string>(), nullptr, false);
            EXPECT_EQ(decoded.type(), c.type) << c.operate << ": " << msg;
            EXPECT_FALSE(decoded.empty()) << c.operate;
            break;
        }
        case Form::Value: EXPECT_EQ(msg.type(), c.type) << c.operate; break;
        case Form::Text:
            ASSERT_TRUE(msg.is_string()) << c.operate;
            // A text that happens to be valid JSON fails here: "123" would parse as a number,
            // while a plain sentence is discarded.
            EXPECT_TRUE(OJson::parse(msg.get<std::string>(), nullptr, false).is_discarded())
                << c.operate << ": " << msg;
            break;
        }
    }
}

// A refusal is an ordinary answer: HTTP status 200, flag 0 and a non-empty text in msg. Even a
// request that is not XML must get its reply inside the parameters element, or a.reply would not
// be an object.
TEST_F(PeersPortalTest, RejectsWhatARealServerWould)
{
    struct Bad {
        const char* what;
        std::string body;
    };
    OJson good = commonArgs();
    // Copies of a valid argument set, each changed in one key, so a refusal can be put down to
    // that key alone.
    OJson wrongAccount = good, wrongKey = good, noKey = good;
    wrongAccount["AccountID"] = "368";
    wrongKey["keycode"] = "guessed";
    noKey.erase("keycode");
    // For the missing operate, an envelope with an empty operation is built and its 19 characters
    // "<operate></operate>" are cut out (9 for the opening tag, 10 for the closing one). The args
    // stay valid there, so the absent element is the sole difference.
    const std::vector<Bad> cases = {
        {"not XML", "this is not xml"},
        {"no soap envelope", "<?xml version=\"1.0\"?><doAct><operate>gettype</operate></doAct>"},
        {"missing operate",
         envelope("", good.dump()).replace(envelope("", good.dump()).find("<operate></operate>"), 19, "")},
        {"args not JSON", envelope("gettype", "{AccountID:450")},
        {"args not an object", envelope("gettype", "[1,2]")},
        {"wrong AccountID", envelope("gettype", wrongAccount.dump())},
        {"wrong keycode", envelope("gettype", wrongKey.dump())},
        {"no keycode", envelope("gettype", noKey.dump())},
        {"unknown operation", envelope("dropTables", good.dump())},
    };
    for (const auto& c : cases) {
        // Uses post() instead of call(), since call() would wrap the body in a well-formed
        // envelope and hide the malformed cases.
        auto a = post(c.body);
        EXPECT_EQ(a.status, 200) << c.what;
        ASSERT_TRUE(a.reply.is_object()) << c.what << ": " << a.body;
        EXPECT_EQ(a.reply["flag"], 0) << c.what;
        EXPECT_TRUE(a.reply["msg"].is_string() && !a.reply["msg"].get<std::string>().empty()) << c.what;
    }
}

TEST_F(PeersPortalTest, AccountIdAcceptedAsTextOrNumber)
{
    // The false leaves out ver and os, so this also shows that the operation works without them.
    // commonArgs() supplies AccountID as text; the next line replaces it with a number.
    OJson numeric = commonArgs({{"userid", demoUserId()}}, false);
    numeric["AccountID"] = 450;
    EXPECT_EQ(call("ShopCarList", numeric).reply["flag"], 1);
}

// Walks three pages of each list and collects the row ids in a set, so a server that ignored the
// page number would be caught: it would give 10 distinct ids instead of at least 21.
TEST_F(PeersPortalTest, ListsPageThroughDistinctRows)
{
    struct ListCase {
        const char* operate;
        OJson args;
    };
    const std::vector<ListCase> lists = {
        {"gqlist", {{"type", "0"}, {"stype", "10101"}}},
        {"gqlist", {{"type", "1"}, {"stype", "10101"}}},
        {"shopinfo", {{"top", "0"}, {"type", "3"}}},
        {"searchs", {{"type", "1"}, {"keyword", "龙井"}}},
        {"getcomments", {{"SubjectId", "10101000"}, {"type", "1"}}},
        {"getmessinfo", {{"mtype", "3"}}},
        {"shopinfo", {{"top", "0"}, {"type", "4"}}},
        {"LbsInterval",
         {{"top", "0"}, {"longitude", "120.1"}, {"latitude", "30.2"}, {"cityid", "3301"}, {"lbstypeid", "2"}}},
    };
    for (const auto& l : lists) {
        std::set<std::string> ids;
        for (int page = 1; page <= 3; ++page) {
            OJson args = l.args;
            // Page numbers start at 1 and are sent as text.
            args["page"] = std::to_string(page);
            OJson rows = decodedMsg(l.operate, args);
            // Pages 1 and 2 must be full with 10 rows. For page 3 the size is compared with
            // itself, so its length is left open here and the next check asks for at least one
            // row.
            EXPECT_EQ(rows.size(), page < 3 ? 10u : rows.size()) << l.operate;
            EXPECT_FALSE(rows.empty()) << l.operate << " page " << page;
            // items() walks arrays and objects alike, which matters because LbsInterval answers
            // with an object of rows while the other lists answer with arrays.
            for (const auto& [k, row] : rows.items())
                ids.insert(row.contains("shopId") ? row["shopId"].get<std::string>() : row["id"].get<std::string>());
        }
        // 10 + 10 + at least 1 makes 21, and the set counts a row repeated across pages once.
        EXPECT_GE(ids.size(), 21u) << l.operate;
    }
}

// Follows references the way a client would: from a menu shortcut to the record it names, then
// from an item to its shop and back through the shop's item list.
TEST_F(PeersPortalTest, LinksAndRecordsHoldTogether)
{
    OJson menus = decodedMsg("gettype");
    for (const char* key : {"page", "supply_demand", "lbs", "shop", "news", "more", "aboutus"})
        EXPECT_TRUE(menus.contains(key)) << key;
    EXPECT_EQ(menus["news"]["shortcuts"].size(), 4u);
    for (const auto& tile : menus["news"]["shortcuts"]) {
        const OJson& m = tile["mapping"];
        // The mapping's type selects the list operation and its title is the id of the record to
        // open, as the last check of the loop confirms.
        std::string type = m["type"], title = m["title"];
        OJson rows;
        // The four branches differ in how the id is passed: subjectid is an array holding it,
        // shopid the plain text. They also differ in which element of key, first or third, narrows
        // the list.
        if (type == "news")
            rows = decodedMsg("getmessinfo",
                              {{"mtype", m["key"][0]}, {"page", "1"}, {"subjectid", OJson::array({title})}});
        if (type == "supply_demand")
            rows = decodedMsg(
                "gqlist", {{"type", "0"}, {"page", "1"}, {"stype", m["key"][2]}, {"subjectid", OJson::array({title})}});
        if (type == "shop")
            rows = decodedMsg("shopinfo", {{"top", "0"}, {"page", "1"}, {"type", m["key"][0]}, {"shopid", title}});
        if (type == "lbs")
            rows = decodedMsg("LbsInterval", {{"page", "1"}, {"shopid", title}, {"longitude", "0"}, {"latitude", "0"}});
        // A type that matches none of the branches leaves rows null, whose size is 0, so an
        // unknown kind of shortcut fails here too.
        ASSERT_EQ(rows.size(), 1u) << type;
        // LbsInterval keys its rows by text, so the first one is "0" and not index 0.
        const OJson& row = rows.is_array() ? rows[0] : rows["0"];
        EXPECT_EQ(row.contains("shopId") ? row["shopId"] : row["id"], title) << type;
    }
    // An item's shop exists, and the shop page's item list holds the item.
    OJson item = decodedMsg("gqlist", {{"type", "0"}, {"page", "1"}, {"stype", "10102"}})[0];
    OJson shop = decodedMsg("shopinfo", {{"page", "1"}, {"shopid", item["shopid"]}});
    ASSERT_EQ(shop.size(), 1u);
    bool found = false;
    // The shop's list is paged, so up to five pages are read and the search ends after the page
    // that holds the item. An item further back than that would fail the test.
    for (int page = 1; page <= 5 && !found; ++page)
        for (const auto& row : decodedMsg("gqlist",
                                          {{"type", "0"},
                                           {"page", std::to_string(page)},
                                           {"stype", "0"},
                                           {"ShopId", shop[0]["shopId"]},
                                           {"MemberID", "0"}}))
            found = found || row["id"] == item["id"];
    EXPECT_TRUE(found);
}

// Sends one comment through the full round trip: JSON inside escaped XML on the way in, then JSON
// text inside JSON inside escaped XML on the way back. The text must come back unchanged.
TEST_F(PeersPortalTest, TextsSurviveTheXmlEscapingExactly)
{
    long long user = demoUserId();
    // Picks characters that each layer treats specially: & and < for XML, quotes for JSON, and a
    // literal "</parameters>" that would end the cut in post() too early if the server sent it
    // unescaped.
    const std::string message = "好茶 & <b>不错</b> \"真的\" </parameters> <soap:Fault :, null";
    OJson sent = commonArgs({{"news_id", "10101003"},
                             {"member_id", std::to_string(user)},
                             {"cache_username", "13800138000"},
                             {"ip_address", ""},
                             {"message", message},
                             {"created", "2026-12-14 15:05:00"},
                             {"type", "1"}});
    auto a = call("submitcomments", sent);
    ASSERT_EQ(a.reply["flag"], 1) << a.parameters;
    EXPECT_EQ(a.reply["msg"], "评论成功");
    OJson comments = decodedMsg("getcomments", {{"SubjectId", "10101003"}, {"page", "1"}, {"type", "1"}});
    ASSERT_FALSE(comments.empty());
    // The comment just posted is expected as the first row, ahead of whatever the item already
    // had.
    EXPECT_EQ(comments[0]["content"], message);
    EXPECT_EQ(comments[0]["username"], "13800138000");
}

// Counts rows for one subject of each of two types. More than 20 over three pages, none of them
// empty, means that comments can be paged for both. Ids are not compared here.
TEST_F(PeersPortalTest, ItemsAndShopsHaveCommentsOverThreePages)
{
    struct Case {
        const char* subject;
        const char* type;
    } cases[] = {{"10101000", "1"}, {"10", "4"}};
    for (const auto& c : cases) {
        std::size_t rows = 0;
        for (int page = 1; page <= 3; ++page) {
            OJson comments =
                decodedMsg("getcomments", {{"SubjectId", c.subject}, {"page", std::to_string(page)}, {"type", c.type}});
            EXPECT_FALSE(comments.empty()) << c.subject << " page " << page;
            rows += comments.size();
        }
        EXPECT_GT(rows, 20u) << c.subject;
    }
}

// One member's story in a fixed order: each stage builds on the state left by the one before, so
// steps cannot be moved freely. The two orders counted near the end, for example, are the cart
// order and the buy-now order.
TEST_F(PeersPortalTest, MembersFavouritesCartAndOrders)
{
    // Registration, then log-in with the same fields.
    EXPECT_EQ(call("register", commonArgs({{"username", "13912345678"}, {"userpass", "tea-pass"}})).reply["msg"],
              "注册成功");
    // Registering the same number again is refused even with the same password; it does not act as
    // a log-in.
    auto again = call("register", commonArgs({{"username", "13912345678"}, {"userpass", "tea-pass"}}));
    EXPECT_EQ(again.reply["flag"], 0);
    EXPECT_EQ(call("register", commonArgs({{"username", "not-a-phone"}, {"userpass", "tea-pass"}})).reply["flag"], 0);
    EXPECT_EQ(call("chklogin", commonArgs({{"username", "13912345678"}, {"userpass", "wrong"}})).reply["flag"], 0);
    OJson member = decodedMsg("chklogin", {{"username", "13912345678"}, {"userpass", "tea-pass"}});
    for (const char* key : {"userId", "shopId", "username", "nickname", "levelname", "portraitImageUrl"})
        EXPECT_TRUE(member.contains(key)) << key;
    // The id arrives as text. Both forms are kept because the requests below differ: collection
    // sends it as text, showcollection and the cart operations as a number.
    std::string uid = member["userId"];
    long long user = std::stoll(uid);

    // Favourites: once, then "000"; listed; deleted.
    OJson fav = {{"SubjectID", "20101004"}, {"Type", "1"},      {"CuserId", uid},
                 {"BuserId", "0"},          {"PhoneType", "2"}, {"CreateDate", "2026-12-14 15:05:00"}};
    EXPECT_EQ(call("collection", commonArgs(fav)).reply["msg"], "收藏成功");
    // The repeat is refused with flag 0, and the code "000" stands in info, not in msg.
    auto dup = call("collection", commonArgs(fav));
    EXPECT_EQ(dup.reply["flag"], 0);
    EXPECT_EQ(dup.reply["info"], "000");
    OJson kept = decodedMsg("showcollection", {{"CuserId", user}, {"Type", 1}, {"page", "1"}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["id"], "20101004");
    EXPECT_EQ(
        call("delcollection", commonArgs({{"SubjectId", "20101004"}, {"Type", "1"}, {"UserId", uid}})).reply["flag"],
        1);
    EXPECT_TRUE(decodedMsg("showcollection", {{"CuserId", user}, {"Type", 1}, {"page", "1"}}).empty());

    // Cart: two lines, grouped as [[...]], one deleted, the rest ordered.
    OJson line = {{"userid", user},       {"companyid", 1},   {"goodsid", 10101001},      {"goodsname", "x"},
                  {"goodsprice", "1.00"}, {"goodsnumber", 2}, {"goodsattr", "规格:500克"}};
    EXPECT_EQ(call("AddShopCar", commonArgs(line, false)).reply["msg"], "提交成功");
    // Another goodsid with the rest unchanged gives a second cart line, which the count of 2 below
    // relies on.
    line["goodsid"] = 10102002;
    EXPECT_EQ(call("AddShopCar", commonArgs(line, false)).reply["flag"], 1);
    OJson cart = decodedMsg("ShopCarList", {{"userid", user}});
    // The outer array has one entry and the lines sit inside it, so cart[0].size() is the number
    // of lines.
    ASSERT_EQ(cart.size(), 1u);
    ASSERT_EQ(cart[0].size(), 2u);
    // The portal's own price counts, not the one the client echoes.
    EXPECT_NE(cart[0][0]["goods_price"], "1.00");
    // Deletion names the line by its cartid, passed in an array, whereas the order further down
    // uses the line's id converted to a number.
    EXPECT_EQ(
        call("DelShopCar", commonArgs({{"shopcarid", OJson::array({cart[0][0]["cartid"]})}, {"UserId", uid}}, false))
            .reply["flag"],
        1);
    cart = decodedMsg("ShopCarList", {{"userid", user}});
    ASSERT_EQ(cart[0].size(), 1u);
    // Orders the one remaining line. Afterwards the line is gone from the cart, yet the outer
    // entry stays, so an emptied cart reads [[]] and is tested through [0].
    OJson carOrder = {{"userid", user},
                      {"carid", OJson::array({std::stoll(cart[0][0]["id"].get<std::string>())})},
                      {"pay_way", "货到付款"},
                      {"consignee", "李四"},
                      {"address", "中山路1号"}};
    EXPECT_EQ(call("ShopCarOrder", commonArgs(carOrder, false)).reply["flag"], 1);
    EXPECT_TRUE(decodedMsg("ShopCarList", {{"userid", user}})[0].empty());

    // A buy-now order, paid and reported.
    OJson upload = {{"userid", user},
                    {"companyid", 1},
                    {"pay_way", "alipay"},
                    {"orderstatus", "1"},
                    {"shippingfee", "10"},
                    {"consignee", "李四"},
                    {"goods", OJson::array({{{"goodsid", "10101001"}, {"counts", "3"}, {"attrs", "规格:250克"}}})}};
    // The order goes in as an array with one element, and its goods are again an array. The reply
    // has to give both an order number and an id; the id is what the later steps use.
    OJson placed = decodedMsg("AddOrder", {{"order", OJson::array({upload})}});
    ASSERT_TRUE(placed.contains("orderno") && placed.contains("orderid"));
    OJson open = decodedMsg("OrderLists", {{"userid", user}, {"type", 1}});
    ASSERT_EQ(open.size(), 2u);
    // The newest order comes first, so index 0 is the buy-now order and the cart order follows it.
    EXPECT_EQ(open[0]["orderid"], placed["orderid"]);
    // The flag reads true before payment is reported and false after Upgradeorders below, so true
    // marks an order still to be paid.
    EXPECT_EQ(open[0]["paystatus"], true);
    // Works in whole cents to keep binary fractions out of the comparison. With a unit price of
    // 12.50, say, 1250 * 3 + 1000 = 4750, printed as "47.50"; the 1000 is the shipping fee of 10
    // sent above.
    long long price = std::llround(std::stod(open[0]["sub"][0]["goods_price"].get<std::string>()) * 100);
    char total[32];
    std::snprintf(total, sizeof total, "%.2f", (price * 3 + 1000) / 100.0);
    EXPECT_EQ(open[0]["total_fee"], total);
    long long orderId = std::stoll(placed["orderid"].get<std::string>());
    EXPECT_EQ(call("Upgradeorders", commonArgs({{"orderid", orderId}, {"pay_way", "alipay"}})).reply["flag"], 1);
    EXPECT_EQ(decodedMsg("OrderLists", {{"userid", user}, {"type", 1}})[0]["paystatus"], false);
    // An order id that was never handed out must be refused and not silently accepted.
    EXPECT_EQ(call("Upgradeorders", commonArgs({{"orderid", 999999}, {"pay_way", "alipay"}})).reply["flag"], 0);
    EXPECT_EQ(
        call("DelOrder", commonArgs({{"orderid", OJson::array({placed["orderid"]})}, {"Type", "5"}, {"UserId", uid}}))
            .reply["flag"],
        1);
}

// Separates two kinds of fresh start: restart() replaces the server but keeps the data folder, so
// the member can still log in, while the reset request drops the member and restores the sample
// data.
TEST_F(PeersPortalTest, StateOutlivesARestartUntilReset)
{
    ASSERT_EQ(call("register", commonArgs({{"username", "13700000000"}, {"userpass", "123456a"}})).reply["flag"], 1);
    restart();
    EXPECT_EQ(call("chklogin", commonArgs({{"username", "13700000000"}, {"userpass", "123456a"}})).reply["flag"], 1);
    control("POST", "/_peers/reset");
    EXPECT_EQ(call("chklogin", commonArgs({{"username", "13700000000"}, {"userpass", "123456a"}})).reply["flag"], 0);
    EXPECT_GT(demoUserId(), 0);  // the sample member is back
}

// Checks the shape of the payment account's fields and that its private key is stable, not that
// the keys can sign anything.
TEST_F(PeersPortalTest, PaymentAccountCarriesUsableKeyTexts)
{
    OJson account = decodedMsg("GetPayAccount", {{"companyid", 2}, {"type", "alipay"}});
    for (const char* key : {"partner_id", "account", "business_private_key", "alipay_public_key"})
        ASSERT_TRUE(account[key].is_string() && !account[key].get<std::string>().empty()) << key;
    std::string priv = account["business_private_key"];
    // Five dashes would mean that the PEM header or footer lines had been left around the key
    // text.
    EXPECT_EQ(priv.find("-----"), std::string::npos);  // the Base64 body only
    // A company without an account gets a refusal, not an empty account.
    EXPECT_EQ(call("GetPayAccount", commonArgs({{"companyid", 5}, {"type", "alipay"}}, false)).reply["flag"], 0);
    // The same keys after a restart: they are kept in the data folder.
    restart();
    EXPECT_EQ(decodedMsg("GetPayAccount", {{"companyid", 2}, {"type", "alipay"}})["business_private_key"], priv);
}

// Follows one token from unknown to registered and back to forgotten, comparing the list it
// receives at each stage.
TEST_F(PeersPortalTest, MessagesAreKeptPerPushToken)
{
    const std::string phone = "0a0b0c0d", other = "ffee";
    auto messagesOf = [&](const std::string& token) {
        return decodedMsg("msg_getmsg", {{"PhoneType", "2"}, {"UUID", token}});
    };
    // Nobody knows an empty or unregistered token.
    EXPECT_EQ(messagesOf("").size(), 0u);
    EXPECT_EQ(messagesOf(phone).size(), 0u);

    // A registered phone gets the portal's messages; a message to it alone comes first, and only to it.
    ASSERT_EQ(
        call("devicebook", commonArgs({{"UUID", phone}, {"PhoneType", "2"}, {"IP", ""}, {"times", "x"}})).reply["flag"],
        1);
    // The number of general messages is measured and not written down, so the sample data can grow
    // without breaking the count below.
    const auto broadcast = messagesOf(phone).size();
    EXPECT_GT(broadcast, 0u);
    OJson sent = control("POST", "/_peers/messages",
                         R"({"token":"0a0b0c0d","content":"您的订单已发货","url":"http://127.0.0.1/pages/o.html"})");
    OJson list = messagesOf(phone);
    ASSERT_EQ(list.size(), broadcast + 1);
    // The control request returns the id of the new message, which ties the first row of the list
    // to this very message.
    EXPECT_EQ(list[0]["id"], sent["id"]);
    EXPECT_EQ(list[0]["content"], "您的订单已发货");
    EXPECT_EQ(list[0]["url"], "http://127.0.0.1/pages/o.html");
    // This token was never passed to devicebook, so it receives nothing, not even the general
    // messages.
    EXPECT_EQ(messagesOf(other).size(), 0u);
    // control() returns the body whatever the HTTP status, so the error text can be read from a
    // refused request.
    EXPECT_EQ(control("POST", "/_peers/messages", R"({"token":"ffee"})").value("error", ""),
              "token and content are required texts");

    // A reset forgets phones and their messages.
    control("POST", "/_peers/reset");
    // Zero, not the earlier broadcast count: the registration itself is gone, so the general
    // messages stop too.
    EXPECT_EQ(messagesOf(phone).size(), 0u);
}

// Tests both edges of the range from each side: 5 refused, 6 accepted, 20 accepted, 21 refused.
// The 10240-character password shows that a far larger one also gets a normal refusal.
TEST_F(PeersPortalTest, RegistrationTakesPasswordsOfSixToTwentyCharacters)
{
    struct Case {
        std::string password;
        int flag;
    } cases[] = {{"12345", 0},
                 {"123456", 1},
                 {std::string(20, 'a'), 1},
                 {std::string(21, 'a'), 0},
                 {std::string(10240, 'p'), 0}};
    long long number = 13500000000;
    for (const auto& c : cases) {
        // Failures are labelled with the password's length, which tells the cases apart without
        // printing 10240 characters.
        SCOPED_TRACE(c.password.size());
        // Each case registers a new number, so a refusal cannot come from the number being taken
        // already.
        auto answer = call("register", commonArgs({{"username", std::to_string(number++)}, {"userpass", c.password}}));
        EXPECT_EQ(answer.reply["flag"], c.flag);
    }
}

}  // namespace
