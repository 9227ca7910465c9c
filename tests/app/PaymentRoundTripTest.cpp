// Return URLs and paid-order reports against peers/ and the stand-in payment application: a
// product order placed, signed, handed over, paid, returned through our scheme, verified,
// reported with "Upgradeorders" and dropped from the pending list once the server confirms;
// tampered results, results of another order, amount or merchant, replayed results (also after a
// restart), cancelled payments, strangers' URLs, and reports that fail and are sent again after a
// growing pause.
#include "AppShellFixture.h"
#include "app/ClientServices.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "peers/PaymentKeys.h"
#include "platform/services/AlipayKit.h"
#include "platform/services/PaymentApplicationScreen.h"
#include "platform/foundation/Text.h"
#include "screens/commerce/KXAlixPay.h"
#include "screens/commerce/PayingOrder.h"

namespace {

// Asks peers/ one question on a request centre of its own and waits for the answer.
struct Asker : KXDataCenterDelegate, std::enable_shared_from_this<Asker> {
    std::optional<std::string> reply;
    bool failed = false;
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string& text,
                                                                 const Value&) override
    {
        reply = text;
    }
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value&) override { failed = true; }
};

class PaymentTest : public AppShellTest {
protected:
    static constexpr const char* kPaymentClient = "com.alipay.iphoneclient";

    PaymentTest()
    {
        startPeers();
        ::setenv("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE", (m_root / "peers" / "keys" / "payclient.pem").c_str(), 1);
        ::setenv("TRADEPORTAL_PUSH_DEVICE_TOKEN", "none", 1);
        ClientServices::install(application());
    }
    ~PaymentTest() override
    {
        ::unsetenv("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE");
        ::unsetenv("TRADEPORTAL_PUSH_DEVICE_TOKEN");
    }
    UIApplication& application() { return *UIApplication::sharedApplication(); }

    Value ask(const PortalRequest& request)
    {
        auto asker = std::make_shared<Asker>();
        auto centre = alloc<DataCenter>();
        centre->init();
        centre->setDelegate(asker);
        PortalOperations::send(*centre, request);
        EXPECT_TRUE(driver.waitFor([&] { return asker->reply || asker->failed; })) << request.operate;
        if (!asker->reply)
            return Value();
        const ServerReply reply = ServerReply::decode(*asker->reply, {{"operate", request.operate}}, "PaymentTest");
        EXPECT_TRUE(reply.succeeded()) << request.operate << ": " << reply.msg.dump();
        return reply.decodedMsg().is_null() ? reply.msg : reply.decodedMsg();
    }

    // The demo member logs in, picks a product of a shop that takes the payment service, and
    // places the order: the PayingOrder as the pay-way screen leaves it, handed to the payment
    // client ("state" "1").
    Value placeOrder()
    {
        const Value member = ask(PortalOperations::chklogin("13800138000", "demo123456"));
        app->setShop(member);
        const long long userId = app->userId();
        EXPECT_GT(userId, 0);
        Value product;
        for (const Value& item : ask(PortalOperations::searchs("茶", "1", 1, false))) {
            if (value::integerValue(item["shopid"]) % 5 != 0) {
                product = item;
                break;
            }
        }
        EXPECT_TRUE(product.is_object());
        Value order = PayingOrder::startForProduct(product, userId, "http://127.0.0.1/notify");
        EXPECT_TRUE(PayingOrder::completeGoods(order, product["id"], 2, Value::array(), userId, "两盒"));
        PayingOrder::setAddress(order, {{"consignee", "王"}, {"mobile", "13800138000"}, {"province", "浙江"},
                                        {"city", "杭州"}, {"district", "西湖"}, {"address", "龙井路1号"}, {"zipcode", "310000"}});
        order["pay_way"] = "支付宝付款";
        const Value placed = ask(PortalOperations::addOrder(order));
        order["order_no"] = placed["orderno"];
        order["orderid"] = placed["orderid"];
        EXPECT_TRUE(PayingOrder::mergePayAccount(order, ask(PortalOperations::getPayAccount(value::integerValue(order["companyid"])))));
        order["state"] = "1";
        return order;
    }

    // Hands the order to the payment application and answers the stand-in's screen.
    std::shared_ptr<PaymentApplicationScreen> handOver(const Value& order)
    {
        EXPECT_EQ(KXAlixPay::payForProductWithInfo(PayingOrder::paymentInfo(order)), KXAlixPay::kHandedOver);
        driver.advance(1);  // the payment application's screen has slid in
        return AlipayKit::currentPaymentScreen();
    }

    // A result URL as the payment application builds it, for any order string and status.
    static std::string resultURL(const std::string& signedText, const std::string& signature, int status = 9000)
    {
        return "wxtradeportal0450://safepay/?resultStatus=" + std::to_string(status) + "&memo=" +
               text::percentEncodeComponent(status == 9000 ? "" : "用户中途取消") +
               "&result=" + text::percentEncodeComponent(signedText) + "&signType=RSA&sign=" +
               text::percentEncodeComponent(signature);
    }
    std::string paymentClientSignature(const std::string& text)
    {
        auto pem = files::readWhole((m_root / "peers" / "keys" / "payclient.pem").string());
        EXPECT_TRUE(pem);
        return AlipayKit::signWithPrivateKeyPEM(text, pem.value_or("")).value_or("");
    }

    Value storedPendingList() const
    {
        return plist::readFile(AppDelegate::unupdatedOrderIdsPath()).value_or(Value());
    }
};

TEST_F(PaymentTest, AFullRoundTripReportsThePaidOrderUntilTheServerConfirms)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    app->order() = placeOrder();
    const std::string orderId = app->order()["orderid"].get<std::string>();
    auto screen = handOver(app->order());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(text::contains(screen->orderString(), "out_trade_no=\"" + app->order()["order_no"].get<std::string>() + "\""));
    const std::size_t reportsBefore = requestsFor("Upgradeorders").size();

    screen->send();  // Pay: the payment application reopens us with the signed result
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"支付 成功！"});
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->title(), "提示");
    EXPECT_EQ(app->order()["state"], "0");
    EXPECT_EQ(app->unupdatedOrderIds(), Value::array({orderId}));
    EXPECT_EQ(storedPendingList(), Value::array({orderId}));

    ASSERT_TRUE(waitForRequests("Upgradeorders", reportsBefore + 1));
    const auto report = requestsFor("Upgradeorders").back();
    EXPECT_EQ(report.args["orderid"], value::integerValue(orderId));
    EXPECT_EQ(report.args["AccountID"], 450);
    EXPECT_EQ(report.args["pay_way"], "alipay");
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_EQ(storedPendingList(), Value::array());
    dismissAlerts();

    // The same URL once more: the order is paid already; nothing is recorded or reported.
    const std::string again = screen->returnURL(AlipayKit::kPaid);
    EXPECT_TRUE(application().handleIncomingURL(again, kPaymentClient));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该订单已支付"});
    driver.settle(1);
    EXPECT_TRUE(app->unupdatedOrderIds().empty());
    EXPECT_EQ(requestsFor("Upgradeorders").size(), reportsBefore + 1);
}

// The paid state is on disk before the report goes out, so the same result opened after a restart
// finds the order paid: it says so and reports nothing.
TEST_F(PaymentTest, AResultOpenedAgainAfterARestartReportsNothing)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    app->order() = placeOrder();
    auto screen = handOver(app->order());
    ASSERT_TRUE(screen);
    // Stored at the hand-over, as the payment screens do.
    ASSERT_TRUE(PayingOrder::store(app->order(), PayingOrder::filePath()));
    const std::string url = screen->returnURL(AlipayKit::kPaid);
    const std::size_t reportsBefore = requestsFor("Upgradeorders").size();
    screen->send();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"支付 成功！"});
    // Stored before the report could have been answered.
    const Value stored = PayingOrder::load(PayingOrder::filePath());
    EXPECT_EQ(stored["state"], "0");
    EXPECT_TRUE(PayingOrder::isPaid(stored));
    EXPECT_FALSE(stored.contains("business_private_key"));
    ASSERT_TRUE(waitForRequests("Upgradeorders", reportsBefore + 1));
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    dismissAlerts();

    // A new run of the client, opened by the same result.
    UIApplication::sharedApplication()->resetForTesting();
    ClientServices::install(application());
    launch({{UIApplicationLaunchOptionsURLKey, url}});
    ASSERT_TRUE(waitForMenus());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该订单已支付"});
    dismissAlerts();
    // And once more while it runs.
    EXPECT_TRUE(application().handleIncomingURL(url, kPaymentClient));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该订单已支付"});
    driver.settle(1);
    EXPECT_TRUE(app->unupdatedOrderIds().empty());
    EXPECT_EQ(storedPendingList(), Value::array());
    EXPECT_EQ(requestsFor("Upgradeorders").size(), reportsBefore + 1);
}

TEST_F(PaymentTest, TamperedResultsAndResultsOfAnotherOrderPayNothing)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    const Value other = placeOrder();
    app->order() = placeOrder();
    auto screen = handOver(app->order());
    ASSERT_TRUE(screen);
    const std::string paidText = AlipayKit::signedResultText(screen->orderString(), true);
    screen->dismissViewControllerAnimated_completion(false, nullptr);

    // Another order's result, properly signed: it does not name the order being paid.
    auto otherScreen = handOver(other);
    ASSERT_TRUE(otherScreen);
    const std::string otherText = AlipayKit::signedResultText(otherScreen->orderString(), true);
    otherScreen->dismissViewControllerAnimated_completion(false, nullptr);

    const std::string tampered = text::replaceAll(paidText, "total_fee=\"", "total_fee=\"1");
    const std::string failed = text::replaceAll(paidText, "success=\"true\"", "success=\"false\"");
    // Properly signed by the payment application, but for one cent, or for another merchant.
    const std::string amount = AlipayKit::orderPiece(paidText, "total_fee").value_or("");
    ASSERT_FALSE(amount.empty());
    const std::string cheap = text::replaceAll(paidText, "total_fee=\"" + amount + "\"", "total_fee=\"0.01\"");
    const std::string partner = AlipayKit::orderPiece(paidText, "partner").value_or("");
    const std::string otherPartner = text::replaceAll(paidText, "partner=\"" + partner + "\"", "partner=\"2088999999999999\"");
    const std::string seller = AlipayKit::orderPiece(paidText, "seller_id").value_or("");
    const std::string otherSeller = text::replaceAll(paidText, "seller_id=\"" + seller + "\"", "seller_id=\"thief@example.com\"");
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"tampered text", resultURL(tampered, paymentClientSignature(paidText))},
        {"another order", resultURL(otherText, paymentClientSignature(otherText))},
        {"signed without success", resultURL(failed, paymentClientSignature(failed))},
        {"signed for another amount", resultURL(cheap, paymentClientSignature(cheap))},
        {"signed for another partner", resultURL(otherPartner, paymentClientSignature(otherPartner))},
        {"signed for another seller", resultURL(otherSeller, paymentClientSignature(otherSeller))},
        {"signature of another key", resultURL(paidText, paymentClientSignature(paidText).substr(4) + "AAAA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(application().handleIncomingURL(c.url, kPaymentClient));  // status 9000 answers YES
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"签名错误，请联系软件产商反馈情况"});
        dismissAlerts();
        EXPECT_EQ(app->order()["state"], "1");
        EXPECT_TRUE(app->unupdatedOrderIds().empty());
    }
    // The genuine result still goes through afterwards.
    EXPECT_TRUE(application().handleIncomingURL(resultURL(paidText, paymentClientSignature(paidText)), kPaymentClient));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"支付 成功！"});
    EXPECT_EQ(app->unupdatedOrderIds().size(), 1u);
}

TEST_F(PaymentTest, ACancelledPaymentShowsTheClientsMessageAndReportsNothing)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    app->order() = placeOrder();
    auto screen = handOver(app->order());
    ASSERT_TRUE(screen);
    screen->cancel();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"用户中途取消"});
    EXPECT_EQ(app->order()["state"], "0");
    EXPECT_TRUE(app->unupdatedOrderIds().empty());
}

TEST_F(PaymentTest, OnlyThePaymentAndChatClientsAreHeard)
{
    launch();
    app->order() = {{"state", "1"}, {"orderid", "5"}, {"order_no", "N5"}};
    const std::string text = "out_trade_no=\"N5\"&success=\"true\"";
    const std::string url = resultURL(text, paymentClientSignature(text));
    const struct {
        std::string url, source;
        bool answer;
    } cases[] = {
        {url, "", false},
        {url, "com.evil.alipay.example", false},
        {url, "alipay.com.fake", false},
        {"wxtradeportal0450://wechat/sendresp?errCode=0&type=0", "com.tencent.xin", true},
        {"wxtradeportal0450://wechat/sendresp?errCode=0&type=0", "com.tencent.xin.fake", false},
        {"otherapp://safepay/?resultStatus=9000", kPaymentClient, false},
        {"wxtradeportal0450://notsafepay/?resultStatus=9000", kPaymentClient, false},
        // A result the client cannot read is ignored like any other unknown URL: no alert.
        {"wxtradeportal0450://safepay/?%%%zz&&resultStatus=", kPaymentClient, false},
        {"wxtradeportal0450://safepay/?memo=%E6%94%AF%E4%BB%98", kPaymentClient, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " from " + c.source);
        EXPECT_EQ(application().handleIncomingURL(c.url, c.source), c.answer);
        EXPECT_TRUE(alertMessages().empty());
    }
    EXPECT_EQ(app->order()["state"], "1");
    EXPECT_TRUE(app->unupdatedOrderIds().empty());
    // Without a source application the older entry point decides by the URL itself.
    EXPECT_EQ(app->application_handleOpenURL(&application(), "wxtradeportal0450://wechat/sendresp?errCode=0"), true);
    EXPECT_EQ(app->application_handleOpenURL(&application(), "otherapp://safepay/?resultStatus=9000"), false);
    EXPECT_EQ(app->application_handleOpenURL(&application(), "wxtradeportal0450://safepay/?%%%zz&&resultStatus="), false);
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(app->order()["state"], "1");
}

TEST_F(PaymentTest, AFailedReportIsSentAgainAfterAGrowingPauseUntilTheServerConfirms)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    driver.settle(1);
    app->order() = placeOrder();
    const long long orderId = value::integerValue(app->order()["orderid"]);
    addFault("Upgradeorders", peers::FaultKind::Flag0, 2);
    auto screen = handOver(app->order());
    ASSERT_TRUE(screen);
    const std::size_t before = requestsFor("Upgradeorders").size();
    // A pause is counted from the moment a refusal is handled. The clock stands still until each
    // refusal has been handled, and each advance that lets a report go ends on the very moment it
    // is due, so that moment is the same whenever the answer comes in: it may come while the
    // clock still stands on the report's due time, or only after the advance has ended.
    const auto refusalHandled = [&] { return driver.settleWithRequests(10, 0.1); };
    screen->send();
    dismissAlerts();
    // First report: refused. The next one waits the first pause, the one after twice as long.
    ASSERT_TRUE(waitForRequests("Upgradeorders", before + 1));
    ASSERT_TRUE(refusalHandled());
    EXPECT_EQ(app->reportRetryPause(orderId), AppDelegate::kReportRetryFirstPause);
    driver.advance(AppDelegate::kReportRetryFirstPause - 0.1);
    driver.settle(0.5);
    EXPECT_EQ(requestsFor("Upgradeorders").size(), before + 1);
    driver.advance(0.1);
    ASSERT_TRUE(waitForRequests("Upgradeorders", before + 2));
    ASSERT_TRUE(refusalHandled());
    EXPECT_EQ(app->unupdatedOrderIds().size(), 1u);
    EXPECT_EQ(app->reportRetryPause(orderId), 2 * AppDelegate::kReportRetryFirstPause);
    driver.advance(2 * AppDelegate::kReportRetryFirstPause - 0.1);
    driver.settle(0.5);
    EXPECT_EQ(requestsFor("Upgradeorders").size(), before + 2);
    driver.advance(0.1);
    ASSERT_TRUE(waitForRequests("Upgradeorders", before + 3));
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_EQ(storedPendingList(), Value::array());
    // Confirmed: nothing more is sent.
    driver.advance(AppDelegate::kReportRetryLongestPause);
    driver.settle(0.5);
    EXPECT_EQ(requestsFor("Upgradeorders").size(), before + 3);
}

// A payment result that launches the client is handled once the window and the strip exist, with
// the order read back from paying.order.
TEST_F(PaymentTest, AReturnURLThatLaunchesTheClientIsHandledWithTheStoredOrder)
{
    const auto keys = peers::PaymentKeys::loadOrCreate((m_root / "peers" / "keys").string());
    const Value order = {{"state", "1"},          {"orderid", "77"},          {"order_no", "N77"},
                         {"goodsamount", "12.00"}, {"partner_id", "2088"},     {"account", "shop@pay.example"},
                         {"alipay_public_key", keys.payClientPublicKey}};
    ASSERT_TRUE(PayingOrder::store(order, PayingOrder::filePath()));
    const std::string text =
        "partner=\"2088\"&seller_id=\"shop@pay.example\"&out_trade_no=\"N77\"&total_fee=\"12.00\"&success=\"true\"";
    launch({{UIApplicationLaunchOptionsURLKey, resultURL(text, paymentClientSignature(text))}});
    ASSERT_TRUE(app->splashMenu());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"支付 成功！"});
    EXPECT_EQ(app->order()["state"], "0");
    EXPECT_EQ(app->unupdatedOrderIds(), Value::array({"77"}));
    EXPECT_EQ(storedPendingList(), Value::array({"77"}));
    ASSERT_TRUE(waitForRequests("Upgradeorders", 1));
    EXPECT_EQ(requestsFor("Upgradeorders")[0].args["orderid"], 77);
}

// Both ids are sent at launch and again after the menu reply; the centre runs up to four requests
// at once, so the server may see the two of a round in either order. The server holds its answers
// to the reports until both rounds are in: a confirmation that came before the menu reply would
// take its id off the list, and rightly, the second round would not send it again.
TEST_F(PaymentTest, PendingIdsAreReportedAtLaunchAndAgainAfterTheMenus)
{
    files::makeFolders((m_root / "home" / "Documents").string());
    ASSERT_TRUE(plist::writeFile(AppDelegate::unupdatedOrderIdsPath(), Value::array({"13", "12"})));
    addFault("Upgradeorders", peers::FaultKind::Stall, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForRequests("Upgradeorders", 4));
    server->releaseStalled();
    std::vector<long long> ids;
    for (const auto& r : requestsFor("Upgradeorders"))
        ids.push_back(r.args["orderid"].get<long long>());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 13), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 12), 2);
}

TEST_F(PaymentTest, AConfirmationRemovesOnlyTheFirstEntryOfItsId)
{
    files::makeFolders((m_root / "home" / "Documents").string());
    ASSERT_TRUE(plist::writeFile(AppDelegate::unupdatedOrderIdsPath(), Value::array({"12", "12"})));
    server->stop();
    launch();
    app->kxDataCenter_loadingFinishedWithDataString_withUserInfo(app->dataCenter().get(), R"({"flag":1,"msg":"ok"})",
                                                                 {{"operate", "Upgradeorders"}, {"orderid", "12"}});
    EXPECT_EQ(app->unupdatedOrderIds(), Value::array({"12"}));
    EXPECT_EQ(storedPendingList(), Value::array({"12"}));
    EXPECT_EQ(app->indexOfOrderIdInUnupdatedOrderIds(12), 0);
    EXPECT_EQ(app->indexOfOrderIdInUnupdatedOrderIds(13), -1);
}

}  // namespace
