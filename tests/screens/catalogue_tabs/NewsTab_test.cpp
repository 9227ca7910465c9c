// The news tab against peers/: its strip without the home tab's item, the pages of a category,
// pull to refresh, a row's item page and the way back, the offline copies (shown on a transport
// failure only, kept inside the offline folder whatever the title) and the deep link of a home
// tile, checked as a person would see them and as the portal received them.
#include "CatalogueTabsFixture.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "ui/HomepageCell.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class NewsTabTest : public CatalogueTabsTest {
protected:
    // The category of a news record, as peers writes it into "subtitle".
    static std::string categoryOf(const Value& record)
    {
        const std::string s = record["subtitle"];
        return s.substr(0, s.find(" · "));
    }
    std::size_t flowcountsFor(const std::string& titleId) const
    {
        std::size_t n = 0;
        for (const auto& a : argsOf("flowcount"))
            n += a["TitleId"] == titleId ? 1 : 0;
        return n;
    }
};

TEST_F(NewsTabTest, StripPagesRefreshAndTheItemPageWithTheStripAwayAndBack)
{
    launchOnline();
    showTab(4);
    auto n = news();

    // The home tab's item (type 1) is not in the strip; the configuration still holds it.
    EXPECT_THAT(stripTitles(*n->horizontedMenu()),
                ElementsAre("最新资讯", "行业动态", "市场行情", "展会信息", "茶文化"));
    EXPECT_EQ(app->menus()["news"]["menus"].size(), 6u);
    EXPECT_EQ(app->menus()["news"]["menus"][0]["title"], "首页");
    EXPECT_EQ(categoryOf(n->dataSourceForTable()[0]), "最新资讯");
    // The start category shows without a visit recorded.
    EXPECT_EQ(flowcountsFor("2"), 0u);
    screenshot("news_tab.png");

    // Another category: its first page, its visit, the strip index with the request.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("行业动态")));
    ASSERT_TRUE(driver.waitFor(
        [&] { return n->dataSourceForTable().size() == 10 && categoryOf(n->dataSourceForTable()[0]) == "行业动态"; }));
    ASSERT_TRUE(driver.waitFor([&] { return flowcountsFor("3") == 1; }));
    EXPECT_EQ(argsOf("flowcount").back()["ParentId"], "50");
    EXPECT_EQ(argsOf("flowcount").back()["TitleName"], "行业动态");
    // A tap on the selected category does nothing.
    const auto asked = argsOf("getmessinfo").size();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("行业动态")));
    driver.settle(10, 0.2);
    EXPECT_EQ(argsOf("getmessinfo").size(), asked);
    EXPECT_EQ(flowcountsFor("3"), 1u);

    // Pulling up brings page 2 after page 1, then page 3; an empty page 4 leaves the page count,
    // so the next pull asks for page 4 again.
    ASSERT_TRUE(driver.settle(10, 0.2));
    pullUp(*n->tableView());
    ASSERT_TRUE(driver.waitFor([&] { return n->dataSourceForTable().size() == 20; }));
    EXPECT_EQ(n->page(), 2);
    // Rows of both pages on screen, their pictures in.
    driver.advance(0.5);
    n->tableView()->setContentOffset({0, 61 * 8});
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("news_tab_page2.png");
    for (int pull = 0; pull < 3; ++pull) {
        const auto before = argsOf("getmessinfo").size();
        pullUp(*n->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return argsOf("getmessinfo").size() > before; }));
        ASSERT_TRUE(driver.settle(10, 0.2));
    }
    EXPECT_EQ(n->dataSourceForTable().size(), 30u);
    EXPECT_EQ(n->page(), 3);
    std::vector<std::string> pages;
    for (const auto& a : argsOf("getmessinfo"))
        if (a["mtype"] == "3")
            pages.push_back(a["page"]);
    EXPECT_THAT(pages, ElementsAre("1", "2", "3", "4", "4"));
    // What the portal received for a next page, key by key.
    const Value last = argsOf("getmessinfo").back();
    EXPECT_EQ(last,
              (Value{{"AccountID", "450"},
                     {"keycode", last["keycode"]},
                     {"ver", "2.0.2"},
                     {"os", "ios"},
                     {"mtype", "3"},
                     {"page", "4"}}));

    // Pulling down asks for page 1 again and starts the list over.
    pullDown(*n->tableView());
    ASSERT_TRUE(driver.waitFor([&] { return n->dataSourceForTable().size() == 10; }));
    EXPECT_EQ(argsOf("getmessinfo").back()["page"], "1");
    EXPECT_EQ(n->page(), 1);
    // The offline copy holds the first page only.
    ASSERT_TRUE(driver.settle(10, 0.2));
    EXPECT_EQ(plist::readFile(copyPath("news", "行业动态")).value_or(Value()), n->dataSourceForTable());

    // A row opens its item page (a news item), the strip slides away and leaves the window.
    const Value record = n->dataSourceForTable()[1];
    driver.advance(0.5);
    headless.renderFrame();
    auto cell = n->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(1, 0));
    ASSERT_TRUE(cell);
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
    driver.advance(1);
    auto stack = catalogue_tabs::stackOf(*n);
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<DetailViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type(), DetailTypeNews);
    EXPECT_EQ(page->detail(), record);
    EXPECT_EQ(stripY(), 480);
    EXPECT_FALSE(app->splashMenu()->superview());

    // The bar's back button: the list again, the strip back on top of the window.
    tapBarBack(*n);
    EXPECT_EQ(catalogue_tabs::stackOf(*n).size(), 1u);
    EXPECT_EQ(app->window()->subviews().back(), app->splashMenu());
    EXPECT_EQ(stripY(), 427);
}

TEST_F(NewsTabTest, ATransportFailureShowsTheCopyAFlag0AnswerOrANextPageDoesNot)
{
    launchOnline();
    showTab(4);
    auto n = news();
    const Value firstPage = n->dataSourceForTable();
    const Value copy = Value::array({{{"id", "c1"}, {"title", "离线资讯"}, {"subtitle", "副标题"}, {"headed", 1}}});

    struct Case {
        peers::FaultKind kind;
        bool nextPage;
        bool showsCopy;
    } cases[] = {
        {peers::FaultKind::Drop, false, true},     {peers::FaultKind::SoapFault, false, false},
        {peers::FaultKind::Flag0, false, false},   {peers::FaultKind::Drop, true, false},
        {peers::FaultKind::BadJson, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(peers::faultKindName(c.kind)) + (c.nextPage ? " next page" : " first page"));
        // Start from the server's first page.
        server->faults().clear();
        pullDown(*n->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return n->dataSourceForTable() == firstPage; }));
        ASSERT_TRUE(driver.settleWithRequests(20, 0.2));
        ASSERT_TRUE(plist::writeFile(copyPath("news", "最新资讯"), copy));

        addFault("getmessinfo", c.kind, 100);
        const auto asked = argsOf("getmessinfo").size();
        if (c.nextPage)
            pullUp(*n->tableView());
        else
            pullDown(*n->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return argsOf("getmessinfo").size() > asked; }));
        ASSERT_TRUE(driver.settleWithRequests(20, 0.3));
        if (c.showsCopy)
            EXPECT_EQ(n->dataSourceForTable(), copy);
        else if (c.nextPage)
            EXPECT_EQ(n->dataSourceForTable(), firstPage);
        else if (c.kind == peers::FaultKind::BadJson)
            EXPECT_TRUE(n->dataSourceForTable().empty());
        else
            EXPECT_EQ(n->dataSourceForTable(), firstPage);
        EXPECT_EQ(n->page(), 1);
        // A failed or undecodable page never replaces the copy. A failed one says so, and the
        // notice goes by itself.
        EXPECT_EQ(plist::readFile(copyPath("news", "最新资讯")).value_or(Value()), copy);
        if (c.kind != peers::FaultKind::BadJson) {
            EXPECT_TRUE(n->loadingView()->isShowing());
            EXPECT_EQ(n->loadingView()->labelText(), "加载失败");
        }
        driver.advance(2.5);
        EXPECT_EQ(n->loadingView()->alpha(), 0);
    }
}

TEST_F(NewsTabTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    launchOnline();
    showTab(4);
    auto n = news();
    const paged_list::List list{"getmessinfo", [n] { return n.get(); }, [n] { return n->tableView().get(); },
                                [n] { return n->dataSourceForTable().size(); }};
    auto w = walker();
    for (auto fault : paged_list::everyFault())
        w.prove(list, fault, "recovery_news_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(NewsTabTest, ASecondLaunchWithoutTheServerShowsEachCategorysCopy)
{
    launchOnline();
    showTab(4);
    auto n = news();
    std::map<std::string, Value> firstPages;
    for (const char* title : {"最新资讯", "行业动态", "市场行情"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(title)));
        ASSERT_TRUE(driver.waitFor(
            [&] { return n->dataSourceForTable().size() == 10 && categoryOf(n->dataSourceForTable()[0]) == title; }));
        ASSERT_TRUE(driver.settle(10, 0.2));
        firstPages[title] = n->dataSourceForTable();
    }

    server->stop();
    server.reset();
    UIApplication::sharedApplication()->resetForTesting();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    tapTab(4);
    ASSERT_TRUE(driver.waitFor([&] { return news()->dataSourceForTable() == firstPages["最新资讯"]; }, 20));
    headless.renderFrame();
    for (const char* title : {"行业动态", "市场行情"}) {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(title)));
        ASSERT_TRUE(driver.waitFor([&] { return news()->dataSourceForTable() == firstPages[title]; }));
    }
    // A category that was never shown has no copy: its list stays empty.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("展会信息")));
    ASSERT_TRUE(driver.settle(10, 0.3));
    EXPECT_TRUE(news()->dataSourceForTable().empty());
}

TEST_F(NewsTabTest, TitlesThatLookLikePathsKeepTheirCopiesInsideTheOfflineFolder)
{
    const Value menus = {{"news",
                          {{"title", "资讯"},
                           {"id", "50"},
                           {"menus",
                            Value::array({{{"id", "1"}, {"title", "首页"}, {"type", 1}},
                                          {{"id", "3"}, {"title", "a/b"}, {"type", 0}},
                                          {{"id", "4"}, {"title", ".."}, {"type", 0}}})}}}};
    writeMenuCopy(menus);
    peersDown();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    tapTab(4);
    ASSERT_TRUE(driver.settle(10, 0.3));
    auto n = news();
    ASSERT_THAT(stripTitles(*n->horizontedMenu()), ElementsAre("a/b", ".."));
    // The folders a successful menu fetch makes, one per title.
    app->createDirectionaries();

    // The server comes back: each category's first page is written under its encoded title.
    startPeers();
    n->dataCenter()->setSoapAddress(server->baseUrl() + DataCenter::kSoapPath);
    const std::string folder = outtimed() + "/news";
    for (const char* title : {"a/b", ".."}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(title)));
        pullDown(*n->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return n->dataSourceForTable().size() == 10; }));
        ASSERT_TRUE(driver.settle(10, 0.2));
        const std::string path = files::joinPath(files::childPath(folder, title), "info");
        EXPECT_EQ(plist::readFile(path).value_or(Value()), n->dataSourceForTable());
    }
    for (const auto& path : files::walk(others()))
        EXPECT_TRUE(path.rfind(outtimed(), 0) == 0 || path.rfind(others() + "/keywords", 0) == 0) << path;
    EXPECT_FALSE(files::exists(outtimed() + "/a/b"));
    EXPECT_FALSE(files::exists(others() + "/info"));
}

TEST_F(NewsTabTest, AHomeTileOfTypeNewsEndsOnTheLinkedItemsPage)
{
    launchOnline();
    auto home = root<HomepageViewController_Shop_Template2>(0);
    ASSERT_TRUE(driver.waitFor([&] { return home->shortcutTiles().size() == 4; }, 20));
    const Value mapping = app->menus()["news"]["shortcuts"][0]["mapping"];
    ASSERT_EQ(mapping["type"], "news");
    const auto asked = argsOf("getmessinfo").size();

    // Every answer in and the loading overlay faded (on the manual clock), or it takes the tap.
    ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
    driver.advance(1);
    headless.renderFrame();
    driver.tap(host::ScriptedDriver::centerOnScreen(*home->shortcutTiles()[0]));
    driver.advance(0.2);
    ASSERT_TRUE(driver.waitFor([&] { return !news()->array_Linker().empty(); }));
    EXPECT_EQ(app->splashMenu()->frontTab(), 4);
    // Nothing opens before the half second is over.
    EXPECT_EQ(catalogue_tabs::stackOf(*news()).size(), 1u);
    driver.advance(0.6);
    auto stack = catalogue_tabs::stackOf(*news());
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<DetailViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type(), DetailTypeNews);
    EXPECT_EQ(page->detail()["id"], mapping["title"]);
    driver.advance(0.5);
    EXPECT_EQ(stripY(), 480);

    // The link's request names the item as a one-element array.
    bool sawLink = false;
    const auto all = argsOf("getmessinfo");
    for (std::size_t i = asked; i < all.size(); ++i)
        if (all[i].contains("subjectid")) {
            sawLink = true;
            EXPECT_EQ(all[i]["subjectid"], Value::array({mapping["title"]}));
            EXPECT_EQ(all[i]["mtype"], "2");
            EXPECT_EQ(all[i]["page"], "1");
        }
    EXPECT_TRUE(sawLink);

    tapBarBack(*news());
    EXPECT_EQ(catalogue_tabs::stackOf(*news()).size(), 1u);
    EXPECT_EQ(stripY(), 427);
}

TEST_F(NewsTabTest, LinksThatStopEarlyOrFindNothingOpenNoPage)
{
    launchOnline();
    showTab(4);
    struct Case {
        Value mapping;
        int selected;
        bool asksForItem;
    } cases[] = {
        {{{"type", "news"}, {"ceng", 1}, {"key", Value::array({"5"})}, {"title", "900101"}}, 3, false},
        {{{"type", "news"}, {"ceng", 2}, {"key", Value::array({"6"})}, {"title", "no-such-item"}}, 4, true},
        {{{"type", "news"}, {"ceng", 2}, {"key", Value::array({"99"})}, {"title", "900101"}}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mapping.dump());
        const auto asked = argsOf("getmessinfo").size();
        app->splashMenu()->LinkerToNewView(c.mapping);
        ASSERT_TRUE(driver.settle(10, 0.3));
        driver.advance(1);
        EXPECT_EQ(news()->selectedIndexForHorizontedMenu(), c.selected);
        bool asked_item = false;
        const auto all = argsOf("getmessinfo");
        for (std::size_t i = asked; i < all.size(); ++i)
            asked_item = asked_item || all[i].contains("subjectid");
        EXPECT_EQ(asked_item, c.asksForItem);
        EXPECT_EQ(catalogue_tabs::stackOf(*news()).size(), 1u);
    }
}

}  // namespace
