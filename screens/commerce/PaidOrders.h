#pragma once
// The orders paid on this device, by order number: Documents/paidOrders.plist, a property-list
// dictionary from each order number to its order id (decimal text). An order enters it when its
// verified payment is recorded, and leaves it only when the portal's own order list shows the
// order as no longer to be paid. Until then every screen that could offer to pay an order asks
// here first, whatever order is held in memory and after a restart, so that a paid order is
// never handed to the payment application again while the portal has not heard of the payment.
//
// The pending reports (unupdatedOrderIds.alix) are written before this file: an order whose id
// waits to be reported counts as paid here too, so the two files never say "paid" without
// "still to report" while the report is owed.
#include "platform/foundation/Value.h"

#include <string>

namespace PaidOrders {

inline constexpr const char* kFileName = "paidOrders.plist";

// Documents/paidOrders.plist of the current application home.
std::string filePath();

// The stored record; a missing or unreadable file, or one that holds no dictionary, gives an
// empty one. Entries whose number is empty or whose id is no text are left out.
Value load(const std::string& path);
// Writes the whole record atomically; false (logged by the file layer) leaves the old file.
bool store(const Value& paid, const std::string& path);

// Adds the order; false when it has no order number or is there already with that id.
bool add(Value& paid, const std::string& orderNo, long long orderId);
// Removes the order; false when it was not there.
bool remove(Value& paid, const std::string& orderNo);
bool contains(const Value& paid, const std::string& orderNo);

// The order number of a PayingOrder or a listed order ("order_no" as text), "" when none.
std::string orderNumberOf(const Value& order);

}  // namespace PaidOrders
