#pragma once
// The portal's operations: each `operate` with its `args` gives a ServerReply (flag, msg, info).
// msg travels in one of three forms, fixed per operation: JSON text decoded again by the client,
// a JSON value as received, or a plain text.

#include "peers/PaymentKeys.h"
#include "peers/PortalStore.h"
#include "peers/SampleData.h"

#include <map>
#include <optional>
#include <string>

namespace peers {

enum class MsgForm {
    JsonText,  // msg is a text holding JSON (the client decodes it a second time)
    Value,  // msg is the JSON object or array itself
    Text,  // msg is a plain text
};

struct PortalReply {
    int flag = 0;
    Json msg;  // for JsonText: the value before it is written as text
    MsgForm form = MsgForm::Text;
    std::string info;  // "" = no "info" key
};

struct PortalSettings {
    std::string accountId = "450";
    std::string keycode;
};

class PortalService {
public:
    PortalService(const SampleData& data, PortalStore& store, PaymentKeys keys, PortalSettings settings);

    // The form of a successful reply of `operate`; nothing for an unknown operation.
    static std::optional<MsgForm> formOf(const std::string& operate);

    // Checks the common keys, then runs the operation. `argsText` is the `args` element's text.
    PortalReply handle(const std::string& operate, const std::string& argsText);

    // The ServerReply JSON text: {"flag":1,"msg":...[,"info":"000"]}, compact, Chinese unescaped.
    static std::string serverReplyText(const PortalReply& reply);

    // Adds the sample orders of the demo member to a fresh store.
    void seedStore();

private:
    // An operation's handler: `op` tells apart the operations one handler serves.
    using Handler = PortalReply (PortalService::*)(const std::string& op, const Json& args);
    struct Operation {
        MsgForm form;
        Handler handler;
    };
    static const std::map<std::string, Operation>& operations();

    // Runs a known operation by its entry in operations().
    PortalReply run(const std::string& operate, const Json& args);
    PortalReply menus(const std::string& op, const Json& args);
    PortalReply areaTree(const std::string& op, const Json& args);
    PortalReply adverts(const std::string& op, const Json& args);
    PortalReply deviceMessages(const std::string& op, const Json& args);
    PortalReply recordEvent(const std::string& op, const Json& args);
    PortalReply news(const std::string& op, const Json& args);
    PortalReply items(const std::string& op, const Json& args);
    PortalReply shops(const std::string& op, const Json& args);
    PortalReply search(const std::string& op, const Json& args);
    PortalReply comments(const std::string& op, const Json& args);
    PortalReply submitComment(const std::string& op, const Json& args);
    PortalReply addFavourite(const std::string& op, const Json& args);
    PortalReply favourites(const std::string& op, const Json& args);
    PortalReply deleteFavourite(const std::string& op, const Json& args);
    PortalReply logIn(const std::string& op, const Json& args);
    PortalReply registerMember(const std::string& op, const Json& args);
    PortalReply orders(const std::string& op, const Json& args);
    PortalReply deleteOrder(const std::string& op, const Json& args);
    PortalReply cart(const std::string& op, const Json& args);
    PortalReply deleteCartRows(const std::string& op, const Json& args);
    PortalReply addToCart(const std::string& op, const Json& args);
    PortalReply productAttributes(const std::string& op, const Json& args);
    PortalReply payAccount(const std::string& op, const Json& args);
    PortalReply placeOrder(const std::string& op, const Json& args);
    PortalReply upgradeOrders(const std::string& op, const Json& args);
    PortalReply nearbyShops(const std::string& op, const Json& args);
    PortalReply areaShops(const std::string& op, const Json& args);
    PortalReply topicPages(const std::string& op, const Json& args);

    Json memberRecord(const Member& m) const;
    Json orderRecord(const OrderRow& o) const;
    Json cartItem(const CartRow& r) const;
    CartRow cartRow(const Json& item, long long memberId, double quantity, const std::string& attr) const;

    const SampleData& m_data;
    PortalStore& m_store;
    PaymentKeys m_keys;
    PortalSettings m_settings;
};

}  // namespace peers
