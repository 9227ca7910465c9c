/*
 * Keeps a dictionary from order number to order id and saves it as a property list in the
 * Documents folder. Callers load it, change it in memory with add or remove, and write it back
 * with store. Both changing calls answer whether anything changed, so a false needs no new write.
 */
#include "payment/PaidOrders.h"

#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

namespace PaidOrders {

std::string filePath() { return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderDocuments), kFileName); }

Value load(const std::string& path)
{
    Value paid = Value::object();
    const std::optional<Value> stored = plist::readFile(path);
    if (!stored || !stored->is_object())
        return paid;
    // Entries without a number or with an id that is no text are dropped, so the result holds the
    // same shape that add writes.
    for (const auto& [number, id] : stored->items())
        if (!number.empty() && id.is_string())
            paid[number] = id;
    return paid;
}

bool store(const Value& paid, const std::string& path)
{
    return plist::writeFile(path, paid.is_object() ? paid : Value::object());
}

bool add(Value& paid, const std::string& orderNo, long long orderId)
{
    if (orderNo.empty())
        return false;
    if (!paid.is_object())
        paid = Value::object();
    // Ids are kept as text: adding 42 under a number stores "42", adding 42 again answers false,
    // and adding 43 replaces it and answers true.
    const Value id = std::to_string(orderId);
    if (auto found = paid.find(orderNo); found != paid.end() && *found == id)
        return false;
    paid[orderNo] = id;
    return true;
}

bool remove(Value& paid, const std::string& orderNo) { return paid.is_object() && paid.erase(orderNo) > 0; }

bool contains(const Value& paid, const std::string& orderNo)
{
    return !orderNo.empty() && paid.is_object() && paid.contains(orderNo);
}

std::string orderNumberOf(const Value& order)
{
    const Value number = NSObjectAdditions::objectForKey_inDictionary("order_no", order);
    if (number.is_string())
        return number.get<std::string>();
    // Any other type gives an empty number, which add and contains both turn down.
    return number.is_number() ? value::description(number) : std::string();
}

}  // namespace PaidOrders
