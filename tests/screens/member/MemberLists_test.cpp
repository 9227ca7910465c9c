// The member's lists in the whole client against peers/: favourites with their pages, the cart
// with its check marks, total and check-out (the order placed at the portal), the orders with the order detail; the
// first and next pages under faults, and deletes that fail or succeed. Driven as a person does, from the member
// centre's rows; the arguments are read where the portal received them.
#include "MemberListsFixture.h"
#include "MemberListsRecovery.h"
#include "platform/foundation/Log.h"
#include "tests/app/PagedListRecovery.h"
#include "peers/PortalStore.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/AlixPayCell.h"
#include "screens/commerce/FavorateViewController_Shop.h"
#include "payment/Money.h"
#include "screens/commerce/OrderViewController.h"
#include "screens/pages/DetailViewController_Shop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST_F(MemberListsTest, FavouritesPageOnAndOpenTheItemPage)
{
    auto list = openList("产品收藏", "showcollection");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "产品收藏");
    ASSERT_EQ(rows(*list), 10);
    auto first = requestsFor("showcollection").back().args;
    EXPECT_EQ(first["CuserId"], member);
    EXPECT_EQ(first["Type"], 1);
    EXPECT_EQ(first["page"], "1");
    EXPECT_FALSE(first.contains("ver"));
    screenshot("favourites.png");

    pullUp(*list);
    ASSERT_TRUE(waitForRequests("showcollection", 2));
    driver.settleWithRequests(20, 0.1);
    EXPECT_EQ(requestsFor("showcollection").back().args["page"], "2");
    EXPECT_EQ(rows(*list), 20);
    EXPECT_EQ(list->page(), 2);

    // A next page that fails keeps what is shown, and the page number.
    addFault("showcollection", peers::FaultKind::Flag0);
    pullUp(*list);
    driver.settleWithRequests(10, 0.2);
    EXPECT_EQ(requestsFor("showcollection").back().args["page"], "3");
    EXPECT_EQ(rows(*list), 20);
    EXPECT_EQ(list->page(), 2);

    list->tableView()->setContentOffset(CGPointZero);
    driver.advance(0.5);
    const Value record = list->dataSource()[0];
    tapRow(*list, {0, 0});
    auto page = topAs<DetailViewController_Shop>();
    ASSERT_TRUE(page);
    tapBack();
    EXPECT_EQ(top(), list);
}

TEST_F(MemberListsTest, AFirstFavouritesPageThatFailsShowsTheMessage)
{
    addFault("showcollection", peers::FaultKind::SoapFault);
    auto list = openList("产品收藏", "showcollection");
    ASSERT_TRUE(list);
    EXPECT_EQ(overlayText(*list), "加载失败");
    EXPECT_EQ(rows(*list), 0);
}

TEST_F(MemberListsTest, AFailingDeleteLeavesTheRowAndASucceedingOneRemovesIt)
{
    auto list = openList("商铺收藏", "showcollection");
    ASSERT_TRUE(list);
    ASSERT_GE(rows(*list), 1);
    const Value shop = list->dataSource()[0];
    const long before = rows(*list);
    ASSERT_EQ(server->store().favourites(member, 4).size(), std::size_t(before));

    // The connection closes before the portal acts: nothing is deleted anywhere.
    // (The request centre tries a dropped connection again, so every try is dropped.)
    addFault("delcollection", peers::FaultKind::Drop, 5);
    deleteRow(*list, 0, "删除");
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*list) == "提交失败"; }));
    EXPECT_EQ(rows(*list), before);
    EXPECT_EQ(server->store().favourites(member, 4).size(), std::size_t(before));

    server->faults().clear();
    driver.advance(3);
    const auto tries = requestsFor("delcollection").size();
    deleteRow(*list, 0, "删除");
    ASSERT_TRUE(waitForRequests("delcollection", tries + 1));
    EXPECT_TRUE(driver.waitFor([&] { return rows(*list) == before - 1; }));
    const auto args = requestsFor("delcollection").back().args;
    EXPECT_EQ(args["SubjectId"], shop["shopId"].get<std::string>());
    EXPECT_EQ(args["Type"], "4");
    EXPECT_EQ(args["UserId"], std::to_string(member));
    EXPECT_EQ(rows(*list), before - 1);
    EXPECT_EQ(server->store().favourites(member, 4).size(), std::size_t(before - 1));
}

TEST_F(MemberListsTest, CartChooseRowsAndCheckOutThroughTheAddressForm)
{
    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    ASSERT_EQ(requestsFor("ShopCarList").back().args["userid"], member);
    const long groups = cart->numberOfSectionsInTableView(cart->tableView().get());
    ASSERT_GE(groups, 2);
    long all = 0;
    for (long g = 0; g < groups; ++g)
        all += rows(*cart, g);
    // Every row starts chosen; the settle button counts them.
    EXPECT_EQ(cart->allSelection(), 1);
    EXPECT_EQ(cart->bCheckout()->currentTitle(), "结算(" + std::to_string(all) + ")");
    screenshot("cart.png");

    // Clearing the first row's check mark takes its share off the total.
    const std::int64_t total = cart->totalHundredths();
    auto cell = std::dynamic_pointer_cast<AlixPayCell>(cart->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell->bSelected()));
    driver.advance(1);
    EXPECT_EQ(cart->allSelection(), 2);
    EXPECT_LT(cart->totalHundredths(), total);
    EXPECT_EQ(cart->bCheckout()->currentTitle(), "结算(" + std::to_string(all - 1) + ")");
    EXPECT_EQ(cart->lPrice()->text(), "¥" + Money::textFromHundredths(cart->totalHundredths()));

    // Check-out: the chosen rows' ids in the paying order, then the address form.
    driver.tap(host::ScriptedDriver::centerOnScreen(*cart->bCheckout()));
    driver.advance(1);
    ASSERT_TRUE(topAs<AddressViewController>());
    const Value& order = app->order();
    EXPECT_EQ(order["userid"], Value(member));
    EXPECT_EQ(order["goodsamount"], Value(Money::textFromHundredths(cart->totalHundredths())));
    EXPECT_EQ(order["carid"].size(), std::size_t(all - 1));
    const auto fetches = requestsFor("ShopCarList").size();
    tapBack();
    EXPECT_EQ(top(), cart);
    EXPECT_TRUE(waitForRequests("ShopCarList", fetches + 1));

    // Nothing chosen: the alert, and no form.
    driver.settleWithRequests(10, 0.2);
    driver.tap(
        host::ScriptedDriver::centerOnScreen(*cart->bSelectAll()));  // all → none? (all chosen again after the fetch)
    driver.advance(0.5);
    if (cart->allSelection() != 0) {
        driver.tap(host::ScriptedDriver::centerOnScreen(*cart->bSelectAll()));
        driver.advance(0.5);
    }
    EXPECT_EQ(cart->lPrice()->text(), "¥0.00");
    EXPECT_EQ(cart->bCheckout()->currentTitle(), "结算");
    driver.tap(host::ScriptedDriver::centerOnScreen(*cart->bCheckout()));
    driver.advance(1);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"您尚未选择要购买的商品，不能进行结算操作！"});
    dismissAlerts();
    EXPECT_EQ(top(), cart);
}

// Every chosen row's id, as the check-out sends them.
Value chosenCartIds(const Value& groups)
{
    Value ids = Value::array();
    for (const auto& group : groups)
        for (const auto& row : group["shopItems"])
            if (row["selected"] == "1")
                ids.push_back(std::stoll(row["id"].get<std::string>()));
    return ids;
}

TEST_F(MemberListsTest, TheCartCheckOutPlacesTheOrderWithTheAccountNumberOfEveryRequest)
{
    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    const Value ids = chosenCartIds(cart->dataSource());
    ASSERT_GE(ids.size(), 2u);
    const std::string total = Money::textFromHundredths(cart->totalHundredths());
    const auto orders = server->store().orders(member, false).size();

    const auto placed = checkOutCart(
        *cart->bCheckout(), [&] { return top(); }, "cart_placed.png");
    ASSERT_EQ(placed.size(), 2u);
    for (const auto& request : placed) {
        expectCartOrder(request, ids);
        EXPECT_EQ(request.args["goodsamount"], total);
        EXPECT_EQ(request.args["shippingfee"], "0.00");
    }
    // Placed once: the portal holds one order more and the cart's rows have become it.
    EXPECT_EQ(server->store().orders(member, false).size(), orders + 1);
    EXPECT_TRUE(server->store().cartRows(member).empty());
    EXPECT_TRUE(topAs<UserViewController_Shop>());
}

// The cart's groups go to the debug log drawn by the debug dump, a line a field under its
// group's brace; the console (info and above) shows none of them.
TEST_F(MemberListsTest, TheCartsGroupsAreDumpedToTheDebugLogOnly)
{
    std::string company;
    {
        logging::Capture debugLog;
        auto cart = openList("购物车", "ShopCarList");
        ASSERT_TRUE(cart);
        ASSERT_GE(cart->dataSource().size(), 1u);
        company = cart->dataSource()[0]["companyname"].get<std::string>();
        ASSERT_FALSE(company.empty());
        const auto lines = debugLog.lines();
        auto at = std::find(lines.begin(), lines.end(), "        companyname:" + company);
        ASSERT_NE(at, lines.end()) << "no dump of the first group";
        ASSERT_GE(at - lines.begin(), 2);
        EXPECT_EQ(*(at - 1), "    {");
        EXPECT_EQ(*(at - 2), "[");
        EXPECT_NE(std::find(at, lines.end(), "        shopItems:"), lines.end());
        tapBack();
    }
    logging::Capture console;
    logging::setMinimumLevel(LogLevel::Info);
    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->dataSource()[0]["companyname"], company);
    for (const auto& line : console.lines())
        EXPECT_EQ(line.find(company), std::string::npos) << line;
}

TEST_F(MemberListsTest, ACartRowDeletedLeavesTheCartAndTheCartIsFetchedAgain)
{
    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    const long groups = cart->numberOfSectionsInTableView(cart->tableView().get());
    ASSERT_GE(groups, 2);
    const std::string cartId = cart->dataSource()[1]["shopItems"][0]["cartid"].get<std::string>();
    const auto lines = server->store().cartRows(member).size();

    // A delete whose connection drops leaves the row where it was.
    addFault("DelShopCar", peers::FaultKind::Drop, 5);
    deleteRow(*cart, 0, "删除", 1);
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*cart) == "提交失败"; }));
    EXPECT_EQ(cart->numberOfSectionsInTableView(cart->tableView().get()), groups);
    EXPECT_EQ(server->store().cartRows(member).size(), lines);
    server->faults().clear();
    driver.advance(3);

    const auto fetches = requestsFor("ShopCarList").size();
    deleteRow(*cart, 0, "删除", 1);
    ASSERT_TRUE(waitForRequests("ShopCarList", fetches + 1));
    driver.settleWithRequests(20, 0.1);
    const auto args = requestsFor("DelShopCar").back().args;
    EXPECT_EQ(args["shopcarid"], nlohmann::ordered_json::array({cartId}));
    EXPECT_EQ(server->store().cartRows(member).size(), lines - 1);
    EXPECT_EQ(cart->numberOfSectionsInTableView(cart->tableView().get()), groups - 1);
}

// The cart is not pulled: it is fetched when it opens, after a deleted row and when the address
// form pushed from it goes back. Each of these fetches, failed on its way or refused by the
// portal, is said over the rows already shown (the bar recomputed from them); nothing is asked
// again by itself; the next opening brings the portal's cart.
TEST_F(MemberListsTest, AFailedOrRefusedCartFetchIsSaidAndTheNextOpeningBringsTheCart)
{
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    std::shared_ptr<Lists> cart;
    const auto lines = [&] {
        long n = 0;
        for (const auto& group : cart->dataSource())
            n += long(group["shopItems"].size());
        return n;
    };
    const auto chosen = [&] {
        long n = 0;
        for (const auto& group : cart->dataSource())
            for (const auto& row : group["shopItems"])
                n += row["selected"] == "1" ? 1 : 0;
        return n;
    };
    const auto open = [&] {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("购物车")));
        driver.advance(1);
        cart = topAs<Lists>();
        ASSERT_TRUE(cart);
    };
    const struct Road {
        const char* name;
        std::function<void()> fetch;
        // Rows the screen shows afterwards: none on a new screen, else the rows before less one deleted.
        bool opens;
        long deleted;
    } roads[] = {
        {"opening",
         [&] {
             tapBack();
             open();
         },
         true, 0},
        {"address_form",
         [&] {
             driver.tap(host::ScriptedDriver::centerOnScreen(*cart->bCheckout()));
             driver.advance(1);
             ASSERT_TRUE(topAs<AddressViewController>());
             tapBack();
         },
         false, 0},
        {"deleted_row", [&] { deleteRow(*cart, 0, "删除", 0); }, false, 1},
    };

    open();
    for (const auto kind : {peers::FaultKind::Drop, peers::FaultKind::Flag0}) {
        const std::string kindName = kind == peers::FaultKind::Drop ? "failed" : "refused";
        for (const auto& road : roads) {
            SCOPED_TRACE(kindName + " " + road.name);
            driver.settleWithRequests(20, 0.2);
            driver.advance(2.5);
            ASSERT_EQ(top(), cart);
            const long before = lines();
            ASSERT_GT(before, 0);
            peers::Fault fault;
            fault.target = "ShopCarList";
            fault.kind = kind;
            fault.times = 0;  // until cleared: libcurl sends a dropped request once more
            server->faults().add(fault);
            const long long asked = walker.lastSeq();
            road.fetch();
            ASSERT_TRUE(driver.waitFor([&] { return !walker.requests("ShopCarList", asked).empty(); }, 20));
            ASSERT_TRUE(driver.waitFor([&] { return paged_list::Walker::saysFailed(cart.get()); }, 20))
                << overlayText(*cart);
            const long long failed = walker.lastSeq();
            driver.advance(0.5);
            EXPECT_EQ(cart->loadingView()->mode(), ProgressHUDMode::Text);
            EXPECT_EQ(lines(), road.opens ? 0 : before - road.deleted);
            // The bar tells the rows shown.
            EXPECT_EQ(cart->bCheckout()->currentTitle(),
                      chosen() == 0 ? std::string("结算") : "结算(" + std::to_string(chosen()) + ")");
            EXPECT_EQ(cart->lPrice()->text(), "¥" + Money::textFromHundredths(cart->totalHundredths()));
            screenshot("cart_" + kindName + "_" + road.name + ".png");
            // The notice fades; nothing is asked meanwhile.
            for (int i = 0; i < 30; ++i)
                driver.advance(0.1);
            EXPECT_TRUE(walker.requests("ShopCarList", failed).empty());
            EXPECT_FALSE(paged_list::Walker::saysFailed(cart.get()));
            EXPECT_EQ(top(), cart);

            // The next opening brings the portal's cart, every row chosen.
            server->faults().clear();
            tapBack();
            open();
            ASSERT_TRUE(driver.waitFor([&] { return !walker.requests("ShopCarList", failed).empty(); }, 20));
            driver.settleWithRequests(20, 0.2);
            EXPECT_EQ(lines(), long(server->store().cartRows(member).size()));
            EXPECT_GT(lines(), 0);
            EXPECT_EQ(chosen(), lines());
            EXPECT_FALSE(paged_list::Walker::saysFailed(cart.get()));
        }
    }
}

TEST_F(MemberListsTest, OrdersSegmentsOpenTheDetailAndFetchAgainOnReturn)
{
    auto list = openList("我的订单", "OrderLists");
    ASSERT_TRUE(list);
    EXPECT_EQ(requestsFor("OrderLists").back().args["type"], 1);
    EXPECT_EQ(requestsFor("OrderLists").back().args["userid"], member);
    ASSERT_GE(rows(*list), 21);
    screenshot("orders.png");

    tapRow(*list, {0, 0});
    auto detail = topAs<OrderViewController>();
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->finished());
    EXPECT_EQ(detail->order()["orderid"], list->dataSource()[0]["orderid"]);
    const auto fetches = requestsFor("OrderLists").size();
    tapBack();
    EXPECT_TRUE(waitForRequests("OrderLists", fetches + 1));
    driver.settleWithRequests(20, 0.1);

    // The finished segment.
    driver.tap(host::ScriptedDriver::centerOnScreen(*list->segmentButton(1)));
    ASSERT_TRUE(waitForRequests("OrderLists", fetches + 2));
    driver.settleWithRequests(20, 0.1);
    EXPECT_EQ(requestsFor("OrderLists").back().args["type"], 2);
    EXPECT_EQ(list->selectedIndex(), 1);
    ASSERT_GE(rows(*list), 1);

    // A failed order list empties the list.
    addFault("OrderLists", peers::FaultKind::Flag0);
    driver.tap(host::ScriptedDriver::centerOnScreen(*list->segmentButton(0)));
    ASSERT_TRUE(waitForRequests("OrderLists", fetches + 3));
    driver.settleWithRequests(20, 0.1);
    EXPECT_EQ(rows(*list), 0);
    EXPECT_EQ(overlayText(*list), "加载失败");
}

TEST_F(MemberListsTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    member_lists::proveEveryFailedOrRefusedPageIsSaidAndAskedAgain(
        walker,
        {[&](const char* caption, const char* operate) { return openList(caption, operate); }, [&] { tapBack(); },
         "recovery_"});
}

}  // namespace
