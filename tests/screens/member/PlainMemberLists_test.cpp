// The plain family's member lists, opened from the plain member centre in the plain tab shell:
// plain rows and their heights, a shop favourite opening the plain shop page, the cart's headers
// counting their rows and its total without delivery fees, its check-out placing the order at the
// portal, and every delete sent as "delcollection" (orders by their id, a cart row by its shop),
// read where the portal received it.
#include "MemberListsRecovery.h"
#include "PlainMemberFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "payment/Money.h"
#include "peers/PortalStore.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/commerce/FavorateViewController.h"
#include "screens/commerce/OrderViewController.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController.h"
#include "ui/HomepageCell.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"

#include <gtest/gtest.h>

namespace {

using PlainLists = FavorateViewController;

// Each test starts at the member centre with the demo member logged in. openList pushes a list
// from there and waits for its answer, and backTo pops one screen and proves which one is left.
// Tests then compare three views of the same change: the rows the list holds, the request the
// portal received and what the portal's store keeps.
class PlainMemberListsTest : public PlainMemberTest {
protected:
    // The order matters: the centre exists only once the member row is tapped, logIn needs the
    // centre, and the account number can be read only after the log-in. A fatal failure here makes
    // gtest skip the test body.
    void SetUp() override
    {
        launchPlainOnMore();
        tapRow("会员");
        centre = std::dynamic_pointer_cast<UserViewController>(plainTop());
        ASSERT_TRUE(centre);
        logIn(centre, peers::PeersOptions().demoUser, peers::PeersOptions().demoPassword);
        ASSERT_EQ(centre->state(), UserViewController::kMemberHome);
        driver.advance(2.5);
        member = app->userId();
    }
    // Taps a row of the member home and waits for the list's first answer.
    std::shared_ptr<PlainLists> openList(const char* caption, const char* operate)
    {
        // Counted before the tap, because several lists share one operate. With one
        // "showcollection" already logged, the next opening waits for the second instead of being
        // satisfied by the old one.
        const auto before = requestsFor(operate).size();
        // EXPECT instead of ASSERT, since gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(driver.tap(host::ViewQuery::withText(caption))) << caption;
        driver.advance(1);
        EXPECT_TRUE(waitForRequests(operate, before + 1));
        driver.settleWithRequests(10, 0.2);
        driver.advance(1);  // the overlay fades out
        // Null when the top screen is of another type, so callers assert the pointer before using
        // it.
        return std::dynamic_pointer_cast<PlainLists>(plainTop());
    }
    // Compares the very instance, not just its type. A failed ASSERT leaves this helper only; the
    // calling test carries on.
    void backTo(const std::shared_ptr<UIViewController>& screen)
    {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
        ASSERT_EQ(plainTop(), screen);
    }
    // Asks the list in its role as data source, so rows scrolled out of sight count too.
    static long rows(PlainLists& list, long section = 0)
    {
        return list.tableView_numberOfRowsInSection(list.tableView().get(), section);
    }
    static long sections(PlainLists& list) { return list.numberOfSectionsInTableView(list.tableView().get()); }
    // A table hands out cells only for rows on show. For others this gives -1, which matches no
    // real height, so the comparison fails without a null being followed.
    static double cellHeight(const PlainLists& list, const NSIndexPath& path)
    {
        auto cell = list.tableView()->cellForRowAtIndexPath(path);
        return cell ? cell->frame().size.height : -1;
    }

    std::shared_ptr<UserViewController> centre;
    // 0 until SetUp has logged in; afterwards the key for looking into the portal's store.
    long long member = 0;
};

TEST_F(PlainMemberListsTest, RowHeightsOfThePlainLists)
{
    // The other tests measure real cells for five of these kinds; the 63 of the demands is checked
    // here only.
    const std::vector<std::pair<int, double>> table{{PlainLists::kProducts, 80}, {PlainLists::kDemands, 63},
                                                    {PlainLists::kNews, 80},     {PlainLists::kShops, 95},
                                                    {PlainLists::kOrders, 80},   {PlainLists::kCart, 80}};
    for (const auto& [kind, height] : table)
        EXPECT_EQ(PlainLists::plainRowHeightFor(kind), height) << kind;
}

TEST_F(PlainMemberListsTest, FavouritesInPlainRowsOpenTheItemAndThePlainShopPage)
{
    // The three favourites lists send the same operate and differ only in Type: 1, 3 and 4. The
    // last logged request is therefore the one of the list just opened.
    auto products = openList("产品收藏", "showcollection");
    ASSERT_TRUE(products);
    EXPECT_EQ(products->title(), "产品收藏");
    ASSERT_EQ(rows(*products), 10);
    EXPECT_EQ(requestsFor("showcollection").back().args["Type"], 1);
    auto row = products->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<ProductCell>(row));
    EXPECT_EQ(cellHeight(*products, {0, 0}), 80);
    driver.advance(1);
    screenshot("plain_member_lists.png");
    tapTableRow(*products->tableView(), {0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<DetailViewController_Shop>(plainTop()));
    backTo(products);
    backTo(centre);

    // News favourites: the plain news row, the headline picture for any non-zero "headed".
    auto news = openList("资讯收藏", "showcollection");
    ASSERT_TRUE(news);
    EXPECT_EQ(requestsFor("showcollection").back().args["Type"], 3);
    ASSERT_GE(rows(*news), 1);
    auto newsRow = std::dynamic_pointer_cast<HomepageCell>(news->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(newsRow);
    EXPECT_EQ(cellHeight(*news, {0, 0}), 80);
    // The expectation comes from the row's own data, so it holds for whichever news item is first:
    // 0 expects no picture, 1 or 2 expects one.
    const bool headed = value::integerValue(news->dataSource()[0]["headed"]) != 0;
    EXPECT_EQ(bool(newsRow->ivMark()->image()), headed);
    backTo(centre);

    auto shops = openList("商铺收藏", "showcollection");
    ASSERT_TRUE(shops);
    EXPECT_EQ(requestsFor("showcollection").back().args["Type"], 4);
    ASSERT_GE(rows(*shops), 1);
    auto shopRow = shops->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<ShopCell>(shopRow));
    EXPECT_EQ(cellHeight(*shops, {0, 0}), 95);
    EXPECT_TRUE(shopRow->accessoryView());
    tapTableRow(*shops->tableView(), {0, 0});
    ASSERT_TRUE(std::dynamic_pointer_cast<ShopViewController>(plainTop()));
    backTo(shops);

    // A shop favourite deleted: "delcollection" with the shop's id, the row gone.
    const Value shop = shops->dataSource()[0];
    // Row and count are both taken before the swipe: once the delete lands, index 0 is another
    // shop or none at all.
    const long before = rows(*shops);
    swipeDeleteRow(*shops->tableView(), {0, 0}, "删除");
    ASSERT_TRUE(waitForRequests("delcollection", 1));
    // The request reaching the portal does not mean the list has handled the answer, so the row
    // count is polled.
    EXPECT_TRUE(driver.waitFor([&] { return rows(*shops) == before - 1; }));
    const auto args = requestsFor("delcollection").back().args;
    EXPECT_EQ(args["SubjectId"], shop["shopId"].get<std::string>());
    // Compared as text, while the fetch above was compared with the number 4.
    EXPECT_EQ(args["Type"], "4");
    EXPECT_EQ(rows(*shops), before - 1);
    // Holds only while the list shows all the member's shops at once: with 12 stored and 10 shown,
    // 11 would be left against an expected 9.
    EXPECT_EQ(server->store().favourites(member, 4).size(), std::size_t(before - 1));
}

TEST_F(PlainMemberListsTest, AnOrderOpensItsDetailAndIsDeletedByDelcollection)
{
    auto orders = openList("我的订单", "OrderLists");
    ASSERT_TRUE(orders);
    const long before = rows(*orders);
    // Two are needed: the first order is opened, the second deleted.
    ASSERT_GE(before, 2);
    EXPECT_EQ(cellHeight(*orders, {0, 0}), 80);
    tapTableRow(*orders->tableView(), {0, 0});
    auto detail = std::dynamic_pointer_cast<OrderViewController>(plainTop());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->order()["orderid"], orders->dataSource()[0]["orderid"]);
    // The portal names the state of an order still to be paid online.
    EXPECT_TRUE(driver.waitFor([&] { return driver.find(host::ViewQuery::withText("等待付款")) != nullptr; }));
    backTo(orders);
    // Coming back makes the list fetch again, the first request being openList's. It must be over
    // before the fetches are counted below, or it would pass for one caused by the delete.
    ASSERT_TRUE(waitForRequests("OrderLists", 2));
    driver.settleWithRequests(10, 0.2);
    driver.advance(1);

    // A failed delete keeps the row; a good one removes it and asks for nothing more.
    const std::string orderId = orders->dataSource()[1]["orderid"].get<std::string>();
    const auto stored = server->store().orders(member, false).size();
    // (The connection closes before the portal acts; the request centre tries again, so every try.)
    addFault("delcollection", peers::FaultKind::Drop, 5);
    swipeDeleteRow(*orders->tableView(), {0, 1}, "取消");
    // Only after the failure text do the unchanged counts mean anything; earlier they would hold
    // simply because no answer had come.
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*orders) == "提交失败"; }));
    EXPECT_EQ(rows(*orders), before);
    EXPECT_EQ(server->store().orders(member, false).size(), stored);
    // Any of the five drops not used up would otherwise hit the second delete.
    server->faults().clear();
    driver.advance(3);

    // Fresh baselines, so it doesn't matter how many tries the failed delete left in the log.
    const auto fetches = requestsFor("OrderLists").size();
    const auto deletes = requestsFor("delcollection").size();
    swipeDeleteRow(*orders->tableView(), {0, 1}, "取消");
    ASSERT_TRUE(waitForRequests("delcollection", deletes + 1));
    EXPECT_TRUE(driver.waitFor([&] { return rows(*orders) == before - 1; }));
    // Gives an unwanted refetch time to turn up before the fetch count is compared.
    driver.settleWithRequests(10, 0.2);
    const auto args = requestsFor("delcollection").back().args;
    EXPECT_EQ(args["Type"], "5");
    EXPECT_EQ(args["SubjectId"], orderId);
    EXPECT_EQ(args["UserId"], std::to_string(member));
    EXPECT_TRUE(requestsFor("DelOrder").empty());
    EXPECT_EQ(rows(*orders), before - 1);
    EXPECT_EQ(server->store().orders(member, false).size(), stored - 1);
    EXPECT_EQ(requestsFor("OrderLists").size(), fetches);
}

TEST_F(PlainMemberListsTest, TheCartCheckOutPlacesTheOrderWithTheAccountNumberOfEveryRequest)
{
    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    // Collected before the check-out empties the cart, and turned from text into numbers, the form
    // handed to expectCartOrder.
    Value ids = Value::array();
    for (const auto& group : cart->dataSource())
        for (const auto& row : group["shopItems"])
            ids.push_back(std::stoll(row["id"].get<std::string>()));
    ASSERT_GE(ids.size(), 2u);
    const auto orders = server->store().orders(member, false).size();

    // The top screen is passed as a callable because it changes during the check-out; a pointer
    // taken now would stay on the cart.
    const auto placed = checkOutCart(
        *cart->bCheckout(), [&] { return plainTop(); }, "plain_cart_placed.png");
    // Two requests are expected, each with the whole cart and the same amount, yet the store below
    // must grow by one order only.
    ASSERT_EQ(placed.size(), 2u);
    for (const auto& request : placed) {
        expectCartOrder(request, ids);
        // The plain cart's total leaves the delivery fees to the portal.
        EXPECT_EQ(request.args["goodsamount"], Money::textFromHundredths(cart->totalHundredths()));
    }
    EXPECT_EQ(server->store().orders(member, false).size(), orders + 1);
    EXPECT_TRUE(server->store().cartRows(member).empty());
    EXPECT_EQ(plainTop(), centre);
}

TEST_F(PlainMemberListsTest, TheCartCountsItsRowsLeavesOutFeesAndDeletesAShopGroup)
{
    // A failed first fetch says so; the bar shows nothing chosen.
    addFault("ShopCarList", peers::FaultKind::Flag0);
    auto failed = openList("购物车", "ShopCarList");
    ASSERT_TRUE(failed);
    // openList waits for the request, not for a good answer, so it serves for a failed fetch too.
    EXPECT_EQ(overlayText(*failed), "加载失败");
    EXPECT_EQ(failed->lPrice()->text(), "¥0.00");
    server->faults().clear();
    driver.advance(3);
    backTo(centre);

    auto cart = openList("购物车", "ShopCarList");
    ASSERT_TRUE(cart);
    const long groups = sections(*cart);
    // One group is deleted below and at least one must remain to be totalled.
    ASSERT_GE(groups, 2);
    std::int64_t goods = 0, fees = 0;
    for (long g = 0; g < groups; ++g) {
        const Value& group = cart->dataSource()[std::size_t(g)];
        auto header = cart->tableView_viewForHeaderInSection(cart->tableView().get(), g);
        ASSERT_TRUE(header);
        std::string text;
        for (const auto& v : header->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v))
                text = label->text();
        EXPECT_EQ(text, group["companyname"].get<std::string>() + " " + std::to_string(rows(*cart, g)));
        for (const auto& row : group["shopItems"]) {
            // Price and number are both in hundredths: 12.50 taken twice is 1250 and 200, giving
            // 2500. An unreadable value counts as 0.
            const auto price = Money::hundredthsFromValue(row["goods_price"]).value_or(0);
            const auto number = Money::hundredthsFromValue(row["goods_number"]).value_or(0);
            goods += Money::multiplyHundredths(price, number).value_or(0);
            fees += Money::hundredthsFromValue(row["fee"]).value_or(0);
        }
    }
    // Without a fee in the sample, totals with and without fees would be equal and the next check
    // would prove nothing.
    EXPECT_GT(fees, 0) << "the sample cart should carry a delivery fee";
    EXPECT_EQ(cart->totalHundredths(), goods);
    EXPECT_EQ(cart->lPrice()->text(), "¥" + Money::textFromHundredths(goods));
    EXPECT_EQ(cellHeight(*cart, {0, 0}), 80);

    // A row of the second shop deleted: its shop's lines go at the portal and its group here.
    const Value line = cart->dataSource()[1]["shopItems"][0];
    const long long company = std::stoll(line["company_id"].get<std::string>());
    const auto fetches = requestsFor("ShopCarList").size();
    swipeDeleteRow(*cart->tableView(), {1, 0}, "删除");
    ASSERT_TRUE(driver.waitFor([&] { return sections(*cart) == groups - 1; }));
    driver.settleWithRequests(10, 0.2);
    const auto args = requestsFor("delcollection").back().args;
    EXPECT_EQ(args["Type"], "6");
    // The subject is the shop's number, not the row's id, which is why one swiped row takes its
    // whole group away.
    EXPECT_EQ(args["SubjectId"], line["company_id"].get<std::string>());
    EXPECT_TRUE(requestsFor("DelShopCar").empty());
    EXPECT_EQ(requestsFor("ShopCarList").size(), fetches);
    EXPECT_EQ(sections(*cart), groups - 1);
    for (const auto& row : server->store().cartRows(member))
        EXPECT_NE(row.companyId, company);
    // Added up afresh from the remaining rows: with shops at 30.00 and 12.00, deleting the second
    // must leave 3000.
    std::int64_t left = 0;
    for (const auto& group : cart->dataSource())
        for (const auto& row : group["shopItems"])
            left += Money::multiplyHundredths(Money::hundredthsFromValue(row["goods_price"]).value_or(0),
                                              Money::hundredthsFromValue(row["goods_number"]).value_or(0))
                        .value_or(0);
    EXPECT_EQ(cart->totalHundredths(), left);
    driver.settleWithRequests(10, 0.2);
    driver.advance(3);
    screenshot("plain_member_cart.png");

    // The table reaches over the bar's upper edge, yet the settle button takes a tap there.
    const CGRect settle = cart->bCheckout()->convertRect_toView(cart->bCheckout()->bounds(), nullptr);
    // Converting to a null view gives window coordinates. The tap lands 3 points below the
    // button's upper edge, in the strip the table overlaps.
    driver.tap({CGRectGetMidX(settle), CGRectGetMinY(settle) + 3});
    driver.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<AddressViewController>(plainTop()));
}

TEST_F(PlainMemberListsTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    // The shared proof gets this fixture's way of opening a list and of returning. Every opening
    // must start at the centre, since openList taps a caption of the member home.
    member_lists::proveEveryFailedOrRefusedPageIsSaidAndAskedAgain(
        walker,
        {[&](const char* caption, const char* operate) { return openList(caption, operate); }, [&] { backTo(centre); },
         "recovery_plain_"});
}

}  // namespace
