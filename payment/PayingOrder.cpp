/*
 * Builds and changes the dictionary of the order being paid. One of the three start functions
 * creates it; completeGoods, setAddress and mergePayAccount then fill it, and paymentInfo picks
 * out what the payment needs. The changing functions work on the caller's order in place, and
 * those that may meet a non-dictionary replace it with an empty one first. A "paid" entry from a
 * listed order or a pay account is left out, so here only markPaid sets it.
 */
#include "payment/PayingOrder.h"

#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "payment/Money.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

namespace PayingOrder {

namespace {

// Set once the order's payment has been recorded.
constexpr const char* kPaidKey = "paid";

// Entries that live in memory only: the merchant's signing key and the access key.
constexpr const char* kSecretKeys[] = {"business_private_key", "keycode"};

std::string textFor(std::string_view key, const Value& record)
{
    // A text is returned as it stands; only other types go through the description.
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, record);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

long long integerFor(std::string_view key, const Value& record)
{
    return value::integerValue(NSObjectAdditions::objectForKey_inDictionary(key, record));
}

// Property lists hold no null; a null entry (from a merged reply) is stored as
// the empty text it reads as everywhere else, so the write cannot fail on it.
Value withoutNulls(const Value& v)
{
    if (v.is_null())
        return "";
    // Dictionaries and arrays are rebuilt level by level, so a null deep inside is replaced too: a
    // goods line with attrs null is stored with attrs "". The caller's value keeps its nulls.
    if (v.is_object()) {
        Value out = Value::object();
        for (const auto& [key, item] : v.items())
            out[key] = withoutNulls(item);
        return out;
    }
    if (v.is_array()) {
        Value out = Value::array();
        for (const auto& item : v)
            out.push_back(withoutNulls(item));
        return out;
    }
    return v;
}

}  // namespace

std::string filePath() { return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderDocuments), kFileName); }

Value startForProduct(const Value& product, long long userId, const std::string& notifyURL)
{
    Value goodsLine = Value::object();
    goodsLine["goodsid"] = integerFor("id", product);
    // The price stays as delivered here; completeGoods later reads it exactly and multiplies it.
    goodsLine["unitPrice"] = NSObjectAdditions::objectForKey_inDictionary("price", product);

    Value order = Value::object();
    order["userid"] = userId;
    order["companyid"] = integerFor("shopid", product);
    order["shopPhone"] = textFor("phone", product);
    order["notifyURL"] = notifyURL;
    order["goodsname"] = textFor("name", product);
    order["shippingfee"] = 0.0;
    // Even a single line goes into an array, because completeGoods looks for its line only in an
    // array.
    order["goods"] = Value::array({goodsLine});
    return order;
}

Value startForCart(long long userId, const Value& cartIds, std::int64_t totalHundredths)
{
    Value order = PortalOperations::commonArgs(PortalOperations::CommonKeys::NumNoVersion);
    order["userid"] = userId;
    // Anything but an array of ids becomes an empty array, so the field is present with the same
    // type either way.
    order["carid"] = cartIds.is_array() ? cartIds : Value::array();
    order["goodsamount"] = Money::textFromHundredths(totalHundredths);
    order["shippingfee"] = "0.00";
    return order;
}

Value startForOrderDetail(const Value& listedOrder, const std::string& goodsname, const std::string& desc)
{
    Value order = listedOrder.is_object() ? listedOrder : Value::object();
    // The listed order is copied whole, so a "paid" entry in it would otherwise make isPaid answer
    // true before any payment was recorded.
    order.erase(kPaidKey);
    order["order_no"] = NSObjectAdditions::objectForKey_inDictionary("order_no", listedOrder);
    order["goodsamount"] = NSObjectAdditions::objectForKey_inDictionary("total_fee", listedOrder);
    order["goodsname"] = goodsname;
    order["desc"] = desc;
    return order;
}

void markPaid(Value& order)
{
    if (!order.is_object())
        order = Value::object();
    order["state"] = "0";
    // The mark is not among the entries store removes, so it is written with the order and isPaid
    // still finds it after a load.
    order[kPaidKey] = "1";
}

bool isPaid(const Value& order)
{
    return value::integerValue(NSObjectAdditions::objectForKey_inDictionary(kPaidKey, order)) == 1;
}

bool isSameOrder(const Value& order, const Value& other)
{
    const std::string number = textFor("order_no", order);
    // Without the empty test, two orders that both lack a number would pass as the same one.
    return !number.empty() && number == textFor("order_no", other);
}

bool mergePayAccount(Value& order, const Value& payAccount)
{
    if (!payAccount.is_object())
        return false;
    if (!order.is_object())
        order = Value::object();
    // Entries of the same name are overwritten by the pay account's values; the others stay.
    for (const auto& [key, item] : payAccount.items())
        if (key != kPaidKey)
            order[key] = item;
    return true;
}

bool completeGoods(Value& order, const Value& productId, double quantity, const Value& attrs, long long userId,
                   const std::string& desc)
{
    if (!order.is_object())
        order = Value::object();
    order["userid"] = userId;
    order["desc"] = desc;
    // Removed before any early return, so a failed call cannot leave the amount of an earlier
    // quantity behind.
    order.erase("goodsamount");

    // Points into the order's own goods array, so the writes below change the order directly. The
    // first line with the product's id is taken.
    Value* line = nullptr;
    auto goods = order.find("goods");
    if (goods != order.end() && goods->is_array()) {
        // Ids are compared as integers, so a product id held as text still matches the number
        // startForProduct stored.
        long long id = value::integerValue(productId);
        for (auto& item : *goods) {
            if (item.is_object() && integerFor("goodsid", item) == id) {
                line = &item;
                break;
            }
        }
    }
    if (!line)
        return false;

    // The quantity is rounded before it is multiplied, so the price fits the counts that are sent:
    // 2.345 becomes 235 hundredths and counts 2.35. A quantity that cannot be read counts as 0.
    auto counts = Money::hundredthsFromValue(Value(quantity)).value_or(0);
    (*line)["counts"] = static_cast<double>(counts) / 100.0;
    (*line)["attrs"] = attrs;
    line->erase("price");

    // Worked in hundredths: a unit price of "10.00" is 1000 and a quantity of 2.5 is 250, which
    // gives 2500, the line price "25.00". With a shippingfee of "5.00" the total is 3000, so
    // goodsamount becomes "30.00". The fee may be a number, as startForProduct sets it, or a text,
    // as startForCart does.
    auto unitPrice = Money::hundredthsFromValue(NSObjectAdditions::objectForKey_inDictionary("unitPrice", *line));
    auto price = unitPrice ? Money::multiplyHundredths(*unitPrice, counts) : std::nullopt;
    if (!price)
        return false;
    (*line)["price"] = Money::textFromHundredths(*price);
    // The amount to pay is the order's total as the portal records it: the goods and the
    // delivery fee the upload carries beside them. An unreadable fee is sent as such and
    // counted as none by the portal, so it counts as none here too.
    const auto fee = Money::hundredthsFromValue(NSObjectAdditions::objectForKey_inDictionary("shippingfee", order));
    const auto total = Money::addHundredths(*price, fee.value_or(0));
    if (!total)
        return false;
    order["goodsamount"] = Money::textFromHundredths(*total);
    return true;
}

void setAddress(Value& order, const Value& address)
{
    if (!order.is_object())
        order = Value::object();
    // All eight entries are assigned on each call, so no part of an earlier address remains.
    for (const char* key : {"consignee", "mobile", "zipcode", "country", "province", "city", "district", "address"})
        order[key] = NSObjectAdditions::objectForKey_inDictionary(key, address);
}

Value paymentInfo(const Value& order, const std::optional<std::string>& notifyURL)
{
    // Pairs of the name in the payment info and the name in the order. The signing key is handed
    // on here, so the result holds a secret that store keeps out of the file.
    static constexpr std::pair<const char*, const char*> fromOrder[] = {
        {"price", "goodsamount"},   {"productDescription", "desc"},
        {"tradeNO", "order_no"},    {"productName", "goodsname"},
        {"notifyURL", "notifyURL"}, {"partner_id", "partner_id"},
        {"account", "account"},     {"business_private_key", "business_private_key"},
    };
    Value info = Value::object();
    for (const auto& [infoKey, orderKey] : fromOrder) {
        // An entry the order lacks is left out of the info altogether instead of being added as
        // null.
        if (order.is_object() && order.contains(orderKey))
            info[infoKey] = order[orderKey];
    }
    // Comes after the copying, so an address passed in wins over the order's own.
    if (notifyURL)
        info["notifyURL"] = *notifyURL;
    return info;
}

bool store(const Value& order, const std::string& path)
{
    Value stored = withoutNulls(order.is_object() ? order : Value::object());
    // The keys are erased from the copy only; the order in memory can still be signed.
    for (const char* key : kSecretKeys)
        stored.erase(key);
    return NSFileManagerAdditions::writeInfo_toFileAtPath(stored, path);
}

Value load(const std::string& path)
{
    // An order read back carries neither secret, so a payment from it needs the pay account merged
    // again.
    std::optional<Value> stored = plist::readFile(path);
    if (!stored || !stored->is_object())
        return Value::object();
    return *stored;
}

}  // namespace PayingOrder
