// The plain home screen in the plain tab shell against peers/: home mode with its grid, news mode
// by the grid's "资讯" and by the strip's arrows, the news list's requests without "ver" and "os"
// as the server received them, the offline copy of a first page, and the search with the keyword
// history the live family keeps.
#include "HomeTabFixture.h"
#include "app/KeywordHistory.h"
#include "app/PlainTabs.h"
#include "app/SplashViewController.h"
#include "screens/home/HomepageViewController.h"
#include "screens/home/PlainHomeSearch.h"
#include "tests/app/PagedListRecovery.h"

#include <gmock/gmock.h>

namespace {

using Plain = HomepageViewController;

class PlainHomeTest : public HomeTabTest {
protected:
    PlainHomeTest() { ::setenv("TRADEPORTAL_SHELL", "plain", 1); }
    ~PlainHomeTest() override { ::unsetenv("TRADEPORTAL_SHELL"); }

    void launchPlain()
    {
        launch();
        ASSERT_TRUE(waitForMenus());
        shell = app->splashController();
        ASSERT_TRUE(shell);
        driver.advance(SplashViewController::kLaunchSeconds + 1.4);
        ASSERT_TRUE(app->shellShown());
        home = std::dynamic_pointer_cast<Plain>(shell->tabRoot(plain_tabs::kHomeTab));
        ASSERT_TRUE(home);
    }
    std::vector<peers::RecordedRequest> requestsOf(const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : portalRequests())
            if (r.operate == operate)
                out.push_back(r);
        return out;
    }
    // The arguments the server received: the expected ones, and neither "ver" nor "os".
    static void expectPlainArgs(const peers::RecordedRequest& request, const Value& expected)
    {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(request.args[it.key()], it.value()) << it.key();
        EXPECT_FALSE(request.args.contains("ver"));
        EXPECT_FALSE(request.args.contains("os"));
    }
    bool waitForRows()
    {
        return driver.waitFor([&] { return !home->dataSourceForTable().empty(); });
    }
    // The arrows by their place: their tags are also those of the shell's tab views.
    void tapArrow(bool right)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(right ? *home->bRight() : *home->bLeft()));
    }
    void tapGridCell(long index)
    {
        auto cell = home->jgView()->scrollView()->subviews()[std::size_t(index)];
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
    }

    std::shared_ptr<SplashViewController> shell;
    std::shared_ptr<Plain> home;
};

TEST_F(PlainHomeTest, OpensInHomeModeAndTheGridsNewsCellSwitchesToTheLatestNewsList)
{
    startPeers();
    launchPlain();
    portalRequests();
    // The news section's home item (type 1) is selected: the grid and the search bar show.
    EXPECT_EQ(home->selectedIndexForHorizontedMenu(), 0);
    EXPECT_TRUE(home->headed());
    EXPECT_DOUBLE_EQ(home->tableView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(home->horizontedMenu1()->alpha(), 0);
    EXPECT_DOUBLE_EQ(home->kxTableView()->alpha(), 0);
    EXPECT_EQ(home->jgView()->scrollView()->subviews().size(), 6u);
    EXPECT_TRUE(driver.find(host::ViewQuery::withTag(Plain::kLogInButtonTag)));
    screenshot("plain_shell_home.png");

    // The grid's first cell: the last latest-news item of the strip, in news mode.
    tapGridCell(0);
    EXPECT_EQ(home->selectedIndexForHorizontedMenu(), 1);
    EXPECT_FALSE(home->headed());
    EXPECT_DOUBLE_EQ(home->kxTableView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(home->horizontedMenu1()->alpha(), 1);
    ASSERT_TRUE(waitForRows());
    auto news = requestsOf("getmessinfo");
    ASSERT_EQ(news.size(), 1u);
    expectPlainArgs(news[0], {{"mtype", "2"}, {"page", "1"}, {"AccountID", "450"}});
    // The first page is kept as the item's offline copy.
    EXPECT_TRUE(files::exists(Plain::newsCopyPath("最新资讯")));
    driver.settle();
    screenshot("plain_home_list_mode.png");

    // The right arrow moves one item on and starts that list over; the left arrow twice reaches
    // the home item, which sends nothing.
    tapArrow(true);
    EXPECT_EQ(home->selectedIndexForHorizontedMenu(), 2);
    ASSERT_TRUE(driver.waitFor([&] { return !home->dataSourceForTable().empty(); }));
    news = requestsOf("getmessinfo");
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].args["mtype"], "3");
    tapArrow(false);
    EXPECT_EQ(home->selectedIndexForHorizontedMenu(), 1);
    ASSERT_TRUE(waitForRows());
    driver.settle();
    EXPECT_EQ(requestsOf("getmessinfo").size(), 1u);
    tapArrow(false);
    EXPECT_EQ(home->selectedIndexForHorizontedMenu(), 0);
    EXPECT_TRUE(home->headed());
    EXPECT_DOUBLE_EQ(home->tableView()->alpha(), 1);
    driver.settle();
    for (auto& r : portalRequests())
        EXPECT_NE(r.operate, "getmessinfo") << r.argsText;
    EXPECT_DOUBLE_EQ(home->bLeft()->alpha(), 0);
    EXPECT_FALSE(home->bLeft()->isEnabled());
}

TEST_F(PlainHomeTest, AFailedFirstPageShowsTheOfflineCopy)
{
    startPeers();
    launchPlain();
    const Value copy = Value::array({{{"id", "1"}, {"title", "离线资讯"}, {"subtitle", ""}, {"date", ""}}});
    files::makeFolders(Plain::newsCopyPath("行业动态").substr(0, Plain::newsCopyPath("行业动态").rfind('/')));
    ASSERT_TRUE(plist::writeFile(Plain::newsCopyPath("行业动态"), copy));
    // Every attempt is dropped: libcurl sends a read again when a kept-alive connection drops it,
    // once for each kept connection it may try.
    addFault("getmessinfo", peers::FaultKind::Drop, 0);
    tapGridCell(0);
    tapArrow(true);
    ASSERT_TRUE(waitForRows());
    EXPECT_EQ(home->dataSourceForTable(), copy);
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("离线资讯")));
}

TEST_F(PlainHomeTest, SearchSendsNoVersionAndSharesTheKeywordHistory)
{
    startPeers();
    launchPlain();
    portalRequests();
    // A tap on the bar begins the search: history rows, the home table out of sight.
    driver.tap(host::ScriptedDriver::centerOnScreen(*home->searchBar()->searchField()));
    EXPECT_EQ(home->searchState(), Plain::kHistory);
    EXPECT_DOUBLE_EQ(home->tableView()->alpha(), 0);
    // The shop scope: the right half of the scope bar.
    auto scopes = home->searchBar()->scopeBar();
    const CGPoint middle = host::ScriptedDriver::centerOnScreen(*scopes);
    driver.tap(CGPointMake(middle.x + scopes->frame().size.width / 4, middle.y));
    EXPECT_EQ(home->selectedIndexForCategoryWhenSearching(), Plain::kShopScope);
    ASSERT_TRUE(driver.type("\b茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return home->searchState() == Plain::kResults; }));
    auto searches = requestsOf("searchs");
    ASSERT_EQ(searches.size(), 1u);
    expectPlainArgs(searches[0], {{"type", "3"}, {"page", "1"}, {"keyword", "茶"}});
    EXPECT_FALSE(home->search()->dataSourceForSearching().empty());
    // The keyword went into the application-wide history the live family reads, with its file.
    EXPECT_THAT(KeywordHistory::list(app->keywords(), KeywordScope::Shop), ::testing::Contains("茶"));
    EXPECT_TRUE(std::filesystem::exists(others() + "/keywords"));
    screenshot("plain_home_search.png");

    // Cancel: the home table is back, the bar stays where it was.
    const CGRect bar = home->searchBar()->frame();
    home->searchBar()->delegate()->searchBarCancelButtonClicked(home->searchBar().get());
    EXPECT_EQ(home->searchState(), Plain::kResting);
    EXPECT_DOUBLE_EQ(home->tableView()->alpha(), 1);
    EXPECT_EQ(home->searchBar()->frame().origin.x, bar.origin.x);
    EXPECT_EQ(home->searchBar()->text(), "");
}

TEST_F(PlainHomeTest, PushedPagesHideTheLogInButtonAndTheBarOnlyAfterTheFirstItem)
{
    startPeers();
    launchPlain();
    auto bar = shell->tabBarController()->tabBar();
    auto logIn = driver.find(host::ViewQuery::withTag(Plain::kLogInButtonTag));
    ASSERT_TRUE(logIn);
    // With the first strip item selected the bottom bar stays while the log-in page is shown.
    driver.tap(host::ScriptedDriver::centerOnScreen(*logIn));
    driver.advance(1);
    EXPECT_EQ(shell->controllers()[0]->viewControllers().size(), 2u);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_DOUBLE_EQ(logIn->alpha(), 0);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(shell->controllers()[0]->viewControllers().size(), 1u);
    EXPECT_DOUBLE_EQ(logIn->alpha(), 1);

    // In the latest news (the second item) a news row's page hides the bar until it is popped.
    tapGridCell(0);
    ASSERT_TRUE(waitForRows());
    driver.settle();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(home->dataSourceForTable()[0]["title"].get<std::string>())));
    driver.advance(1);
    EXPECT_EQ(shell->controllers()[0]->viewControllers().size(), 2u);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_DOUBLE_EQ(logIn->alpha(), 0);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_DOUBLE_EQ(logIn->alpha(), 1);
    EXPECT_FALSE(home->hidesBottomBarWhenPushed());
}

TEST_F(PlainHomeTest, AtRestTheBarIsOneRowOverNothingOfTheGrid)
{
    startPeers();
    launchPlain();
    auto bar = home->searchBar();
    const auto atRest = [&] {
        EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 44));
        EXPECT_FALSE(bar->scopeBar()->superview());
        // The grid's first row takes a tap right under the bar.
        auto window = UIApplication::sharedApplication()->keyWindow();
        const CGPoint under = bar->convertPoint_toView(CGPointMake(160, 50), nullptr);
        auto hit = window->hitTest_withEvent(under, nullptr);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(hit->isDescendantOfView(home->jgView().get())) << hit->className();
    };
    atRest();
    screenshot("plain_home_bar_at_rest.png");

    // While the user searches, the scope row belongs to the bar; cancel puts the bar back.
    driver.tap(host::ScriptedDriver::centerOnScreen(*bar->searchField()));
    EXPECT_EQ(bar->frame().size.height, 88);
    ASSERT_TRUE(bar->scopeBar()->superview());
    driver.advance(0.5);
    ASSERT_TRUE(driver.type("\b茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return home->searchState() == Plain::kResults; }));
    driver.settleWithRequests(20, 0.2);
    EXPECT_EQ(home->search()->resultsTable()->frame().origin.y, 88);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(1);
    atRest();
    screenshot("plain_home_bar_after_cancel.png");

    // News mode and back: no scope row over the grid.
    tapGridCell(0);
    ASSERT_TRUE(waitForRows());
    driver.settleWithRequests(20, 0.2);
    tapArrow(false);
    driver.advance(1);
    ASSERT_TRUE(home->headed());
    atRest();
    screenshot("plain_home_bar_after_news.png");
}

TEST_F(PlainHomeTest, EveryFailedOrRefusedPageOfTheNewsListAndTheSearchIsSaidAndAskedAgain)
{
    startPeers();
    launchPlain();
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    tapGridCell(0);
    ASSERT_TRUE(waitForRows());
    const paged_list::List news{"getmessinfo", [&] { return home.get(); }, [&] { return home->kxTableView().get(); },
                                [&] { return std::size_t(home->dataSourceForTable().size()); }};
    for (auto fault : paged_list::everyFault())
        walker.prove(news, fault, "recovery_plain_home_news_" + paged_list::nameOf(fault) + ".png");

    // Back to the home item, and its search.
    tapArrow(false);
    driver.advance(1);
    ASSERT_TRUE(home->headed());
    auto field = home->searchBar()->searchField();
    driver.tap(host::ScriptedDriver::centerOnScreen(*field));
    // The search display comes in, and puts its one space into the field.
    driver.advance(0.5);
    ASSERT_TRUE(driver.type("\b茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return home->search()->dataSourceForSearching().size() == 10; }));
    const paged_list::Search search{[&] { return home.get(); }, [&] { return home->search().get(); },
                                    [&] {
                                        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
                                        driver.advance(0.3);
                                        driver.type("\n");
                                    }};
    for (auto fault : paged_list::everyFault())
        walker.prove(search, fault, "recovery_plain_home_search_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
