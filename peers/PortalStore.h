#pragma once
// What members change on the portal (accounts, favourites, comments, cart, orders, payments,
// device registrations and the messages sent to them, visit records, message clicks), kept in one SQLite file under the
// instance's data folder. A new file starts from the sample state (one demo member with a few
// orders); the sample catalogue itself is SampleData.

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peers {

using Json = nlohmann::ordered_json;

struct Member {
    long long id = 0;
    std::string username;
    std::string nickname;
    std::string levelname;
    long long shopId = 0;
    std::string portraitImageUrl;
};

struct CartRow {
    long long id = 0;
    long long memberId = 0;
    long long companyId = 0;
    std::string companyName;
    long long goodsId = 0;
    std::string goodsName;
    long long priceCents = 0;
    double quantity = 0;
    std::string goodsAttr;
    std::string picture;
    long long feeCents = 0;
};

struct OrderRow {
    long long id = 0;
    std::string orderNo;
    long long memberId = 0;
    long long companyId = 0;
    std::string companyName;
    std::string payWay;  // "alipay" or "cash"
    std::string orderStatus;
    bool paid = false;
    bool finished = false;
    long long totalCents = 0;
    long long shippingCents = 0;
    std::string addTime;
    Json address;  // consignee, mobile, province, city, district, address, zipcode
    Json goods;  // array of {goods_name, goods_attr, picture1, goods_price, goods_number, subtotal, goodsid}
};

class PortalStore {
public:
    enum class RegisterResult { Ok, Taken };

    // Opens (creating when missing) the database file; throws std::runtime_error on failure.
    PortalStore(const std::string& path, const std::string& demoUser, const std::string& demoPassword);
    ~PortalStore();
    PortalStore(const PortalStore&) = delete;
    PortalStore& operator=(const PortalStore&) = delete;

    void reset();  // back to the sample state

    // True once after the file was created or reset, so the caller can add sample rows that need
    // the catalogue (the demo member's orders).
    bool takeFreshFlag();

    RegisterResult registerMember(const std::string& username, const std::string& password);
    std::optional<Member> checkLogin(const std::string& username, const std::string& password);
    std::optional<Member> member(long long id);

    bool addFavourite(long long memberId, const std::string& subjectId, int type, const std::string& buserId,
                      const std::string& created);  // false when already kept
    std::vector<std::string> favourites(long long memberId, int type);  // newest first
    bool deleteFavourite(long long memberId, const std::string& subjectId, int type);

    void addComment(const std::string& subjectId, int type, long long memberId, const std::string& username,
                    const std::string& message, const std::string& created);
    std::vector<Json> comments(const std::string& subjectId, int type);  // newest first

    long long addCartRow(const CartRow& row);
    std::vector<CartRow> cartRows(long long memberId);
    int deleteCartLines(const std::vector<long long>& ids);  // by line id alone
    int deleteCartRows(long long memberId, const std::vector<long long>& ids);
    int deleteCartCompany(long long memberId, long long companyId);

    OrderRow addOrder(OrderRow order);  // assigns id, number and time when empty
    std::vector<OrderRow> orders(long long memberId, bool finished);
    std::optional<OrderRow> order(long long id);
    int deleteOrders(long long memberId, const std::vector<long long>& ids);
    bool markPaid(long long orderId, const std::string& payWay);

    // Phones registered with "devicebook", by push token, and the notification messages sent to
    // one phone. Message ids start above the sample messages' own.
    static constexpr long long kDeviceMessageIdBase = 9000;
    void registerDevice(const std::string& token);
    bool deviceKnown(const std::string& token);
    long long addDeviceMessage(const std::string& token, const std::string& content, const std::string& url,
                               const std::string& time);  // time "" = now
    std::vector<Json> deviceMessages(const std::string& token);  // newest first

    void addEvent(const std::string& kind, const Json& args);  // devicebook, flowcount, msg_clickurl
    Json events(const std::string& kind);

private:
    void createSchema();
    void seed();
    void exec(const char* sql);
    // Runs `deleteSql` (member id, row id) for each id; only the member's own rows go.
    int deleteOwnRows(const char* deleteSql, long long memberId, const std::vector<long long>& ids);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::string m_demoUser;
    std::string m_demoPassword;
    bool m_fresh = false;
};

}  // namespace peers
