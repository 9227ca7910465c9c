/*
 * Follows a payment from product info to the checked result: the order string is built, signed,
 * handed to the client kit, and the URL that comes back is read. The order tests are plain
 * conversions without a kit. The KXAlixPayPay fixture adds key pairs shared by the suite, a
 * temporary bundle that supplies the URL scheme, a kit double and a log capture. The kit and the
 * bundle path are process-wide settings, so SetUp installs them and TearDown withdraws them. The
 * round trip at the end joins all steps and shows which payment reports the verifier accepts.
 */
#include "payment/KXAlixPay.h"

#include "payment/PayingOrder.h"
#include "payment/ResultVerifier.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Text.h"
#include "tests/payment/FakeAlipayClientKit.h"
#include "tests/payment/OpenSslTool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Kept in the same order as the keys in the missing field test, which pairs the two lists by
// index; a change of order has to be made in both.
const char* const kMissingFieldLines[] = {
    "卖家的partnerId未设置", "卖家的sellerId未设置", "商品名称未设置", "总价未设置", "卖家的私钥未设置",
};

// Holds no private key, which is enough for building an order string but not for paying; payInfo
// adds the key. The notify URL may contain a question mark and an equals sign, but an ampersand in
// it would make the payment be refused.
Value fullInfo()
{
    return {
        {"partner_id", "2088000000000001"},
        {"account", "shop@example.com"},
        {"tradeNO", "NO20260101"},
        {"productName", "不锈钢水杯"},
        {"productDescription", "红色 XL"},
        {"price", "25"},
        {"notifyURL", "http://127.0.0.1:8080/notify?x=1"},
    };
}

TEST(KXAlixPayOrder, OrderStringHasTheExactFormat)
{
    AlipayOrderFields order = KXAlixPay::generateOrderByProductInfo(fullInfo());
    EXPECT_EQ(KXAlixPay::orderFormatToSign(order),
              "partner=\"2088000000000001\"&seller_id=\"shop@example.com\"&out_trade_no=\"NO20260101\""
              "&subject=\"不锈钢水杯\"&body=\"红色 XL\"&total_fee=\"25.00\""
              "&notify_url=\"http://127.0.0.1:8080/notify?x=1\"&service=\"mobile.securitypay.pay\""
              "&_input_charset=\"utf-8\"&payment_type=\"1\"");

    // Missing entries leave the quotes empty; extra parameters follow in key order.
    AlipayOrderFields empty = KXAlixPay::generateOrderByProductInfo(Value::object());
    empty.extraParams = {{"it_b_pay", "30m"}, {"app_id", "7"}};
    EXPECT_EQ(KXAlixPay::orderFormatToSign(empty),
              "partner=\"\"&seller_id=\"\"&out_trade_no=\"\"&subject=\"\"&body=\"\"&total_fee=\"\""
              "&notify_url=\"\"&service=\"mobile.securitypay.pay\"&_input_charset=\"utf-8\"&payment_type=\"1\""
              "&app_id=\"7\"&it_b_pay=\"30m\"");
    // A value that is not a dictionary is treated like an empty one instead of raising an error.
    EXPECT_EQ(KXAlixPay::generateOrderByProductInfo("not a dictionary").partner, "");
}

TEST(KXAlixPayOrder, AmountIsTheExactPriceWithTwoDecimals)
{
    struct Case {
        Value price;
        const char* amount;
    };
    // Numbers and texts are both accepted, and blanks around a text are ignored. Half a cent
    // rounds up, so 0.005 becomes 0.01. A price that is not a number as a whole gives an empty
    // amount, not 0.00, and 12abc is not read as 12.
    const Case cases[] = {
        {"25", "25.00"},   {"1234567.89", "1234567.89"},
        {19.99, "19.99"},  {" 7.5 ", "7.50"},
        {25, "25.00"},     {"0.005", "0.01"},
        {"30.5", "30.50"}, {"面议", ""},
        {"12abc", ""},     {nullptr, ""},
        {"null", ""},
    };
    for (const auto& c : cases) {
        Value info = fullInfo();
        info["price"] = c.price;
        EXPECT_EQ(KXAlixPay::generateOrderByProductInfo(info).amount, c.amount) << c.price.dump();
    }
}

TEST(KXAlixPayOrder, FreeTextCannotBreakTheOrderString)
{
    Value info = fullInfo();
    // Quotes and ampersands delimit the fields of the order string, so they are dropped from free
    // text. What is left of this name stays inside the subject field and cannot open a second
    // service field.
    info["productName"] = "12\" 显示器&service=\"evil";
    info["productDescription"] = "\"A&B\"";
    AlipayOrderFields order = KXAlixPay::generateOrderByProductInfo(info);
    EXPECT_EQ(order.productName, "12 显示器service=evil");
    EXPECT_EQ(order.productDescription, "AB");
    std::string text = KXAlixPay::orderFormatToSign(order);
    EXPECT_NE(text.find("&subject=\"12 显示器service=evil\"&body=\"AB\"&"), std::string::npos);
    // The first and the last occurrence are at the same position, so the field does not appear
    // twice.
    EXPECT_EQ(text.find("&service="), text.rfind("&service="));
}

TEST(KXAlixPayOrder, ApplicationSchemeIsTheFirstSchemeOfTheFirstURLType)
{
    // Only the first entry of each list counts, so neither other nor x is chosen. The remaining
    // cases give an empty scheme without an error: empty lists, a missing key, a string in place
    // of the list, and a number in place of the scheme.
    const std::pair<Value, const char*> cases[] = {
        {Value::parse(
             R"({"CFBundleURLTypes":[{"CFBundleURLSchemes":["tradeportal","other"]},{"CFBundleURLSchemes":["x"]}]})"),
         "tradeportal"},
        {Value::parse(R"({"CFBundleURLTypes":[]})"), ""},
        {Value::parse(R"({"CFBundleURLTypes":[{"CFBundleURLSchemes":[]}]})"), ""},
        {Value::parse(R"({"CFBundleURLTypes":[{"CFBundleURLName":"a"}]})"), ""},
        {Value::parse(R"({"CFBundleURLTypes":"tradeportal"})"), ""},
        {Value::parse(R"({"CFBundleURLTypes":[{"CFBundleURLSchemes":[7]}]})"), ""},
        {Value::object(), ""},
    };
    for (const auto& [info, scheme] : cases)
        EXPECT_EQ(KXAlixPay::applicationScheme(info), scheme) << info.dump();
}

// The pay operation with a real merchant key, a bundle of our own and the kit double.
class KXAlixPayPay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both pairs are made once and serve the whole suite: the merchant pair signs orders, and
        // the service pair signs the reports of completed payments.
        tool = std::make_unique<OpenSslTool>();
        ASSERT_TRUE(tool->makeKeyPair("merchant", 1024));
        ASSERT_TRUE(tool->makeKeyPair("service", 1024));
    }
    static void TearDownTestSuite() { tool.reset(); }

    void SetUp() override
    {
        useInfo(Value::parse(R"({"CFBundleURLTypes":[{"CFBundleURLSchemes":["tradeportal"]}]})"));
        AlipayClientKit::setShared(kit);
    }
    void TearDown() override
    {
        // Both settings would otherwise outlast the fixture, and later tests would meet this kit
        // and this bundle folder.
        AlipayClientKit::setShared(nullptr);
        NSBundle::setMainBundlePath("");
    }

    void useInfo(const Value& info)
    {
        // The file is written before the path is set, so the bundle already has its Info.plist
        // when it becomes the main one. A failed assertion here leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(plist::writeFile(bundle.file("Info.plist"), info));
        NSBundle::setMainBundlePath(bundle.path().string());
    }

    Value payInfo() const
    {
        // Starts from info that passes every check, so a test can spoil one entry and know that
        // the refusal comes from that entry.
        Value info = fullInfo();
        info["business_private_key"] = tool->pemBody("merchant.key");
        return info;
    }

    // Static because it is filled before a fixture object exists; the bundle, kit and log below
    // are made anew for each test.
    static std::unique_ptr<OpenSslTool> tool;
    TempFolder bundle;
    std::shared_ptr<FakeAlipayClientKit> kit = std::make_shared<FakeAlipayClientKit>();
    logging::Capture log;
};

std::unique_ptr<OpenSslTool> KXAlixPayPay::tool;

TEST_F(KXAlixPayPay, HandsTheSignedOrderAndSchemeToTheKit)
{
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(payInfo()), KXAlixPay::kHandedOver);
    ASSERT_EQ(kit->handovers.size(), 1u);
    EXPECT_EQ(kit->handovers[0].appScheme, "tradeportal");

    // The order string is built a second time from equal info, so the comparison relies on the
    // same input giving the same text.
    std::string orderString = KXAlixPay::orderFormatToSign(KXAlixPay::generateOrderByProductInfo(payInfo()));
    const std::string& handed = kit->handovers[0].signedOrder;
    std::string prefix = orderString + "&sign=\"";
    std::string suffix = "\"&sign_type=\"RSA\"";
    // This check has to come first: once the longer prefix is known to be there, the text cannot
    // be shorter than the suffix, and the subtraction below cannot wrap around.
    ASSERT_EQ(handed.rfind(prefix, 0), 0u) << handed;
    ASSERT_EQ(handed.substr(handed.size() - suffix.size()), suffix);
    std::string signature = handed.substr(prefix.size(), handed.size() - prefix.size() - suffix.size());

    // The payment service checks the signature with the merchant's public key.
    tool->write("message", orderString);
    // The encodings are undone in reverse, percent encoding first and then Base64. A signature
    // that cannot be decoded leaves an empty file, which then fails the verification.
    tool->write("signature", text::base64Decode(text::percentDecode(signature)).value_or(""));
    EXPECT_TRUE(tool->run("dgst -sha1 -verify merchant.pub -signature signature message"));
    // The first 40 characters of the private key text serve as a probe that the key itself is not
    // handed over along with the order.
    EXPECT_EQ(handed.find(tool->pemBody("merchant.key").substr(0, 40)), std::string::npos);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KXAlixPayPay, MissingFieldsAreReportedInOrderAndNothingIsHandedOver)
{
    const char* const keys[] = {"partner_id", "account", "productName", "price", "business_private_key"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // An absent entry, one of white space and the text null all count as missing. With five
        // keys this makes 15 calls.
        for (const Value& blank : {Value(), Value(" \n"), Value("null")}) {
            Value info = payInfo();
            // A null value stands for the absent entry, so the key is erased instead of being
            // stored with null.
            if (blank.is_null())
                info.erase(keys[i]);
            else
                info[keys[i]] = blank;
            // Cleared on each pass, because the checks below count the lines logged by a single
            // call.
            log.clear();
            EXPECT_EQ(KXAlixPay::payForProductWithInfo(info), KXAlixPay::kMissingField) << keys[i];
            EXPECT_EQ(log.lines().size(), 1u) << keys[i];
            EXPECT_TRUE(log.contains(kMissingFieldLines[i])) << keys[i];
        }
    }
    // Only the first missing field is named.
    Value info = payInfo();
    // The name is checked before the price, so with both missing only the line for the name is
    // logged.
    info["productName"] = "";
    info.erase("price");
    log.clear();
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(info), KXAlixPay::kMissingField);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("商品名称未设置"));
    EXPECT_TRUE(kit->handovers.empty());
}

TEST_F(KXAlixPayPay, UnusableAmountsAndIdentifiersAreRefused)
{
    // The values -5 and 1e30 are well-formed numbers but no usable amounts, and are refused with
    // the same code as an absent price. The comma in 25,00 is not taken as a decimal point.
    for (const Value& price : {Value("面议"), Value("-5"), Value("1e30"), Value("25,00")}) {
        Value info = payInfo();
        info["price"] = price;
        EXPECT_EQ(KXAlixPay::payForProductWithInfo(info), KXAlixPay::kMissingField) << price.dump();
    }
    // Unlike the product name and description, these entries are not stripped of quotes and
    // ampersands: a shortened account or order number would name something else, so the payment is
    // refused instead.
    const std::pair<const char*, const char*> identifiers[] = {
        {"partner_id", "2088\"&seller_id=\"x"},
        {"account", "a&b"},
        {"tradeNO", "NO\"1"},
        {"notifyURL", "http://h/n?a=1&b=2"},
    };
    for (const auto& [key, value] : identifiers) {
        Value info = payInfo();
        info[key] = value;
        EXPECT_EQ(KXAlixPay::payForProductWithInfo(info), KXAlixPay::kMissingField) << key;
    }
    EXPECT_TRUE(kit->handovers.empty());
    Value free = payInfo();
    // A price of zero is a valid amount and is kept apart from a missing one.
    free["price"] = "0";
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(free), KXAlixPay::kHandedOver);
}

TEST_F(KXAlixPayPay, KitAnswersBecomeResults)
{
    // Two answers of the kit have a result code and a log line of their own. An answer without a
    // mapping, here 7, is returned unchanged and logs nothing, which the null line stands for.
    const std::tuple<int, int, const char*> cases[] = {
        {AlipayClientKit::kClientNotInstalled, KXAlixPay::kClientNotInstalled, "未安装淘宝快捷支付！"},
        {AlipayClientKit::kSignatureRefused, KXAlixPay::kSignatureFailed, "签名错误！"},
        {7, 7, nullptr},
    };
    for (const auto& [answer, result, line] : cases) {
        kit->answer = answer;
        log.clear();
        EXPECT_EQ(KXAlixPay::payForProductWithInfo(payInfo()), result);
        if (line) {
            EXPECT_TRUE(log.contains(line));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    // Without a kit the result is the same as when the client is not installed.
    AlipayClientKit::setShared(nullptr);
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(payInfo()), KXAlixPay::kClientNotInstalled);
}

TEST_F(KXAlixPayPay, UnreadableKeySignsNothing)
{
    Value info = payInfo();
    // A public key is present as text, so it passes the check for missing fields and fails only
    // when it is read for signing.
    info["business_private_key"] = tool->pemBody("merchant.pub");
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(info), KXAlixPay::kSignatureFailed);
    EXPECT_TRUE(log.contains("rsa_private read error : private key is NULL"));
    EXPECT_TRUE(kit->handovers.empty());
}

TEST_F(KXAlixPayPay, MissingSchemeIsLoggedAndThePaymentGoesOn)
{
    // Replaces the plist from SetUp with one that has no URL types. The scheme is then empty,
    // which costs a log line but does not stop the payment.
    useInfo(Value::object());
    EXPECT_EQ(KXAlixPay::payForProductWithInfo(payInfo()), KXAlixPay::kHandedOver);
    EXPECT_TRUE(log.contains("未设置本应用的appScheme，在成功完成淘宝快捷支付后，将不会返回到当前软件"));
    ASSERT_EQ(kit->handovers.size(), 1u);
    EXPECT_EQ(kit->handovers[0].appScheme, "");
}

TEST_F(KXAlixPayPay, ReturnURLsBecomeResultsThroughTheKit)
{
    // The first URL has another host, and the second has one that merely begins with safepay;
    // neither gives a result.
    EXPECT_FALSE(KXAlixPay::handleOpenURL("tradeportal://platformapi/startapp?x=1"));
    EXPECT_FALSE(KXAlixPay::handleOpenURL("tradeportal://safepay.evil/?status=9000"));
    auto result = KXAlixPay::handleOpenURL(FakeAlipayClientKit::returnURL("tradeportal", 6001, "用户中途取消", "", ""));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 6001);
    EXPECT_EQ(result->statusMessage, "用户中途取消");
    // The kit does the reading of the URL, so without one even a well-formed return URL gives no
    // result.
    AlipayClientKit::setShared(nullptr);
    EXPECT_FALSE(KXAlixPay::handleOpenURL(FakeAlipayClientKit::returnURL("tradeportal", 9000, "", "", "")));
}

TEST_F(KXAlixPayPay, PaidOrderRoundTrip)
{
    // The order as the buying screens leave it, with the service's public key.
    Value order = PayingOrder::startForProduct({{"id", 501}, {"name", "不锈钢水杯"}, {"price", "10"}, {"shopid", 77}},
                                               12, "http://127.0.0.1:8080/notify");
    PayingOrder::mergePayAccount(order,
                                 {{"partner_id", "2088000000000001"},
                                  {"account", "shop@example.com"},
                                  {"business_private_key", tool->pemBody("merchant.key")},
                                  {"alipay_public_key", tool->pemBody("service.pub")}});
    // The price of 10 and the 2.5 given here make the total: 10 × 2.5 = 25.00, which the handed
    // over text must show below.
    ASSERT_TRUE(PayingOrder::completeGoods(order, 501, 2.5, Value::object(), 12, "红色"));
    order["order_no"] = "NO501";
    order["state"] = "1";
    ASSERT_EQ(KXAlixPay::payForProductWithInfo(PayingOrder::paymentInfo(order)), KXAlixPay::kHandedOver);
    ASSERT_EQ(kit->handovers.size(), 1u);
    std::string handed = kit->handovers[0].signedOrder;
    EXPECT_NE(handed.find("&total_fee=\"25.00\"&"), std::string::npos);

    // The payment service pays and signs its report with its own key.
    auto serviceReport = [&](const std::string& resultText, int status) {
        // Signs whatever text it is given, so an altered text passed in here still has a valid
        // signature. The verifier can then refuse it only by comparing its content or status with
        // what was expected.
        tool->write("message", resultText);
        EXPECT_TRUE(tool->run("dgst -sha1 -sign service.key -out signature message"));
        return FakeAlipayClientKit::returnURL("tradeportal", status, "", resultText,
                                              text::base64Encode(tool->read("signature")));
    };
    // The report repeats the order without its signature part and adds the success field. The
    // search stops at the order's own signature, since sign_type comes after it.
    std::string paidText = handed.substr(0, handed.find("&sign=")) + "&success=\"true\"";
    // Uses the public key of the service, not of the merchant, because the service signs the
    // reports.
    ResultVerifier verifier(order["alipay_public_key"].get<std::string>());

    // What was handed over, as the application shell works it out from the order on return.
    const AlipayOrderFields handedOver = KXAlixPay::generateOrderByProductInfo(PayingOrder::paymentInfo(order));

    auto paid = KXAlixPay::handleOpenURL(serviceReport(paidText, 9000));
    ASSERT_TRUE(paid);
    EXPECT_TRUE(verifier.verifyPaidResult(*paid, handedOver));

    // A correctly signed report for another order number must not settle this order.
    std::string otherOrder = text::replaceAll(paidText, "NO501", "NO502");
    auto forOther = KXAlixPay::handleOpenURL(serviceReport(otherOrder, 9000));
    ASSERT_TRUE(forOther);
    EXPECT_FALSE(verifier.verifyPaidResult(*forOther, handedOver));

    // Signed by the service, but for less than the order costs.
    auto cheaper = KXAlixPay::handleOpenURL(serviceReport(text::replaceAll(paidText, "25.00", "0.01"), 9000));
    ASSERT_TRUE(cheaper);
    EXPECT_FALSE(verifier.verifyPaidResult(*cheaper, handedOver));

    // Text and signature are those of the paid report, so the status 6001 alone causes the
    // refusal.
    auto cancelled = KXAlixPay::handleOpenURL(serviceReport(paidText, 6001));
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(verifier.verifyPaidResult(*cancelled, handedOver));

    // Keeps the signature of the paid report but changes the amount in the text, so here the
    // signature no longer fits, unlike in the cheaper case above.
    PaymentResult tampered = *paid;
    tampered.resultString = text::replaceAll(paidText, "25.00", "0.01");
    EXPECT_FALSE(verifier.verifyPaidResult(tampered, handedOver));
}

}  // namespace
