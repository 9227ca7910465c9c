// The home tab with the client launched against peers/: adverts, shortcut tiles, recommended
// shops and the stored news; the offline copies shown on a transport failure and never on flag 0;
// tile geometry by the number of entries; taps on tiles; pictures of the tab.
#include "HomeTabFixture.h"
#include "peers/SampleData.h"
#include "peers/SoapEnvelope.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/KXImageView.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

std::vector<std::string> titles(const std::vector<std::shared_ptr<TempLinkerView>>& tiles)
{
    std::vector<std::string> out;
    for (const auto& t : tiles)
        out.push_back(t->label()->text());
    return out;
}

TEST_F(HomeTabTest, ShowsAdvertsTilesRecommendedShopsAndKeepsTheNews)
{
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForHome());
    auto h = home();

    EXPECT_EQ(h->images().size(), 4u);
    EXPECT_EQ(h->imagesBottom().size(), 3u);
    EXPECT_TRUE(h->topTimer() && h->topTimer()->isValid());
    EXPECT_THAT(titles(h->shortcutTiles()), ElementsAre("今日头条", "龙井上新", "名店推荐", "附近茶馆"));
    EXPECT_EQ(h->tableHeadView()->frame().size.height, 2 * 61 + 161);

    const auto shopCount = h->dataSourceForRecommendedShops().size();
    ASSERT_GE(shopCount, 1u);
    EXPECT_EQ(h->shopTiles().size(), std::min<std::size_t>(shopCount, 4));
    EXPECT_EQ(h->shopTiles()[0]->label()->text(), h->dataSourceForRecommendedShops()[0]["name"]);
    EXPECT_EQ(h->tableFootView()->frame().size.height, double((shopCount + 1) / 2) * 61 + 87);
    EXPECT_EQ(h->flowView()->frame(), CGRectMake(4, 154, 312, 49));

    // The news is fetched and stored, never shown as rows.
    EXPECT_FALSE(h->dataSourceForTable().empty());
    EXPECT_EQ(h->tableView()->numberOfRowsInSection(0), 0);

    // Each answer is kept as its offline copy; the news copy is the news tab's for the first item.
    EXPECT_TRUE(files::exists(copyPath("advertisements")));
    EXPECT_TRUE(files::exists(copyPath("recommended_shops")));
    EXPECT_EQ(plist::readFile(copyPath("news/首页")).value_or(Value()), h->dataSourceForTable());

    // What was asked: adverts, the first news item's first page, the recommended shops.
    // The news and shops tabs ask for their own first pages at the same time; the home tab's
    // requests are the ones for the first news item and the recommended shops.
    std::map<std::string, Value> args;
    for (const auto& r : portalRequests())
        if ((r.operate == "getmessinfo" && r.args["mtype"] == "1") ||
            (r.operate == "shopinfo" && r.args["top"] == "1") || r.operate == "adinfo")
            args[r.operate] = r.args;
    EXPECT_EQ(args["getmessinfo"]["page"], "1");
    EXPECT_EQ(args["shopinfo"]["page"], "1");
    EXPECT_TRUE(args.count("adinfo"));
}

TEST_F(HomeTabTest, ATransportFailureShowsTheOfflineCopyOfEachAnswer)
{
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForHome());
    // Copies of the client's own, unlike anything peers serves.
    const Value news = Value::array({{{"id", "n1"}, {"title", "离线资讯"}}});
    const std::map<std::string, std::string> folders = {
        {"adinfo", "advertisements"}, {"shopinfo", "recommended_shops"}, {"getmessinfo", "news/首页"}};

    for (const char* op : {"adinfo", "shopinfo", "getmessinfo"}) {
        SCOPED_TRACE(op);
        writeCopy("advertisements", adverts(2, 1));
        writeCopy("recommended_shops", shops({"4"}));
        writeCopy("news/首页", news);
        const auto before = files::readWhole(copyPath(folders.at(op)));
        server->faults().clear();
        addFault(op, peers::FaultKind::Drop, 100);
        home()->reloadMenus();
        auto h = home();
        const std::string o = op;
        ASSERT_TRUE(driver.waitFor([&] {
            if (o == "adinfo")
                return h->images().size() == 2;
            if (o == "shopinfo")
                return h->shopTiles().size() == 1;
            return h->dataSourceForTable() == news;
        }));
        if (o == "adinfo") {
            EXPECT_THAT(h->images(),
                        ElementsAre("http://127.0.0.1:9/copy-top-0.png", "http://127.0.0.1:9/copy-top-1.png"));
        } else if (o == "shopinfo") {
            EXPECT_THAT(titles(h->shopTiles()), ElementsAre("离线商铺0"));
        }
        // A failure leaves its copy as it was.
        EXPECT_EQ(files::readWhole(copyPath(folders.at(op))), before);
        ASSERT_TRUE(settleHome());
    }
}

TEST_F(HomeTabTest, WithoutAConnectionTheStoredCopiesAppear)
{
    writeCopy("advertisements", adverts(3, 2));
    writeCopy("recommended_shops", shops({"4", "3"}));
    launchOffline(menusWithShortcuts(shortcuts(2)));
    ASSERT_TRUE(driver.waitFor([&] { return home()->images().size() == 3 && home()->shopTiles().size() == 2; }));
    EXPECT_EQ(home()->imagesBottom().size(), 2u);
    EXPECT_THAT(titles(home()->shortcutTiles()), ElementsAre("捷径0", "捷径1"));
}

TEST_F(HomeTabTest, AReplyWithFlag0ShowsNoCopy)
{
    writeCopy("advertisements", adverts(3, 2));
    writeCopy("recommended_shops", shops({"4", "3"}));
    writeCopy("news/首页", Value::array({{{"id", "n1"}}}));
    startPeers();
    for (const char* op : {"adinfo", "shopinfo", "getmessinfo"})
        addFault(op, peers::FaultKind::Flag0, 100);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(driver.waitFor([&] { return portalRequests().size() >= 3; }));
    ASSERT_TRUE(settleHome());
    auto h = home();
    EXPECT_TRUE(h->images().empty());
    EXPECT_TRUE(h->shopTiles().empty());
    EXPECT_TRUE(h->dataSourceForTable().empty());
    // The loading overlay of the shops request went all the same.
    ASSERT_TRUE(h->loadingView());
    EXPECT_EQ(h->loadingView()->alpha(), 0);
}

TEST_F(HomeTabTest, HeaderAndFooterGrowByRowsOfTwoAndShowAtMostFourTiles)
{
    struct Case {
        int shortcuts;
        std::initializer_list<const char*> levels;
        double header, footer;
        std::size_t shortcutTiles, shopTiles;
    } cases[] = {
        {0, {}, 161, 87, 0, 0},
        {1, {"4"}, 61 + 161, 61 + 87, 1, 1},
        {6, {"4", "3", "2", "0", "1"}, 3 * 61 + 161, 3 * 61 + 87, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcuts);
        writeCopy("recommended_shops", shops(c.levels));
        launchOffline(menusWithShortcuts(shortcuts(c.shortcuts)));
        ASSERT_TRUE(settleHome());
        auto h = home();
        EXPECT_EQ(h->tableHeadView()->frame().size.height, c.header);
        EXPECT_EQ(h->tableFootView()->frame().size.height, c.footer);
        EXPECT_EQ(h->shortcutTiles().size(), c.shortcutTiles);
        EXPECT_EQ(h->shopTiles().size(), c.shopTiles);
        EXPECT_EQ(h->tableView()->tableHeaderView(), h->tableHeadView());
        // Without shops the bottom pager stays at the top of the footer.
        EXPECT_EQ(h->flowView()->frame().origin.y, c.shopTiles ? 154 : 4);
        // Captions: each header or footer with tiles has one.
        EXPECT_EQ(driver.findAll(host::ViewQuery::withText("今日热门")).size(), 1u);
        EXPECT_EQ(driver.findAll(host::ViewQuery::withText("商铺推荐")).size(), c.shopTiles ? 1u : 0u);
    }
}

TEST_F(HomeTabTest, ShopTilesShowTheMemberLevelMark)
{
    writeCopy("recommended_shops", shops({"4", "3", "2", "0"}));
    launchOffline(menusWithShortcuts(shortcuts(0)));
    ASSERT_TRUE(driver.waitFor([&] { return home()->shopTiles().size() == 4; }));
    const char* marks[] = {"商铺-会员等级-钻石-2-0@2x", "商铺-会员等级-黄金-2-0@2x", "商铺-会员等级-白银-2-0@2x",
                           "商铺-会员等级-白银-2-0@2x"};
    const double alphas[] = {1, 1, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto tile = home()->shopTiles()[i];
        EXPECT_EQ(tile->iMark()->image(), UIImage::imageNamed(marks[i]));
        EXPECT_EQ(tile->iMark()->alpha(), alphas[i]);
        EXPECT_EQ(tile->label()->text(), "离线商铺" + std::to_string(i));
        EXPECT_EQ(tile->backgroundColor(), UIColor::whiteColor());
    }
}

TEST_F(HomeTabTest, ASecondMenuReloadKeepsShortcutsAndReplacesShopTiles)
{
    writeCopy("recommended_shops", shops({"4", "3", "2"}));
    launchOffline(menusWithShortcuts(shortcuts(3)));
    ASSERT_TRUE(driver.waitFor([&] { return home()->shopTiles().size() == 3; }));
    auto firstShortcut = home()->shortcutTiles()[0];

    writeCopy("recommended_shops", shops({"3"}));
    app->menus()["news"]["shortcuts"] = shortcuts(1);
    home()->reloadMenus();
    ASSERT_TRUE(driver.waitFor([&] { return home()->shopTiles().size() == 1; }));
    EXPECT_EQ(home()->shortcutTiles().size(), 3u);
    EXPECT_EQ(home()->shortcutTiles()[0], firstShortcut);
    // No stale tile stays in the footer.
    std::size_t tilesInFooter = 0;
    for (const auto& v : home()->tableFootView()->subviews())
        tilesInFooter += std::dynamic_pointer_cast<TempLinkerView>(v) ? 1 : 0;
    EXPECT_EQ(tilesInFooter, 1u);
    EXPECT_EQ(home()->menuReloads(), 2);
}

TEST_F(HomeTabTest, AShortcutWithALinkerMappingSwitchesTabs)
{
    Value list = shortcuts(2);
    list[1]["mapping"] = {{"type", "shop"}, {"ceng", 1}, {"key", Value::array({"2"})}, {"title", "0"}};
    launchOffline(menusWithShortcuts(list));
    ASSERT_TRUE(settleHome());
    fadeCover();
    ASSERT_EQ(app->splashMenu()->frontTab(), 0);
    // An entry without "mapping" does nothing.
    driver.tap(host::ScriptedDriver::centerOnScreen(*home()->shortcutTiles()[0]));
    driver.advance(1);
    EXPECT_EQ(app->splashMenu()->frontTab(), 0);
    driver.tap(host::ScriptedDriver::centerOnScreen(*home()->shortcutTiles()[1]));
    driver.advance(1);
    EXPECT_EQ(app->splashMenu()->frontTab(), 3);
}

TEST_F(HomeTabTest, AShortcutToAnItemThatIsGoneSaysSoOnItsTab)
{
    launchAgainstPeers();
    // The portal's four shortcuts (news, category, shops, nearby); each item is gone by now, so
    // the portal answers its request with an empty list.
    const Value list = app->menus()["news"]["shortcuts"];
    ASSERT_EQ(list.size(), 4u);
    const struct {
        const char* type;
        int tab;
        const char* operate;
        const char* key;
        const char* emptyMsg;
    } cases[] = {{"news", 4, "getmessinfo", "subjectid", "[]"},
                 {"supply_demand", 1, "gqlist", "subjectid", "[]"},
                 {"shop", 3, "shopinfo", "shopid", "[]"},
                 {"lbs", 2, "LbsInterval", "shopid", "{}"}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.type);
        const Value mapping = list[i]["mapping"];
        ASSERT_EQ(mapping["type"], c.type);
        const Value id = mapping["title"];
        peers::Fault gone;
        gone.target = c.operate;
        gone.kind = peers::FaultKind::Reply;
        gone.contentType = "text/xml; charset=utf-8";
        gone.body =
            peers::soapReplyEnvelope(nlohmann::ordered_json{{"flag", 1}, {"msg", c.emptyMsg}}.dump(), "urn:portal");
        gone.when = {{c.key, std::string(c.key) == "subjectid" ? nlohmann::json::array({id}) : nlohmann::json(id)}};
        server->faults().add(gone);
        auto askedForTheItem = [&] {
            for (const auto& r : requestsFor(c.operate))
                if (r.args.contains(c.key) && r.argsText.find(id.get<std::string>()) != std::string::npos)
                    return true;
            return false;
        };

        tapTab(0);
        // Every answer in and the loading overlay faded (on the manual clock), or it takes the tap.
        ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
        driver.advance(1);
        headless.renderFrame();
        server->requests().clear();
        driver.tap(host::ScriptedDriver::centerOnScreen(*home()->shortcutTiles()[i]));
        ASSERT_TRUE(driver.waitFor(askedForTheItem, 20));
        ASSERT_TRUE(driver.settleWithRequests(10, 0.3));
        EXPECT_EQ(app->splashMenu()->frontTab(), c.tab);
        // The screen that asked for the item says it was not found, and opens no page.
        auto asker = std::dynamic_pointer_cast<KXViewController>(
            app->splashMenu()->controllers()[std::size_t(c.tab)]->topViewController());
        ASSERT_TRUE(asker);
        ASSERT_TRUE(asker->loadingView());
        EXPECT_EQ(asker->loadingView()->labelText(), "没有找到该信息");
        EXPECT_TRUE(asker->loadingView()->isShowing());
        driver.advance(0.5);
        screenshot(std::string("link_gone_") + c.type + ".png");
        driver.advance(0.5);
        EXPECT_EQ(app->splashMenu()->controllers()[std::size_t(c.tab)]->topViewController(), asker);
        // It goes by itself.
        driver.advance(1.5);
        EXPECT_FALSE(asker->loadingView()->isShowing());
        // A list the link pushed (category, nearby) goes back, and the strip with it.
        if (app->splashMenu()->controllers()[std::size_t(c.tab)]->viewControllers().size() > 1) {
            ASSERT_TRUE(driver.back());
            driver.advance(1);
        }
    }
}

TEST_F(HomeTabTest, AShortcutWhoseCategoryIsGoneSaysSoOnItsTab)
{
    startPeers();
    // The portal's menus, but every shortcut names a first-level category the menus no longer hold
    // (the category was taken away after the shortcut was made).
    Value menus = peers::SampleData(server->baseUrl()).menus();
    for (auto& shortcut : menus["news"]["shortcuts"])
        shortcut["mapping"]["key"][0] = "99";
    peers::Fault changed;
    changed.target = "gettype";
    changed.kind = peers::FaultKind::Reply;
    changed.contentType = "text/xml; charset=utf-8";
    changed.body =
        peers::soapReplyEnvelope(nlohmann::ordered_json{{"flag", 1}, {"msg", menus.dump()}}.dump(), "urn:portal");
    server->faults().add(changed);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForHome());
    fadeCover();
    ASSERT_EQ(app->menus()["news"]["shortcuts"].size(), 4u);

    // The list each tab would ask for on the way to the item.
    const struct {
        const char* type;
        int tab;
        const char* operate;
    } cases[] = {
        {"news", 4, "getmessinfo"}, {"supply_demand", 1, "gqlist"}, {"shop", 3, "shopinfo"}, {"lbs", 2, "LbsInterval"}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.type);
        ASSERT_EQ(app->menus()["news"]["shortcuts"][i]["mapping"]["type"], c.type);
        auto nav = app->splashMenu()->controllers()[std::size_t(c.tab)];
        auto tab = std::dynamic_pointer_cast<KXViewController>(nav->viewControllers().front());
        ASSERT_TRUE(tab);
        // The tile twice: each tap says it again, and leaves nothing behind for the next.
        for (int tap = 0; tap < 2; ++tap) {
            tapTab(0);
            ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
            driver.advance(1);
            headless.renderFrame();
            const auto all = server->requests().since(0);
            const long long seq = all.empty() ? 0 : all.back().seq;
            driver.tap(host::ScriptedDriver::centerOnScreen(*home()->shortcutTiles()[i]));
            ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
            EXPECT_EQ(app->splashMenu()->frontTab(), c.tab);
            // The tab says the item was not found, pushes nothing and asks for nothing.
            ASSERT_TRUE(tab->loadingView());
            EXPECT_TRUE(tab->loadingView()->isShowing());
            EXPECT_EQ(tab->loadingView()->labelText(), "没有找到该信息");
            EXPECT_EQ(tab->loadingView()->mode(), ProgressHUDMode::Text);
            EXPECT_TRUE(alertMessages().empty());
            EXPECT_EQ(nav->viewControllers().size(), 1u);
            for (const auto& r : server->requests().since(seq))
                EXPECT_NE(r.operate, c.operate) << r.argsText;
            driver.advance(0.5);
            if (tap == 0)
                screenshot(std::string("link_category_gone_") + c.type + ".png");
            driver.advance(2);
            EXPECT_FALSE(tab->loadingView()->isShowing());
        }
    }

    // The nearby tab forgot the link: the category the user opens next lists its own shops, and
    // asks for no linked shop.
    const auto all = server->requests().since(0);
    const long long seq = all.back().seq;
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("茶馆")));
    ASSERT_TRUE(driver.waitFor(
        [&] {
            for (const auto& r : server->requests().since(seq))
                if (r.operate == "LbsInterval")
                    return true;
            return false;
        },
        20));
    ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
    driver.advance(1);
    EXPECT_EQ(app->splashMenu()->controllers()[2]->viewControllers().size(), 2u);
    for (const auto& r : server->requests().since(seq)) {
        if (r.operate == "LbsInterval") {
            EXPECT_FALSE(r.args.contains("shopid")) << r.argsText;
        }
    }
}

TEST_F(HomeTabTest, ARecommendedShopOpensItsPageAndItsBackButtonBringsTheStripBack)
{
    writeCopy("recommended_shops", shops({"4", "3"}));
    launchOffline(menusWithShortcuts(shortcuts(0)));
    ASSERT_TRUE(driver.waitFor([&] { return home()->shopTiles().size() == 2; }));
    fadeCover();
    // Twice: the page a tap opens the second time gets its own back button too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        driver.tap(host::ScriptedDriver::centerOnScreen(*home()->shopTiles()[1]));
        driver.advance(1);
        auto stack = navtest::stackOf(*home());
        ASSERT_EQ(stack.size(), 2u);
        auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(stack.back());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->shop()["name"], "离线商铺1");
        EXPECT_EQ(stripFrameY(), "480");
        if (round == 0)
            screenshot("home_pushed_page.png");
        // The finger on the bar's back button: the page's own `back` runs, so the home tab hears
        // of the pop and slides the strip back in.
        auto backButton = navtest::barLeftView(*home());
        ASSERT_TRUE(backButton);
        driver.tap(host::ScriptedDriver::centerOnScreen(*backButton));
        driver.advance(1);
        EXPECT_EQ(navtest::stackOf(*home()).size(), 1u);
        EXPECT_EQ(stripFrameY(), "427");
        EXPECT_FALSE(page->dataCenter()->delegate());
    }
}

TEST_F(HomeTabTest, PicturesOfTheHomeTab)
{
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForHome());
    fadeCover();
    // The pagers build their pages when first drawn; their pictures then load.
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("home_rest.png");

    home()->willSearch(nullptr);
    driver.advance(1);
    screenshot("home_search.png");
}

TEST_F(HomeTabTest, PictureOfTheHomeTabOnATallScreen)
{
    host::HeadlessHost tall{{320, 568}};
    host::ScriptedDriver tallDriver{tall};
    UIScreen::mainScreen().setSize({320, 568});
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(tallDriver.waitFor(
        [&] {
            auto h = home();
            return h && h->images().size() == 4 && !h->shopTiles().empty();
        },
        20));
    tallDriver.advance(2.4);
    tall.renderFrame();
    tallDriver.settle(10, 0.5);
    EXPECT_EQ(home()->tableView()->frame().size.height, 568 - 49 - 44 - 20);
    std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    std::string error;
    ASSERT_TRUE(tallDriver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/home_568.png", &error)) << error;
}

}  // namespace
