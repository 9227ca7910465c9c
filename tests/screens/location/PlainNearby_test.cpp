// The plain family's nearby tab and nearby-shop list, as the plain shell will host them: the
// search bar that always stands above the categories, the taller category rows, the plain list
// with its search at its head (always shops, remembered as product keywords), the plain pages,
// the first menus only, and the deep link landing on a category's first shop.
#include "NearbyTabFixture.h"
#include "tests/app/PagedListRecovery.h"
#include "app/KeywordHistory.h"
#include "screens/location/LBSShopViewController.h"
#include "screens/location/LBSViewController.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "app/PlainTabs.h"
#include "app/SplashViewController.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

namespace {

// In the plain tab shell, whose fourth tab is the plain nearby tab.
class PlainNearbyTest : public NearbyTabTest {
protected:
    PlainNearbyTest() { ::setenv("TRADEPORTAL_SHELL", "plain", 1); }
    ~PlainNearbyTest() override { ::unsetenv("TRADEPORTAL_SHELL"); }

    std::shared_ptr<Tab> tab() const override
    {
        return std::dynamic_pointer_cast<Tab>(app->splashController()->tabRoot(plain_tabs::kNearbyTab));
    }
    std::shared_ptr<UINavigationController> nav() const override
    {
        return app->splashController()->controllers()[plain_tabs::kNearbyTab];
    }
    void showNearbyTab() override
    {
        // The shell's launch picture, its fade and the tabs' fade-in; then a tap on the tab.
        driver.advance(SplashViewController::kLaunchSeconds + 0.3 + 1.0 + 0.1);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kNearbyTab)));
    }

    std::shared_ptr<LBSViewController> plainTab() const { return std::dynamic_pointer_cast<LBSViewController>(tab()); }
    std::shared_ptr<LBSShopViewController> plainList() const
    {
        return std::dynamic_pointer_cast<LBSShopViewController>(top());
    }
    // The plain list wherever it is in the stack: a linked shop's page may already lie on it.
    std::shared_ptr<LBSShopViewController> plainListInStack() const
    {
        for (const auto& c : nav()->viewControllers())
            if (auto list = std::dynamic_pointer_cast<LBSShopViewController>(c))
                return list;
        return nullptr;
    }
    // Taps the bar of `search`, types `keyword` and presses the search key; waits for the results.
    bool searchFor(NearbySearchViewController& screen, const std::string& keyword)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*screen.search()->searchBar()));
        if (!screen.search()->searchBar()->isFirstResponder())
            return false;
        driver.advance(0.5);
        if (!driver.type("\b" + keyword + "\n"))
            return false;
        return driver.waitFor([&] { return screen.searchState() == ListSearch::kResults; }, 20);
    }
};

TEST_F(PlainNearbyTest, TheBarStandsAboveTheCategoriesAndACategoryOpensThePlainList)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    auto t = plainTab();
    ASSERT_TRUE(t);
    // The bar is in view without a search button in the title; the categories lie under it.
    auto bar = t->search()->searchBar();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_TRUE(bar->scopeButtonTitles().empty());
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(1026)));
    // Loaded as tall as the application frame: tab bar, navigation bar and search bar off it.
    EXPECT_EQ(t->tableView()->frame(), CGRectMake(0, 44, 320, 460 - 133));
    EXPECT_EQ(t->tableView()->tableHeaderView()->frame().size.height, 49);
    EXPECT_EQ(t->flowView()->frame(), CGRectMake(0, 0, 312, 49));
    EXPECT_EQ(t->pageControl()->frame().origin.y, 34);
    EXPECT_EQ(t->tableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(t->tableView()->rectForRowAtIndexPath({0, 0}).size.height, LBSViewController::kCategoryRowHeight);
    screenshot("plain_nearby.png");

    forgetRequests();
    ASSERT_TRUE(openCategory("茶叶店"));
    ASSERT_TRUE(plainList());
    EXPECT_TRUE(t->hidesBottomBarWhenPushed());
    // The same request as the live list's.
    auto sent = newPortalRequests("LbsInterval");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["cityid"], "3301");
    EXPECT_EQ(sent[0].args["lbstypeid"], "2");
    EXPECT_EQ(sent[0].args["page"], "1");
    EXPECT_EQ(sent[0].args["ver"], "2.0.2");
    // Plain rows, 95 points high, with the distance; the bar heads the list; no search button.
    auto shops = rows();
    ASSERT_EQ(shops.size(), 10u);
    auto list = plainList();
    // The view is loaded as tall as the application frame.
    EXPECT_EQ(list->tableView()->frame().size.height, UIScreen::mainScreen().applicationFrame().size.height - 49);
    ASSERT_TRUE(list->tableHeadView());
    EXPECT_EQ(list->tableView()->tableHeaderView(), list->tableHeadView());
    EXPECT_EQ(list->search()->searchBar()->superview(), list->tableHeadView());
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(1026)));
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 0}).size.height, LBSShopViewController::kRowHeight);
    auto cell = std::dynamic_pointer_cast<ShopCell>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lName()->text(), shops[0]["name"]);
    EXPECT_EQ(cell->distance()->text(), List::calDistance(value::integerValue(shops[0]["interval"])));
    EXPECT_EQ(cell->ivLogo()->frame().size.width, 75);  // the plain look
    settle();
    driver.advance(0.5);
    screenshot("plain_nearby_shops.png");

    // A row opens the shop page; back and back: the tab's bottom-bar flag is cleared again.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(text(shops[0]["name"]))));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], shops[0]["shopId"]);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(top(), tab());
    EXPECT_FALSE(t->hidesBottomBarWhenPushed());
}

TEST_F(PlainNearbyTest, TheListsSearchAlwaysAsksForShopsAndRemembersAProductKeyword)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    auto list = plainList();
    ASSERT_TRUE(list);
    forgetRequests();
    ASSERT_TRUE(searchFor(*list, "杭州福鼎1号茶庄"));
    // The list faded out under the search; shops asked for; the keyword in the product list.
    EXPECT_EQ(list->tableView()->alpha(), 0);
    auto sent = newPortalRequests("searchs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["type"], "3");
    EXPECT_EQ(sent[0].args["keyword"], "杭州福鼎1号茶庄");
    EXPECT_EQ(app->keywords()["product"], Value::array({"杭州福鼎1号茶庄"}));
    EXPECT_TRUE(app->keywords()["shop"].empty());
    EXPECT_TRUE(std::filesystem::exists(others() + "/keywords/杭州福鼎1号茶庄.kp"));
    const auto& results = list->search()->dataSourceForSearching();
    ASSERT_FALSE(results.empty());
    auto resultsTable = list->search()->resultsTable();
    auto cell = std::dynamic_pointer_cast<ShopCell>(resultsTable->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lName()->text(), results[0]["name"]);
    ASSERT_FALSE(results[0].value("address", "").empty());
    EXPECT_EQ(cell->lPhone()->text(), results[0]["phone"]);
    EXPECT_EQ(cell->lAddress()->text(), "");
    EXPECT_EQ(resultsTable->rectForRowAtIndexPath({0, 0}).size.height, LBSShopViewController::kRowHeight);
    EXPECT_TRUE(cell->accessoryView());
    settle();
    screenshot("plain_nearby_search.png");
    // The result opens the shop page; back, then cancel brings the list back, opaque, at x 0.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(text(results[0]["name"]))));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], results[0]["shopId"]);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    list->search()->searchBarCancelButtonClicked(list->search()->searchBar().get());
    driver.advance(1);
    EXPECT_EQ(list->searchState(), ListSearch::kList);
    EXPECT_EQ(list->tableView()->alpha(), 1);
    EXPECT_EQ(list->tableView()->frame().origin.x, 0);
    EXPECT_EQ(list->search()->searchBar()->text(), "");
    EXPECT_EQ(list->search()->searchBar()->alpha(), 1);
}

TEST_F(PlainNearbyTest, TheTabsSearchAsksForProductsAndOffersTheRememberedProductKeywords)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    auto t = plainTab();
    forgetRequests();
    ASSERT_TRUE(searchFor(*t, "龙井"));
    EXPECT_EQ(t->tableView()->alpha(), 0);
    auto sent = newPortalRequests("searchs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["type"], "1");
    EXPECT_EQ(app->keywords()["product"], Value::array({"龙井"}));
    // A product found is drawn as a plain shop row with its first picture.
    const auto& results = t->search()->dataSourceForSearching();
    ASSERT_FALSE(results.empty());
    auto cell = std::dynamic_pointer_cast<ShopCell>(t->search()->resultsTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lName()->text(), results[0]["name"]);
    EXPECT_EQ(cell->imageUrl(), ProductCell::firstImageUrl(text(results[0]["imageUrls"])));
    // Cancel: the categories come back, the bar stays, emptied.
    t->search()->searchBarCancelButtonClicked(t->search()->searchBar().get());
    driver.advance(1);
    EXPECT_EQ(t->tableView()->alpha(), 1);
    EXPECT_EQ(t->search()->searchBar()->frame(), CGRectMake(0, 0, 320, 44));
    // Typing offers the remembered product keyword.
    driver.tap(host::ScriptedDriver::centerOnScreen(*t->search()->searchBar()));
    driver.advance(0.5);
    ASSERT_TRUE(driver.type("龙"));
    EXPECT_EQ(t->search()->dataSourceForHistory(), Value::array({"龙井"}));
}

TEST_F(PlainNearbyTest, OnlyTheFirstMenusCount)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    auto t = plainTab();
    const Value before = t->dataSourceForList();
    ASSERT_EQ(before.size(), 4u);
    app->menus()["lbs"]["menus"] = Value::array({{{"id", "99"}, {"Name", "新分类"}, {"Mark", ""}}});
    t->reloadMenus();
    EXPECT_EQ(t->dataSourceForList(), before);
    EXPECT_EQ(t->tableView()->numberOfRowsInSection(0), 4);
}

TEST_F(PlainNearbyTest, ADeepLinkOpensTheCategorysPlainListAndItsFirstShop)
{
    launchAt(kBeijing);
    ASSERT_TRUE(waitForCity("北京市"));
    settle();
    auto t = plainTab();
    // The link names a category by its id (茶馆, which has shops in Beijing), not by its row.
    Value category;
    for (const auto& c : t->dataSourceForList())
        if (c["Name"] == "茶馆")
            category = c;
    ASSERT_FALSE(category.is_null());
    const Value mapping = {{"type", "lbs"}, {"ceng", 2}, {"key", Value::array({category["id"]})}, {"title", "13"}};
    forgetRequests();
    // The plain shell hands a link of type "lbs" to its nearby tab.
    t->loadLinkerView(mapping);
    driver.advance(1);
    ASSERT_TRUE(plainListInStack());
    EXPECT_EQ(plainListInStack()->dataSource()["id"], category["id"]);
    // The linked request: the list's category, no shop; its first row opens half a second later
    // (on a slow machine the answer is in while the clock above still moves).
    ASSERT_TRUE(
        driver.waitFor([&] { return plainListInStack() && !plainListInStack()->dataSourceForShops().empty(); }, 20));
    settle();
    // The list's first page and the linked request, both for the category.
    const auto sent = newPortalRequests("LbsInterval");
    EXPECT_EQ(sent.size(), 2u);
    for (const auto& r : sent) {
        EXPECT_FALSE(r.args.contains("shopid"));
        EXPECT_EQ(r.args["lbstypeid"], text(category["id"]));
        EXPECT_EQ(r.args["cityid"], "1101");
        EXPECT_EQ(r.args["page"], "1");
    }
    EXPECT_TRUE(t->linkerDic().is_null());
    const Value first = plainListInStack()->dataSourceForShops()["0"];
    driver.advance(0.6);
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], first["shopId"]);
}

TEST_F(PlainNearbyTest, EveryFailedOrRefusedPageOfTheListAndBothSearchesIsSaidAndAskedAgain)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    auto searchIn = [&](NearbySearchViewController& screen, const std::string& keyword, const std::string& shots) {
        ASSERT_TRUE(searchFor(screen, keyword));
        ASSERT_EQ(screen.search()->dataSourceForSearching().size(), 10u);
        const paged_list::Search search{[&screen] { return &screen; }, [&screen] { return screen.search().get(); },
                                        [&] {
                                            driver.tap(
                                                host::ScriptedDriver::centerOnScreen(*screen.search()->searchBar()));
                                            driver.advance(0.5);
                                            driver.type("\n");
                                        }};
        for (auto fault : paged_list::everyFault())
            walker.prove(search, fault, shots + paged_list::nameOf(fault) + ".png");
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
        driver.advance(1);
    };
    // The tab's search finds shops.
    searchIn(*plainTab(), "茶", "recovery_plain_nearby_search_");

    ASSERT_TRUE(openCategory("茶叶店"));
    auto l = plainList();
    ASSERT_TRUE(l);
    const paged_list::List shops{"LbsInterval", [l] { return l.get(); }, [l] { return l->tableView().get(); },
                                 [&] { return rows().size(); }, [l] { return l->page(); }};
    for (auto fault : paged_list::everyFault())
        walker.prove(shops, fault, "recovery_plain_nearby_" + paged_list::nameOf(fault) + ".png");
    searchIn(*l, "茶", "recovery_plain_nearby_list_search_");
}

}  // namespace
