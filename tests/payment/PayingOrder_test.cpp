/*
 * Checks how a paying order, a dictionary handed from one PayingOrder function to the next, is
 * built, priced, marked paid, turned into payment information and stored. An order starts from a
 * product, a cart or a listed order; the cart and the listed order bring their goodsamount along,
 * while the product road gets one only when completeGoods succeeds. mergePayAccount then adds the
 * partner and key fields, from which paymentInfo picks what it hands on. store and load take the
 * order through a file that leaves out the private key and the keycode. The tests change only
 * copies of the two records below, and those that write files do so in a TempFolder of their own.
 */
#include "payment/PayingOrder.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "tests/payment/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every value is text, the ids and the price included, so the tests can tell which fields
// PayingOrder turns into numbers.
const Value kProduct = {
    {"id", "501"}, {"name", "不锈钢水杯"}, {"price", "10"}, {"shopid", "77"}, {"phone", "0571-88888888"},
};

// The private key contains the word MERCHANTSECRET, which lets the storage test search the written
// file for the value as well as for the field name.
const Value kPayAccount = {
    {"partner_id", "2088000000000001"},
    {"account", "shop@example.com"},
    {"business_private_key", "MIICXAIBAAKBgQDprivatekeybodyMERCHANTSECRET"},
    {"alipay_public_key", "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQpublickeybody"},
    {"seller_name", "样品店"},
};

TEST(PayingOrder, BuyNowRoadStartsFromTheProduct)
{
    Value order = PayingOrder::startForProduct(kProduct, 12, "http://127.0.0.1/notify");
    EXPECT_EQ(order["userid"], 12);
    // The shop id "77" is text in the product but a number in the order; the product id "501"
    // becomes 501 below in the same way.
    EXPECT_EQ(order["companyid"], 77);
    EXPECT_EQ(order["shopPhone"], "0571-88888888");
    EXPECT_EQ(order["notifyURL"], "http://127.0.0.1/notify");
    EXPECT_EQ(order["goodsname"], "不锈钢水杯");
    // A whole number 0 would also compare equal to 0.0, so the type is checked separately.
    EXPECT_TRUE(order["shippingfee"].is_number_float());
    EXPECT_EQ(order["shippingfee"], 0.0);
    ASSERT_EQ(order["goods"].size(), 1u);
    EXPECT_EQ(order["goods"][0]["goodsid"], 501);
    EXPECT_EQ(order["goods"][0]["unitPrice"], "10");  // as the product record delivers it
}

TEST(PayingOrder, SubmitPricesTheGoodsExactly)
{
    // The counts field is the quantity the order should keep after rounding, and price is the
    // expected amount as text with two decimals.
    struct Case {
        Value unitPrice;
        double quantity;
        double counts;
        const char* price;
    };
    // For example, 3.33 × 0.33 is 1.0989 and gives 1.10. In the row with 2.555 the order of
    // rounding shows: 2.56 × 8 is 20.48, while the unrounded quantity would give 20.44.
    const Case cases[] = {
        {"10", 2.5, 2.5, "25.00"},
        {10, 2.5, 2.5, "25.00"},
        {"19.99", 3, 3, "59.97"},
        {0.1, 3, 3, "0.30"},
        {"3.33", 0.33, 0.33, "1.10"},
        {"16777217", 1, 1, "16777217.00"},  // beyond single precision
        {"1234567.89", 1, 1, "1234567.89"},
        {"8", 2.555, 2.56, "20.48"},  // quantity rounded to two decimals first
        {"8", 0, 0, "0.00"},
    };
    for (const auto& c : cases) {
        Value product = kProduct;
        product["price"] = c.unitPrice;
        Value order = PayingOrder::startForProduct(product, 0, "n");
        Value attrs = {{"3", {7, 5}}};
        // The id is passed as text here and as a number in other tests; both must find the line
        // whose goodsid is the number 501.
        ASSERT_TRUE(PayingOrder::completeGoods(order, "501", c.quantity, attrs, 12, "红色 XL")) << c.unitPrice.dump();
        const Value& line = order["goods"][0];
        EXPECT_DOUBLE_EQ(line["counts"].get<double>(), c.counts);
        EXPECT_EQ(line["price"], c.price) << c.unitPrice.dump() << " × " << c.quantity;
        // The shipping fee is still the 0.0 set at the start, so the amount to pay equals the
        // price of the line.
        EXPECT_EQ(order["goodsamount"], c.price);
        EXPECT_EQ(line["attrs"], attrs);
        // The order was started for user 0, so the 12 can only come from completeGoods.
        EXPECT_EQ(order["userid"], 12);
        EXPECT_EQ(order["desc"], "红色 XL");
    }
}

TEST(PayingOrder, TheAmountToPayCarriesTheDeliveryFee)
{
    // The portal records the goods plus the fee the upload carries; an unreadable fee is none.
    const struct {
        // The goods cost 183.50 × 2.5 = 458.75, so a fee of 0.35 gives 459.10. Fees written as a
        // number and as text must both be read, and both a text without a number and a null count
        // as zero.
        Value fee;
        const char* goodsamount;
    } cases[] = {
        {10.0, "468.75"}, {"10.00", "468.75"},  {0.35, "459.10"},
        {0.0, "458.75"},  {"免运费", "458.75"}, {Value(), "458.75"},
    };
    for (const auto& c : cases) {
        Value product = kProduct;
        product["price"] = "183.50";
        Value order = PayingOrder::startForProduct(product, 0, "n");
        // The fee has to be in the order before completeGoods runs, because the total is worked
        // out there.
        order["shippingfee"] = c.fee;
        ASSERT_TRUE(PayingOrder::completeGoods(order, "501", 2.5, Value::object(), 12, "")) << c.fee.dump();
        // The fee goes into goodsamount only; the line keeps the bare price of the goods.
        EXPECT_EQ(order["goods"][0]["price"], "458.75");
        EXPECT_EQ(order["goodsamount"], c.goodsamount) << c.fee.dump();
    }
    // A fee that carries the total past what an amount can hold leaves no amount.
    Value order = PayingOrder::startForProduct(kProduct, 0, "n");
    // In hundredths this fee is 9223372036854775807, the largest signed 64-bit number, so the
    // 10.00 for the goods no longer fits on top.
    order["shippingfee"] = "92233720368547758.07";
    EXPECT_FALSE(PayingOrder::completeGoods(order, "501", 1, Value::object(), 12, ""));
    EXPECT_FALSE(order.contains("goodsamount"));
}

TEST(PayingOrder, OnlyARecordedPaymentMarksTheOrderPaid)
{
    Value order = PayingOrder::startForProduct(kProduct, 12, "n");
    order["order_no"] = "NO501";
    // A state of "1" does not count as paid; markPaid below sets the state to "0" along with the
    // mark.
    order["state"] = "1";
    EXPECT_FALSE(PayingOrder::isPaid(order));
    PayingOrder::markPaid(order);
    EXPECT_TRUE(PayingOrder::isPaid(order));
    EXPECT_EQ(order["state"], "0");
    // The order has no orderid, yet it matches, because the comparison rests on order_no.
    EXPECT_TRUE(PayingOrder::isSameOrder(order, {{"order_no", "NO501"}, {"orderid", "9"}}));
    EXPECT_FALSE(PayingOrder::isSameOrder(order, {{"order_no", "NO502"}}));
    // Two empty order numbers are equal as text but must not match, or orders that have no number
    // yet would be taken for one another.
    EXPECT_FALSE(PayingOrder::isSameOrder({{"order_no", ""}}, {{"order_no", ""}}));

    // Neither a listed order nor a pay account brings the mark along.
    Value account = kPayAccount;
    // The merge itself succeeds, so the check that follows shows that this one field is held back.
    account["paid"] = "1";
    Value fresh = PayingOrder::startForProduct(kProduct, 12, "n");
    ASSERT_TRUE(PayingOrder::mergePayAccount(fresh, account));
    EXPECT_FALSE(PayingOrder::isPaid(fresh));
    EXPECT_FALSE(PayingOrder::isPaid(PayingOrder::startForOrderDetail({{"order_no", "NO7"}, {"paid", "1"}}, "", "")));
}

TEST(PayingOrder, SubmitLeavesNoAmountWhenThereIsNoPriceToCharge)
{
    // The last price begins with digits, but it must not be read as 12: the whole text has to be a
    // number.
    for (const Value& unitPrice : {Value("面议"), Value(""), Value(nullptr), Value("12abc")}) {
        Value product = kProduct;
        product["price"] = unitPrice;
        Value order = PayingOrder::startForProduct(product, 0, "n");
        // If this old amount survived the failed submit, the order could go on to payment at
        // 99.00.
        order["goodsamount"] = "99.00";  // from an earlier submit
        EXPECT_FALSE(PayingOrder::completeGoods(order, 501, 1, Value::object(), 12, ""));
        EXPECT_FALSE(order.contains("goodsamount")) << unitPrice.dump();
        EXPECT_FALSE(order["goods"][0].contains("price"));
    }
    Value order = PayingOrder::startForProduct(kProduct, 0, "n");
    // The order's only line is for product 501, so there is nothing to price for 999.
    EXPECT_FALSE(PayingOrder::completeGoods(order, 999, 1, Value::object(), 12, ""));  // another product
}

TEST(PayingOrder, CartAndOrderDetailRoads)
{
    // The account number and access key are the settings every request carries; the account
    // number goes as a number.
    ::setenv("TRADEPORTAL_ACCOUNT_ID", "4501", 1);
    ::setenv("TRADEPORTAL_KEYCODE", "access-key", 1);
    // Both settings are read by the time this call returns, so they can be unset right after it
    // and do not reach later tests. The last argument is the total in hundredths: 12345 becomes
    // "123.45".
    Value cart = PayingOrder::startForCart(12, Value::array({3, 4}), 12345);
    ::unsetenv("TRADEPORTAL_ACCOUNT_ID");
    ::unsetenv("TRADEPORTAL_KEYCODE");
    EXPECT_EQ(cart["AccountID"], 4501);
    EXPECT_EQ(cart["keycode"], "access-key");
    EXPECT_EQ(cart["carid"], Value::array({3, 4}));
    EXPECT_EQ(cart["goodsamount"], "123.45");
    EXPECT_EQ(cart["shippingfee"], "0.00");
    for (const char* absent : {"goods", "order_no", "partner_id", "business_private_key"})
        EXPECT_FALSE(cart.contains(absent)) << absent;

    Value listed = {{"orderid", 88}, {"order_no", "NO88"}, {"total_fee", "30.5"}, {"company_id", "77"}};
    // The total_fee of the listed order becomes goodsamount. Its company_id stays text, unlike the
    // companyid that the product road makes a number.
    Value order = PayingOrder::startForOrderDetail(listed, "杯子 碗", "杯子(红) 碗(大)");
    EXPECT_EQ(order["orderid"], 88);
    EXPECT_EQ(order["company_id"], "77");
    EXPECT_EQ(order["order_no"], "NO88");
    EXPECT_EQ(order["goodsamount"], "30.5");  // as delivered; the adapter writes it with two decimals
    EXPECT_EQ(order["goodsname"], "杯子 碗");
    EXPECT_EQ(order["desc"], "杯子(红) 碗(大)");
}

TEST(PayingOrder, PayAccountIsMergedOnlyFromADictionary)
{
    Value order = PayingOrder::startForProduct(kProduct, 12, "n");
    // A partner left from an earlier account must be replaced, not kept beside the new one.
    order["partner_id"] = "old";
    EXPECT_TRUE(PayingOrder::mergePayAccount(order, kPayAccount));
    EXPECT_EQ(order["partner_id"], "2088000000000001");
    EXPECT_EQ(order["seller_name"], "样品店");
    EXPECT_EQ(order["goodsname"], "不锈钢水杯");

    // A refused merge must leave the order as it was. The second attempt wraps a valid account in
    // a list, which is refused just like the plain message text.
    Value before = order;
    EXPECT_FALSE(PayingOrder::mergePayAccount(order, "商家未开通支付宝"));
    EXPECT_FALSE(PayingOrder::mergePayAccount(order, Value::array({kPayAccount})));
    EXPECT_EQ(order, before);
}

TEST(PayingOrder, PaymentInfoComesFromTheOrderAsItStands)
{
    Value order = PayingOrder::startForProduct(kProduct, 12, "http://127.0.0.1/notify");
    PayingOrder::mergePayAccount(order, kPayAccount);
    ASSERT_TRUE(PayingOrder::completeGoods(order, 501, 2, Value::object(), 12, "红色"));
    order["order_no"] = "NO501";

    Value info = PayingOrder::paymentInfo(order);
    // The whole dictionary is compared, so an extra field such as alipay_public_key or seller_name
    // would fail the test. The names change on the way: goodsamount becomes price, order_no
    // becomes tradeNO and desc becomes productDescription.
    EXPECT_EQ(info,
              (Value{
                  {"price", "20.00"},
                  {"productDescription", "红色"},
                  {"tradeNO", "NO501"},
                  {"productName", "不锈钢水杯"},
                  {"notifyURL", "http://127.0.0.1/notify"},
                  {"partner_id", "2088000000000001"},
                  {"account", "shop@example.com"},
                  {"business_private_key", kPayAccount["business_private_key"]},
              }));
    // The optional second argument takes the place of the order's own notifyURL.
    EXPECT_EQ(PayingOrder::paymentInfo(order, std::string("http://notify.example/x"))["notifyURL"],
              "http://notify.example/x");
    // Fields the order lacks are left out rather than handed on as null or empty values.
    EXPECT_EQ(PayingOrder::paymentInfo(Value::object()), Value::object());
}

TEST(PayingOrder, StoredOrderComesBackWithoutItsSecrets)
{
    TempFolder home;
    std::string path = home.file(PayingOrder::kFileName);

    Value order = PayingOrder::startForProduct(kProduct, 12, "http://127.0.0.1/notify");
    PayingOrder::mergePayAccount(order, kPayAccount);
    ASSERT_TRUE(PayingOrder::completeGoods(order, 501, 2.5, Value{{"3", {7}}}, 12, "红色"));
    order["orderid"] = "9001";
    order["order_no"] = "NO9001";
    order["state"] = "1";
    order["keycode"] = "access-key";
    // A null does not survive the file: it comes back as an empty text, which the expected order
    // below allows for.
    order["remark"] = nullptr;
    ASSERT_TRUE(PayingOrder::store(order, path));

    std::string file = files::readWhole(path).value_or("");
    EXPECT_EQ(file.find("business_private_key"), std::string::npos);
    EXPECT_EQ(file.find("MERCHANTSECRET"), std::string::npos);
    EXPECT_EQ(file.find("keycode"), std::string::npos);
    EXPECT_EQ(file.find("access-key"), std::string::npos);

    // What a restart between the hand-over and the return needs is all there.
    Value loaded = PayingOrder::load(path);
    EXPECT_EQ(loaded["state"], "1");
    EXPECT_EQ(loaded["orderid"], "9001");
    EXPECT_EQ(loaded["alipay_public_key"], kPayAccount["alipay_public_key"]);
    EXPECT_EQ(loaded["remark"], "");

    // Apart from the two secrets and the null remark, everything must come back equal, including
    // the nested goods line with its attrs.
    Value expected = order;
    expected.erase("business_private_key");
    expected.erase("keycode");
    expected["remark"] = "";
    EXPECT_EQ(loaded, expected);
    // The order in memory keeps its keys.
    EXPECT_EQ(order["keycode"], "access-key");
    EXPECT_TRUE(order.contains("business_private_key"));
}

TEST(PayingOrder, LivesInTheDocumentsFolderOfTheApplicationHome)
{
    TempFolder home;
    ::setenv("TRADEPORTAL_HOME", home.path().c_str(), 1);
    EXPECT_EQ(PayingOrder::filePath(), home.file("Documents/paying.order"));
    ::unsetenv("TRADEPORTAL_HOME");
}

TEST(PayingOrder, FailedWriteIsLoggedAndKeepsTheOldFile)
{
    TempFolder home;
    std::string path = home.file(PayingOrder::kFileName);
    Value first = {{"orderid", "1"}, {"state", "1"}};
    ASSERT_TRUE(PayingOrder::store(first, path));

    Value order = {{"orderid", "2"}};
    // The capture starts after the first store, so the message can only come from the failing one.
    logging::Capture log;
    // The folder does not exist and store does not create it, which makes the write fail.
    EXPECT_FALSE(PayingOrder::store(order, home.file("missing-folder/paying.order")));
    EXPECT_TRUE(log.contains("文件写入失败。！"));
    EXPECT_EQ(order, (Value{{"orderid", "2"}}));
    EXPECT_EQ(PayingOrder::load(path), first);
}

TEST(PayingOrder, MissingOrUnreadableFileGivesAnEmptyOrder)
{
    TempFolder home;
    EXPECT_EQ(PayingOrder::load(home.file("absent")), Value::object());
    // The text breaks off inside a key, so it cannot be parsed.
    ASSERT_TRUE(files::writeAtomically(home.file("garbage"), "<plist><dict><key>a"));
    EXPECT_EQ(PayingOrder::load(home.file("garbage")), Value::object());
    // This one is a well-formed property list, but its root is an array and an order must be a
    // dictionary.
    ASSERT_TRUE(
        files::writeAtomically(home.file("array"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"));
    EXPECT_EQ(PayingOrder::load(home.file("array")), Value::object());
    // The path names a folder, which must also give an empty order instead of an error.
    EXPECT_EQ(PayingOrder::load(home.path().string()), Value::object());
}

}  // namespace
