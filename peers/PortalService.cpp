/*
 * Answers the portal's operations. handle parses the JSON arguments, checks the account and the
 * access key, then run finds the operation in one table and calls its member function. Handlers
 * read arguments through the tolerant helpers below, look up catalogue records in m_data, keep
 * orders, cart rows, favourites and comments in m_store, and return a PortalReply that
 * serverReplyText turns into the text sent to the client. Prices of goods come from the catalogue
 * and are counted in whole cents. seedStore fills a fresh store with the demo member's rows, in
 * the same shapes the handlers write.
 */
#include "peers/PortalService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>

namespace peers {
namespace {

// The empty info makes serverReplyText leave the "info" key out of a successful reply.
PortalReply ok(Json msg, MsgForm form) { return PortalReply{1, std::move(msg), form, ""}; }
// The form given here has no effect on the operation's own form: with flag 0, serverReplyText
// sends the message as plain text even for JsonText operations.
PortalReply fail(const std::string& msg, const std::string& info = "")
{
    return PortalReply{0, msg, MsgForm::Text, info};
}

// An argument as text, whether the client sent a text or a number.
std::string text(const Json& args, const char* key)
{
    // A missing key and an empty text both come back as "". Handlers that must tell them apart
    // test args.contains or use idList.
    auto it = args.find(key);
    if (it == args.end())
        return "";
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned())
        return it->dump();
    if (it->is_number_float()) {
        double d = it->get<double>();
        // Whole floats lose their fraction, so 7.0 becomes "7"; its dump would be "7.0", which
        // integer() refuses. The bound keeps the cast inside long long and in the range where a
        // double still holds each whole number exactly.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return it->dump();
    }
    // Booleans become "1" and "0", so a flag sent as true passes the comparisons with "1" in the
    // handlers.
    if (it->is_boolean())
        return it->get<bool>() ? "1" : "0";
    // Null, arrays and objects have no text form here and read like a missing argument.
    return "";
}

// Strict decimal parsing: the number must reach the end of the text, so "12" gives 12 while "12a",
// "1.5" and "" give nothing.
std::optional<long long> integer(const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // The first test catches text with no digits at all, the second catches anything left over
    // after them.
    if (end == s.c_str() || *end != '\0')
        return std::nullopt;
    return v;
}

// The fallback stands in for a missing, empty or unreadable value alike, so no handler fails on a
// malformed number; a page of "abc" becomes page 1.
long long integerOr(const Json& args, const char* key, long long fallback)
{
    return integer(text(args, key)).value_or(fallback);
}

int pageOf(const Json& args) { return static_cast<int>(integerOr(args, "page", 1)); }

// Identifiers the client sends either alone or as the one element of an array.
std::vector<std::string> idList(const Json& args, const char* key)
{
    std::vector<std::string> out;
    auto it = args.find(key);
    if (it == args.end())
        return out;
    // An empty array gives an empty list, just like a missing key, and news and items then go on
    // to their ordinary lists.
    if (it->is_array()) {
        for (const auto& v : *it) {
            // Wrapping each element in a small object lets text() convert it by the same rules as
            // a named argument, so [7,"8"] gives "7" and "8".
            Json wrap = {{"v", v}};
            out.push_back(text(wrap, "v"));
        }
    } else {
        // A single value yields one element even when its text is empty, so for callers that test
        // empty() a present key counts as given.
        out.push_back(text(args, key));
    }
    return out;
}

// Turns a price text into whole cents, "12.5" into 1250. Only a leading number is required and
// text after it is ignored; negative, infinite and unreadable prices give nothing, which the
// callers turn into 0.
std::optional<long long> cents(const std::string& price)
{
    char* end = nullptr;
    double v = std::strtod(price.c_str(), &end);
    if (end == price.c_str() || v < 0 || !std::isfinite(v))
        return std::nullopt;
    // Rounding is needed because 19.99 * 100 comes out just under 1999 in binary floating point,
    // and cutting off the fraction would lose a cent.
    return std::llround(v * 100);
}

std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return "";
    // Once a first non-blank character exists the search for the last one must succeed, so only
    // the all-blank case above needs its own return.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

Json arrayOf(const std::vector<Json>& v)
{
    // Starting from an array keeps an empty vector as [] in the reply; a default Json with nothing
    // pushed would be null.
    Json out = Json::array();
    for (const auto& x : v)
        out.push_back(x);
    return out;
}

// The client's chosen options, {"attribute id": [option ids]}, as the "规格:500克,包装:礼盒装" text
// the portal keeps, named from the product's own attributes; ids the product does not have are
// left out.
std::string chosenAttributeText(const Json& chosen, const Json& productAttrs)
{
    std::string out;
    if (!chosen.is_object() || !productAttrs.is_array())
        return out;
    // Ids may be texts or numbers on either side. Object keys are texts in any case, and dumping a
    // text would add quotes, so both kinds are brought to bare text before comparing.
    auto idText = [](const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    for (const auto& [attrId, options] : chosen.items()) {
        for (const auto& attr : productAttrs) {
            // An attribute is skipped when it is not the chosen one or when the client did not
            // send its options as an array. The lookup is on a constant value and inserts nothing,
            // so product attributes must carry "id", "name" and "sub".
            if (idText(attr["id"]) != attrId || !options.is_array())
                continue;
            for (const auto& option : options)
                for (const auto& sub : attr["sub"])
                    if (idText(sub["id"]) == idText(option)) {
                        if (!out.empty())
                            out += ",";
                        // Each matching option adds its own pair, so two options of one attribute
                        // repeat the name: "规格:250克,规格:500克". attributeList later splits this text
                        // at the commas again.
                        out += attr["name"].get<std::string>() + ":" + sub["name"].get<std::string>();
                    }
        }
    }
    return out;
}

// Attributes as sent ("规格:500克,包装:礼盒装" or a JSON array) become the order's attribute list.
Json attributeList(const Json& attrs)
{
    Json out = Json::array();
    if (attrs.is_array()) {
        // An array is taken over as sent, except that elements which are not objects are dropped.
        for (const auto& a : attrs)
            if (a.is_object())
                out.push_back(a);
        return out;
    }
    // Null, numbers and objects give an empty list. Chosen options sent as an object must
    // therefore go through chosenAttributeText first, as placeOrder does.
    if (!attrs.is_string())
        return out;
    std::string s = attrs.get<std::string>();
    size_t start = 0;
    while (start < s.size()) {
        // Both the comma and the semicolon end a part. Without a further separator the rest of the
        // text is the last part and the loop stops below.
        size_t end = s.find_first_of(",;", start);
        std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto colon = part.find(':');
        // Empty parts are skipped, so doubled or trailing separators add no attribute. Only the
        // first colon divides name from value: "a:b:c" gives the name "a" and the value "b:c".
        if (!part.empty()) {
            // A part without a colon is a bare value and gets the default name, so "500克" is
            // listed under "规格".
            if (colon == std::string::npos)
                out.push_back({{"name", "规格"}, {"sub", Json::array({{{"name", part}}})}});
            else
                out.push_back(
                    {{"name", part.substr(0, colon)}, {"sub", Json::array({{{"name", part.substr(colon + 1)}}})}});
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

}  // namespace

PortalService::PortalService(const SampleData& data, PortalStore& store, PaymentKeys keys, PortalSettings settings)
    : m_data(data), m_store(store), m_keys(std::move(keys)), m_settings(std::move(settings))
{
}

// Every operation the portal answers: the form of its successful reply and the handler that runs it.
const std::map<std::string, PortalService::Operation>& PortalService::operations()
{
    // Built once, on the first call, and shared by all instances, since the handlers are pointers
    // to members. Names match exactly, including case. The form in a row has to agree with the one
    // its handler passes to ok(): formOf reports this one, serverReplyText goes by the reply's. A
    // handler may serve several names, which is why it is given the operation.
    static const std::map<std::string, Operation> table{
        {"gettype", {MsgForm::JsonText, &PortalService::menus}},
        {"PcdJson", {MsgForm::JsonText, &PortalService::areaTree}},
        {"adinfo", {MsgForm::JsonText, &PortalService::adverts}},
        {"msg_getmsg", {MsgForm::JsonText, &PortalService::deviceMessages}},
        {"flowcount", {MsgForm::Text, &PortalService::recordEvent}},
        {"devicebook", {MsgForm::Text, &PortalService::recordEvent}},
        {"msg_clickurl", {MsgForm::Text, &PortalService::recordEvent}},
        {"getmessinfo", {MsgForm::JsonText, &PortalService::news}},
        {"gqlist", {MsgForm::JsonText, &PortalService::items}},
        {"shopinfo", {MsgForm::JsonText, &PortalService::shops}},
        {"searchs", {MsgForm::JsonText, &PortalService::search}},
        {"getcomments", {MsgForm::JsonText, &PortalService::comments}},
        {"submitcomments", {MsgForm::Text, &PortalService::submitComment}},
        {"collection", {MsgForm::Text, &PortalService::addFavourite}},
        {"showcollection", {MsgForm::JsonText, &PortalService::favourites}},
        {"delcollection", {MsgForm::Text, &PortalService::deleteFavourite}},
        {"chklogin", {MsgForm::JsonText, &PortalService::logIn}},
        {"register", {MsgForm::Text, &PortalService::registerMember}},
        {"OrderLists", {MsgForm::Value, &PortalService::orders}},
        {"DelOrder", {MsgForm::Text, &PortalService::deleteOrder}},
        {"ShopCarList", {MsgForm::Value, &PortalService::cart}},
        {"DelShopCar", {MsgForm::Text, &PortalService::deleteCartRows}},
        {"AddShopCar", {MsgForm::Text, &PortalService::addToCart}},
        {"ProductAttr", {MsgForm::Value, &PortalService::productAttributes}},
        {"GetPayAccount", {MsgForm::Value, &PortalService::payAccount}},
        {"AddOrder", {MsgForm::Value, &PortalService::placeOrder}},
        {"ShopCarOrder", {MsgForm::Text, &PortalService::placeOrder}},
        {"Upgradeorders", {MsgForm::Text, &PortalService::upgradeOrders}},
        {"LbsInterval", {MsgForm::JsonText, &PortalService::nearbyShops}},
        {"LbsPcdInfo", {MsgForm::JsonText, &PortalService::areaShops}},
        {"GetSpecialTopic", {MsgForm::Value, &PortalService::topicPages}},
    };
    return table;
}

// Tells the form without running anything; handle uses it as its test for a known operation.
std::optional<MsgForm> PortalService::formOf(const std::string& operate)
{
    auto it = operations().find(operate);
    if (it == operations().end())
        return std::nullopt;
    return it->second.form;
}

std::string PortalService::serverReplyText(const PortalReply& reply)
{
    Json out = {{"flag", reply.flag}};
    // JsonText puts the record into the reply as a text that itself holds JSON, so the client
    // parses twice: an empty list is sent as "msg":"[]" and not as "msg":[]. A failure message
    // stays plain text, hence the test of the flag.
    if (reply.form == MsgForm::JsonText && reply.flag == 1)
        out["msg"] = reply.msg.dump(-1, ' ', false, Json::error_handler_t::replace);
    else
        out["msg"] = reply.msg;
    if (!reply.info.empty())
        out["info"] = reply.info;
    // Text echoed from a client may hold broken UTF-8. The replace handler writes a substitute
    // character for it, where the default handler would throw.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PortalReply PortalService::handle(const std::string& operate, const std::string& argsText)
{
    // With exceptions switched off, bad JSON gives a discarded value instead of throwing. Anything
    // but an object is refused as well, since the handlers look arguments up by key.
    Json args = Json::parse(argsText, nullptr, false);
    if (args.is_discarded() || !args.is_object())
        return fail("参数格式错误");
    // text() lets the client send the account as a text or a number, while the key below must be a
    // text. Both are checked before the operation's name, so an unknown operation is reported only
    // to a caller that passed them.
    if (text(args, "AccountID") != m_settings.accountId)
        return fail("帐号不存在");
    auto key = args.find("keycode");
    if (key == args.end() || !key->is_string() || key->get<std::string>() != m_settings.keycode)
        return fail("接入密钥错误");
    if (!formOf(operate))
        return fail("未知的操作");
    return run(operate, args);
}

Json PortalService::memberRecord(const Member& m) const
{
    std::string portrait = m.portraitImageUrl;
    // rfind with position 0 looks only at the start, which makes this a prefix test. Portraits
    // that already start with "http" stay as they are, other names become picture addresses, and
    // an empty one stays empty.
    if (!portrait.empty() && portrait.rfind("http", 0) != 0)
        portrait = m_data.pictureUrl(portrait);
    return {{"userId", std::to_string(m.id)}, {"shopId", std::to_string(m.shopId)}, {"username", m.username},
            {"nickname", m.nickname},         {"levelname", m.levelname},           {"portraitImageUrl", portrait}};
}

namespace {

// The order lists carry the state as the text the order page shows; the code the client sent with
// the order ("1" to be paid online, "3" cash on delivery) and the payment report decide it.
std::string orderStateText(const OrderRow& o)
{
    // Finished is tested first and wins over the payment state. After that any pay way other than
    // "alipay" counts as cash on delivery, where the paid flag plays no part.
    if (o.finished)
        return "交易完成";
    if (o.payWay == "alipay")
        return o.paid ? "已付款，等待发货" : "等待付款";
    return "货到付款，等待发货";
}

}  // namespace

Json PortalService::orderRecord(const OrderRow& o) const
{
    // Goods that are not an array are treated as none, so the first-line lookups below need only
    // test for empty.
    Json goods = o.goods.is_array() ? o.goods : Json::array();
    long long count = 0;
    // Each line is rounded before adding, so quantities 1.5 and 2.4 count as 2 + 2 = 4.
    // goods_number must be stored as a number; value() throws on a text.
    for (const auto& g : goods)
        count += std::llround(g.value("goods_number", 0.0));
    std::string firstName = goods.empty() ? "" : goods[0].value("goods_name", "");
    // paystatus is true while an online payment is still due, not once it is paid. goodscount sums
    // quantities, whereas desc counts lines: three different goods end in "等3件商品" however many of
    // each were ordered.
    Json record = {
        {"orderid", std::to_string(o.id)},
        {"order_no", o.orderNo},
        {"company_id", std::to_string(o.companyId)},
        {"companyname", o.companyName},
        {"goods_name", firstName},
        {"picture1", goods.empty() ? "" : goods[0].value("picture1", "")},
        {"goodscount", std::to_string(count)},
        {"total_fee", money(o.totalCents)},
        {"shippingfee", money(o.shippingCents)},
        {"add_time", o.addTime},
        {"pay_way", o.payWay},
        {"paystatus", o.payWay == "alipay" && !o.paid},
        {"orderstatus", orderStateText(o)},
        {"goodsamount", money(o.totalCents)},
        {"goodsname", firstName},
        {"desc", firstName + (goods.size() > 1 ? " 等" + std::to_string(goods.size()) + "件商品" : "")},
        {"sub", goods},
    };
    // The address fields are laid flat beside the order's own. They are copied last, so an address
    // key with the same name as one above would replace it.
    for (const auto& [k, v] : o.address.items())
        record[k] = v;
    return record;
}

Json PortalService::cartItem(const CartRow& r) const
{
    char number[32];
    // The quantity goes out as text with two decimals, 1.5 as "1.50", matching the rounding
    // addToCart applies.
    std::snprintf(number, sizeof number, "%.2f", r.quantity);
    return {{"id", std::to_string(r.id)},
            {"cartid", std::to_string(r.id)},
            {"company_id", std::to_string(r.companyId)},
            {"companyname", r.companyName},
            {"goods_id", std::to_string(r.goodsId)},
            {"goods_name", r.goodsName},
            {"goods_number", number},
            {"goods_price", money(r.priceCents)},
            {"goods_attr", r.goodsAttr},
            {"fee", money(r.feeCents)},
            {"picture1", r.picture}};
}

// Builds a cart line from a catalogue record, for addToCart and seedStore alike. The record must
// hold its ids, price and pictures as texts, as get throws on another type. An unknown shop leaves
// the company name empty.
CartRow PortalService::cartRow(const Json& item, long long memberId, double quantity, const std::string& attr) const
{
    CartRow row;
    row.memberId = memberId;
    row.companyId = integer(item["shopid"].get<std::string>()).value_or(0);
    auto shop = m_data.shop(item["shopid"]);
    row.companyName = shop ? (*shop)["name"].get<std::string>() : "";
    row.goodsId = integer(item["id"].get<std::string>()).value_or(0);
    row.goodsName = item["name"];
    // The portal's own price counts, not the one the client echoes.
    row.priceCents = cents(item["price"].get<std::string>()).value_or(0);
    row.quantity = quantity;
    row.goodsAttr = attr;
    std::string pics = item["imageUrls"];
    // imageUrls is a comma-separated list and the first entry is the line's picture. Without a
    // comma, find gives npos and substr takes the whole text.
    row.picture = pics.substr(0, pics.find(','));
    auto attrs = m_data.productAttributes(item["id"]);
    // The shipping fee is kept with the row because placeOrder compares the fees of the ordered
    // rows; a product without an attribute record ships for 0.
    row.feeCents = attrs ? cents((*attrs)["fee"].get<std::string>()).value_or(0) : 0;
    return row;
}

void PortalService::seedStore()
{
    // Without this guard each call would run all the additions below again.
    if (!m_store.takeFreshFlag())
        return;
    // Two orders of the demo member: one awaiting payment, one finished.
    const char* goodsIds[] = {"10101001", "20101002"};
    // The first pass makes an unpaid online order, the second a paid and finished cash order. An
    // item the catalogue lacks is passed over.
    for (int i = 0; i < 2; ++i) {
        auto item = m_data.item(goodsIds[i]);
        if (!item)
            continue;
        auto shop = m_data.shop((*item)["shopid"]);
        long long price = cents((*item)["price"].get<std::string>()).value_or(0);
        OrderRow o;
        o.memberId = 1;
        o.companyId = integer((*item)["shopid"].get<std::string>()).value_or(0);
        o.companyName = shop ? (*shop)["name"].get<std::string>() : "";
        o.payWay = i == 0 ? "alipay" : "cash";
        o.orderStatus = i == 0 ? "1" : "4";
        o.paid = i != 0;
        o.finished = i != 0;
        o.shippingCents = 1000;
        // Two units plus shipping: a price of 6800 cents gives 6800 * 2 + 1000 = 14600.
        o.totalCents = price * 2 + o.shippingCents;
        o.addTime = i == 0 ? "2026-12-12 10:20:00" : "2026-11-28 16:45:00";
        o.address = {{"consignee", "王小明"}, {"mobile", "13800138000"},      {"province", "33"},   {"city", "3301"},
                     {"district", "330101"},  {"address", "西湖区茶园路8号"}, {"zipcode", "310000"}};
        std::string pics = (*item)["imageUrls"];
        // The line has the same keys that placeOrder writes. orderRecord reads the name, picture
        // and quantity from them, so the two places must change together.
        o.goods = Json::array({{{"goodsid", (*item)["id"]},
                                {"goods_name", (*item)["name"]},
                                {"goods_attr", attributeList("规格:500克,包装:礼盒装")},
                                {"picture1", pics.substr(0, pics.find(','))},
                                {"goods_price", money(price)},
                                {"goods_number", 2},
                                {"subtotal", money(price * 2)}}});
        m_store.addOrder(o);
    }
    // A few favourites and a cart line, so the member lists show something at once.
    m_store.addFavourite(1, "10101001", 1, "0", "2026-12-10 09:00:00");
    m_store.addFavourite(1, "10201002", 1, "0", "2026-12-11 09:00:00");
    m_store.addFavourite(1, "10301501", 2, "0", "2026-12-11 10:00:00");
    m_store.addFavourite(1, "900200", 3, "0", "2026-12-12 09:00:00");
    // With type 4 the subject is a shop id, and favourites looks it up among the shops; the other
    // types are looked up among the items.
    m_store.addFavourite(1, "7", 4, "7", "2026-12-13 09:00:00");
    if (auto item = m_data.item("10102003"))
        m_store.addCartRow(cartRow(*item, 1, 1, "规格:250克"));
    // Enough for three pages of product favourites and of open orders, and a cart of two shops.
    const auto products = m_data.searchProducts("");
    // (Products from the middle of the catalogue: the first ones are left for a member to add.)
    for (std::size_t i = 40; i < products.size() && i < 65; ++i)
        m_store.addFavourite(1, products[i]["id"], 1, "0", "2026-12-01 09:00:00");
    // Takes products from the end of the catalogue backwards. The test against the size also keeps
    // the index below from wrapping round when the list is short or empty.
    for (std::size_t i = 0; i < products.size() && i < 22; ++i) {
        const Json& item = products[products.size() - 1 - i];
        auto shop = m_data.shop(item["shopid"]);
        long long price = cents(item["price"].get<std::string>()).value_or(0);
        OrderRow o;
        o.memberId = 1;
        o.companyId = integer(item["shopid"].get<std::string>()).value_or(0);
        o.companyName = shop ? (*shop)["name"].get<std::string>() : "";
        o.payWay = "alipay";
        o.orderStatus = "1";
        o.shippingCents = 0;
        o.totalCents = price;
        char day[32];
        // The remainder keeps the day between 1 and 28, valid in any month, even if the loop's
        // limit is raised.
        std::snprintf(day, sizeof day, "2026-11-%02d 08:30:00", int(i % 28) + 1);
        o.addTime = day;
        o.address = {{"consignee", "王小明"}, {"mobile", "13800138000"},      {"province", "33"},   {"city", "3301"},
                     {"district", "330101"},  {"address", "西湖区茶园路8号"}, {"zipcode", "310000"}};
        std::string pics = item["imageUrls"];
        o.goods = Json::array({{{"goodsid", item["id"]},
                                {"goods_name", item["name"]},
                                {"goods_attr", Json::array()},
                                {"picture1", pics.substr(0, pics.find(','))},
                                {"goods_price", money(price)},
                                {"goods_number", 1},
                                {"subtotal", money(price)}}});
        m_store.addOrder(o);
    }
    if (auto item = m_data.item("20101002"))
        m_store.addCartRow(cartRow(*item, 1, 2, ""));
    if (auto item = m_data.item("10101001"))
        m_store.addCartRow(cartRow(*item, 1, 3, ""));
}

PortalReply PortalService::menus(const std::string&, const Json&) { return ok(m_data.menus(), MsgForm::JsonText); }

PortalReply PortalService::areaTree(const std::string&, const Json&)
{
    return ok(m_data.areaTree(), MsgForm::JsonText);
}

PortalReply PortalService::adverts(const std::string&, const Json&) { return ok(m_data.adverts(), MsgForm::JsonText); }

PortalReply PortalService::deviceMessages(const std::string&, const Json& args)
{
    // A phone's messages are keyed by its push token: those sent to it alone, newest first, then
    // the portal's messages to every registered phone. A phone the portal does not know (no
    // token, or never registered) has none.
    std::string token = text(args, "UUID");
    Json list = Json::array();
    if (token.empty())
        return ok(list, MsgForm::JsonText);
    // The phone's own messages are added first, since the list is sent in the order it is built.
    for (auto& m : m_store.deviceMessages(token))
        list.push_back(std::move(m));
    if (m_store.deviceKnown(token))
        for (const auto& m : m_data.messages())
            list.push_back(m);
    return ok(list, MsgForm::JsonText);
}

PortalReply PortalService::recordEvent(const std::string& op, const Json& args)
{
    // Registering here is what later lets deviceMessages add the portal's general messages for
    // this phone. Without a token the event is still recorded, but no phone is registered.
    if (op == "devicebook" && !text(args, "UUID").empty())
        m_store.registerDevice(text(args, "UUID"));
    m_store.addEvent(op, args);
    return ok("提交成功", MsgForm::Text);
}

PortalReply PortalService::news(const std::string&, const Json& args)
{
    auto linked = idList(args, "subjectid");
    // A given subjectid asks for one record: only the first id counts, and an unknown one gives an
    // empty list instead of a failure. The type filter and paging are then not used.
    if (!linked.empty()) {
        auto item = m_data.item(linked.front());
        return ok(item ? Json::array({*item}) : Json::array(), MsgForm::JsonText);
    }
    return ok(arrayOf(SampleData::page(m_data.news(text(args, "mtype")), pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::items(const std::string&, const Json& args)
{
    auto linked = idList(args, "subjectid");
    if (!linked.empty()) {
        auto item = m_data.item(linked.front());
        return ok(item ? Json::array({*item}) : Json::array(), MsgForm::JsonText);
    }
    // The home template's hot products: the recommended supply items, first page.
    if (text(args, "ifcommend") == "1")
        return ok(arrayOf(SampleData::page(m_data.recommendedItems(), pageOf(args))), MsgForm::JsonText);
    // Any type other than "1", including a missing one, means supply items.
    bool demands = text(args, "type") == "1";
    std::string shopId = text(args, "ShopId");
    // A shop id of "0" or none means no shop. A real shop id takes precedence, and stype is then
    // ignored; stype narrows only the lists across all shops.
    std::vector<Json> all = !shopId.empty() && shopId != "0" ? m_data.shopItems(shopId, demands)
        : demands                                            ? m_data.demandItems(text(args, "stype"))
                                                             : m_data.supplyItems(text(args, "stype"));
    return ok(arrayOf(SampleData::page(all, pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::shops(const std::string&, const Json& args)
{
    std::string shopId = text(args, "shopid");
    // An unknown shop answers with an empty list and flag 1, so the client sees no record rather
    // than an error.
    if (!shopId.empty()) {
        auto shop = m_data.shop(shopId);
        return ok(shop ? Json::array({*shop}) : Json::array(), MsgForm::JsonText);
    }
    // The recommended list takes precedence: with top "1" the type is not looked at.
    auto all = text(args, "top") == "1" ? m_data.recommendedShops() : m_data.shops(text(args, "type"));
    return ok(arrayOf(SampleData::page(all, pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::search(const std::string&, const Json& args)
{
    std::string keyword = trim(text(args, "keyword"));
    std::string type = text(args, "type");
    // Type "3" searches shops and "1" products; any other type gives an empty page, not a failure.
    std::vector<Json> all = type == "3" ? m_data.searchShops(keyword)
        : type == "1"                   ? m_data.searchProducts(keyword)
                                        : std::vector<Json>{};
    return ok(arrayOf(SampleData::page(all, pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::comments(const std::string&, const Json& args)
{
    std::string subject = text(args, "SubjectId");
    int type = static_cast<int>(integerOr(args, "type", 0));
    auto all = m_store.comments(subject, type);
    auto sample = m_data.sampleComments(subject, type);
    // Stored comments come before the sample ones. Joining the lists before paging lets one page
    // run from the first into the second.
    all.insert(all.end(), sample.begin(), sample.end());
    return ok(arrayOf(SampleData::page(all, pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::submitComment(const std::string&, const Json& args)
{
    std::string message = trim(text(args, "message"));
    // Trimming serves only this test for blank messages; the comment is stored further down with
    // the spacing the client sent.
    if (message.empty())
        return fail("内容不能为空");
    auto member = m_store.member(integerOr(args, "member_id", 0));
    if (!member)
        return fail("请先登录");
    std::string subject = text(args, "news_id");
    int type = static_cast<int>(integerOr(args, "type", 0));
    std::string created = text(args, "created");
    // A message without a subject, or with subject "0", is feedback to the portal. It is recorded
    // as an event and so does not show up in a comment list.
    if (subject == "0" || subject.empty()) {
        m_store.addEvent("feedback", args);
        return ok("提交成功", MsgForm::Text);
    }
    m_store.addComment(subject, type, member->id, member->username, text(args, "message"), created);
    return ok("评论成功", MsgForm::Text);
}

PortalReply PortalService::addFavourite(const std::string&, const Json& args)
{
    auto member = m_store.member(integerOr(args, "CuserId", 0));
    if (!member)
        return fail("请先登录");
    std::string subject = text(args, "SubjectID");
    int type = static_cast<int>(integerOr(args, "Type", 0));
    // The existence test depends on the type: 4 is a shop, the rest are items. The range is
    // checked right after, so a type of 0 or 5 is refused even when an item with that id exists.
    bool exists = type == 4 ? m_data.shop(subject).has_value() : m_data.item(subject).has_value();
    if (!exists || type < 1 || type > 4)
        return fail("信息不存在");
    // False from the store means the favourite was already there. This failure alone carries an
    // info value, which serverReplyText adds as a separate "info" key.
    if (!m_store.addFavourite(member->id, subject, type, text(args, "BuserId"), text(args, "CreateDate")))
        return fail("您已经收藏过该信息", "000");
    return ok("收藏成功", MsgForm::Text);
}

PortalReply PortalService::favourites(const std::string&, const Json& args)
{
    long long memberId = integerOr(args, "CuserId", 0);
    int type = static_cast<int>(integerOr(args, "Type", 0));
    std::vector<Json> rows;
    for (const auto& id : m_store.favourites(memberId, type)) {
        auto record = type == 4 ? m_data.shop(id) : m_data.item(id);
        // Ids that the catalogue no longer resolves are left out before paging, so they leave no
        // gaps on a page.
        if (record)
            rows.push_back(*record);
    }
    return ok(arrayOf(SampleData::page(rows, pageOf(args))), MsgForm::JsonText);
}

PortalReply PortalService::deleteFavourite(const std::string&, const Json& args)
{
    int type = static_cast<int>(integerOr(args, "Type", 0));
    long long memberId = integerOr(args, "UserId", 0);
    // The plain member lists delete orders (5) and a shop's cart lines (6) this way too.
    if (type == 5) {
        // SubjectId changes its meaning with the type: an order id for 5, a company id for 6, and
        // otherwise the favourite's subject. Unreadable ids and deletions that remove nothing give
        // the same failure.
        auto id = integer(text(args, "SubjectId"));
        if (!id || m_store.deleteOrders(memberId, {*id}) == 0)
            return fail("订单不存在");
    } else if (type == 6) {
        auto company = integer(text(args, "SubjectId"));
        if (!company || m_store.deleteCartCompany(memberId, *company) == 0)
            return fail("购物车中没有该商品");
    } else if (!m_store.deleteFavourite(memberId, text(args, "SubjectId"), type)) {
        return fail("收藏不存在");
    }
    return ok("提交成功", MsgForm::Text);
}

PortalReply PortalService::logIn(const std::string&, const Json& args)
{
    auto member = m_store.checkLogin(text(args, "username"), text(args, "userpass"));
    if (!member)
        return fail("用户名或密码错误");
    return ok(memberRecord(*member), MsgForm::JsonText);
}

PortalReply PortalService::registerMember(const std::string&, const Json& args)
{
    // Compiled once and kept, as building a regex is costly. It accepts eleven digits beginning
    // with 1.
    static const std::regex mobile("^1[0-9]{10}$");
    std::string username = text(args, "username");
    if (!std::regex_match(username, mobile))
        return fail("请输入正确的手机号码");
    // Lengths of exactly 6 and 20 are accepted. Both limits are checked before the store is asked,
    // so a refused password creates no member.
    if (text(args, "userpass").size() < 6)
        return fail("密码至少六位");
    // The portal's own rule, which the client shows only as a hint: at most 20 characters.
    if (text(args, "userpass").size() > 20)
        return fail("密码长度为6-20个字母或数字");
    if (m_store.registerMember(username, text(args, "userpass")) == PortalStore::RegisterResult::Taken)
        return fail("该手机号已经注册");
    return ok("注册成功", MsgForm::Text);
}

PortalReply PortalService::orders(const std::string&, const Json& args)
{
    // Only type 2 lists finished orders; a missing or other type lists the open ones. The whole
    // list is sent, without paging.
    bool finished = integerOr(args, "type", 1) == 2;
    Json rows = Json::array();
    for (const auto& o : m_store.orders(integerOr(args, "userid", 0), finished))
        rows.push_back(orderRecord(o));
    return ok(rows, MsgForm::Value);
}

PortalReply PortalService::deleteOrder(const std::string&, const Json& args)
{
    std::vector<long long> ids;
    // Ids that are not whole numbers are dropped without failing the request, which fails only
    // when no order was removed.
    for (const auto& s : idList(args, "orderid"))
        if (auto v = integer(s))
            ids.push_back(*v);
    if (m_store.deleteOrders(integerOr(args, "UserId", 0), ids) == 0)
        return fail("订单不存在");
    return ok("删除成功", MsgForm::Text);
}

PortalReply PortalService::cart(const std::string&, const Json& args)
{
    Json items = Json::array();
    for (const auto& r : m_store.cartRows(integerOr(args, "userid", 0)))
        items.push_back(cartItem(r));
    // The rows go out as one group inside an outer array, so an empty cart is sent as [[]] and not
    // as [].
    return ok(Json::array({items}), MsgForm::Value);
}

PortalReply PortalService::deleteCartRows(const std::string&, const Json& args)
{
    long long memberId = integerOr(args, "UserId", 0);
    int removed = 0;
    // The shape of shopcarid decides its meaning: an array lists cart line ids, a single value is
    // a company id. With neither, removed stays 0 and the request fails.
    auto it = args.find("shopcarid");
    if (it != args.end() && it->is_array()) {
        std::vector<long long> ids;
        for (const auto& s : idList(args, "shopcarid"))
            if (auto v = integer(s))
                ids.push_back(*v);
        // The client names the cart lines alone (no member): a line id is the portal's own key.
        removed = args.contains("UserId") ? m_store.deleteCartRows(memberId, ids) : m_store.deleteCartLines(ids);
    } else if (auto company = integer(text(args, "shopcarid"))) {
        removed = m_store.deleteCartCompany(memberId, *company);
    }
    if (removed == 0)
        return fail("购物车中没有该商品");
    return ok("删除成功", MsgForm::Text);
}

PortalReply PortalService::addToCart(const std::string&, const Json& args)
{
    auto member = m_store.member(integerOr(args, "userid", 0));
    if (!member)
        return fail("请先登录");
    auto item = m_data.item(text(args, "goodsid"));
    // Only items of type "0" can go into the cart; placeOrder makes the same test on the goods
    // sent with AddOrder.
    if (!item || (*item)["type"] != "0")
        return fail("商品不存在");
    double quantity = std::strtod(text(args, "goodsnumber").c_str(), nullptr);
    // Written as a negation so that a quantity that is not a number is refused too. Missing or
    // unreadable text becomes 0 and fails here as well.
    if (!(quantity > 0))
        return fail("购买数量不正确");
    // The arguments are constant, and looking up a missing key in a constant object is not
    // allowed, hence the contains test first.
    Json attr = args.contains("goodsattr") ? args["goodsattr"] : Json("");
    // Options chosen by id are turned into readable text here, since the cart row keeps only text
    // and placeOrder later splits it with attributeList.
    if (attr.is_object()) {
        auto productAttrs = m_data.productAttributes(text(args, "goodsid"));
        attr = chosenAttributeText(attr, productAttrs ? (*productAttrs)["attrs"] : Json::array());
    }
    // Quantities are kept to two decimals, 0.333 as 0.33, the precision cartItem shows.
    m_store.addCartRow(cartRow(*item, member->id, std::round(quantity * 100) / 100,
                               attr.is_string() ? attr.get<std::string>() : attr.dump()));
    return ok("提交成功", MsgForm::Text);
}

PortalReply PortalService::productAttributes(const std::string&, const Json& args)
{
    auto attrs = m_data.productAttributes(text(args, "goodsid"));
    if (!attrs)
        return fail("商品不存在");
    return ok(*attrs, MsgForm::Value);
}

PortalReply PortalService::payAccount(const std::string&, const Json& args)
{
    std::string companyId = text(args, "companyid");
    auto shop = m_data.shop(companyId);
    if (!shop)
        return fail("商铺不存在");
    // Shops whose id is a multiple of 5, such as 5, 10 and 15, answer as having no online payment
    // account. An id that is not a number counts as 0 and falls under the same rule.
    if (integer(companyId).value_or(0) % 5 == 0)
        return fail("该商铺未开通支付宝");
    // The company id is padded with zeros to twelve places, so shop "7" gets 2088000000000007.
    // Taking the minimum keeps the unsigned subtraction from wrapping when an id is longer than
    // twelve characters.
    return ok(Json{{"partner_id", "2088" + std::string(12 - std::min<size_t>(12, companyId.size()), '0') + companyId},
                   {"account", "shop" + companyId + "@pay.tea-portal.example"},
                   {"business_private_key", m_keys.merchantPrivateKey},
                   {"alipay_public_key", m_keys.payClientPublicKey}},
              MsgForm::Value);
}

// Serves two operations. AddOrder brings its goods in the request, while ShopCarOrder names lines
// of the member's stored cart. Both add their goods through addLine and are saved by the one
// addOrder call near the end, so the checks that return early leave no order behind.
PortalReply PortalService::placeOrder(const std::string& op, const Json& args)
{
    Json order;
    std::vector<CartRow> fromCart;
    long long memberId = 0;
    if (op == "AddOrder") {
        auto list = args.find("order");
        // The order arrives inside an array, of which only the first element is used. That element
        // must be an object, because its fields are read by key.
        if (list == args.end() || !list->is_array() || list->empty() || !(*list)[0].is_object())
            return fail("订单格式错误");
        order = (*list)[0];
        memberId = integerOr(order, "userid", 0);
    } else {
        order = args;
        memberId = integerOr(args, "userid", 0);
        // Without carid the list stays empty, no row matches, and the order is refused as an empty
        // cart instead of taking all the rows.
        std::vector<std::string> wanted;
        if (args.contains("carid"))
            wanted = idList(args, "carid");
        // The search runs over the rows of the member's own cart, so ids that are not among them
        // are simply not picked.
        for (const auto& row : m_store.cartRows(memberId))
            if (std::find(wanted.begin(), wanted.end(), std::to_string(row.id)) != wanted.end())
                fromCart.push_back(row);
        if (fromCart.empty())
            return fail("购物车为空");
    }
    if (!m_store.member(memberId))
        return fail("请先登录");
    OrderRow o;
    o.memberId = memberId;
    std::string payWay = text(order, "pay_way");
    // The client may send the code or the Chinese label for online payment. Both are stored as
    // "alipay", the one value orderStateText and orderRecord compare with; anything else is cash.
    o.payWay = payWay == "alipay" || payWay == "支付宝付款" ? "alipay" : "cash";
    o.orderStatus = o.payWay == "alipay" ? "1" : "3";
    o.shippingCents = cents(text(order, "shippingfee")).value_or(0);
    // Only these fields are copied from the request. Missing ones are stored as "", so an order
    // record has all seven keys.
    for (const char* k : {"consignee", "mobile", "province", "city", "district", "address", "zipcode"})
        o.address[k] = text(order, k);
    o.goods = Json::array();
    long long total = 0;
    // Adds one line to the order and the running total. It works on o and total by reference, so
    // both branches below share the same sums.
    auto addLine = [&](const Json& item, double number, const Json& attrs) {
        long long price = cents(item["price"].get<std::string>()).value_or(0);
        // Rounded per line, as a quantity may be a fraction: 1280 cents times 1.5 gives 1920.
        long long subtotal = std::llround(static_cast<double>(price) * number);
        std::string pics = item["imageUrls"];
        o.goods.push_back({{"goodsid", item["id"]},
                           {"goods_name", item["name"]},
                           {"goods_attr", attributeList(attrs)},
                           {"picture1", pics.substr(0, pics.find(','))},
                           {"goods_price", money(price)},
                           {"goods_number", number},
                           {"subtotal", money(subtotal)}});
        total += subtotal;
        // The order takes its shop from the first line, since 0 means not yet set. Lines from
        // other shops that follow do not change it.
        if (o.companyId == 0) {
            o.companyId = integer(item["shopid"].get<std::string>()).value_or(0);
            auto shop = m_data.shop(item["shopid"]);
            o.companyName = shop ? (*shop)["name"].get<std::string>() : "";
        }
    };
    if (op == "AddOrder") {
        auto goods = order.find("goods");
        if (goods == order.end() || !goods->is_array() || goods->empty())
            return fail("订单中没有商品");
        for (const auto& line : *goods) {
            auto item = m_data.item(text(line, "goodsid"));
            double number = std::strtod(text(line, "counts").c_str(), nullptr);
            // One bad line refuses the whole order. Nothing has been written yet at this point, so
            // there is nothing to undo.
            if (!item || (*item)["type"] != "0" || !(number > 0))
                return fail("商品不存在");
            Json attrs = line.contains("attrs") ? line["attrs"] : Json("");
            if (attrs.is_object()) {
                auto productAttrs = m_data.productAttributes(text(line, "goodsid"));
                attrs = chosenAttributeText(attrs, productAttrs ? (*productAttrs)["attrs"] : Json::array());
            }
            addLine(*item, number, attrs);
        }
    } else {
        std::vector<long long> ids;
        for (const auto& row : fromCart) {
            // The product is looked up again, so the order uses the catalogue's price at this
            // moment and not the one kept in the cart row.
            auto item = m_data.item(std::to_string(row.goodsId));
            if (item)
                addLine(*item, row.quantity, Json(row.goodsAttr));
            // Shipping is the largest of the fee sent and the rows' fees, not their sum: fees of
            // 1000 and 600 with 0 sent give 1000.
            o.shippingCents = std::max(o.shippingCents, row.feeCents);
            ids.push_back(row.id);
        }
        // Only the rows just ordered are named here; cart rows the client did not pick stay in the
        // cart.
        m_store.deleteCartRows(memberId, ids);
    }
    // Added up only now, because the cart branch may have raised the shipping: goods of 1920 and
    // shipping of 1000 give 2920.
    o.totalCents = total + o.shippingCents;
    // The reply needs the returned row, as the order number and id are not set on o here.
    OrderRow saved = m_store.addOrder(o);
    if (op == "ShopCarOrder")
        return ok("提交成功", MsgForm::Text);
    return ok(Json{{"orderno", saved.orderNo}, {"orderid", std::to_string(saved.id)}}, MsgForm::Value);
}

PortalReply PortalService::upgradeOrders(const std::string&, const Json& args)
{
    if (!m_store.markPaid(integerOr(args, "orderid", 0), text(args, "pay_way")))
        return fail("订单不存在");
    return ok("支付状态已更新", MsgForm::Text);
}

PortalReply PortalService::nearbyShops(const std::string&, const Json& args)
{
    double lat = std::strtod(text(args, "latitude").c_str(), nullptr);
    double lng = std::strtod(text(args, "longitude").c_str(), nullptr);
    std::vector<std::pair<double, Json>> ranked;
    std::string shopId = text(args, "shopid");
    std::vector<Json> candidates;
    // With a shop id the answer is that one shop with its distance from the position sent; the
    // category and city are then ignored.
    if (!shopId.empty()) {
        if (auto s = m_data.shop(shopId))
            candidates.push_back(*s);
    } else {
        // The shops of the category in the city asked for, nearest to the position sent first.
        candidates = m_data.nearbyShops(text(args, "lbstypeid"), text(args, "cityid"));
    }
    for (auto& s : candidates) {
        double d = 0;
        if (!s["latitude"].is_null())
            d = distanceMetres(lat, lng, std::atof(s["latitude"].get<std::string>().c_str()),
                               std::atof(s["longitude"].get<std::string>().c_str()));
        // The distance is sent as whole metres in text, 1234.6 as "1235", while the sort below
        // uses the unrounded value.
        s["interval"] = std::to_string(std::llround(d));
        ranked.emplace_back(d, s);
    }
    // Compares distances only, as records have no useful order of their own. The stable sort keeps
    // shops at equal distance in the order the catalogue gave them.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Json> sorted;
    for (auto& [d, s] : ranked)
        sorted.push_back(std::move(s));
    // A request for one shop ignores the page argument; a page beyond the first would otherwise
    // miss the only row.
    auto rows = SampleData::page(sorted, shopId.empty() ? pageOf(args) : 1);
    // The rows are sent as an object with the keys "0", "1" and so on, not as an array. This
    // leaves room for "errormsg", which marks an empty page in a reply that still has flag 1.
    Json page = Json::object();
    for (size_t i = 0; i < rows.size(); ++i)
        page[std::to_string(i)] = rows[i];
    if (rows.empty())
        page["errormsg"] = "暂无数据";
    return ok(page, MsgForm::JsonText);
}

PortalReply PortalService::areaShops(const std::string&, const Json&)
{
    Json cities = Json::array();
    // Despite the handler's name no shops are listed: the provinces' cities are joined into one
    // flat list, with "city" renamed to "name".
    for (const auto& p : m_data.areaTree())
        for (const auto& c : p["cities"])
            cities.push_back({{"id", c["id"]}, {"name", c["city"]}});
    return ok(cities, MsgForm::JsonText);
}

PortalReply PortalService::topicPages(const std::string&, const Json& args)
{
    return ok(m_data.topicPages(text(args, "id")), MsgForm::Value);
}

PortalReply PortalService::run(const std::string& op, const Json& args)
{
    auto it = operations().find(op);
    // handle has already made this test; repeating it keeps run from using an end iterator if it
    // is called another way.
    if (it == operations().end())
        return fail("未知的操作");
    // The handler is a pointer to a member and is called on this object. The operation's name is
    // passed along because placeOrder and recordEvent act on it.
    return (this->*it->second.handler)(op, args);
}

}  // namespace peers
