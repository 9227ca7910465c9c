// The nearby tab with the client launched against peers/: the city from the position, the
// categories and adverts, the nearby-shop list sorted by distance with its pages and the shop page
// a row opens, the city chooser, the cases where no city is known, the search, and deep links.
#include "NearbyTabFixture.h"
#include "tests/app/PagedListRecovery.h"
#include "platform/uikit/UISearchBar.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/WebViewController.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

namespace {

TEST_F(NearbyTabTest, ThePositionNamesTheCityAndACategoryListsItsShopsNearestFirst)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    EXPECT_EQ(text(tab()->cityDic()["id"]), "3301");
    EXPECT_EQ(tab()->cityName(), "杭州市");
    EXPECT_EQ(tab()->provinceName(), "浙江省");
    EXPECT_TRUE(tab()->locationManager()->isUpdating());
    // The categories and the adverts of the "lbs" section; three adverts move on by themselves.
    EXPECT_EQ(tab()->tableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(tab()->images().size(), 3u);
    ASSERT_TRUE(tab()->timer() && tab()->timer()->isValid());
    EXPECT_EQ(tab()->pageControl()->alpha(), 1);
    // The arrow follows the city button's new width.
    EXPECT_EQ(tab()->citySelectImageView()->frame().origin.x, CGRectGetMaxX(tab()->bCitySelect()->frame()) + 1);
    screenshot("nearby_tab.png");

    forgetRequests();
    ASSERT_TRUE(openCategory("茶叶店"));
    EXPECT_EQ(stripFrameY(), "480");
    // What the server received: the position as six-decimal texts, the city and the category.
    auto sent = newPortalRequests("LbsInterval");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["top"], "0");
    EXPECT_EQ(sent[0].args["latitude"], "30.274099");
    EXPECT_EQ(sent[0].args["longitude"], "120.155098");
    EXPECT_EQ(sent[0].args["cityid"], "3301");
    EXPECT_EQ(sent[0].args["lbstypeid"], "2");
    EXPECT_EQ(sent[0].args["page"], "1");

    // Ten rows, nearest first, each with its distance.
    auto shops = rows();
    ASSERT_EQ(shops.size(), 10u);
    long long last = -1;
    for (const auto& shop : shops) {
        EXPECT_EQ(shop["cityid"], "3301");
        const long long metres = value::integerValue(shop["interval"]);
        EXPECT_GE(metres, last);
        last = metres;
    }
    auto cell = std::dynamic_pointer_cast<ShopCell>(list()->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lName()->text(), shops[0]["name"]);
    EXPECT_EQ(cell->distance()->text(), List::calDistance(value::integerValue(shops[0]["interval"])));
    EXPECT_EQ(cell->distance()->frame(), CGRectMake(list()->tableView()->frame().size.width - 42, 4, 38, 12));
    settle();
    driver.advance(0.5);
    screenshot("nearby_shops.png");

    // A row opens the shop's page with its record; back returns to the list, then to the tab.
    const Value first = shops[0];
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(text(first["name"]))));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], first["shopId"]);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_TRUE(list());
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(top(), tab());
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(NearbyTabTest, TheListPagesThroughThreePagesAndReplacesItsRows)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    driver.advance(1);
    std::set<std::string> seen;
    for (const auto& shop : rows())
        seen.insert(text(shop["shopId"]));
    forgetRequests();
    // The finger pulls the list up past its end and lets go: the next page replaces the rows.
    const host::ScriptedDriver::DragOptions slow{20, 0.6, false};
    auto pullUp = [&] {
        list()->tableView()->setContentOffset(CGPointMake(
            0, std::max(0.0, list()->tableView()->contentSize().height - list()->tableView()->frame().size.height)));
        driver.drag(host::ViewQuery::ofClass("KXTableView"), 0, -200, slow);
    };
    for (int page = 2; page <= 3; ++page) {
        pullUp();
        ASSERT_TRUE(driver.waitFor([&] { return list()->page() == page; })) << page;
        driver.advance(1);
        auto sent = newPortalRequests("LbsInterval");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args["page"], std::to_string(page));
        for (const auto& shop : rows())
            EXPECT_TRUE(seen.insert(text(shop["shopId"])).second) << "a shop shown twice";
    }
    EXPECT_GE(seen.size(), 21u);
    // Past the last page: an empty list, the page number stays.
    list()->kxTableViewWillLoadMore(list()->tableView().get());
    ASSERT_TRUE(driver.waitFor([&] { return rows().empty(); }));
    EXPECT_EQ(list()->page(), 3);
    newPortalRequests("LbsInterval");
    // Pulling down from the top starts over at page 1.
    driver.advance(1);
    list()->tableView()->setContentOffset(CGPointMake(0, 0));
    driver.drag(host::ViewQuery::ofClass("KXTableView"), 0, 200, slow);
    ASSERT_TRUE(driver.waitFor([&] { return rows().size() == 10; }));
    EXPECT_EQ(list()->page(), 1);
    auto sent = newPortalRequests("LbsInterval");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["page"], "1");
    // The offline copy is the first page, without the server's "errormsg".
    const auto copy = plist::readFile(list()->offlineCopyPath());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), 10u);
    EXPECT_FALSE(copy->contains("errormsg"));
    EXPECT_EQ(list()->offlineCopyPath(), outtimed() + "/lbs/茶叶店/info");
}

TEST_F(NearbyTabTest, MovingThePositionReordersTheListAndTheWireCarriesBothPositions)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    const Value nearestBefore = rows().front();
    // The device moves onto the farthest shop of the page; a refresh asks from there.
    const Value far = rows().back();
    locationDevice::setPosition({std::stod(text(far["latitude"])), std::stod(text(far["longitude"]))});
    settle();
    forgetRequests();
    list()->kxTableViewWillRefresh(list()->tableView().get());
    ASSERT_TRUE(driver.waitFor([&] { return rows().front()["shopId"] == far["shopId"]; }));
    EXPECT_EQ(rows().front()["interval"], "0");
    EXPECT_NE(rows().front()["shopId"], nearestBefore["shopId"]);
    auto sent = newPortalRequests("LbsInterval");
    ASSERT_EQ(sent.size(), 1u);
    char latitude[32], longitude[32];
    std::snprintf(latitude, sizeof latitude, "%f", double(float(std::stod(text(far["latitude"])))));
    std::snprintf(longitude, sizeof longitude, "%f", double(float(std::stod(text(far["longitude"])))));
    EXPECT_EQ(sent[0].args["latitude"], latitude);
    EXPECT_EQ(sent[0].args["longitude"], longitude);
    EXPECT_EQ(sent[0].args["cityid"], "3301");
    EXPECT_EQ(sent[0].args["page"], "1");
}

TEST_F(NearbyTabTest, TheChooserSetsTheCityAndTheListFollows)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    // Tapping the city button lays the chooser over the whole window; a province shows its cities.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("杭州市")));
    auto chooser = tab()->citySelectView();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->superview(), std::static_pointer_cast<UIView>(app->window()));
    EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), long(tab()->cityInfo().size()));
    EXPECT_EQ(chooser->tableViewSec()->alpha(), 0);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("云南省")));
    EXPECT_EQ(chooser->tableViewSec()->alpha(), 1);
    EXPECT_EQ(chooser->tableViewSec()->numberOfRowsInSection(0), 2);
    driver.advance(0.5);
    screenshot("city_chooser.png");
    // A touch left of the columns' edge keeps it open; the veil right of the city column closes it.
    driver.tap(CGPointMake(60, 40));
    EXPECT_TRUE(tab()->citySelectView());
    driver.tap(CGPointMake(280, 300));
    EXPECT_FALSE(tab()->citySelectView());
    EXPECT_FALSE(chooser->superview());

    // Choosing a city retitles the tab; the next list asks for that city.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("杭州市")));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("北京市")));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("北京市")));  // the city column's row
    EXPECT_FALSE(tab()->citySelectView());
    EXPECT_EQ(cityTitle(), "北京市");
    EXPECT_EQ(text(tab()->cityDic()["id"]), "1101");
    forgetRequests();
    ASSERT_TRUE(openCategory("茶馆"));
    auto sent = newPortalRequests("LbsInterval");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["cityid"], "1101");
    EXPECT_EQ(sent[0].args["lbstypeid"], "1");
    for (const auto& shop : rows())
        EXPECT_EQ(shop["city"], "北京市");
}

struct NoCityCase {
    const char* name;
    std::optional<CLLocationCoordinate2D> position;
    bool geocoderDown;
    const char* title;
    bool stillUpdating;
};

TEST_F(NearbyTabTest, WithoutACityACategorySaysSoAndTheChooserStillWorks)
{
    const NoCityCase cases[] = {
        {"no fix", std::nullopt, false, "城市选择", false},
        {"outside every sample city", kLhasa, false, "拉萨市", false},
        {"no locality", kSea, false, "城市选择", true},
        {"geocoder failure", kHangzhou, true, "城市选择", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dismissAlerts();
        if (server)
            server->faults().clear();
        if (!server)
            startPeers();
        if (c.geocoderDown)
            addFault("/maps/api/geocode/json", peers::FaultKind::Drop, 100);
        UIApplication::sharedApplication()->resetForTesting();
        locationDevice::reset();
        launchAt(c.position);
        settle();
        driver.advance(1);
        settle();
        EXPECT_EQ(cityTitle(), c.title);
        EXPECT_TRUE(tab()->cityDic().is_null());
        EXPECT_EQ(tab()->locationManager()->isUpdating(), c.stillUpdating);
        EXPECT_FALSE(tab()->loadingView() && tab()->loadingView()->superview() && tab()->loadingView()->alpha() > 0);
        // A category says the position is unknown and opens nothing.
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("茶馆")));
        EXPECT_THAT(alertMessages(), ::testing::ElementsAre("无法定位当前位置"));
        EXPECT_EQ(top(), tab());
        dismissAlerts();
        // The chooser is the way to a city.
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(c.title)));
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("湖北省")));
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("武汉市")));
        EXPECT_EQ(cityTitle(), "武汉市");
        ASSERT_TRUE(openCategory("茶楼餐饮"));
        EXPECT_EQ(rows().front()["city"], "武汉市");
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
}

TEST_F(NearbyTabTest, TheSearchFindsAShopByNameAndRemembersTheKeyword)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(1026)));
    driver.advance(1);
    EXPECT_EQ(tab()->searchState(), ListSearch::kHistory);
    EXPECT_EQ(tab()->tableView()->frame().origin.x, 320);
    EXPECT_EQ(stripFrameY(), "480");
    EXPECT_EQ(tab()->search()->searchBar()->frame().origin.x, 0);
    // The shop scope, then the shop's name typed and searched.
    tab()->search()->searchBar()->setSelectedScopeButtonIndex(ListSearch::kShopScope);
    tab()->search()->searchBar_selectedScopeButtonIndexDidChange(tab()->search()->searchBar().get(),
                                                                 ListSearch::kShopScope);
    ASSERT_TRUE(driver.tap(host::ViewQuery::ofClass("UISearchBarTextField")));
    forgetRequests();
    ASSERT_TRUE(driver.type("\b杭州福鼎1号茶庄\n"));
    ASSERT_TRUE(driver.waitFor([&] { return tab()->searchState() == ListSearch::kResults; }));
    auto sent = newPortalRequests("searchs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["keyword"], "杭州福鼎1号茶庄");
    EXPECT_EQ(sent[0].args["type"], "3");
    EXPECT_EQ(sent[0].args["page"], "1");
    ASSERT_FALSE(tab()->search()->dataSourceForSearching().empty());
    EXPECT_EQ(tab()->search()->dataSourceForSearching()[0]["name"], "杭州福鼎1号茶庄");
    EXPECT_EQ(app->keywords()["shop"], Value::array({"杭州福鼎1号茶庄"}));
    // The row shows the shop's name and phone, not the address its record also carries.
    const Value& found = tab()->search()->dataSourceForSearching()[0];
    ASSERT_FALSE(found.value("address", "").empty());
    auto row = std::dynamic_pointer_cast<ShopCell>(tab()->search()->resultsTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->lName()->text(), "杭州福鼎1号茶庄");
    EXPECT_EQ(row->lPhone()->text(), found["phone"]);
    EXPECT_EQ(row->lAddress()->text(), "");
    // The result opens the shop's page; back returns to the results.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("杭州福鼎1号茶庄")));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], "101");
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(tab()->searchState(), ListSearch::kResults);
    // Cancel puts the categories back.
    tab()->search()->searchBarCancelButtonClicked(tab()->search()->searchBar().get());
    driver.advance(1);
    EXPECT_EQ(tab()->searchState(), ListSearch::kList);
    EXPECT_EQ(tab()->tableView()->frame().origin.x, 0);
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(NearbyTabTest, AHomeTileOfTheNearbyTabLandsOnTheLinkedShop)
{
    launchAt(kBeijing);
    ASSERT_TRUE(waitForCity("北京市"));
    settle();
    tapTab(0);
    driver.advance(1);
    ASSERT_TRUE(driver.waitFor([&] { return driver.find(host::ViewQuery::withText("附近茶馆")) != nullptr; }, 20));
    const Value mapping = app->menus()["news"]["shortcuts"][3]["mapping"];
    forgetRequests();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("附近茶馆")));
    driver.advance(1);
    // The linked shop's answer comes, and half a second later its page. On a slow machine the
    // answer is in while the clock above still moves, and the page is already on top of the list.
    auto listUnderTop = [&]() -> std::shared_ptr<List> {
        auto stack = nav()->viewControllers();
        return stack.size() >= 2 ? std::dynamic_pointer_cast<List>(stack[1]) : nullptr;
    };
    ASSERT_TRUE(driver.waitFor([&] { return listUnderTop() && !listUnderTop()->array_Linker().empty(); }, 20));
    driver.advance(0.6);
    driver.advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ShopViewController_Shop>(top()));
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    EXPECT_EQ(page->shop()["shopId"], mapping["title"]);
    // Under it, the category's list; the linked request carried the shop and the list's arguments.
    auto stack = nav()->viewControllers();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<List>(stack[1]));
    bool linked = false;
    for (const auto& r : newPortalRequests("LbsInterval"))
        if (r.args.contains("shopid")) {
            linked = true;
            EXPECT_EQ(r.args["shopid"], mapping["title"]);
            EXPECT_EQ(r.args["lbstypeid"], "1");
            EXPECT_EQ(r.args["cityid"], "1101");
            EXPECT_EQ(r.args["page"], "1");
        }
    EXPECT_TRUE(linked);
    EXPECT_TRUE(tab()->linkerDic().is_null());
}

TEST_F(NearbyTabTest, ALinkWithoutACityWaitsForTheNextCategoryOpened)
{
    launchAt(std::nullopt);
    settle();
    const Value mapping = {{"type", "lbs"}, {"ceng", 2}, {"key", Value::array({"01"})}, {"title", "13"}};
    app->splashMenu()->LinkerToNewView(mapping);
    EXPECT_THAT(alertMessages(), ::testing::ElementsAre("无法定位当前位置"));
    dismissAlerts();
    EXPECT_EQ(tab()->linkerDic(), mapping);
    // A city from the chooser; the next category opened posts the linked shop's request.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("城市选择")));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("北京市")));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("北京市")));
    forgetRequests();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("茶馆")));
    ASSERT_TRUE(driver.waitFor([&] { return list() && !list()->array_Linker().empty(); }, 20));
    driver.advance(0.6);
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], "13");
    EXPECT_TRUE(tab()->linkerDic().is_null());
    // A link without levels restarts the position updates.
    ASSERT_TRUE(driver.back());
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    locationDevice::setServicesEnabled(true);
    app->splashMenu()->LinkerToNewView(Value{{"type", "lbs"}, {"ceng", 0}});
    dismissAlerts();
    EXPECT_TRUE(tab()->locationManager()->isUpdating());
    settle();
    EXPECT_EQ(cityTitle(), "北京市");
}

TEST_F(NearbyTabTest, TheAdvertsMoveOnEveryFiveSecondsAndOpenTheirPage)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_EQ(tab()->images().size(), 3u);
    // The 1 s the test waited after the tab came to the front counts towards the first advert.
    const auto first = tab()->timer();
    EXPECT_EQ(tab()->selectedIndexForAdvertisementView(), 0);
    driver.advance(5);
    EXPECT_EQ(tab()->selectedIndexForAdvertisementView(), 1);
    EXPECT_EQ(tab()->pageControl()->currentPage(), 1);
    driver.advance(5);
    EXPECT_EQ(tab()->selectedIndexForAdvertisementView(), 2);
    // After the last, back to the first with a fresh timer.
    driver.advance(5);
    EXPECT_EQ(tab()->selectedIndexForAdvertisementView(), 0);
    EXPECT_NE(tab()->timer(), first);
    EXPECT_FALSE(first->isValid());
    // A new menu configuration replaces the timer rather than adding one.
    const auto before = tab()->timer();
    tab()->reloadMenus();
    EXPECT_FALSE(before->isValid());
    EXPECT_TRUE(tab()->timer()->isValid());

    // A tap opens the advert's page in the web page, the strip slides away and back.
    tab()->flowView()->layoutIfNeeded();
    ASSERT_TRUE(driver.tap(host::ViewQuery::ofClass("FlowPagerView")));
    driver.advance(1);
    auto web = std::dynamic_pointer_cast<WebViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->website(), text(app->menus()["lbs"]["pic"][0]["url"]));
    EXPECT_EQ(stripFrameY(), "480");
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(top(), tab());
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(NearbyTabTest, TheListsSearchFindsProductsAndOpensTheirPage)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(1026)));
    driver.advance(1);
    EXPECT_EQ(list()->tableView()->frame().origin.x, 320);
    ASSERT_TRUE(driver.tap(host::ViewQuery::ofClass("UISearchBarTextField")));
    forgetRequests();
    ASSERT_TRUE(driver.type("\b龙井\n"));
    ASSERT_TRUE(driver.waitFor([&] { return list()->searchState() == ListSearch::kResults; }));
    auto sent = newPortalRequests("searchs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["type"], "1");
    EXPECT_EQ(sent[0].args["keyword"], "龙井");
    EXPECT_FALSE(sent[0].args.contains("selectedIndexForHorizontedMenu"));
    ASSERT_EQ(list()->search()->dataSourceForSearching().size(), 10u);
    EXPECT_EQ(app->keywords()["product"], Value::array({"龙井"}));
    const Value first = list()->search()->dataSourceForSearching()[0];
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(text(first["name"]))));
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<DetailViewController_Shop>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type(), DetailTypeProduct);
    EXPECT_EQ(page->detail()["id"], first["id"]);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    // The history offers the keyword again; cancel brings the list back.
    list()->search()->searchBarShouldBeginEditing(list()->search()->searchBar().get());
    list()->search()->searchBar()->setText("龙");
    list()->search()->searchBar_textDidChange(list()->search()->searchBar().get(), "龙");
    EXPECT_EQ(list()->search()->dataSourceForHistory(), Value::array({"龙井"}));
    list()->search()->searchBarCancelButtonClicked(list()->search()->searchBar().get());
    driver.advance(1);
    EXPECT_EQ(list()->tableView()->frame().origin.x, 0);
    EXPECT_EQ(list()->tableView()->numberOfRowsInSection(0), 10);
}

TEST_F(NearbyTabTest, AFailedFirstPageShowsTheOfflineCopyAndFlagZeroDoesNot)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    const auto firstPage = rows();
    list()->kxTableViewWillLoadMore(list()->tableView().get());
    ASSERT_TRUE(driver.waitFor([&] { return list()->page() == 2; }));
    // flag 0 leaves the rows shown; a transport failure brings the copy of the first page.
    addFault("LbsInterval", peers::FaultKind::Flag0);
    list()->kxTableViewWillRefresh(list()->tableView().get());
    settle();
    EXPECT_NE(rows().front()["shopId"], firstPage.front()["shopId"]);
    addFault("LbsInterval", peers::FaultKind::Drop);
    list()->kxTableViewWillRefresh(list()->tableView().get());
    ASSERT_TRUE(driver.waitFor([&] { return rows().front()["shopId"] == firstPage.front()["shopId"]; }));
    EXPECT_EQ(rows().size(), 10u);
}

TEST_F(NearbyTabTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    ASSERT_TRUE(openCategory("茶叶店"));
    const paged_list::List shops{"LbsInterval", [&] { return list().get(); }, [&] { return list()->tableView().get(); },
                                 [&] { return rows().size(); }, [&] { return list()->page(); }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::everyFault())
        walker.prove(shops, fault, "recovery_nearby_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(NearbyTabTest, EveryFailedOrRefusedResultsPageOfBothSearchesIsSaidAndAskedAgainOnTheNextDrag)
{
    launchAt(kHangzhou);
    ASSERT_TRUE(waitForCity("杭州市"));
    settle();
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    auto searchIn = [&](const std::string& shotPrefix) {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(1026)));
        driver.advance(1);
        ASSERT_TRUE(driver.tap(host::ViewQuery::ofClass("UISearchBarTextField")));
        ASSERT_TRUE(driver.type("\b茶\n"));
        auto screen = std::dynamic_pointer_cast<NearbySearchViewController>(top());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(driver.waitFor([&] { return screen->search()->dataSourceForSearching().size() == 10; }));
        const paged_list::Search search{[screen] { return screen.get(); }, [screen] { return screen->search().get(); },
                                        [&] {
                                            driver.tap(host::ViewQuery::ofClass("UISearchBarTextField"));
                                            driver.advance(0.3);
                                            driver.type("\n");
                                        }};
        for (auto fault : paged_list::everyFault())
            walker.prove(search, fault, shotPrefix + paged_list::nameOf(fault) + ".png");
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
        driver.advance(1);
    };
    // The tab's search, then the nearby-shop list's.
    searchIn("recovery_nearby_search_");
    ASSERT_TRUE(openCategory("茶叶店"));
    settle();
    searchIn("recovery_nearby_list_search_");
}

}  // namespace
