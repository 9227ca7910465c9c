#pragma once
// The PayingOrder: the one order being placed and paid, held by the application
// delegate as `order`, a dictionary keyed by the server's field names. Screens
// keep no copy; they read and change the delegate's current order through these
// operations.
//
// A copy is kept on disk as Documents/paying.order so that a payment result that
// arrives after a restart still finds its order. The merchant's signing key
// (`business_private_key`) and the access key (`keycode`) never reach that file.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace PayingOrder {

inline constexpr const char* kFileName = "paying.order";

// Posted (no sender, no userInfo) once a payment of the current order has been recorded as paid:
// screens that offer to pay it stop offering.
inline constexpr const char* kPaidNotification = "PayingOrderPaidNotification";

// Documents/paying.order of the current application home.
std::string filePath();

// Buy now or add to cart, from a product's record (`id`, `name`, `price`,
// `shopid`, `phone`): userid, companyid, shopPhone, notifyURL, goodsname,
// shippingfee 0 and one goods line with goodsid and unitPrice.
Value startForProduct(const Value& product, long long userId, const std::string& notifyURL);

// Cart check-out: AccountID (the account-number setting, as a number) and keycode,
// as every request carries them, then userid, carid (the chosen rows' ids),
// goodsamount (the cart total, two decimals) and shippingfee "0.00". The whole
// order is the "ShopCarOrder" request's argument object.
Value startForCart(long long userId, const Value& cartIds, std::int64_t totalHundredths);

// Paying a listed order later: every entry of the listed order (except a "paid"
// mark, which only a recorded payment sets), then order_no, goodsamount (its
// total_fee as delivered), goodsname and desc.
Value startForOrderDetail(const Value& listedOrder, const std::string& goodsname, const std::string& desc);

// The order's payment has been recorded: it waits for no result any more ("state" "0") and
// is marked paid ("paid" "1"), so that neither a replayed result nor another tap pays it again.
void markPaid(Value& order);
bool isPaid(const Value& order);
// Both name the same order (the same non-empty order_no).
bool isSameOrder(const Value& order, const Value& other);

// Copies every entry of a GetPayAccount reply's `msg` into the order (but a "paid"
// mark); a msg that is no dictionary is not merged (false).
bool mergePayAccount(Value& order, const Value& payAccount);

// The product screen's submit: the goods line of `productId` gets counts (the
// quantity rounded to two decimals), attrs and price (unit price times counts,
// exact, two decimals); the order gets userid, desc and goodsamount, the amount
// to pay: the line's price plus the order's shippingfee. False, with
// no price or goodsamount set, when the unit price is no readable amount or no
// goods line belongs to the product.
bool completeGoods(Value& order, const Value& productId, double quantity, const Value& attrs, long long userId,
                   const std::string& desc);

// The address form: consignee, mobile, zipcode, country, province, city,
// district and address, copied from `address` with their types.
void setAddress(Value& order, const Value& address);

// The AlipayPaymentInfo handed to the payment adapter, values as they stand.
// The order-detail road passes the notify address itself.
Value paymentInfo(const Value& order, const std::optional<std::string>& notifyURL = std::nullopt);

// Writes paying.order atomically, without the signing key and the access key.
// A failed write is logged and answers false; the order in memory is unchanged.
bool store(const Value& order, const std::string& path);

// The stored order; a missing, unreadable or empty file gives an empty order.
Value load(const std::string& path);

}  // namespace PayingOrder
