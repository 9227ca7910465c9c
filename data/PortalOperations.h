#pragma once
// Every operation the client asks of the portal server, with its exact wire
// form: the RequestArgs (common keys, then the operation's own keys, texts or
// numbers as the server reads them) and the caller keys that come back in the
// RequestUserInfo. Senders build a PortalRequest here and hand it to their
// DataCenter with send(), so each operation's form lives in this one place.

#include "data/DataCenter.h"
#include "platform/foundation/Value.h"

#include <ctime>
#include <string>
#include <string_view>

struct PortalRequest {
    std::string operate;
    Value args = Value::object();
    // Always set, empty when the sender has no keys: no caller key of an
    // earlier request on the same centre leaks into this one.
    Value userInfo = Value::object();
};

namespace PortalOperations {

// The client version and platform the server reads from "ver" and "os".
constexpr const char* kClientVersion = "2.0.2";
constexpr const char* kPlatform = "ios";
constexpr const char* kPhoneType = "2";

// The common keys: "AccountID" as text (std) or number (num), "keycode", and
// "ver"/"os" unless the operation goes without them.
enum class CommonKeys { Std, StdNoVersion, Num, NumNoVersion };
Value commonArgs(CommonKeys kind);

// Caller keys of the list screens.
Value listUserInfo(bool more, int selectedIndexForHorizontedMenu);
Value moreUserInfo(bool more);
Value linkerUserInfo();

// Sends the request on the centre; one that changes something on the server goes at most once.
void send(DataCenter& centre, const PortalRequest& request);

// True for the operations that change something the portal keeps (accounts, favourites,
// comments, cart, orders, payments, device registrations, visit and click records), and for the
// log-in: each is sent at most once per user action (HttpRequestSpec::atMostOnce), since the
// portal cannot tell a second arrival of one from a new one. Reads may be sent again.
bool changesState(std::string_view operate);

// A page number as the server reads it: the text of a decimal integer.
std::string pageText(int page);

// ---- application shell -----------------------------------------------------------
PortalRequest gettype();
PortalRequest pcdJson();
PortalRequest flowcount(const Value& titleId, const Value& titleName, const Value& parentId,
                        const std::string& ipAddress, std::time_t now);
PortalRequest devicebook(const std::string& deviceToken, std::time_t now);
PortalRequest upgradeorders(long long orderId);

// ---- news, search, adverts, shops, items ---------------------------------------------
PortalRequest getmessinfo(const Value& mtype, int page, bool more, int selectedIndex);
PortalRequest getmessinfoLinker(const Value& mtype, const Value& subjectId);
// `type`: "1" product search, "3" shop search. The location screens send no
// title-strip index (selectedIndex < 0).
PortalRequest searchs(const std::string& keyword, const std::string& type, int page, bool more, int selectedIndex = -1);
// The catalogue lists' search: the same operation with its keys in the order type, page, keyword,
// and the list's menu index in the userInfo whatever it is (the supply list's is -1).
PortalRequest searchsOfList(const std::string& keyword, const std::string& type, int page, bool more,
                            int selectedIndex);
PortalRequest adinfo();
PortalRequest shopinfoHome(bool recommended, int page, bool more, int selectedIndex);
PortalRequest shopinfoList(int page, const Value& type, bool more, int selectedIndex);
PortalRequest shopinfoLinker(const Value& type, const Value& shopId);
PortalRequest shopinfoOfItem(long long shopId);
PortalRequest gqlistCategory(int page, const Value& stype, bool more, int selectedIndex);
PortalRequest gqlistLinker(const Value& stype, const Value& subjectId);
// The portal's recommended products (the hot products of a home template); no page.
PortalRequest gqlistRecommended();
// `type`: "0" or "1" by the shop page's selected list.
PortalRequest gqlistOfShop(const std::string& type, int page, const Value& shopId, bool more);
PortalRequest getSpecialTopic(const Value& topicId);

// ---- favourites and comments -------------------------------------------------------------
// subjectType: 1 product, 2 demand, 3 news, 4 shop. `buserId` is "0" for an item.
PortalRequest collection(const Value& subjectId, int subjectType, long long userId, const Value& buserId,
                         std::time_t now);
PortalRequest submitcomments(const Value& newsId, long long userId, const std::string& username,
                             const std::string& message, int subjectType, std::time_t now);
PortalRequest submitFeedback(long long userId, const std::string& username, const std::string& message,
                             std::time_t now);
PortalRequest getcomments(const Value& subjectId, int page, int subjectType, bool more, bool removeLoading);

// ---- member --------------------------------------------------------------------------------
PortalRequest chklogin(const std::string& username, const std::string& userpass);
// The plain family's member centre registers without "ver" and "os" (withVersion NO).
PortalRequest registerMember(const std::string& mobile, const std::string& userpass, bool withVersion = true);
PortalRequest showcollection(long long userId, int listKind, int page, bool more);
PortalRequest orderLists(long long userId, int type, bool more);
PortalRequest shopCarList(long long userId, bool more);
PortalRequest delcollection(const Value& subjectId, int listKind, long long userId, int index);
PortalRequest delOrder(const Value& orderId, long long userId, int index);
PortalRequest delShopCarLine(const Value& cartId, int index);
PortalRequest delShopCarRow(const Value& companyId, long long userId, int index);
PortalRequest msgGetmsg(const std::string& deviceToken, bool more);
PortalRequest msgClickurl(const Value& messageId);

// ---- cart, orders, payment ---------------------------------------------------------------------
// The item page sends the common keys with version, the attribute page without.
PortalRequest productAttr(const Value& goodsId, const Value& companyId, bool withVersion);
PortalRequest getPayAccount(long long companyId);
PortalRequest addShopCar(long long userId, long long companyId, long long goodsId, const std::string& goodsName,
                         const Value& goodsPrice, double quantity, const Value& goodsAttr);
PortalRequest addOrder(const Value& order);
// The whole PayingOrder as the arguments, "pay_way" set to the chosen way's caption.
PortalRequest shopCarOrder(const Value& payingOrder, const std::string& payWayCaption);

// ---- location ------------------------------------------------------------------------------------
PortalRequest lbsInterval(double longitude, double latitude, const Value& cityId, const Value& lbsTypeId, int page);
// The deep link's request: the list's arguments for page 1 and the linked shop, marked "LinkerView".
PortalRequest lbsIntervalLinker(double longitude, double latitude, const Value& cityId, const Value& lbsTypeId,
                                const Value& shopId);

}  // namespace PortalOperations
