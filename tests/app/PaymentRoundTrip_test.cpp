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
#include "peers/PortalStore.h"
#include "platform/services/AlipayKit.h"
#include "platform/host/ScriptRunner.h"
#include "platform/services/PaymentApplicationScreen.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "payment/KXAlixPay.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/OrderViewController.h"
#include "payment/PaidOrders.h"
#include "payment/PayingOrder.h"

#include <mutex>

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
        PayingOrder::setAddress(order,
                                {{"consignee", "王"},
                                 {"mobile", "13800138000"},
                                 {"province", "浙江"},
                                 {"city", "杭州"},
                                 {"district", "西湖"},
                                 {"address", "龙井路1号"},
                                 {"zipcode", "310000"}});
        order["pay_way"] = "支付宝付款";
        const Value placed = ask(PortalOperations::addOrder(order));
        order["order_no"] = placed["orderno"];
        order["orderid"] = placed["orderid"];
        EXPECT_TRUE(PayingOrder::mergePayAccount(
            order, ask(PortalOperations::getPayAccount(value::integerValue(order["companyid"])))));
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
        return "wxtradeportal0450://safepay/?resultStatus=" + std::to_string(status) +
            "&memo=" + text::percentEncodeComponent(status == 9000 ? "" : "用户中途取消") +
            "&result=" + text::percentEncodeComponent(signedText) +
            "&signType=RSA&sign=" + text::percentEncodeComponent(signature);
    }
    std::string paymentClientSignature(const std::string& text)
    {
        auto pem = files::readWhole((m_root / "peers" / "keys" / "payclient.pem").string());
        EXPECT_TRUE(pem);
        return AlipayKit::signWithPrivateKeyPEM(text, pem.value_or("")).value_or("");
    }

    Value storedPendingList() const { return plist::readFile(AppDelegate::unupdatedOrderIdsPath()).value_or(Value()); }

    // The reports peers/ has received of one order.
    std::size_t reportsOf(long long orderId) const
    {
        std::size_t n = 0;
        for (const auto& r : requestsFor("Upgradeorders"))
            n += r.args["orderid"] == orderId ? 1 : 0;
        return n;
    }

    // An order placed, stored and handed to the payment application as the pay-way screen does
    // it; answers the URL with which the payment application returns it paid, its screen gone.
    std::string paidResultOfNewOrder()
    {
        app->order() = placeOrder();
        EXPECT_TRUE(PayingOrder::store(app->order(), PayingOrder::filePath()));
        auto screen = handOver(app->order());
        EXPECT_TRUE(screen);
        if (!screen)
            return "";
        const std::string url = screen->returnURL(AlipayKit::kPaid);
        screen->dismissViewControllerAnimated_completion(false, nullptr);
        driver.advance(1);
        return url;
    }

    // A new run of the client, as after the process ended: nothing of the old one is kept but the
    // files of the application home.
    void launchAgain(const Value& options = Value::object())
    {
        dismissAlerts();
        UIApplication::sharedApplication()->resetForTesting();
        ClientServices::install(application());
        launch(options);
    }

    // Walks the client as a person does, in the tours' script form; `shot` pictures go to the
    // screenshot folder.
    void walk(const std::string& script)
    {
        host::ScriptError error;
        const auto steps = host::parseScript(script, error);
        ASSERT_TRUE(steps) << "line " << error.line << ": " << error.reason;
        // The clock is the test's: it moves only between the steps. Before each step the replies
        // come in and time goes by, so that what the step looks for has arrived, slid into place
        // and the notices over it have gone.
        host::ScriptRunner::Options options;
        options.screenshotFolder = TP_SCREENSHOT_DIR;
        options.findTimeout = 5;
        options.timerHorizon = 0;
        host::ScriptRunner runner(driver, options);
        for (const auto& step : *steps) {
            driver.settleWithRequests(10, 0.1);
            driver.advance(2.5);
            driver.settle(10, 0.1);
            const auto result = runner.run({step});
            ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
        }
    }
    // The top screen of the tab shown now.
    std::shared_ptr<UIViewController> topScreen() const
    {
        for (const auto& nav : app->splashMenu()->controllers())
            if (nav->view()->window() && !nav->view()->isHidden())
                return nav->topViewController();
        return nullptr;
    }
    std::size_t stackDepth() const
    {
        for (const auto& nav : app->splashMenu()->controllers())
            if (nav->view()->window() && !nav->view()->isHidden())
                return nav->viewControllers().size();
        return 0;
    }

    // Files in Documents beside the payment's own (temporary files of their writes left over).
    static std::vector<std::string> leftovers()
    {
        std::vector<std::string> out;
        const std::string documents =
            std::filesystem::path(AppDelegate::unupdatedOrderIdsPath()).parent_path().string();
        for (const auto& name : files::list(documents))
            for (const char* file : {"paying.order.", "unupdatedOrderIds.alix.", "paidOrders.plist."})
                if (name.starts_with(file))
                    out.push_back(name);
        return out;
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
    EXPECT_TRUE(
        text::contains(screen->orderString(), "out_trade_no=\"" + app->order()["order_no"].get<std::string>() + "\""));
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
    const std::string otherPartner =
        text::replaceAll(paidText, "partner=\"" + partner + "\"", "partner=\"2088999999999999\"");
    const std::string seller = AlipayKit::orderPiece(paidText, "seller_id").value_or("");
    const std::string otherSeller =
        text::replaceAll(paidText, "seller_id=\"" + seller + "\"", "seller_id=\"thief@example.com\"");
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
    EXPECT_EQ(app->application_handleOpenURL(&application(), "wxtradeportal0450://safepay/?%%%zz&&resultStatus="),
              false);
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
    const Value order = {{"state", "1"},
                         {"orderid", "77"},
                         {"order_no", "N77"},
                         {"goodsamount", "12.00"},
                         {"partner_id", "2088"},
                         {"account", "shop@pay.example"},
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
    EXPECT_EQ(PaidOrders::load(PaidOrders::filePath()), Value({{"N77", "77"}}));
    ASSERT_TRUE(waitForRequests("Upgradeorders", 1));
    EXPECT_EQ(requestsFor("Upgradeorders")[0].args["orderid"], 77);
}

// A paid result that starts the client is reported once: not again by the launch's round of
// pending reports, nor by the round after the menus, while its report is on its way; once the
// portal has accepted it, never again.
TEST_F(PaymentTest, AResultThatLaunchesTheClientIsReportedOnce)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    const std::string url = paidResultOfNewOrder();
    ASSERT_FALSE(url.empty());
    const long long orderId = value::integerValue(app->order()["orderid"]);
    // The portal holds its answers, so that every round of the launch finds the report still out.
    addFault("Upgradeorders", peers::FaultKind::Stall, 0);
    launchAgain({{UIApplicationLaunchOptionsURLKey, url}});
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"支付 成功！"});
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForRequests("Upgradeorders", 1));
    driver.settle(1);
    fadeCover();
    driver.settle(1);
    EXPECT_EQ(reportsOf(orderId), 1u);
    EXPECT_TRUE(app->reportInFlight(orderId));
    server->faults().clear();
    server->releaseStalled();
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_FALSE(app->reportInFlight(orderId));
    // Accepted: later occasions (another menu reply, time going by) send nothing more.
    const std::size_t menus = requestsFor("gettype").size();
    app->sendMenuRequest();
    ASSERT_TRUE(waitForRequests("gettype", menus + 1));
    driver.settleWithRequests(10, 0.1);
    driver.advance(AppDelegate::kReportRetryLongestPause);
    driver.settleWithRequests(10, 0.1);
    EXPECT_EQ(reportsOf(orderId), 1u);
    EXPECT_TRUE(server->store().order(orderId)->paid);
}

// Ids left pending by an earlier run are reported at launch, each once while its report is on its
// way: the round after the menus does not send them again.
TEST_F(PaymentTest, PendingIdsAreReportedOnceAtLaunchWhileTheirReportsAreOnTheirWay)
{
    files::makeFolders((m_root / "home" / "Documents").string());
    ASSERT_TRUE(plist::writeFile(AppDelegate::unupdatedOrderIdsPath(), Value::array({"13", "12"})));
    addFault("Upgradeorders", peers::FaultKind::Stall, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForRequests("Upgradeorders", 2));
    driver.settle(1);
    EXPECT_EQ(reportsOf(13), 1u);
    EXPECT_EQ(reportsOf(12), 1u);
    server->faults().clear();
    server->releaseStalled();
    ASSERT_TRUE(driver.waitFor([&] { return !app->reportInFlight(12) && !app->reportInFlight(13); }));
    driver.settleWithRequests(10, 0.1);
    EXPECT_EQ(requestsFor("Upgradeorders").size(), 2u);
}

// Files an earlier version left: an order it stored paid (before paid orders were kept by number)
// joins the paid orders at launch, so it stays known as paid once another order replaces it; a
// pending id stays known as paid by its id.
TEST_F(PaymentTest, OrdersStoredPaidByAnEarlierVersionStayKnownAsPaid)
{
    ASSERT_TRUE(PayingOrder::store({{"state", "0"}, {"paid", "1"}, {"orderid", "9"}, {"order_no", "N9"}},
                                   PayingOrder::filePath()));
    ASSERT_TRUE(plist::writeFile(AppDelegate::unupdatedOrderIdsPath(), Value::array({"8"})));
    server->stop();
    launch();
    app->order() = PayingOrder::startForCart(1, Value::array({1}), 100);
    EXPECT_TRUE(app->isPaidHere({{"order_no", "N9"}, {"orderid", "9"}}));
    EXPECT_TRUE(app->isPaidHere({{"order_no", "N8"}, {"orderid", "8"}}));
    EXPECT_FALSE(app->isPaidHere({{"order_no", "N7"}, {"orderid", "7"}}));
    EXPECT_EQ(PaidOrders::load(PaidOrders::filePath()), Value({{"N9", "9"}}));
}

// The portal has the payment once it accepts a report: every entry of that id leaves the list (an
// older run may have written one twice), so the order is not reported again.
TEST_F(PaymentTest, AConfirmationRemovesEveryEntryOfItsId)
{
    files::makeFolders((m_root / "home" / "Documents").string());
    ASSERT_TRUE(plist::writeFile(AppDelegate::unupdatedOrderIdsPath(), Value::array({"12", "13", "12"})));
    server->stop();
    launch();
    app->kxDataCenter_loadingFinishedWithDataString_withUserInfo(app->dataCenter().get(), R"({"flag":1,"msg":"ok"})",
                                                                 {{"operate", "Upgradeorders"}, {"orderid", "12"}});
    EXPECT_EQ(app->unupdatedOrderIds(), Value::array({"13"}));
    EXPECT_EQ(storedPendingList(), Value::array({"13"}));
    EXPECT_EQ(app->indexOfOrderIdInUnupdatedOrderIds(12), -1);
    EXPECT_EQ(app->indexOfOrderIdInUnupdatedOrderIds(13), 0);
}

// The run ends at every step of storing a payment (after each temporary file is complete, and after
// each rename), and the client is launched again: what was stored says either "not yet paid here"
// (the same result, opened again, pays and reports) or "paid and still to report" (the launch
// reports it, and the same result is refused as paid). Either way the portal hears of the payment
// exactly once, and no temporary file stays behind.
TEST_F(PaymentTest, AKillAtAnyStepOfStoringAPaymentLosesNoReportAndDoublesNone)
{
    struct Ended { };
    using files::testing::WriteStep;
    launch();
    ASSERT_TRUE(waitForMenus());

    // The steps of storing one payment, as the file layer sees them.
    // Only the files of Documents count: picture workers may store pictures meanwhile.
    std::mutex stepsLock;
    std::vector<std::pair<std::string, WriteStep>> steps;
    files::testing::setWriteStepHook([&](const std::string& path, WriteStep step) {
        if (!text::contains(path, "/Documents/"))
            return;
        std::lock_guard<std::mutex> guard(stepsLock);
        steps.emplace_back(std::filesystem::path(path).filename().string(), step);
    });
    const std::string first = paidResultOfNewOrder();
    steps.clear();
    EXPECT_TRUE(application().handleIncomingURL(first, kPaymentClient));
    files::testing::setWriteStepHook(nullptr);
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    // The pending report is stored first.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], std::make_pair(std::string("unupdatedOrderIds.alix"), WriteStep::TemporaryWritten));
    EXPECT_EQ(steps[1], std::make_pair(std::string("unupdatedOrderIds.alix"), WriteStep::Renamed));
    dismissAlerts();

    for (std::size_t end = 0; end < steps.size(); ++end) {
        const auto [file, step] = steps[end];
        SCOPED_TRACE(file + (step == WriteStep::Renamed ? " renamed" : " written"));
        const std::string url = paidResultOfNewOrder();
        const long long orderId = value::integerValue(app->order()["orderid"]);
        const std::string orderNo = app->order()["order_no"].get<std::string>();
        files::testing::setWriteStepHook([target = steps[end]](const std::string& path, WriteStep s) {
            if (text::contains(path, "/Documents/") &&
                std::make_pair(std::filesystem::path(path).filename().string(), s) == target)
                throw Ended{};
        });
        EXPECT_THROW(application().handleIncomingURL(url, kPaymentClient), Ended);
        files::testing::setWriteStepHook(nullptr);
        EXPECT_EQ(reportsOf(orderId), 0u);

        launchAgain();
        ASSERT_TRUE(waitForMenus());
        driver.settleWithRequests(10, 0.1);
        EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
        // From the pending list's rename on, the payment is stored as paid and still to report.
        const bool storedPaid = end >= 1;
        EXPECT_EQ(reportsOf(orderId), storedPaid ? 1u : 0u);
        EXPECT_EQ(app->isPaidHere({{"order_no", orderNo}}), storedPaid);
        EXPECT_TRUE(application().handleIncomingURL(url, kPaymentClient));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{storedPaid ? "该订单已支付" : "支付 成功！"});
        dismissAlerts();
        ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
        driver.settleWithRequests(10, 0.1);
        EXPECT_EQ(reportsOf(orderId), 1u);
        EXPECT_TRUE(server->store().order(orderId)->paid);
        EXPECT_TRUE(app->isPaidHere({{"order_no", orderNo}}));
        EXPECT_TRUE(PaidOrders::contains(PaidOrders::load(PaidOrders::filePath()), orderNo));
    }
}

// A result other than paid says what happened: the payment client's memo when it is clean text,
// else the words that client uses for the status. Nothing is recorded.
TEST_F(PaymentTest, AResultThatIsNotPaidSaysWhatHappenedInCleanWords)
{
    launch();
    const std::string base = "wxtradeportal0450://safepay/?resultStatus=";
    const struct {
        const char* name;
        std::string query;
        std::string message;
    } cases[] = {
        {"cancelled without memo", "6001", "用户中途取消"},
        {"cancelled with an empty memo", "6001&memo=", "用户中途取消"},
        {"cancelled with a blank memo", "6001&memo=%20%E3%80%80", "用户中途取消"},
        {"failed without memo", "4000", "订单支付失败"},
        {"network without memo", "6002", "网络连接出错"},
        {"processing without memo", "8000", "正在处理中"},
        {"unknown status without memo", "1234", "未知错误"},
        {"the client's own memo", "6001&memo=" + text::percentEncodeComponent("用户中途取消"), "用户中途取消"},
        {"another clean memo", "4000&memo=" + text::percentEncodeComponent("余额不足 (code 7)"), "余额不足 (code 7)"},
        {"invalid UTF-8", "6001&memo=%FF%FEabc", "用户中途取消"},
        {"a cut character", "4000&memo=%E6%94", "订单支付失败"},
        {"NUL inside", "6001&memo=%E6%94%AF%00%E4%BB%98", "用户中途取消"},
        {"escape sequence", "4000&memo=%1B%5B31m%E5%A4%B1%E8%B4%A5", "订单支付失败"},
        {"line break", "4000&memo=a%0Ab", "订单支付失败"},
        {"direction override", "6001&memo=abc%E2%80%AEdef", "用户中途取消"},
        {"over long", "6001&memo=" + std::string(201, 'x'), "用户中途取消"},
        {"long but within", "6001&memo=" + std::string(200, 'x'), std::string(200, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->order() = {{"state", "1"}, {"orderid", "5"}, {"order_no", "N5"}};
        EXPECT_FALSE(application().handleIncomingURL(base + c.query, kPaymentClient));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
        ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
        EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->title(), "提示");
        dismissAlerts();
        EXPECT_EQ(app->order()["state"], "0");
        EXPECT_TRUE(app->unupdatedOrderIds().empty());
    }
}

// A full disk as a payment is stored: nothing is written (the files keep "not yet paid here" and
// what they held), the user is told, the report goes out at once, and the order counts as paid for
// the rest of the run.
TEST_F(PaymentTest, AFullDiskWhileStoringAPaymentIsToldAndLosesNothingStored)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    const std::string url = paidResultOfNewOrder();
    const long long orderId = value::integerValue(app->order()["orderid"]);
    const std::string orderNo = app->order()["order_no"].get<std::string>();
    const auto storedOrder = files::readWhole(PayingOrder::filePath());
    ASSERT_TRUE(storedOrder);
    // The portal holds its answer, so that the report's confirmation writes nothing meanwhile.
    addFault("Upgradeorders", peers::FaultKind::Stall, 0);
    std::vector<std::pair<LogLevel, std::string>> lines;
    auto previous = logging::setSink([&](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    files::testing::setWriteFailure(
        [](const std::string& path) { return text::contains(path, "/Documents/") ? ENOSPC : 0; });
    EXPECT_TRUE(application().handleIncomingURL(url, kPaymentClient));
    EXPECT_EQ(alertMessages(),
              (std::vector<std::string>{"支付 成功！", "支付记录未能保存到本机，请保持网络连接，直到订单状态更新"}));
    driver.advance(1);
    screenshot("payment_not_stored.png");
    ASSERT_TRUE(waitForRequests("Upgradeorders", 1));
    EXPECT_EQ(reportsOf(orderId), 1u);
    EXPECT_TRUE(app->isPaidHere({{"order_no", orderNo}}));
    EXPECT_EQ(files::readWhole(PayingOrder::filePath()), storedOrder);
    EXPECT_FALSE(files::exists(AppDelegate::unupdatedOrderIdsPath()));
    EXPECT_FALSE(files::exists(PaidOrders::filePath()));
    EXPECT_TRUE(leftovers().empty());
    // One warning for the one write tried; the paid state is not stored without its report.
    std::vector<std::string> warnings;
    for (const auto& [level, line] : lines)
        if (level >= LogLevel::Warning && text::contains(line, "could not store"))
            warnings.push_back(line);
    EXPECT_EQ(warnings, std::vector<std::string>{"could not store unupdatedOrderIds.alix: No space left on device"});
    files::testing::setWriteFailure(nullptr);
    logging::setSink(std::move(previous));
    server->faults().clear();
    server->releaseStalled();
    // The portal accepts: the payment is known there, and the run goes on knowing it paid.
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_TRUE(server->store().order(orderId)->paid);
    EXPECT_TRUE(app->isPaidHere({{"order_no", orderNo}}));
}

// The buy-now road by taps, from the supply tab to the payment application's Pay and back in the
// client with the order paid (the tours' buy road).
constexpr const char* kBuyAndPay = R"(tap 供求
expect 绿茶
tap 绿茶
expect 西湖龙井
tap 西湖龙井
expect 西湖龙井 一级 250克
tap 西湖龙井 一级 250克
expect 价格：
drag 200,455 200,455
expect 选择商品属性
tap 250克
tap 礼盒装
tap #8104
type \b3
tap #8103
expect 登 录
tap #10000
type 13800138000
tap #10001
type demo123456
tap #1001
expect 选择商品属性
tap #8103
expect 选择配送地址
tap #10000
type 王小明
tap #10001
type 13800138000
tap 选择配送省市区
expect 完成
drag 300,242 300,242
tap #30000
type 龙井路1号
tap #30001
type 310000
tap #8105
expect 请选择支付方式
drag 82,155 82,155
expect 金额: 560.50 元
tap 发送
expect 支付 成功！
tap 确定
expect 该订单已支付
)";

// The member centre of the More tab, with the member logged in there.
constexpr const char* kLogIn = R"(tap #15
expect version:2.0.2
tap #1000
expect 输入您的手机号码
tap #10000
type 13800138000
tap #10001
type demo123456
tap #1001
expect 会员中心
)";

// An order paid on this device, with the portal refusing to hear of it, is never offered for
// payment again: not after a cart check-out has replaced the order held in memory, not in a detail
// opened from the order list (which still lists it as to be paid), and not after a restart. Once
// the portal accepts the report and its list shows the order paid, the device forgets it.
TEST_F(PaymentTest, APaidOrderIsNotOfferedForPaymentAgainAfterACheckOutOrARestart)
{
    addFault("Upgradeorders", peers::FaultKind::Flag0, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    walk(kBuyAndPay);
    ASSERT_FALSE(HasFatalFailure());
    const std::string orderNo = app->order()["order_no"].get<std::string>();
    const long long orderId = value::integerValue(app->order()["orderid"]);
    ASSERT_FALSE(orderNo.empty());
    ASSERT_TRUE(server->store().order(orderId));
    EXPECT_FALSE(server->store().order(orderId)->paid);

    // The cart's check-out replaces the order in memory; the paid order's detail offers no payment.
    walk("back\nexpect 选择配送地址\nback\nexpect 选择商品属性\nback\nexpect 价格：\nback\nback\nexpect 白茶\n");
    ASSERT_FALSE(HasFatalFailure());
    walk(std::string("tap #15\nexpect version:2.0.2\ntap #1000\nexpect 会员中心\ntap 购物车\nexpect 总金额：\n") +
         "tap 结算(3)\nexpect 选择配送地址\nback\nexpect 总金额：\nback\nexpect 会员中心\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(app->order().contains("order_no"));
    const std::size_t accounts = requestsFor("GetPayAccount").size();
    walk("tap 我的订单\nexpect 未完成\ntap 订单编号：" + orderNo +
         "\nexpect 订单详情\nshot payment_paid_order_detail.png\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    EXPECT_EQ(requestsFor("GetPayAccount").size(), accounts);

    // After a restart, with the member logged in again.
    launchAgain();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    walk(std::string(kLogIn) + "tap 我的订单\nexpect 未完成\ntap 订单编号：" + orderNo + "\nexpect 订单详情\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    EXPECT_TRUE(PaidOrders::contains(app->paidOrders(), orderNo));

    // The portal hears of it at last: its list shows the order paid, and the device lets it go.
    server->faults().clear();
    driver.advance(AppDelegate::kReportRetryLongestPause);
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_TRUE(server->store().order(orderId)->paid);
    walk("back\nexpect 未完成\nback\nexpect 会员中心\ntap 我的订单\nexpect 未完成\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(PaidOrders::contains(app->paidOrders(), orderNo));
    EXPECT_FALSE(PaidOrders::contains(PaidOrders::load(PaidOrders::filePath()), orderNo));
}

// The order buttons take one tap while their request is on its way: the order detail's 支付 asks
// once for the shop's account, the cart's 结算 starts one check-out, and the pay-way screen places
// the cart's order once. Once the answer is in, the next tap asks again.
TEST_F(PaymentTest, TheOrderButtonsSendOneRequestPerTapWhileItIsOnItsWay)
{
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    walk(std::string(kLogIn) + "tap 我的订单\nexpect 未完成\ntap .AlixPayCell\nexpect 订单详情\n");
    ASSERT_FALSE(HasFatalFailure());
    auto detail = std::dynamic_pointer_cast<OrderViewController>(topScreen());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    addFault("GetPayAccount", peers::FaultKind::Stall, 0);
    const std::size_t accounts = requestsFor("GetPayAccount").size();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    ASSERT_TRUE(waitForRequests("GetPayAccount", accounts + 1));
    driver.settle(1);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    driver.settle(1);
    EXPECT_EQ(requestsFor("GetPayAccount").size(), accounts + 1);
    // Answered (this shop has no account with the payment service, which is said): the next tap
    // asks again.
    server->faults().clear();
    server->releaseStalled();
    ASSERT_TRUE(
        driver.waitFor([&] { return detail->loadingView() && detail->loadingView()->labelText() == "加载失败"; }));
    driver.advance(3);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    ASSERT_TRUE(waitForRequests("GetPayAccount", accounts + 2));
    ASSERT_TRUE(
        driver.waitFor([&] { return detail->loadingView() && detail->loadingView()->labelText() == "加载失败"; }));
    EXPECT_FALSE(AlipayKit::currentPaymentScreen());

    // Two quick taps on 结算 push one address form (the second lands on the form sliding in).
    walk("back\nexpect 未完成\nback\nexpect 会员中心\ntap 购物车\nexpect 结算(3)\n");
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t depth = stackDepth();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("结算(3)")));
    driver.tap(host::ViewQuery::withText("结算(3)"));
    driver.advance(1);
    EXPECT_EQ(stackDepth(), depth + 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<AddressViewController>(topScreen()));

    // Two quick taps on cash on delivery place the cart's order once.
    walk(
        "tap 选择配送省市区\nexpect 完成\ndrag 300,242 300,242\ntap #10000\ntype 王小明\ntap #10001\ntype 13800138000\n"
        "tap #30000\ntype 龙井路1号\ntap #30001\ntype 310000\ntap #8105\nexpect 请选择支付方式\n");
    ASSERT_FALSE(HasFatalFailure());
    addFault("ShopCarOrder", peers::FaultKind::Stall, 0);
    driver.tap(CGPointMake(160, 180));
    driver.tap(CGPointMake(160, 180));
    ASSERT_TRUE(waitForRequests("ShopCarOrder", 1));
    driver.settle(1);
    EXPECT_EQ(requestsFor("ShopCarOrder").size(), 1u);
    server->faults().clear();
    server->releaseStalled();
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"购物车信息已经成功转换成订单，即将返回到用户信息界面。"});
    EXPECT_EQ(requestsFor("ShopCarOrder").size(), 1u);
}

}  // namespace
