/*
 * Builds the requests for the portal's operations and hands them to the data centre. Nearly every
 * builder starts from one helper that sets the operation name, the common arguments and the
 * userInfo, then adds its own arguments. Building sends nothing; that is a separate step, which
 * also works out from the operation name whether the request changes something. The same kind of
 * identifier goes as a number in some operations and as text in others, and key spellings differ
 * too, so neither should be unified across builders.
 */
#include "data/PortalOperations.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace PortalOperations {

namespace {

std::string intText(long long v) { return std::to_string(v); }

PortalRequest make(const char* operate, CommonKeys common, Value userInfo = Value::object())
{
    PortalRequest request;
    request.operate = operate;
    // The account and keycode are read from the settings at this moment, so a request kept across
    // an account change still carries the old ones.
    request.args = commonArgs(common);
    request.userInfo = std::move(userInfo);
    return request;
}

// A one-element array: how the server takes the identifiers it looks up in a list.
Value oneElement(const Value& v) { return Value::array({v}); }

}  // namespace

// The kind packs two choices: whether AccountID is a number or text, and whether ver and os are
// added. For account 7, Num gives the number 7 with both extra keys, while StdNoVersion gives "7"
// without them.
Value commonArgs(CommonKeys kind)
{
    Value args = Value::object();
    const int account = settings::accountID();
    if (kind == CommonKeys::Num || kind == CommonKeys::NumNoVersion)
        args["AccountID"] = account;
    else
        args["AccountID"] = std::to_string(account);
    args["keycode"] = settings::keycode();
    if (kind == CommonKeys::Std || kind == CommonKeys::Num) {
        args["ver"] = kClientVersion;
        args["os"] = kPlatform;
    }
    return args;
}

Value listUserInfo(bool more, int selectedIndexForHorizontedMenu)
{
    Value info = Value::object();
    info["more"] = more;
    // The index is stored as text while the flag stays a boolean, so menu 2 has to be read back as
    // "2".
    info["selectedIndexForHorizontedMenu"] = intText(selectedIndexForHorizontedMenu);
    return info;
}

Value moreUserInfo(bool more)
{
    Value info = Value::object();
    info["more"] = more;
    return info;
}

// The Linker builders attach this in place of the list information, so their requests carry
// neither a more flag nor a menu index.
Value linkerUserInfo()
{
    Value info = Value::object();
    info["LinkerView"] = "LinkerView";
    return info;
}

std::string pageText(int page) { return intText(page); }

void send(DataCenter& centre, const PortalRequest& request)
{
    // The last argument is derived from the name here, so a builder does not set it. A new
    // operation that changes something must be added to the list in changesState, or it is passed
    // on as one that does not.
    centre.sendOperation(request.operate, request.args, request.userInfo, changesState(request.operate));
}

bool changesState(std::string_view operate)
{
    // The log-in changes nothing kept, but it is a member's one action with the password: it goes
    // once per tap, as the buttons that change something do, never a second time unasked.
    static constexpr std::string_view kChanging[] = {
        "flowcount", "devicebook", "Upgradeorders", "collection", "submitcomments", "register",     "delcollection",
        "DelOrder",  "DelShopCar", "msg_clickurl",  "AddShopCar", "AddOrder",       "ShopCarOrder", "chklogin",
    };
    // The match is exact and case-sensitive, and the names mix several styles: "DelOrder" is
    // found, "delorder" is not.
    return std::find(std::begin(kChanging), std::end(kChanging), operate) != std::end(kChanging);
}

// ---- application shell -----------------------------------------------------------

PortalRequest gettype() { return make("gettype", CommonKeys::Std); }

PortalRequest pcdJson() { return make("PcdJson", CommonKeys::StdNoVersion); }

PortalRequest flowcount(const Value& titleId, const Value& titleName, const Value& parentId,
                        const std::string& ipAddress, std::time_t now)
{
    // The time comes in as an argument instead of being read from the clock, so the caller decides
    // which moment is recorded.
    PortalRequest r = make("flowcount", CommonKeys::Std);
    r.args["TitleId"] = titleId;
    r.args["TitleName"] = titleName;
    r.args["ParentId"] = parentId;
    r.args["PhoneType"] = kPhoneType;
    r.args["IpAddress"] = ipAddress;
    r.args["CreateDate"] = date::formatStandard(now);
    return r;
}

PortalRequest devicebook(const std::string& deviceToken, std::time_t now)
{
    PortalRequest r = make("devicebook", CommonKeys::Std);
    r.args["UUID"] = deviceToken;
    r.args["PhoneType"] = kPhoneType;
    r.args["IP"] = "";
    r.args["times"] = date::formatStandard(now);
    return r;
}

PortalRequest upgradeorders(long long orderId)
{
    Value info = Value::object();
    // The order id travels twice: as text in userInfo and as a number in the arguments.
    info["orderid"] = intText(orderId);
    PortalRequest r = make("Upgradeorders", CommonKeys::Num, std::move(info));
    r.args["orderid"] = orderId;
    r.args["pay_way"] = "alipay";
    return r;
}

// ---- news, search, adverts, shops, items ---------------------------------------------

PortalRequest getmessinfo(const Value& mtype, int page, bool more, int selectedIndex)
{
    PortalRequest r = make("getmessinfo", CommonKeys::Std, listUserInfo(more, selectedIndex));
    r.args["mtype"] = mtype;
    r.args["page"] = pageText(page);
    return r;
}

PortalRequest getmessinfoLinker(const Value& mtype, const Value& subjectId)
{
    PortalRequest r = make("getmessinfo", CommonKeys::Std, linkerUserInfo());
    r.args["mtype"] = mtype;
    // One known subject is asked for, so the page is fixed at 1 and the id goes in a one-element
    // list.
    r.args["page"] = pageText(1);
    r.args["subjectid"] = oneElement(subjectId);
    return r;
}

PortalRequest searchs(const std::string& keyword, const std::string& type, int page, bool more, int selectedIndex)
{
    // A negative index means there is no menu, and then only the more flag is carried. Index 0 is
    // a real menu entry and is kept.
    PortalRequest r =
        make("searchs", CommonKeys::Std, selectedIndex >= 0 ? listUserInfo(more, selectedIndex) : moreUserInfo(more));
    r.args["keyword"] = text::trim(keyword);
    r.args["type"] = type;
    r.args["page"] = pageText(page);
    return r;
}

PortalRequest searchsOfList(const std::string& keyword, const std::string& type, int page, bool more, int selectedIndex)
{
    // The menu index is included even when negative, where searchs would leave it out; the
    // arguments are the same as there.
    PortalRequest r = make("searchs", CommonKeys::Std, listUserInfo(more, selectedIndex));
    r.args["type"] = type;
    r.args["page"] = pageText(page);
    r.args["keyword"] = text::trim(keyword);
    return r;
}

PortalRequest adinfo()
{
    Value info = Value::object();
    // The index has the text form that listUserInfo gives, but no more flag goes with it.
    info["selectedIndexForHorizontedMenu"] = "0";
    return make("adinfo", CommonKeys::Std, std::move(info));
}

PortalRequest shopinfoHome(bool recommended, int page, bool more, int selectedIndex)
{
    PortalRequest r = make("shopinfo", CommonKeys::Std, listUserInfo(more, selectedIndex));
    r.args["top"] = recommended ? "1" : "0";
    // Recommended shops are asked for as page 1 whatever the caller passes: (true, 3) sends top
    // "1" and page "1", (false, 3) sends top "0" and page "3".
    r.args["page"] = recommended ? pageText(1) : pageText(page);
    return r;
}

PortalRequest shopinfoList(int page, const Value& type, bool more, int selectedIndex)
{
    PortalRequest r = make("shopinfo", CommonKeys::Std, listUserInfo(more, selectedIndex));
    r.args["top"] = "0";
    r.args["page"] = pageText(page);
    r.args["type"] = type;
    return r;
}

PortalRequest shopinfoLinker(const Value& type, const Value& shopId)
{
    PortalRequest r = make("shopinfo", CommonKeys::Std, linkerUserInfo());
    r.args["top"] = "0";
    r.args["page"] = pageText(1);
    r.args["type"] = type;
    // The shop id goes as a plain value, whereas getmessinfoLinker and gqlistLinker wrap their
    // subject id in a list.
    r.args["shopid"] = shopId;
    return r;
}

PortalRequest shopinfoOfItem(long long shopId)
{
    // Neither top nor type is sent here, unlike in the other shopinfo builders, and userInfo stays
    // empty.
    PortalRequest r = make("shopinfo", CommonKeys::Std);
    r.args["page"] = pageText(1);
    r.args["shopid"] = intText(shopId);
    return r;
}

PortalRequest gqlistCategory(int page, const Value& stype, bool more, int selectedIndex)
{
    PortalRequest r = make("gqlist", CommonKeys::Std, listUserInfo(more, selectedIndex));
    r.args["type"] = "0";
    r.args["page"] = pageText(page);
    r.args["stype"] = stype;
    return r;
}

PortalRequest gqlistLinker(const Value& stype, const Value& subjectId)
{
    PortalRequest r = make("gqlist", CommonKeys::Std, linkerUserInfo());
    r.args["type"] = "0";
    r.args["page"] = pageText(1);
    r.args["stype"] = stype;
    r.args["subjectid"] = oneElement(subjectId);
    return r;
}

PortalRequest gqlistRecommended()
{
    PortalRequest r = make("gqlist", CommonKeys::Std);
    r.args["type"] = "0";
    r.args["stype"] = "0";
    // This key selects the recommended entries. No page is sent, so there is no way to ask for a
    // further one through this builder.
    r.args["ifcommend"] = "1";
    return r;
}

PortalRequest gqlistOfShop(const std::string& type, int page, const Value& shopId, bool more)
{
    PortalRequest r = make("gqlist", CommonKeys::Std, moreUserInfo(more));
    r.args["type"] = type;
    r.args["page"] = pageText(page);
    r.args["stype"] = "0";
    // The key is spelled "ShopId" here and "shopid" in the shopinfo requests. Dictionary keys are
    // case-sensitive, so each operation must keep its own spelling.
    r.args["ShopId"] = shopId;
    r.args["MemberID"] = "0";
    return r;
}

PortalRequest getSpecialTopic(const Value& topicId)
{
    Value info = Value::object();
    info["selectedIndexForHorizontedMenu"] = "0";
    PortalRequest r = make("GetSpecialTopic", CommonKeys::Std, std::move(info));
    r.args["id"] = topicId;
    return r;
}

// ---- favourites and comments -------------------------------------------------------------

PortalRequest collection(const Value& subjectId, int subjectType, long long userId, const Value& buserId,
                         std::time_t now)
{
    PortalRequest r = make("collection", CommonKeys::Std);
    r.args["SubjectID"] = subjectId;
    r.args["Type"] = intText(subjectType);
    // The member's id is turned into text, while buserId passes through with whatever type the
    // caller gave it.
    r.args["CuserId"] = intText(userId);
    r.args["BuserId"] = buserId;
    r.args["PhoneType"] = kPhoneType;
    r.args["CreateDate"] = date::formatStandard(now);
    return r;
}

PortalRequest submitcomments(const Value& newsId, long long userId, const std::string& username,
                             const std::string& message, int subjectType, std::time_t now)
{
    PortalRequest r = make("submitcomments", CommonKeys::Std);
    r.args["news_id"] = newsId;
    r.args["member_id"] = intText(userId);
    r.args["cache_username"] = username;
    r.args["ip_address"] = "";
    r.args["message"] = message;
    r.args["created"] = date::formatStandard(now);
    r.args["type"] = intText(subjectType);
    return r;
}

PortalRequest submitFeedback(long long userId, const std::string& username, const std::string& message, std::time_t now)
{
    // Feedback reuses the comment operation, with news_id "0" and type "4" in place of a subject.
    // It leaves ip_address out, where submitcomments sends it empty. Sharing the name also means
    // changesState answers true for it.
    PortalRequest r = make("submitcomments", CommonKeys::Std);
    r.args["news_id"] = "0";
    r.args["member_id"] = intText(userId);
    r.args["cache_username"] = username;
    r.args["message"] = message;
    r.args["created"] = date::formatStandard(now);
    r.args["type"] = "4";
    return r;
}

PortalRequest getcomments(const Value& subjectId, int page, int subjectType, bool more, bool removeLoading)
{
    Value info = moreUserInfo(more);
    // This flag is kept beside more in userInfo and so stays out of the server arguments.
    info["removeloading"] = removeLoading;
    PortalRequest r = make("getcomments", CommonKeys::Std, std::move(info));
    r.args["SubjectId"] = subjectId;
    r.args["page"] = pageText(page);
    r.args["type"] = intText(subjectType);
    return r;
}

// ---- member --------------------------------------------------------------------------------

PortalRequest chklogin(const std::string& username, const std::string& userpass)
{
    PortalRequest r = make("chklogin", CommonKeys::Std);
    r.args["username"] = username;
    r.args["userpass"] = userpass;
    return r;
}

PortalRequest registerMember(const std::string& mobile, const std::string& userpass, bool withVersion)
{
    // The flag decides only whether ver and os are sent; AccountID is text either way.
    PortalRequest r = make("register", withVersion ? CommonKeys::Std : CommonKeys::StdNoVersion);
    r.args["username"] = mobile;
    r.args["userpass"] = userpass;
    return r;
}

PortalRequest showcollection(long long userId, int listKind, int page, bool more)
{
    PortalRequest r = make("showcollection", CommonKeys::NumNoVersion, moreUserInfo(more));
    // CuserId and Type are numbers here, while collection sends the same two keys as text. The
    // page is text in both paged and menu lists.
    r.args["CuserId"] = userId;
    r.args["Type"] = listKind;
    r.args["page"] = pageText(page);
    return r;
}

PortalRequest orderLists(long long userId, int type, bool more)
{
    // No page is sent, so more shows up only in userInfo and does not alter what is asked of the
    // server.
    PortalRequest r = make("OrderLists", CommonKeys::NumNoVersion, moreUserInfo(more));
    r.args["userid"] = userId;
    r.args["type"] = type;
    return r;
}

PortalRequest shopCarList(long long userId, bool more)
{
    PortalRequest r = make("ShopCarList", CommonKeys::NumNoVersion, moreUserInfo(more));
    r.args["userid"] = userId;
    return r;
}

namespace {

Value indexUserInfo(int index)
{
    Value info = Value::object();
    // Stored as a number, unlike the menu index of listUserInfo, so the two must be read
    // differently.
    info["index"] = index;
    return info;
}

}  // namespace

PortalRequest delcollection(const Value& subjectId, int listKind, long long userId, int index)
{
    // Num makes AccountID a number, yet Type and UserId below still go as text. The index goes
    // only into userInfo.
    PortalRequest r = make("delcollection", CommonKeys::Num, indexUserInfo(index));
    r.args["SubjectId"] = subjectId;
    r.args["Type"] = intText(listKind);
    r.args["UserId"] = intText(userId);
    return r;
}

PortalRequest delOrder(const Value& orderId, long long userId, int index)
{
    PortalRequest r = make("DelOrder", CommonKeys::Num, indexUserInfo(index));
    // The order id is wrapped in a list, although one call deletes a single order.
    r.args["orderid"] = oneElement(orderId);
    r.args["Type"] = "5";
    r.args["UserId"] = intText(userId);
    return r;
}

PortalRequest delShopCarLine(const Value& cartId, int index)
{
    PortalRequest r = make("DelShopCar", CommonKeys::Num, indexUserInfo(index));
    r.args["shopcarid"] = oneElement(cartId);
    return r;
}

PortalRequest delShopCarRow(const Value& companyId, long long userId, int index)
{
    // The same operation has two forms. delShopCarLine sends a cart id in a list under
    // "shopcarid"; this one sends the company id bare under that key and adds Type "6" and the
    // user, so mixing the two shapes would change what is named.
    PortalRequest r = make("DelShopCar", CommonKeys::Num, indexUserInfo(index));
    r.args["shopcarid"] = companyId;
    r.args["Type"] = "6";
    r.args["UserId"] = intText(userId);
    return r;
}

PortalRequest msgGetmsg(const std::string& deviceToken, bool more)
{
    PortalRequest r = make("msg_getmsg", CommonKeys::Std, moreUserInfo(more));
    r.args["PhoneType"] = kPhoneType;
    r.args["UUID"] = deviceToken;
    return r;
}

PortalRequest msgClickurl(const Value& messageId)
{
    PortalRequest r = make("msg_clickurl", CommonKeys::Std);
    r.args["PhoneType"] = kPhoneType;
    r.args["msgid"] = messageId;
    return r;
}

// ---- cart, orders, payment ---------------------------------------------------------------------

PortalRequest productAttr(const Value& goodsId, const Value& companyId, bool withVersion)
{
    // As in registerMember, the flag adds or drops ver and os and leaves the text AccountID alone.
    PortalRequest r = make("ProductAttr", withVersion ? CommonKeys::Std : CommonKeys::StdNoVersion);
    r.args["goodsid"] = goodsId;
    r.args["companyid"] = companyId;
    return r;
}

PortalRequest getPayAccount(long long companyId)
{
    PortalRequest r = make("GetPayAccount", CommonKeys::NumNoVersion);
    r.args["companyid"] = companyId;
    r.args["type"] = "alipay";
    return r;
}

PortalRequest addShopCar(long long userId, long long companyId, long long goodsId, const std::string& goodsName,
                         const Value& goodsPrice, double quantity, const Value& goodsAttr)
{
    PortalRequest r = make("AddShopCar", CommonKeys::NumNoVersion);
    r.args["userid"] = userId;
    r.args["companyid"] = companyId;
    r.args["goodsid"] = goodsId;
    r.args["goodsname"] = goodsName;
    r.args["goodsprice"] = goodsPrice;
    // Rounding to hundredths drops the binary noise that repeated additions leave:
    // 1.2000000000000002 becomes 120 / 100 = 1.2. Halves round away from zero.
    r.args["goodsnumber"] = std::round(quantity * 100.0) / 100.0;
    r.args["goodsattr"] = goodsAttr;
    return r;
}

PortalRequest addOrder(const Value& order)
{
    PortalRequest r = make("AddOrder", CommonKeys::NumNoVersion);
    // The whole order is one element of a list, so the server receives an array even for a single
    // order.
    r.args["order"] = oneElement(order);
    return r;
}

PortalRequest shopCarOrder(const Value& payingOrder, const std::string& payWayCaption)
{
    PortalRequest r;
    r.operate = "ShopCarOrder";
    // The paying order supplies the arguments, so the common ones are not added and make is not
    // used. Anything that is no dictionary is replaced by an empty one, because a named key cannot
    // be set on an array or a text. The arguments are a copy: the caller's order stays as it was,
    // and a pay_way already in it is overwritten only here.
    r.args = payingOrder.is_object() ? payingOrder : Value::object();
    r.args["pay_way"] = payWayCaption;
    return r;
}

// ---- location ------------------------------------------------------------------------------------

namespace {

std::string realText(double v)
{
    char buffer[64];
    // "%f" writes six decimals, so 116.4 becomes "116.400000". snprintf never writes past the
    // buffer, and a coordinate needs far fewer than its 64 bytes.
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

}  // namespace

PortalRequest lbsInterval(double longitude, double latitude, const Value& cityId, const Value& lbsTypeId, int page)
{
    PortalRequest r = make("LbsInterval", CommonKeys::Std);
    r.args["top"] = "0";
    r.args["longitude"] = realText(longitude);
    r.args["latitude"] = realText(latitude);
    r.args["cityid"] = cityId;
    // The type id becomes text whether it arrives as a number or a text; the city id above keeps
    // its own type.
    r.args["lbstypeid"] = value::description(lbsTypeId);
    r.args["page"] = pageText(page);
    return r;
}

PortalRequest lbsIntervalLinker(double longitude, double latitude, const Value& cityId, const Value& lbsTypeId,
                                const Value& shopId)
{
    // Starts from the plain location request at page 1, then replaces its empty userInfo and
    // narrows it to one shop, so a change to lbsInterval reaches this request too.
    PortalRequest r = lbsInterval(longitude, latitude, cityId, lbsTypeId, 1);
    r.userInfo = linkerUserInfo();
    r.args["shopid"] = shopId;
    return r;
}

}  // namespace PortalOperations
