#pragma once
// The whole client against peers/ with the More tab in front: helpers to open its pages, to type
// into the member centre's fields as a person does (tap the field, then type), and to read what
// the portal received.
#include "app/ClientServices.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/PaywayViewController.h"
#include "screens/member/MessagesViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/UsViewController.h"
#include "screens/member/UserViewController_Shop.h"
#include "tests/app/OnlineShellFixture.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

class MemberTest : public OnlineShellTest {
protected:
    static constexpr int kMoreTab = 5;

    // peers up, the client launched, the menus in and the cover gone, the More tab in front.
    void launchOnMoreTab()
    {
        launchOnline();
        tapTab(kMoreTab);
        driver.settle(2);
    }
    // The client started again in the same home, against the same peers (a restart of the client).
    void relaunchOnMoreTab()
    {
        dismissAlerts();
        UIApplication::sharedApplication()->resetForTesting();
        app.reset();
        main.loop.runUntilIdle();
        registerTabScreens();
        ClientServices::install(*UIApplication::sharedApplication());
        launchOnMoreTab();
    }

    std::shared_ptr<MoreViewController_Shop> more() const { return root<MoreViewController_Shop>(kMoreTab); }
    std::shared_ptr<UINavigationController> moreNav() const { return app->splashMenu()->controllers()[kMoreTab]; }
    std::shared_ptr<UIViewController> top() const { return moreNav()->topViewController(); }
    template <class T> std::shared_ptr<T> topAs() const { return std::dynamic_pointer_cast<T>(top()); }

    // Taps a grid entry of the More tab and lets the push finish.
    void openEntry(int tag)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(tag)));
        driver.advance(1);
    }
    std::shared_ptr<UserViewController_Shop> openMemberCentre()
    {
        openEntry(MoreViewController_Shop::kMember);
        return topAs<UserViewController_Shop>();
    }
    // The navigation bar's back button of the page on top.
    void tapBack()
    {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }

    // Scrolls a row of a list into view and taps it.
    void tapTableRow(UITableView& table, const NSIndexPath& path)
    {
        table.scrollToRowAtIndexPath_atScrollPosition_animated(path, UITableViewScrollPosition::Middle, false);
        driver.advance(0.5);
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
        driver.advance(1);
    }
    // Swipes a row of a list sideways and taps its delete button, which must carry `title`.
    void swipeDeleteRow(UITableView& table, const NSIndexPath& path, const std::string& title)
    {
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        const CGRect f = cell->convertRect_toView(cell->bounds(), nullptr);
        host::ScriptedDriver::DragOptions options;
        options.steps = 5;
        options.seconds = 0.1;
        driver.drag({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, -80, 0, options);
        auto button = cell->deleteConfirmationButton();
        if (!button) {
            auto window = UIApplication::sharedApplication()->keyWindow();
            auto hit = window ? window->hitTest_withEvent({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, nullptr) : nullptr;
            ADD_FAILURE() << "frame " << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height
                          << " hit " << (hit ? typeid(*hit).name() : "none");
        }
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitle(), title);
        driver.tap(host::ScriptedDriver::centerOnScreen(*button));
        driver.advance(0.5);
    }

    // Taps a field and types into it, replacing what it held.
    void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
        ASSERT_TRUE(field->isFirstResponder()) << "the field did not take the keyboard";
        while (field->hasText())
            driver.type("\b");
        driver.type(text);
    }
    void tapTag(int tag)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(tag))) << tag;
        driver.advance(0.5);
    }
    // Fills the log-in form and submits it, then waits for the answer.
    void logIn(const std::shared_ptr<UserViewController_Shop>& centre, const std::string& number,
               const std::string& password)
    {
        typeInto(centre->tfAccount(), number);
        typeInto(centre->tfPassword(), password);
        const auto before = requestsFor("chklogin").size();
        tapTag(UserViewController_Shop::kTagLogin);
        ASSERT_TRUE(waitForRequests("chklogin", before + 1));
        ASSERT_TRUE(waitForAnswer(*centre));
    }
    // Until the page's request has been answered: its overlay shows what came back, or the page
    // has gone back. (The portal hashes passwords, which a slow build feels.)
    bool waitForAnswer(UserViewController_Shop& centre)
    {
        const bool answered = driver.waitFor(
            [&] {
                const std::string text = overlayText(centre);
                return !centre.navigationController() || (text != "正在登录..." && text != "正在提交...");
            },
            30);
        driver.settle(2);
        return answered;
    }
    // The overlay's current text on a screen.
    static std::string overlayText(KXViewController& screen)
    {
        auto hud = screen.loadingView();
        return hud && hud->alpha() > 0 ? hud->labelText() : "";
    }

    std::string stripY() const { return std::to_string(int(app->splashMenu()->frame().origin.y)); }
    std::string home() const { return (m_root / "home").string(); }

    // Every file under the application home whose name or content holds `text`.
    std::vector<std::string> filesHolding(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root / "home")) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (content.find(text) != std::string::npos ||
                entry.path().filename().string().find(text) != std::string::npos)
                out.push_back(entry.path().string());
        }
        return out;
    }

    // The cart's check-out from its settle button to the portal, as a person goes: the address
    // form (a remembered address, submitted as it is), cash on delivery on the pay-way screen. The
    // portal refuses the first placing ("提交失败"); the second tap places the order and "好的"
    // goes back to the member centre. Answers the "ShopCarOrder" requests the portal received; the
    // placed order's alert is left in <build>/screenshots/`shot`.
    std::vector<peers::RecordedRequest>
    checkOutCart(UIButton& settle, const std::function<std::shared_ptr<UIViewController>()>& topScreen,
                 const std::string& shot)
    {
        EXPECT_TRUE(plist::writeFile(AddressViewController::addressFilePath(),
                                     {{"consignee", "王小明"},
                                      {"mobile", "13800138000"},
                                      {"street", "龙井路1号"},
                                      {"zipcode", "310000"},
                                      {"province", "浙江省"},
                                      {"city", "杭州市"},
                                      {"district", "西湖区"},
                                      {"provinceId", "33"},
                                      {"cityId", "3301"},
                                      {"districtId", "330106"}}));
        driver.tap(host::ScriptedDriver::centerOnScreen(settle));
        driver.advance(1);
        EXPECT_TRUE(std::dynamic_pointer_cast<AddressViewController>(topScreen()));
        EXPECT_TRUE(driver.tap(host::ViewQuery::withTag(AddressViewController::kSubmitTag)));
        driver.advance(1);
        auto payway = std::dynamic_pointer_cast<PaywayViewController>(topScreen());
        if (!payway) {
            ADD_FAILURE() << "no pay-way screen";
            return {};
        }
        // A cart check-out offers cash on delivery only.
        std::shared_ptr<UIView> cash;
        for (const auto& v : payway->view()->subviews().front()->subviews())
            if (std::dynamic_pointer_cast<UIButton>(v) && v->tag() == PaywayViewController::kCashButton)
                cash = v;
        if (!cash) {
            ADD_FAILURE() << "no cash-on-delivery button";
            return {};
        }
        peers::Fault refusal;
        refusal.target = "ShopCarOrder";
        refusal.kind = peers::FaultKind::Flag0;
        refusal.msg = "帐号不存在";
        refusal.times = 1;
        server->faults().add(refusal);
        const auto before = requestsFor("ShopCarOrder").size();
        driver.tap(host::ScriptedDriver::centerOnScreen(*cash));
        EXPECT_TRUE(waitForRequests("ShopCarOrder", before + 1));
        EXPECT_TRUE(driver.waitFor([&] { return overlayText(*payway) == "提交失败"; }));
        EXPECT_TRUE(alertMessages().empty());
        driver.advance(3);
        driver.tap(host::ScriptedDriver::centerOnScreen(*cash));
        EXPECT_TRUE(waitForRequests("ShopCarOrder", before + 2));
        EXPECT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"购物车信息已经成功转换成订单，即将返回到用户信息界面。"});
        screenshot(shot);
        EXPECT_TRUE(driver.tap(host::ViewQuery::withText("好的")));
        driver.advance(1);
        auto placed = requestsFor("ShopCarOrder");
        return {placed.begin() + long(before), placed.end()};
    }
    // A "ShopCarOrder" as the portal must receive it: the account number and access key of every
    // request (the number as a number), the chosen cart rows, the address and the pay way.
    static void expectCartOrder(const peers::RecordedRequest& placed, const Value& cartIds)
    {
        EXPECT_TRUE(placed.args["AccountID"].is_number_integer()) << placed.args["AccountID"].dump();
        EXPECT_EQ(placed.args["AccountID"], settings::accountID());
        EXPECT_EQ(placed.args["keycode"], settings::keycode());
        EXPECT_EQ(placed.args["carid"], cartIds);
        EXPECT_EQ(placed.args["pay_way"], "货到付款");
        EXPECT_EQ(placed.args["consignee"], "王小明");
        EXPECT_EQ(placed.args["country"], "0");
        EXPECT_EQ(placed.args["district"], "330106");
        EXPECT_EQ(placed.args["address"], "龙井路1号");
    }
};
