// The list search of the supply and demand list against peers/, typed and tapped as a person does:
// the bar coming in, product and shop searches page by page, the keyword history that offers,
// filters and forgets keywords (the application-wide one, with its marker files), failures, and
// answers of a search the user has left.
#include "CatalogueFixture.h"
#include "app/KeywordHistory.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "tests/app/PagedListRecovery.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class ListSearchTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        openCategoryTab();
        ASSERT_TRUE(tapText("普洱茶"));
        settleAnimations();
        ASSERT_TRUE(list());
        ASSERT_TRUE(waitForRows(10));
        driver.settle(2, 0.3);
        newRequests("searchs");
    }
    ListSearch& s() { return *list()->search(); }
    std::shared_ptr<UITableView> results() { return s().resultsTable(); }

    // The title bar's search button, then a tap into the field.
    void openSearch()
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(Supply::kSearchButtonTag)));
        settleAnimations();
        driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
        driver.advance(0.3);
    }
    // Types the keyword and presses the keyboard's search key.
    void search(const std::string& keyword)
    {
        ASSERT_TRUE(driver.type(keyword));
        ASSERT_TRUE(driver.type("\n"));
    }
    bool waitForResults()
    {
        return driver.waitFor([&] { return s().searchState() == ListSearch::kResults; });
    }
    // Scrolls the results so that their end meets the table's bottom edge.
    void scrollToEnd()
    {
        auto table = results();
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, table->contentSize().height - table->frame().size.height));
    }
    void tapScope(long scope)
    {
        auto bar = s().searchBar()->scopeBar();
        const CGPoint centre = host::ScriptedDriver::centerOnScreen(*bar);
        const double quarter = bar->frame().size.width / 4;
        driver.tap(CGPointMake(scope == 0 ? centre.x - quarter : centre.x + quarter, centre.y));
        driver.advance(0.3);
    }
    std::string resultsLabel()
    {
        for (const auto& v : results()->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v))
                return label->text();
        return "<none>";
    }
    std::vector<std::string> history() { return s().dataSourceForHistory().get<std::vector<std::string>>(); }
    paged_list::Walker walker()
    {
        return {driver, *server, [this](const std::string& name) { screenshot(name); }};
    }
    // A tap into the field and the search key: the keyword in the bar searched again.
    void searchAgain()
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
        driver.advance(0.3);
        driver.type("\n");
    }
    std::string marker(const std::string& keyword, KeywordScope scope)
    {
        return KeywordHistory::markerPath(others() + "/keywords", keyword, scope);
    }
};

TEST_F(ListSearchTest, AProductSearchPagesThroughItsResultsAndOpensAnItem)
{
    openSearch();
    EXPECT_EQ(s().searchState(), ListSearch::kHistory);
    EXPECT_EQ(list()->tableView()->frame().origin.x, 320);
    EXPECT_EQ(s().searchBar()->alpha(), 1);
    EXPECT_EQ(s().searchBar()->frame().origin.x, 0);

    search("普洱");
    ASSERT_TRUE(waitForResults());
    ASSERT_EQ(s().dataSourceForSearching().size(), 10u);
    auto asked = newRequests("searchs");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args.dump(), expectedArgs({{"type", "1"}, {"page", "1"}, {"keyword", "普洱"}}).dump());

    // Scrolled to their end, the results fetch the next page, until a page comes back empty.
    scrollToEnd();
    ASSERT_TRUE(driver.waitFor([&] { return s().dataSourceForSearching().size() == 20; }));
    ASSERT_TRUE(waitForResults());
    scrollToEnd();
    ASSERT_TRUE(driver.waitFor([&] { return s().dataSourceForSearching().size() == 25; }));
    ASSERT_TRUE(waitForResults());
    scrollToEnd();
    ASSERT_TRUE(waitForResults());
    driver.settle(2, 0.3);
    EXPECT_EQ(s().pageForSearching(), 3);
    EXPECT_EQ(s().dataSourceForSearching().size(), 25u);

    // A result opens its item page.
    results()->setContentOffset(CGPointMake(0, 0));
    const Value first = s().dataSourceForSearching()[0];
    ASSERT_TRUE(tapText(first["name"].get<std::string>()));
    settleAnimations();
    auto item = top<DetailViewController_Shop>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->detail()["id"], first["id"]);
}

TEST_F(ListSearchTest, TheHistoryOffersFiltersAndForgetsKeywords)
{
    openSearch();
    search("普洱");
    ASSERT_TRUE(waitForResults());
    EXPECT_THAT(app->keywords()["product"].get<std::vector<std::string>>(), ElementsAre("普洱"));
    EXPECT_TRUE(files::exists(marker("普洱", KeywordScope::Product)));

    // Cancel brings the list back.
    ASSERT_TRUE(tapText("取消"));
    EXPECT_EQ(s().searchState(), ListSearch::kList);
    EXPECT_EQ(list()->tableView()->frame().origin.x, 0);
    EXPECT_EQ(s().searchBar()->alpha(), 0);
    EXPECT_TRUE(s().dataSourceForSearching().empty());

    // Typing offers the remembered keywords that hold the text.
    openSearch();
    ASSERT_TRUE(driver.type("普"));
    EXPECT_EQ(history(), std::vector<std::string>{"普洱"});
    ASSERT_TRUE(driver.type("茶"));
    EXPECT_TRUE(history().empty());
    ASSERT_TRUE(driver.type("\b"));
    EXPECT_EQ(history(), std::vector<std::string>{"普洱"});
    settleAnimations();
    screenshot("list_search_history.png");

    // A history row searches its keyword again; the keyword stays listed once.
    ASSERT_TRUE(tapText("普洱"));
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(app->keywords()["product"].size(), 1u);
    EXPECT_EQ(s().dataSourceForSearching().size(), 10u);

    // Its delete button forgets it, marker file and all; the shop scope never offered it.
    driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
    driver.advance(0.3);
    ASSERT_TRUE(driver.type("\b"));
    EXPECT_EQ(s().searchState(), ListSearch::kHistory);
    ASSERT_EQ(history(), std::vector<std::string>{"普洱"});
    tapScope(1);
    EXPECT_EQ(s().selectedIndexForCategoryWhenSearching(), 1);
    EXPECT_TRUE(history().empty());
    tapScope(0);
    ASSERT_EQ(history(), std::vector<std::string>{"普洱"});
    auto cell = results()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0));
    ASSERT_TRUE(cell && cell->accessoryView());
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell->accessoryView()));
    driver.advance(0.3);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(app->keywords()["product"].empty());
    EXPECT_FALSE(files::exists(marker("普洱", KeywordScope::Product)));
}

TEST_F(ListSearchTest, AShopSearchListsShopsAndOpensAShopPage)
{
    openSearch();
    tapScope(1);
    ASSERT_TRUE(driver.type("茶"));
    search("庄");
    ASSERT_TRUE(waitForResults());
    auto asked = newRequests("searchs");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args.dump(), expectedArgs({{"type", "3"}, {"page", "1"}, {"keyword", "茶庄"}}).dump());
    ASSERT_FALSE(s().dataSourceForSearching().empty());
    EXPECT_THAT(app->keywords()["shop"].get<std::vector<std::string>>(), ElementsAre("茶庄"));
    EXPECT_TRUE(files::exists(marker("茶庄", KeywordScope::Shop)));
    EXPECT_FALSE(files::exists(marker("茶庄", KeywordScope::Product)));
    auto row = std::dynamic_pointer_cast<ShopCell>(
        results()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);
    const Value first = s().dataSourceForSearching()[0];
    EXPECT_EQ(row->lName()->text(), first["name"]);
    // Name and phone; the record's address is not shown.
    ASSERT_FALSE(first.value("address", "").empty());
    EXPECT_EQ(row->lPhone()->text(), first["phone"]);
    EXPECT_EQ(row->lAddress()->text(), "");
    ASSERT_TRUE(tapText(first["name"].get<std::string>()));
    settleAnimations();
    auto page = top<ShopViewController_Shop>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], first["shopId"]);
}

TEST_F(ListSearchTest, FailuresAndEmptyPagesKeepWhatWasShown)
{
    openSearch();
    // Nothing found: the text says so.
    search("没有这种茶");
    ASSERT_TRUE(waitForResults());
    EXPECT_TRUE(s().dataSourceForSearching().empty());
    EXPECT_EQ(resultsLabel(), "没有搜索结果");

    // A failed first page: empty results and no text.
    driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
    driver.advance(0.3);
    // (libcurl sends a read again when a kept-alive connection drops it, once for each kept connection
    // it may try: every attempt is dropped until the faults are cleared.)
    addFault("searchs", peers::FaultKind::Drop, 0);
    ASSERT_TRUE(driver.type("\b\b\b\b\b普洱\n"));
    ASSERT_TRUE(waitForResults());
    EXPECT_TRUE(s().dataSourceForSearching().empty());
    EXPECT_EQ(resultsLabel(), " ");
    server->faults().clear();

    // A failed next page keeps the results and the page number.
    driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
    driver.advance(0.3);
    ASSERT_TRUE(driver.type("\n"));
    ASSERT_TRUE(waitForResults());
    ASSERT_EQ(s().dataSourceForSearching().size(), 10u);
    for (auto kind : {peers::FaultKind::Flag0, peers::FaultKind::Drop, peers::FaultKind::BadJson}) {
        SCOPED_TRACE(peers::faultKindName(kind));
        // (libcurl sends a read again when a kept-alive connection drops it, once for each kept connection
        // it may try: every attempt is dropped until the faults are cleared.)
        addFault("searchs", kind, kind == peers::FaultKind::Drop ? 0 : 1);
        const auto asked = requestsFor("searchs").size();
        walker().dragPastTheEnd(*results());
        // The results spring back to their end.
        driver.advance(1);
        ASSERT_TRUE(driver.waitFor([&] { return requestsFor("searchs").size() > asked; }));
        ASSERT_TRUE(driver.waitFor([&] { return s().searchState() == ListSearch::kResults; }));
        driver.settle(2, 0.3);
        EXPECT_EQ(s().dataSourceForSearching().size(), 10u) << peers::faultKindName(kind);
        EXPECT_EQ(s().pageForSearching(), 1) << peers::faultKindName(kind);
        server->faults().clear();
    }
    server->faults().clear();
    // Spaces only: the search key does nothing.
    driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
    driver.advance(0.3);
    newRequests("searchs");
    ASSERT_TRUE(driver.type("\b\b\b   \n"));
    driver.settle(1);
    EXPECT_TRUE(newRequests("searchs").empty());
    EXPECT_EQ(s().searchState(), ListSearch::kHistory);
}

TEST_F(ListSearchTest, EveryFailedOrRefusedResultsPageIsSaidAndAskedAgainOnTheNextDrag)
{
    openSearch();
    search("普洱");
    ASSERT_TRUE(waitForResults());
    const paged_list::Search search{[&] { return list().get(); }, [&] { return &s(); }, [&] { searchAgain(); }};
    auto w = walker();
    for (auto fault : paged_list::everyFault())
        w.prove(search, fault, "recovery_supply_search_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(ListSearchTest, ASearchAfterResultsScrolledFarDownShowsItsRowsFromTheTop)
{
    auto w = walker();
    openSearch();
    search("茶");
    ASSERT_TRUE(waitForResults());
    w.flickUp(*results(), 6);
    ASSERT_GT(results()->contentOffset().y, 300);
    // Cancel, then the same search again from the title bar's button.
    ASSERT_TRUE(tapText("取消"));
    openSearch();
    search("茶");
    ASSERT_TRUE(waitForResults());
    driver.settleWithRequests(20, 0.2);
    EXPECT_TRUE(paged_list::Walker::showsRowsFromTheTop(*results()));
    screenshot("list_search_second.png");
    // Scrolled down again, a third search from the field.
    w.flickUp(*results(), 6);
    ASSERT_GT(results()->contentOffset().y, 300);
    driver.tap(host::ScriptedDriver::centerOnScreen(*s().searchBar()->searchField()));
    driver.advance(0.3);
    ASSERT_TRUE(driver.type("\b普洱\n"));
    ASSERT_TRUE(waitForResults());
    driver.settleWithRequests(20, 0.2);
    EXPECT_EQ(requestsFor("searchs").back().args["keyword"], "普洱");
    EXPECT_TRUE(paged_list::Walker::showsRowsFromTheTop(*results()));
    screenshot("list_search_third.png");
}

TEST_F(ListSearchTest, NoResultsSaysSoInFullAndAFailedSearchDoesNot)
{
    openSearch();
    search("没有这种茶");
    ASSERT_TRUE(waitForResults());
    auto label = results()->subviews();
    std::shared_ptr<UILabel> text;
    for (const auto& v : label)
        if (auto l = std::dynamic_pointer_cast<UILabel>(v))
            text = l;
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "没有搜索结果");
    // The whole text lies within the table, as wide as it.
    EXPECT_EQ(text->frame().origin.x, 0);
    EXPECT_EQ(text->frame().size.width, results()->frame().size.width);
    screenshot("list_search_no_results.png");
    // A search that fails found nothing, but it does not say so.
    addFault("searchs", peers::FaultKind::Flag0);
    searchAgain();
    ASSERT_TRUE(driver.waitFor([&] { return paged_list::Walker::saysFailed(list().get()); }));
    EXPECT_EQ(text->text(), " ");
}

TEST_F(ListSearchTest, AnAnswerToASearchTheUserHasLeftIsDropped)
{
    openSearch();
    peers::Fault slow;
    slow.target = "searchs";
    slow.kind = peers::FaultKind::Normal;
    slow.delayMs = 400;
    slow.times = 1;
    server->faults().add(slow);
    search("普洱");
    EXPECT_EQ(s().searchState(), ListSearch::kWaiting);
    ASSERT_TRUE(tapText("取消"));
    ASSERT_TRUE(driver.waitFor([&] { return !newRequests("searchs").empty(); }));
    driver.settle(3, 0.6);
    EXPECT_EQ(s().searchState(), ListSearch::kList);
    EXPECT_TRUE(s().dataSourceForSearching().empty());
    EXPECT_EQ(list()->tableView()->frame().origin.x, 0);
}

}  // namespace
