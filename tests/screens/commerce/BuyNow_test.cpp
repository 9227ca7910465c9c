// The buy-now road in the whole client against peers/, driven as a person walks it: the item
// page's buy-now button, attributes and quantity, the log-in gate, the delivery address form with
// its area picker, the pay-way screen, the stand-in payment application and the paid report. The
// signed order string is checked with the openssl command-line tool against the key peers/ made.
// Bad input (quantities, address fields, a pay account without a key), a cancelled payment, cash on
// delivery, add to cart and the order row cell are covered beside it.
#include "../home/HomeTabFixture.h"
#include "peers/PaymentKeys.h"
#include "peers/PortalStore.h"
#include "peers/SampleData.h"
#include "platform/foundation/Text.h"
#include "platform/services/AlipayKit.h"
#include "platform/services/PaymentApplicationScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/AlixPayCell.h"
#include "payment/Money.h"
#include "screens/commerce/OrderViewController.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/PayingOrder.h"
#include "screens/commerce/PaywayViewController.h"
#include "screens/commerce/PropertyViewController.h"
#include "screens/home/HomepageShell.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "tests/payment/OpenSslTool.h"
#include "ui/ThemedImage.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <fstream>

namespace {

using ::testing::ElementsAre;

class BuyNowTest : public HomeTabTest {
protected:
    void SetUp() override
    {
        launchAgainstPeers();
        ::setenv("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE", (m_root / "peers" / "keys" / "payclient.pem").c_str(), 1);
        ClientServices::install(*UIApplication::sharedApplication());
        sample = std::make_unique<peers::SampleData>(server->baseUrl());
    }
    void TearDown() override { ::unsetenv("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE"); }

    // A product of a shop that takes the payment application (every fifth shop does not), with
    // a telephone number and a list of deliverable regions (every fourth product has none).
    Value product(bool alipay = true) const
    {
        for (const auto& item : sample->searchProducts("")) {
            const long long shop = std::stoll(item["shopid"].get<std::string>());
            const long long n = std::stoll(item["id"].get<std::string>()) % 1000;
            if ((shop % 5 != 0) == alipay && n % 4 != 0 && !item["phone"].get<std::string>().empty())
                return Value::parse(item.dump());
        }
        return Value::object();
    }

    std::shared_ptr<UIViewController> top() { return navtest::stackOf(*home()).back(); }
    template <class T> std::shared_ptr<T> topAs() { return std::dynamic_pointer_cast<T>(top()); }

    // Opens the item page as the lists do and taps its buy-now (or add-to-cart) button.
    std::shared_ptr<PropertyViewController> openAttributes(const Value& item, bool buyNow = true)
    {
        auto page = alloc<DetailViewController_Shop>();
        page->initWithType_detail(DetailTypeProduct, item);
        page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(home()));
        home()->setBarHided(true);
        homepage_shell::pushPageAnimated(*home(), page);
        driver.advance(1);
        auto button = buyNow ? page->bPayImmediately() : page->bAddIntoTrolley();
        if (!button)
            return nullptr;
        driver.tap(host::ScriptedDriver::centerOnScreen(*button));
        driver.advance(1);
        auto screen = topAs<PropertyViewController>();
        if (!screen)
            return nullptr;
        // Both answers in: the options are built and the pay account is known.
        driver.waitFor([&] { return !screen->attributes().empty() && requestsFor("GetPayAccount").size() >= 1; });
        driver.settle(1);
        driver.advance(1);
        return screen;
    }

    // The option buttons of one attribute, in order.
    static std::vector<std::shared_ptr<UIButton>> options(PropertyViewController& screen, long long attribute)
    {
        std::vector<std::shared_ptr<UIButton>> out;
        for (const auto& v : screen.svContainer()->subviews())
            if (auto b = std::dynamic_pointer_cast<UIButton>(v);
                b && b->tag() != PropertyViewController::kSubmitTag && b->titleLabel()->tag() == attribute)
                out.push_back(b);
        return out;
    }
    void tapView(const std::shared_ptr<UIView>& view)
    {
        ASSERT_TRUE(view);
        driver.tap(host::ScriptedDriver::centerOnScreen(*view));
        driver.advance(0.5);
    }
    void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        ASSERT_TRUE(field);
        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
        ASSERT_TRUE(field->isFirstResponder());
        while (field->hasText())
            driver.type("\b");
        driver.type(text);
    }
    // Chooses the first option of every attribute and sets the quantity.
    void chooseAndCount(PropertyViewController& screen, const std::string& quantity)
    {
        for (const auto& attribute : screen.attributes())
            tapView(options(screen, value::integerValue(attribute["id"])).front());
        typeInto(screen.tfNumber(), quantity);
    }
    void submitAttributes()
    {
        tapView(topAs<PropertyViewController>()->bSubmit());
        driver.advance(0.5);
    }

    // The member logs in on the member centre the gate pushed.
    void logInThroughGate()
    {
        auto centre = topAs<UserViewController_Shop>();
        ASSERT_TRUE(centre) << "no member centre on top: " << typeid(*top()).name() << " "
                            << testing::PrintToString(alertMessages());
        typeInto(centre->tfAccount(), "13800138000");
        typeInto(centre->tfPassword(), "demo123456");
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(UserViewController_Shop::kTagLogin)));
        ASSERT_TRUE(driver.waitFor([&] { return topAs<PropertyViewController>() != nullptr; }, 30));
        driver.settle(2);
        driver.advance(3);
    }

    // Fills the address form as typed and picks the first region of the picker.
    void fillAddress(AddressViewController& form, const std::string& consignee, const std::string& mobile,
                     const std::string& street, const std::string& zipcode, bool pickRegion = true)
    {
        const std::pair<int, std::string> fields[] = {{AddressViewController::kConsigneeTag, consignee},
                                                      {AddressViewController::kMobileTag, mobile},
                                                      {AddressViewController::kStreetTag, street},
                                                      {AddressViewController::kZipcodeTag, zipcode}};
        for (const auto& [tag, text] : fields)
            typeIntoRow(form, tag, text);
        form.hideKeyboard();
        driver.advance(0.5);
        if (pickRegion)
            pickFirstRegion(form);
    }
    // The keyboard goes down and the row is scrolled up to the top, as a finger would; then the
    // field is tapped and typed into.
    void typeIntoRow(AddressViewController& form, int tag, const std::string& text)
    {
        form.hideKeyboard();
        driver.advance(0.5);
        form.tvAddress()->scrollToRowAtIndexPath_atScrollPosition_animated({tag / 10000 - 1, tag % 10000},
                                                                           UITableViewScrollPosition::Top, false);
        form.tvAddress()->layoutIfNeeded();
        typeInto(form.fieldWithTag(tag), text);
    }
    void pickFirstRegion(AddressViewController& form, bool expectPicker = true)
    {
        form.tvAddress()->scrollToRowAtIndexPath_atScrollPosition_animated({1, 0}, UITableViewScrollPosition::Top,
                                                                           false);
        form.tvAddress()->layoutIfNeeded();
        auto cell = form.tvAddress()->cellForRowAtIndexPath({1, 0});
        ASSERT_TRUE(cell);
        tapView(cell);
        driver.advance(1);
        if (!expectPicker) {
            EXPECT_FALSE(form.picker());
            return;
        }
        ASSERT_TRUE(form.picker()) << "no picker";
        // Done on the picker's bar.
        driver.tap(CGPointMake(300, 480 - 260 + 22));
        driver.advance(1);
    }
    void tapSubmitOf(int tag)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(tag))) << tag;
        driver.advance(1);
    }
    std::shared_ptr<UIButton> payButton(int tag)
    {
        auto screen = topAs<PaywayViewController>();
        for (const auto& v :
             screen ? screen->view()->subviews().front()->subviews() : std::vector<std::shared_ptr<UIView>>{})
            if (auto b = std::dynamic_pointer_cast<UIButton>(v); b && b->tag() == tag)
                return b;
        return nullptr;
    }
    // The whole road from the item page to the pay-way screen with quantity 3.
    void walkToPayway(const Value& item)
    {
        auto attributes = openAttributes(item);
        ASSERT_TRUE(attributes);
        chooseAndCount(*attributes, "3");
        submitAttributes();
        if (topAs<UserViewController_Shop>()) {
            logInThroughGate();
            submitAttributes();
        }
        auto form = topAs<AddressViewController>();
        ASSERT_TRUE(form) << "no address form";
        fillAddress(*form, "王小明", "13800138000", "龙井路1号", "310000");
        tapSubmitOf(AddressViewController::kSubmitTag);
        ASSERT_TRUE(topAs<PaywayViewController>()) << "no pay-way screen";
    }

    std::string payingOrderFile() const
    {
        std::ifstream in(PayingOrder::filePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<peers::SampleData> sample;
};

TEST_F(BuyNowTest, FromTheItemPageToThePaymentApplicationAndBackPaid)
{
    const Value item = product();
    ASSERT_TRUE(item.contains("id"));
    auto attributes = openAttributes(item);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->title(), "选择商品属性");
    EXPECT_TRUE(attributes->hasAlipay());
    EXPECT_EQ(app->order()["goods"][0]["goodsid"], value::integerValue(item["id"]));
    const auto attr = requestsFor("ProductAttr").back();
    EXPECT_EQ(attr.args["goodsid"], item["id"].get<std::string>());
    EXPECT_FALSE(attr.args.contains("ver"));
    EXPECT_EQ(requestsFor("GetPayAccount").back().args["type"], "alipay");

    chooseAndCount(*attributes, "3");
    EXPECT_EQ(attributes->number(), "3");
    // The product is delivered for a fee, which the order's total carries.
    const auto fee = Money::hundredthsFromText(attributes->deliveryFee());
    ASSERT_TRUE(fee);
    EXPECT_GT(*fee, 0);
    screenshot("buy_attributes.png");

    // A guest is sent to log in and comes back; the order then carries the member.
    submitAttributes();
    logInThroughGate();
    submitAttributes();
    auto form = topAs<AddressViewController>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->productId(), value::integerValue(item["id"]));
    EXPECT_GT(value::integerValue(app->order()["userid"]), 0);
    EXPECT_EQ(app->order()["goods"][0]["counts"], 3.0);
    const auto unit = Money::hundredthsFromValue(item["price"]);
    ASSERT_TRUE(unit);
    // The amount to pay: the goods and the delivery fee.
    EXPECT_EQ(app->order()["goods"][0]["price"], Money::textFromHundredths(*unit * 3));
    EXPECT_EQ(app->order()["goodsamount"], Money::textFromHundredths(*unit * 3 + *fee));

    fillAddress(*form, "王小明", "13800138000", "龙井路1号", "310000");
    EXPECT_FALSE(form->province().empty());
    EXPECT_GT(form->provinceId(), 0);
    form->tvAddress()->setContentOffset(CGPointMake(0, 0));
    driver.advance(1);
    screenshot("buy_address.png");
    tapSubmitOf(AddressViewController::kSubmitTag);
    auto payway = topAs<PaywayViewController>();
    ASSERT_TRUE(payway);
    EXPECT_EQ(app->order()["province"], form->provinceId());
    screenshot("buy_payway.png");

    // Three quick taps on the payment button place the order once.
    const std::size_t before = requestsFor("AddOrder").size();
    auto alipay = payButton(PaywayViewController::kAlipayButton);
    ASSERT_TRUE(alipay);
    for (int i = 0; i < 3; ++i)
        driver.tap(host::ScriptedDriver::centerOnScreen(*alipay));
    ASSERT_TRUE(waitForRequests("AddOrder", before + 1));
    ASSERT_TRUE(driver.waitFor([&] { return AlipayKit::currentPaymentScreen() != nullptr; }));
    driver.advance(1);
    EXPECT_EQ(requestsFor("AddOrder").size(), before + 1);
    const auto placed = requestsFor("AddOrder").back();
    EXPECT_EQ(placed.args["AccountID"], 450);
    ASSERT_EQ(placed.args["order"].size(), 1u);
    const auto& upload = placed.args["order"][0];
    EXPECT_EQ(upload["pay_way"], "alipay");
    EXPECT_EQ(upload["orderstatus"], "1");
    EXPECT_EQ(upload["goods"][0]["counts"], 3.0);
    EXPECT_EQ(upload["goodsamount"], Money::textFromHundredths(*unit * 3));
    EXPECT_EQ(upload["consignee"], "王小明");
    EXPECT_EQ(upload["province"], std::to_string(form->provinceId()));

    const std::string orderId = app->order()["orderid"].get<std::string>();
    EXPECT_EQ(app->order()["state"], "1");
    EXPECT_EQ(app->order()["pay_way"], "支付宝付款");
    // The order is on disk before the payment application answers, without the signing key.
    const std::string stored = payingOrderFile();
    EXPECT_NE(stored.find(orderId), std::string::npos);
    EXPECT_EQ(stored.find("business_private_key"), std::string::npos);

    // The signed order string, checked by openssl with the merchant's public key peers/ made.
    auto screen = AlipayKit::currentPaymentScreen();
    ASSERT_TRUE(screen);
    const std::string signedOrder = screen->orderString();
    const std::size_t cut = signedOrder.find("&sign=\"");
    ASSERT_NE(cut, std::string::npos);
    const std::string orderText = signedOrder.substr(0, cut);
    const std::size_t signStart = cut + 7;
    const std::string signature = signedOrder.substr(signStart, signedOrder.find('"', signStart) - signStart);
    EXPECT_TRUE(text::contains(orderText, "out_trade_no=\"" + app->order()["order_no"].get<std::string>() + "\""));
    EXPECT_TRUE(text::contains(orderText, "total_fee=\"" + Money::textFromHundredths(*unit * 3 + *fee) + "\""));
    EXPECT_TRUE(text::contains(signedOrder, "&sign_type=\"RSA\""));
    const auto keys = peers::PaymentKeys::loadOrCreate((m_root / "peers" / "keys").string());
    OpenSslTool tool;
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    for (std::size_t i = 0; i < keys.merchantPublicKey.size(); i += 64)
        pem += keys.merchantPublicKey.substr(i, 64) + "\n";
    pem += "-----END PUBLIC KEY-----\n";
    tool.write("merchant.pub", pem);
    tool.write("order.txt", orderText);
    tool.write("sign.b64", text::percentDecode(signature) + "\n");
    ASSERT_TRUE(tool.run("base64 -d -A -in sign.b64 -out sign.bin"));
    EXPECT_TRUE(tool.run("dgst -sha1 -verify merchant.pub -signature sign.bin order.txt"));
    tool.write("tampered.txt", orderText + " ");
    EXPECT_FALSE(tool.run("dgst -sha1 -verify merchant.pub -signature sign.bin tampered.txt"));

    // Pay: the payment application reopens the client, which reports the order paid.
    const std::size_t reports = requestsFor("Upgradeorders").size();
    tapView(screen->sendButton());
    EXPECT_THAT(alertMessages(), ElementsAre("支付 成功！"));
    ASSERT_TRUE(waitForRequests("Upgradeorders", reports + 1));
    EXPECT_EQ(requestsFor("Upgradeorders").back().args["orderid"], value::integerValue(orderId));
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    const auto row = server->store().order(value::integerValue(orderId));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->paid);
    EXPECT_EQ(row->payWay, "alipay");
    // The payment application was asked for the total the portal records.
    EXPECT_EQ(row->shippingCents, *fee);
    EXPECT_TRUE(text::contains(orderText, "total_fee=\"" + Money::textFromHundredths(row->totalCents) + "\""));

    // Paid: the pay-way screen says so and offers no payment; a tap where the button was hands
    // nothing over and uploads nothing.
    dismissAlerts();
    driver.advance(3);
    ASSERT_EQ(topAs<PaywayViewController>(), payway);
    EXPECT_TRUE(payway->showsPaid());
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("该订单已支付")));
    EXPECT_FALSE(driver.find(host::ViewQuery::withText("请选择支付方式")));
    EXPECT_TRUE(alipay->isHidden());
    screen.reset();  // the payment application's screen of the payment, gone
    driver.tap(host::ScriptedDriver::centerOnScreen(*alipay));
    driver.advance(1);
    EXPECT_FALSE(AlipayKit::currentPaymentScreen());
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(requestsFor("AddOrder").size(), before + 1);
    EXPECT_EQ(requestsFor("Upgradeorders").size(), reports + 1);
    screenshot("buy_payway_paid.png");
}

TEST_F(BuyNowTest, ACancelledPaymentLeavesTheOrderUnpaidAndPayableAgainWithoutASecondUpload)
{
    walkToPayway(product());
    ASSERT_FALSE(HasFatalFailure());
    tapView(payButton(PaywayViewController::kAlipayButton));
    ASSERT_TRUE(driver.waitFor([&] { return AlipayKit::currentPaymentScreen() != nullptr; }));
    driver.advance(1);
    const std::string orderId = app->order()["orderid"].get<std::string>();
    tapView(AlipayKit::currentPaymentScreen()->cancelButton());
    driver.settle(1);
    dismissAlerts();
    EXPECT_TRUE(app->unupdatedOrderIds().empty());
    EXPECT_TRUE(requestsFor("Upgradeorders").empty());
    ASSERT_TRUE(server->store().order(value::integerValue(orderId)));
    EXPECT_FALSE(server->store().order(value::integerValue(orderId))->paid);

    // Paying again hands the same order over; nothing is uploaded a second time.
    const std::size_t uploads = requestsFor("AddOrder").size();
    tapView(payButton(PaywayViewController::kAlipayButton));
    driver.advance(1);
    ASSERT_TRUE(AlipayKit::currentPaymentScreen());
    EXPECT_TRUE(text::contains(AlipayKit::currentPaymentScreen()->orderString(),
                               "out_trade_no=\"" + app->order()["order_no"].get<std::string>() + "\""));
    EXPECT_EQ(requestsFor("AddOrder").size(), uploads);
}

TEST_F(BuyNowTest, CashOnDeliveryPlacesACashOrderAndOffersTheOrderList)
{
    walkToPayway(product());
    ASSERT_FALSE(HasFatalFailure());
    tapView(payButton(PaywayViewController::kCashButton));
    ASSERT_TRUE(waitForRequests("AddOrder", 1));
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_THAT(alertMessages(), ElementsAre("已提交货到付款"));
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->title(), "提示");
    const auto upload = requestsFor("AddOrder").back().args["order"][0];
    EXPECT_EQ(upload["pay_way"], "cash");
    EXPECT_EQ(upload["orderstatus"], "3");
    EXPECT_EQ(app->order()["pay_way"], "货到付款");
    EXPECT_FALSE(AlipayKit::currentPaymentScreen());
    // "继续购物" goes back to the second screen of the stack.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("继续购物")));
    driver.advance(1);
    EXPECT_EQ(navtest::stackOf(*home()).size(), 2u);
}

TEST_F(BuyNowTest, AShopWithoutPaymentAccountOffersOnlyCashOnDelivery)
{
    auto attributes = openAttributes(product(false));
    ASSERT_TRUE(attributes);
    EXPECT_FALSE(attributes->hasAlipay());
    EXPECT_EQ(app->order().find("business_private_key"), app->order().end());
}

TEST_F(BuyNowTest, BadQuantitiesAreRefusedWithTheMessageAndNothingIsSent)
{
    auto attributes = openAttributes(product(), false);
    ASSERT_TRUE(attributes);
    for (const char* quantity : {"0", "-1", "99999999999", "abc", ""}) {
        SCOPED_TRACE(quantity);
        typeInto(attributes->tfNumber(), "1");
        for (const auto& attribute : attributes->attributes()) {
            auto choices = options(*attributes, value::integerValue(attribute["id"]));
            if (attributes->selectedAttributes()[value::description(attribute["id"])].empty())
                tapView(choices.front());
        }
        typeInto(attributes->tfNumber(), quantity);
        submitAttributes();
        EXPECT_THAT(alertMessages(), ElementsAre("请输入有效的购买数量"));
        dismissAlerts();
        EXPECT_TRUE(attributes->bSubmit()->isEnabled());
    }
    EXPECT_TRUE(requestsFor("AddShopCar").empty());
    EXPECT_EQ(topAs<PropertyViewController>(), attributes);

    // A whole-number quantity of 0.5 allows no option: the first attribute is reported unchosen.
    typeInto(attributes->tfNumber(), "0.5");
    submitAttributes();
    ASSERT_EQ(alertMessages().size(), 1u);
    EXPECT_TRUE(text::contains(alertMessages()[0], "属性未选择，不能进行下一步操作。"));
    dismissAlerts();
}

TEST_F(BuyNowTest, AddToCartSendsTheRowOnceAndWarnsOnASecondTry)
{
    auto attributes = openAttributes(product(), false);
    ASSERT_TRUE(attributes);
    chooseAndCount(*attributes, "9999");
    submitAttributes();
    logInThroughGate();
    EXPECT_TRUE(requestsFor("AddShopCar").empty());
    submitAttributes();
    ASSERT_TRUE(waitForRequests("AddShopCar", 1));
    ASSERT_TRUE(driver.waitFor([&] { return attributes->hasBeenAddedIntoTrolley(); }));
    const auto sent = requestsFor("AddShopCar").back();
    EXPECT_EQ(sent.args["goodsnumber"], 9999.0);
    EXPECT_EQ(sent.args["userid"], app->userId());
    EXPECT_TRUE(sent.args["goodsattr"].is_object());
    // peers/ keeps the row with the options named.
    EXPECT_EQ(server->store().cartRows(app->userId()).back().goodsAttr, "规格:250克,包装:礼盒装");
    // The order line's total for 9,999 items is exact to the cent.
    const auto unit = Money::hundredthsFromValue(app->order()["goods"][0]["unitPrice"]);
    ASSERT_TRUE(unit);
    EXPECT_EQ(app->order()["goods"][0]["price"], Money::textFromHundredths(*unit * 9999));
    driver.advance(3);
    submitAttributes();
    EXPECT_THAT(alertMessages(), ElementsAre("您已经将该产品加入到购物车，请小心操作！"));
    EXPECT_EQ(requestsFor("AddShopCar").size(), 1u);
}

// With the quantity keyboard up, a tap on submit puts the keyboard down, so that what the cart
// request brings ("提交失败", then "提交成功" on the next try) is seen and not left under it.
TEST_F(BuyNowTest, TheAddToCartOutcomeIsSeenAboveTheKeyboard)
{
    UIKeyboard::sharedKeyboard().resetForTesting();
    auto attributes = openAttributes(product(), false);
    ASSERT_TRUE(attributes);
    chooseAndCount(*attributes, "2");
    submitAttributes();
    logInThroughGate();
    auto& keyboard = UIKeyboard::sharedKeyboard();
    // The overlay's box on the screen lies wholly above the keyboard's top, or the keyboard is down.
    auto seen = [&] {
        auto hud = attributes->loadingView();
        if (!hud || hud->alpha() == 0)
            return false;
        const CGRect box = hud->convertRect_toView(hud->bounds(), nullptr);
        return !keyboard.isVisible() || CGRectGetMaxY(box) <= keyboard.frame().origin.y;
    };
    struct Try {
        peers::FaultKind fault;
        const char* outcome;
        const char* shot;
    };
    for (const Try& t : {Try{peers::FaultKind::Drop, "提交失败", "attributes_cart_failed.png"},
                         Try{peers::FaultKind::Normal, "提交成功", "attributes_cart_added.png"}}) {
        SCOPED_TRACE(t.outcome);
        typeInto(attributes->tfNumber(), "2");
        ASSERT_TRUE(keyboard.isVisible());
        addFault("AddShopCar", t.fault);
        const auto before = requestsFor("AddShopCar").size();
        tapView(attributes->bSubmit());
        ASSERT_TRUE(waitForRequests("AddShopCar", before + 1));
        ASSERT_TRUE(driver.waitFor([&] { return attributes->loadingView()->labelText() == t.outcome; }, 20));
        driver.advance(0.5);
        EXPECT_FALSE(keyboard.isVisible());
        EXPECT_TRUE(seen());
        screenshot(t.shot);
        driver.advance(3);
    }
    EXPECT_TRUE(attributes->hasBeenAddedIntoTrolley());
}

// ---- address form -------------------------------------------------------------------------------------

class AddressFormTest : public BuyNowTest {
protected:
    void SetUp() override
    {
        BuyNowTest::SetUp();
        // The keyboard is the device's, not the client's: one left up by an earlier test in this
        // program would still count as up.
        UIKeyboard::sharedKeyboard().resetForTesting();
    }
    std::shared_ptr<AddressViewController> openForm()
    {
        // The area tree a product's regions would give: one province, one city, one district.
        app->setAreas(Value::parse(R"([{"id":"33","provice":"浙江","cities":[{"id":"3301","city":"杭州",
            "districts":[{"id":"330106","district":"西湖区"}]}]},{"id":"11","provice":"北京","cities":[]}])"));
        auto form = alloc<AddressViewController>();
        form->init();
        form->setProductId(42);
        form->setHasAlipay(true);
        home()->setBarHided(true);
        homepage_shell::pushPageAnimated(*home(), form);
        driver.advance(1);
        return form;
    }
    Value storedAddress() const { return plist::readFile(AddressViewController::addressFilePath()).value_or(Value()); }
};

TEST_F(AddressFormTest, BadFieldsShowTheirMessageSendNothingAndKeepWhatWasTyped)
{
    const std::string longText(150, 'x');
    const struct {
        const char* name;
        std::string consignee, mobile, street, zipcode;
        bool region;
        const char* message;
    } cases[] = {
        {"empty consignee", "  ", "13800138000", "路1号", "310000", true, "收货人未填写，不能进行下一步操作"},
        {"mobile too short", "王", "1330000000", "路1号", "310000", true, "您输入的手机号码有误，请重新输入。"},
        {"no region", "王", "", "路1号", "310000", false, "配送地址未选择，不能进行下一步操作"},
        {"empty street", "王", "13300000000", "", "310000", true, "配送街道门牌号未填写，不能进行下一步操作"},
        {"empty postcode", "王", "", "路1号", "", true, "邮政编码未填写，不能进行下一步操作"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(AddressViewController::addressFilePath());
        auto form = openForm();
        fillAddress(*form, c.consignee, c.mobile, c.street, c.zipcode, c.region);
        tapSubmitOf(AddressViewController::kSubmitTag);
        EXPECT_THAT(alertMessages(), ElementsAre(c.message));
        dismissAlerts();
        EXPECT_EQ(topAs<AddressViewController>(), form);
        // Written before the checks: the next form shows the rejected values again.
        EXPECT_EQ(storedAddress()["street"], c.street);
        auto again = alloc<AddressViewController>();
        again->init();
        EXPECT_EQ(again->street(), c.street);
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
    EXPECT_TRUE(requestsFor("AddOrder").empty());

    // A phone pad types no letters, but a remembered address may hold them.
    ASSERT_TRUE(plist::writeFile(AddressViewController::addressFilePath(),
                                 {{"consignee", "王"},
                                  {"mobile", "abcdefghijk"},
                                  {"street", "路1号"},
                                  {"zipcode", "310000"},
                                  {"province", "浙江"},
                                  {"provinceId", "33"}}));
    auto restored = openForm();
    EXPECT_EQ(restored->mobile(), "abcdefghijk");
    tapSubmitOf(AddressViewController::kSubmitTag);
    EXPECT_THAT(alertMessages(), ElementsAre("您输入的手机号码有误，请重新输入。"));
    dismissAlerts();
    EXPECT_EQ(topAs<AddressViewController>(), restored);
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    // Over-long texts stop at each field's limit; the mobile number at 11 with its message.
    std::filesystem::remove(AddressViewController::addressFilePath());
    auto form = openForm();
    fillAddress(*form, longText, "", longText, "3100003100003", true);
    EXPECT_TRUE(alertMessages().empty());
    // A pasted number stops at 11 digits with the hint; typing on at the end is refused with it.
    typeIntoRow(*form, AddressViewController::kMobileTag, "138001380001");
    EXPECT_THAT(alertMessages(), ElementsAre("手机号11位哦"));
    dismissAlerts();
    driver.type("9");
    EXPECT_THAT(alertMessages(), ElementsAre("手机号11位哦"));
    dismissAlerts();
    EXPECT_EQ(form->consignee().size(), std::size_t(AddressViewController::kNameLength));
    EXPECT_EQ(form->street().size(), std::size_t(AddressViewController::kStreetLength));
    EXPECT_EQ(form->zipcode().size(), std::size_t(AddressViewController::kZipcodeLength));
    EXPECT_EQ(form->mobile(), "13800138000");
    EXPECT_EQ(form->regionText(), "浙江杭州西湖区");
    EXPECT_EQ(form->districtId(), 330106);
}

// A view's frame on the screen.
CGRect onScreen(const UIView& view)
{
    CGRect r = view.convertRect_toView(view.bounds(), nullptr);
    if (auto window = view.window())
        r.origin.y += window->frame().origin.y;
    return r;
}

TEST_F(AddressFormTest, WithThePhonePadUpEveryFieldAndSubmitCanBeReachedAndTheTableComesBackAfterDone)
{
    // Remembered from an earlier order, but for the mobile number.
    ASSERT_TRUE(plist::writeFile(AddressViewController::addressFilePath(),
                                 {{"consignee", "王小明"},
                                  {"street", "龙井路1号"},
                                  {"zipcode", "310000"},
                                  {"province", "浙江"},
                                  {"city", "杭州"},
                                  {"district", "西湖区"},
                                  {"provinceId", "33"},
                                  {"cityId", "3301"},
                                  {"districtId", "330106"}}));
    auto form = openForm();
    auto table = form->tvAddress();
    const double tableBottom = CGRectGetMaxY(onScreen(*table));
    const double navigationBottom = 64;
    auto& keyboard = UIKeyboard::sharedKeyboard();

    // The mobile field, tapped where it is: the phone pad comes with a bar that can put it away.
    typeInto(form->fieldWithTag(AddressViewController::kMobileTag), "13800138000");
    driver.advance(1);
    ASSERT_TRUE(keyboard.isVisible());
    ASSERT_TRUE(keyboard.keyboardView());
    EXPECT_EQ(keyboard.keyboardView()->keyboardType(), UIKeyboardType::PhonePad);
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("Done")));
    const double keyboardTop = keyboard.frame().origin.y;
    // The table's bottom inset is what the pad covers of it; the field is in view above the pad.
    EXPECT_DOUBLE_EQ(table->contentInset().bottom, tableBottom - keyboardTop);
    auto mobile = form->fieldWithTag(AddressViewController::kMobileTag);
    ASSERT_TRUE(mobile);
    EXPECT_GE(onScreen(*mobile).origin.y, navigationBottom);
    EXPECT_LE(CGRectGetMaxY(onScreen(*mobile)), keyboardTop);
    screenshot("address_phone_pad.png");

    // A finger brings the submit button up above the pad; the mobile row leaves the screen.
    driver.drag({160, keyboardTop - 10}, 0, -170, {10, 0.4, false});
    driver.advance(1);
    auto submit = driver.find(host::ViewQuery::withTag(AddressViewController::kSubmitTag));
    ASSERT_TRUE(submit);
    EXPECT_GE(onScreen(*submit).origin.y, navigationBottom);
    EXPECT_LE(CGRectGetMaxY(onScreen(*submit)), keyboardTop);
    EXPECT_TRUE(mobile->isFirstResponder());
    screenshot("address_phone_pad_submit.png");

    // Submit without putting the pad away by hand: the pad goes, the pay way comes.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(AddressViewController::kSubmitTag)));
    driver.advance(1);
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_FALSE(mobile->isFirstResponder());
    ASSERT_TRUE(topAs<PaywayViewController>());
    EXPECT_EQ(app->order()["mobile"], "13800138000");
    EXPECT_EQ(app->order()["district"], 330106);

    // Back on the form, at its top: the postcode's pad scrolls its row up; Done brings the table
    // back with the consignee and the mobile number in view.
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    typeInto(form->fieldWithTag(AddressViewController::kZipcodeTag), "310012");
    driver.advance(1);
    EXPECT_GT(table->contentOffset().y, 0);
    auto zipcode = form->fieldWithTag(AddressViewController::kZipcodeTag);
    ASSERT_TRUE(zipcode);
    EXPECT_LE(CGRectGetMaxY(onScreen(*zipcode)), keyboard.frame().origin.y);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("Done")));
    driver.advance(1);
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    for (int tag : {AddressViewController::kConsigneeTag, AddressViewController::kMobileTag}) {
        auto field = form->fieldWithTag(tag);
        ASSERT_TRUE(field) << tag;
        EXPECT_GE(onScreen(*field).origin.y, navigationBottom) << tag;
    }
    EXPECT_EQ(form->zipcode(), "310012");
    screenshot("address_after_done.png");
}

TEST_F(AddressFormTest, ARememberedAddressGoesThroughAndADamagedFileGivesAnEmptyForm)
{
    // A damaged file: the form opens empty and works.
    files::makeFolders(std::filesystem::path(AddressViewController::addressFilePath()).parent_path().string());
    std::ofstream(AddressViewController::addressFilePath()) << "<?xml version=\"1.0\"?><plist><dict><key>consignee";
    auto form = openForm();
    EXPECT_EQ(form->consignee(), "");
    EXPECT_EQ(form->regionText(), "");
    // No area tree yet: the region row says so.
    app->setAreas(Value::array());
    pickFirstRegion(*form, false);
    EXPECT_THAT(alertMessages(), ElementsAre("尚未获取到配送地区列表"));
    dismissAlerts();
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    // A good address, remembered: submitted without opening the picker it sends the kept ids.
    form = openForm();
    fillAddress(*form, "王", "13300000000", "路1号", "310000");
    tapSubmitOf(AddressViewController::kSubmitTag);
    ASSERT_TRUE(topAs<PaywayViewController>());
    EXPECT_EQ(storedAddress()["districtId"], "330106");
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    app->order() = Value::object();
    form = openForm();
    EXPECT_EQ(form->consignee(), "王");
    tapSubmitOf(AddressViewController::kSubmitTag);
    ASSERT_TRUE(topAs<PaywayViewController>());
    EXPECT_EQ(app->order()["district"], 330106);
    EXPECT_EQ(app->order()["country"], 0);
    EXPECT_EQ(app->order()["address"], "路1号");
}

// A full disk: the address typed goes on into the order, the one stored before stays, and the
// member is told the new one was not kept.
TEST_F(AddressFormTest, AnAddressThatCannotBeStoredGoesOnAndTheMemberIsTold)
{
    ASSERT_TRUE(plist::writeFile(AddressViewController::addressFilePath(),
                                 {{"consignee", "李"}, {"street", "旧路2号"}, {"zipcode", "100000"}}));
    const auto before = files::readWhole(AddressViewController::addressFilePath());
    auto form = openForm();
    fillAddress(*form, "王小明", "13800138000", "龙井路1号", "310000");
    files::testing::setWriteFailure(
        [](const std::string& path) { return path == AddressViewController::addressFilePath() ? ENOSPC : 0; });
    tapSubmitOf(AddressViewController::kSubmitTag);
    files::testing::setWriteFailure(nullptr);
    EXPECT_THAT(alertMessages(), ElementsAre("收货地址未能保存到本机，下次需要重新填写"));
    screenshot("address_not_stored.png");
    dismissAlerts();
    EXPECT_EQ(files::readWhole(AddressViewController::addressFilePath()), before);
    ASSERT_TRUE(topAs<PaywayViewController>());
    EXPECT_EQ(app->order()["address"], "龙井路1号");
    EXPECT_EQ(app->order()["consignee"], "王小明");
}

// ---- pay way ---------------------------------------------------------------------------------------------

TEST_F(BuyNowTest, OrderUploadTotalsAreExactToTheCent)
{
    auto payway = alloc<PaywayViewController>();
    payway->init();
    const Value order = {{"goods",
                          Value::array({{{"goodsid", 1}, {"counts", 1.0}, {"price", "0.10"}},
                                        {{"goodsid", 2}, {"counts", 1.0}, {"price", "0.20"}}})},
                         {"country", 0},
                         {"shippingfee", 0.0}};
    const Value upload = payway->copyOrder(order);
    EXPECT_EQ(upload["goodsamount"], "0.30");
    EXPECT_EQ(upload["country"], "0");
    EXPECT_EQ(upload["shippingfee"], "0");
    EXPECT_EQ(upload["pay_way"], "cash");
    EXPECT_EQ(payway->copyOrder({{"goods", Value::array({{{"price", "10.5"}}, {{"price", "4.25"}}})}})["goodsamount"],
              "14.75");
    Value many = Value::array();
    for (int i = 0; i < 1000; ++i)
        many.push_back({{"price", "0.10"}});
    EXPECT_EQ(payway->copyOrder({{"goods", many}})["goodsamount"], "100.00");
    // 9,999 items at 0.1 each.
    Value line = PayingOrder::startForProduct({{"id", "7"}, {"price", "0.1"}, {"shopid", "3"}}, 1, "");
    ASSERT_TRUE(PayingOrder::completeGoods(line, "7", 9999, Value::object(), 1, ""));
    EXPECT_EQ(payway->copyOrder(line)["goodsamount"], "999.90");
}

TEST_F(BuyNowTest, APayAccountWithoutKeyShowsTheOrderFailureAndHandsNothingOver)
{
    walkToPayway(product());
    ASSERT_FALSE(HasFatalFailure());
    app->order().erase("business_private_key");
    tapView(payButton(PaywayViewController::kAlipayButton));
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_THAT(alertMessages(), ElementsAre("订单生成失败，请联系软件提供商进行情况反馈，以获取更多支持"));
    EXPECT_EQ(app->order()["state"], "0");
    EXPECT_FALSE(AlipayKit::currentPaymentScreen());
    EXPECT_FALSE(std::filesystem::exists(PayingOrder::filePath()));
}

// ---- the row cell ------------------------------------------------------------------------------------------

struct CellTaps : AlixPayCellDelegate {
    std::vector<AlixPayCell*> taps;
    void buttonClickedInAlixPayCell(AlixPayCell* cell) override { taps.push_back(cell); }
};

TEST_F(BuyNowTest, TheRowCellLaysOutItsThreeKindsAndReportsCheckTaps)
{
    // The three kinds one above the other on a white sheet, as the lists show them.
    auto sheet = alloc<UIView>();
    sheet->initWithFrame(CGRectMake(0, 0, 320, 480));
    sheet->setBackgroundColor(UIColor::whiteColor());
    app->window()->addSubview(sheet);
    double y = 70;
    auto makeCell = [&](int kind) {
        auto cell = alloc<AlixPayCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, kind == 3 ? "trolleyCell" : "orderCell");
        cell->setFrame(CGRectMake(0, y, 320, kind == AlixPayCell::kOrderDetail ? 150 : 80));
        y += cell->frame().size.height + 10;
        cell->setType(kind);
        cell->lTitle()->setText("西湖龙井 一级 250克");
        sheet->addSubview(cell);
        return cell;
    };
    auto cart = makeCell(AlixPayCell::kCart);
    auto taps = std::make_shared<CellTaps>();
    cart->setDelegate(taps);
    cart->setPrice("12.00");
    cart->setCount("2");
    driver.advance(1);
    EXPECT_EQ(cart->lMore()->text(), "<font color=red>¥12.00</font> × <font color=orange>2</font>");
    EXPECT_EQ(cart->lMore()->plainText(), "¥12.00 × 2");
    EXPECT_EQ(cart->lTitle()->frame().origin.x, 90);
    tapView(cart->bSelected());
    ASSERT_EQ(taps->taps.size(), 1u);
    EXPECT_EQ(taps->taps[0], cart.get());
    const auto unchecked = cart->bSelected()->imageForState(UIControlStateNormal);
    cart->setChecked(true);
    const auto checked = cart->bSelected()->imageForState(UIControlStateNormal);
    EXPECT_NE(checked, unchecked);
    cart->setChecked(true);
    EXPECT_EQ(cart->bSelected()->imageForState(UIControlStateNormal), checked);

    auto order = makeCell(AlixPayCell::kOrder);
    order->lDate()->setText("2026-12-15 10:20");
    order->lCode()->setText("订单号：TP20261215000003");
    order->setDelegate(taps);
    order->setCount("3");
    order->setPrice("99.00");
    driver.advance(1);
    EXPECT_EQ(order->lMore()->plainText(), "总价：¥99.00 共3件商品");
    EXPECT_EQ(order->bSelected()->alpha(), 0);
    EXPECT_EQ(order->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    driver.tap(host::ScriptedDriver::centerOnScreen(*order->bSelected()));
    EXPECT_EQ(taps->taps.size(), 1u);

    auto detail = makeCell(AlixPayCell::kOrderDetail);
    detail->setHeight4OrderDetail(150);
    detail->lDate()->setText("¥5.00 × 1");
    detail->setCode("");
    detail->setPrice("5.00");
    driver.advance(1);
    EXPECT_EQ(detail->lPrice()->text(), "¥5.00");
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(detail->lPrice()->frame()), 310);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(detail->lTip()->frame()), detail->lPrice()->frame().origin.x);
    EXPECT_EQ(detail->lTip()->text(), "小计:");
    EXPECT_DOUBLE_EQ(detail->lCode()->frame().size.height, 14 - 8);
    const double priceY = detail->lPrice()->frame().origin.y;
    detail->setCode("规格:250克;包装:礼盒装;产地:杭州西湖龙井村;采摘:明前头采;工艺:手工炒制;保存:密封冷藏");
    driver.advance(1);
    EXPECT_GT(detail->lCode()->frame().size.height, 14);
    EXPECT_GT(detail->lPrice()->frame().origin.y, priceY);
    screenshot("buy_cells.png");
    sheet->removeFromSuperview();
}

}  // namespace

// ---- paying later from the order detail ------------------------------------------------------------------

namespace {

// Asks peers/ one question on a request centre of its own, as the order list would.
struct ListAsker : KXDataCenterDelegate {
    std::optional<std::string> reply;
    bool failed = false;
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string& text,
                                                                 const Value&) override
    {
        reply = text;
    }
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value&) override { failed = true; }
};

class OrderDetailTest : public BuyNowTest {
protected:
    // The member's open orders as "OrderLists" delivers them.
    Value openOrders()
    {
        auto asker = std::make_shared<ListAsker>();
        auto centre = alloc<DataCenter>();
        centre->init();
        centre->setDelegate(asker);
        PortalOperations::send(*centre, PortalOperations::orderLists(app->userId(), 1, false));
        EXPECT_TRUE(driver.waitFor([&] { return asker->reply || asker->failed; }));
        if (!asker->reply)
            return Value::array();
        const ServerReply reply = ServerReply::decode(*asker->reply, {{"operate", "OrderLists"}}, "OrderDetailTest");
        return reply.decodedMsg().is_array() ? reply.decodedMsg() : reply.msg;
    }
    Value listed(const std::string& orderId)
    {
        for (const auto& o : openOrders())
            if (o["orderid"] == orderId)
                return o;
        return Value();
    }
    // An order placed for the payment application and left unpaid (the payment cancelled).
    std::string unpaidOrder()
    {
        walkToPayway(product());
        tapView(payButton(PaywayViewController::kAlipayButton));
        EXPECT_TRUE(driver.waitFor([&] { return AlipayKit::currentPaymentScreen() != nullptr; }));
        driver.advance(1);
        if (!AlipayKit::currentPaymentScreen())
            return "";
        buyNowAmount =
            AlipayKit::orderPiece(AlipayKit::currentPaymentScreen()->orderString(), "total_fee").value_or("");
        tapView(AlipayKit::currentPaymentScreen()->cancelButton());
        driver.settle(1);
        dismissAlerts();
        return app->order()["orderid"].get<std::string>();
    }
    // What the buy-now road asked the payment application for.
    std::string buyNowAmount;
    std::shared_ptr<OrderViewController> openDetail(const Value& order)
    {
        auto detail = alloc<OrderViewController>();
        detail->initWithOrder_finshed(order, false);
        homepage_shell::pushPageAnimated(*home(), detail);
        driver.advance(1);
        // The rows are made at the first layout; their cells then animate into place.
        app->window()->layoutIfNeeded();
        driver.advance(1);
        return detail;
    }
};

TEST_F(OrderDetailTest, AnUnpaidOrderIsPaidLaterFromItsDetailAndShownPaid)
{
    const std::string orderId = unpaidOrder();
    ASSERT_FALSE(HasFatalFailure());
    // The cancelled order is still listed as payable.
    const Value order = listed(orderId);
    ASSERT_TRUE(order.is_object());
    EXPECT_TRUE(value::boolValue(order["paystatus"]));
    // Both roads ask for the total the portal records: the goods and the delivery fee.
    EXPECT_EQ(order["total_fee"], buyNowAmount);
    EXPECT_NE(order["shippingfee"], "0.00");

    app->order() = Value::object();
    auto detail = openDetail(order);
    EXPECT_EQ(detail->title(), "订单详情");
    EXPECT_EQ(detail->lPrice()->text(), order["total_fee"].get<std::string>());
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(detail->lPrice()->frame()), 300);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(detail->lSymbol()->frame()), detail->lPrice()->frame().origin.x);
    EXPECT_EQ(detail->tvOrders()->numberOfRowsInSection(2), long(order["sub"].size()));
    // peers/ named the chosen options from the product's attributes.
    EXPECT_EQ(OrderViewController::description4Attributes(order["sub"][0]["goods_attr"]), "规格:250克;包装:礼盒装");
    screenshot("order_detail.png");

    const std::size_t accounts = requestsFor("GetPayAccount").size();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    ASSERT_TRUE(waitForRequests("GetPayAccount", accounts + 1));
    EXPECT_EQ(requestsFor("GetPayAccount").back().args["companyid"], value::integerValue(order["company_id"]));
    ASSERT_TRUE(driver.waitFor([&] { return AlipayKit::currentPaymentScreen() != nullptr; }));
    driver.advance(1);
    EXPECT_EQ(app->order()["orderid"], orderId);
    EXPECT_EQ(app->order()["state"], "1");
    auto screen = AlipayKit::currentPaymentScreen();
    EXPECT_TRUE(text::contains(screen->orderString(), "out_trade_no=\"" + order["order_no"].get<std::string>() + "\""));
    EXPECT_TRUE(text::contains(screen->orderString(), "total_fee=\"" + order["total_fee"].get<std::string>() + "\""));
    EXPECT_EQ(requestsFor("AddOrder").size(), 1u);

    tapView(screen->sendButton());
    EXPECT_THAT(alertMessages(), ElementsAre("支付 成功！"));
    ASSERT_TRUE(waitForRequests("Upgradeorders", 1));
    EXPECT_EQ(requestsFor("Upgradeorders").back().args["orderid"], value::integerValue(orderId));
    ASSERT_TRUE(driver.waitFor([&] { return app->unupdatedOrderIds().empty(); }));
    EXPECT_TRUE(server->store().order(value::integerValue(orderId))->paid);
    EXPECT_FALSE(value::boolValue(listed(orderId)["paystatus"]));
    // The detail offers the paid order no more, and a detail opened from the list before the
    // list learnt of the payment does not either.
    dismissAlerts();
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    openDetail(order);
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
}

TEST_F(OrderDetailTest, AttributeTextsRowHeightsAndThePayingOrderOfTwoGoods)
{
    const Value attrs =
        Value::parse(R"([{"name":"颜色","sub":[{"name":"红"},{"name":"蓝"}]},{"name":"尺码","sub":[{"name":"L"}]}])");
    EXPECT_EQ(OrderViewController::description4Attributes(attrs), "颜色:红,蓝;尺码:L");
    EXPECT_EQ(OrderViewController::description4Attributes("no array"), "");
    EXPECT_EQ(OrderViewController::heightForGoods({{"goods_name", "A"}}), 80);
    Value longAttrs = Value::array();
    for (int i = 0; i < 8; ++i)
        longAttrs.push_back(
            {{"name", "属性" + std::to_string(i)}, {"sub", Value::array({{{"name", "很长的选项名称"}}})}});
    EXPECT_GT(OrderViewController::heightForGoods({{"goods_attr", longAttrs}}), 88);

    // No pay button for an order that is not payable; no goods rows without "sub".
    auto detail = openDetail({{"paystatus", false}, {"total_fee", "1234.5"}, {"company_id", "3"}});
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    EXPECT_EQ(detail->tvOrders()->numberOfRowsInSection(2), 0);
    EXPECT_EQ(detail->lPrice()->text(), "1234.50");
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    // Two goods: names joined by a blank, each with its attributes in brackets.
    detail =
        openDetail({{"paystatus", true},
                    {"order_no", "TP1"},
                    {"total_fee", "3.00"},
                    {"company_id", "5"},
                    {"sub",
                     Value::array({{{"goods_name", "A"}},
                                   {{"goods_name", "B"},
                                    {"goods_attr", Value::parse(R"([{"name":"colour","sub":[{"name":"red"}]}])")}}})}});
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(OrderViewController::kPayButtonTag)));
    EXPECT_EQ(app->order()["goodsname"], "A B");
    EXPECT_EQ(app->order()["desc"], "A() B(colour:red)");
    EXPECT_EQ(app->order()["goodsamount"], "3.00");
    // Shop 5 takes no payment application: its account request fails and says so.
    ASSERT_TRUE(
        driver.waitFor([&] { return detail->loadingView() && detail->loadingView()->labelText() == "加载失败"; }));
}

}  // namespace
