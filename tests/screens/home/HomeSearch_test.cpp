// The home tab's search against peers/: product and shop searches page by page, the keyword
// history that offers, filters and forgets keywords and outlives a restart, answers of a search
// the user has left, failures, cancel, and the pages a result row opens.
#include "HomeTabFixture.h"
#include "SearchSupport.h"
#include "app/KeywordHistory.h"
#include "platform/uikit/UIButton.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "tests/app/PagedListRecovery.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace {

using ::testing::ElementsAre;
using namespace searchtest;

// Most tests call the screen's methods through the searchtest helpers to reach exact states. Those
// about recovery and scrolling go through the driver's taps and keys instead, so that focus, the
// keyboard and dragging take part.
class HomeSearchTest : public HomeTabTest {
protected:
    // The searchRequests() call throws away what the launch has recorded so far, so a test's first
    // look starts from an empty log.
    void SetUp() override
    {
        launchAgainstPeers();
        searchRequests();
    }
    // The searches the server received since the last look; the other tabs' list requests of
    // the launch may still be arriving and are not the search's.
    std::vector<peers::RecordedRequest> searchRequests()
    {
        std::vector<peers::RecordedRequest> out;
        // Reading takes the requests out of the record. A second call returns only newer ones, and
        // requests other than searches are dropped on the way.
        for (auto& r : portalRequests())
            if (r.operate == "searchs")
                out.push_back(r);
        return out;
    }
    Home& h() { return *home(); }
    // The results state is reached after a failed request too, so a caller has to check the rows
    // to know whether the search succeeded. It returns at once if results are already shown; a new
    // search has left that state by the time its call returns.
    bool waitForResults()
    {
        return driver.waitFor([&] { return h().searchState() == Home::kResults; });
    }
    void search(const std::string& text)
    {
        type(h(), text);
        pressSearch(h());
    }
    // Drags the results so that their end lies `past` points above the table's bottom edge.
    void scrollPastEnd(double past)
    {
        // The layout has to be brought up to date first, as the content height depends on the rows
        // just loaded. With 610 points of content in a table 400 points high, past = 2 gives an
        // offset of 212.
        auto table = results(h());
        table->layoutIfNeeded();
        const double y = table->contentSize().height - table->frame().size.height + past;
        table->setContentOffset(CGPointMake(0, y));
    }
    std::string keywordsFolder() const { return others() + "/keywords"; }
    // This is the application's remembered list for both scopes, whereas historyRows() gives what
    // the table offers for the present scope and text.
    Value history() const { return app->keywords(); }
    std::vector<std::string> historyRows() { return h().dataSourceForHistory().get<std::vector<std::string>>(); }
};

// The table jumps to x = 320 at once, while the bar and the strip are checked after a second, when
// their animation is over. Cancel must put each of them back: table at 0, bar at 320 and
// transparent, strip from 480 to 427.
TEST_F(HomeSearchTest, TheSearchButtonBringsInTheBarAndHidesTableAndStrip)
{
    home()->willSearch(nullptr);
    EXPECT_EQ(h().searchState(), Home::kHistory);
    EXPECT_EQ(h().tableView()->frame().origin.x, 320);
    driver.advance(1);
    EXPECT_EQ(barAlpha(h()), 1);
    EXPECT_EQ(barFrame(h()).origin.x, 0);
    EXPECT_TRUE(displayActive(h()));
    // An empty search bar holds one space rather than nothing, which is also the text that lists
    // the whole history.
    EXPECT_EQ(barText(h()), " ");
    EXPECT_EQ(stripFrameY(), "480");

    pressCancel(h());
    driver.advance(1);
    EXPECT_EQ(h().searchState(), Home::kResting);
    EXPECT_EQ(h().tableView()->frame().origin.x, 0);
    EXPECT_EQ(barAlpha(h()), 0);
    EXPECT_EQ(barFrame(h()).origin.x, 320);
    EXPECT_EQ(stripFrameY(), "427");
    EXPECT_TRUE(h().dataSourceForSearching().empty());
}

TEST_F(HomeSearchTest, AProductSearchPagesThroughItsResults)
{
    home()->willSearch(nullptr);
    driver.advance(1);
    // The spaces around the keyword are cut before it is sent, as the request's keyword shows
    // below.
    search("  龙井 ");
    EXPECT_EQ(h().searchState(), Home::kWaiting);
    ASSERT_TRUE(waitForResults());
    ASSERT_EQ(h().dataSourceForSearching().size(), 10u);
    EXPECT_EQ(h().pageForSearching(), 1);
    auto sent = searchRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["keyword"], "龙井");
    EXPECT_EQ(sent[0].args["type"], "1");
    EXPECT_EQ(sent[0].args["page"], "1");

    // The rows are product rows of 61 points.
    auto table = results(h());
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
    auto cell = std::dynamic_pointer_cast<ProductCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lTitle()->text(), h().dataSourceForSearching()[0]["name"]);
    EXPECT_EQ(h().tableView_heightForRowAtIndexPath(table.get(), {0, 0}), 61);

    // Just past the end: the next page, once.
    scrollPastEnd(2);
    EXPECT_EQ(h().searchState(), Home::kWaiting);
    scrollPastEnd(3);
    ASSERT_TRUE(waitForResults());
    sent = searchRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["page"], "2");
    EXPECT_EQ(h().dataSourceForSearching().size(), 20u);
    EXPECT_EQ(h().pageForSearching(), 2);

    // Far past the end (a fling) asks for nothing.
    scrollPastEnd(40);
    EXPECT_EQ(h().searchState(), Home::kResults);
}

TEST_F(HomeSearchTest, AShopSearchListsShopsAndAnEmptyPageKeepsThePageNumber)
{
    home()->willSearch(nullptr);
    // The scope decides the type sent, "3" for shops against "1" for products, and the kind of
    // cell the rows use.
    chooseScope(h(), Home::kShopScope);
    search("茶");
    ASSERT_TRUE(waitForResults());
    auto sent = searchRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["type"], "3");
    ASSERT_FALSE(h().dataSourceForSearching().empty());
    auto cell = std::dynamic_pointer_cast<ShopCell>(results(h())->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lName()->text(), h().dataSourceForSearching()[0]["name"]);

    // Page through to the end: an empty page leaves results and page number as they were.
    int pages = 1;
    // A short page ends the loop, since the total is then no longer pages times 10. If the total
    // is an exact multiple, say 20, one more request brings nothing, the size stays 20 and the
    // break leaves pages at 2. The limit of 20 keeps the loop finite.
    while (h().dataSourceForSearching().size() == std::size_t(pages) * 10 && pages < 20) {
        const auto before = h().dataSourceForSearching().size();
        h().sendSearchRequestThatIsMore(true);
        ASSERT_TRUE(waitForResults());
        if (h().dataSourceForSearching().size() == before)
            break;
        ++pages;
    }
    EXPECT_EQ(h().pageForSearching(), pages);
    EXPECT_EQ(resultsLabel(h()), " ");
}

// An empty answer and a failed one must look different: only the first clears the rows and shows
// the text. The failures therefore start from ten rows, which have to survive them.
TEST_F(HomeSearchTest, NoResultsShowsTheTextAndAFailureKeepsWhatWasShown)
{
    home()->willSearch(nullptr);
    search("没有这种茶");
    ASSERT_TRUE(waitForResults());
    EXPECT_TRUE(h().dataSourceForSearching().empty());
    EXPECT_EQ(resultsLabel(h()), "没有搜索结果");

    // Editing again leaves the results, so the next search starts from the history state.
    beginEditing(h());
    search("龙井");
    ASSERT_TRUE(waitForResults());
    ASSERT_EQ(h().dataSourceForSearching().size(), 10u);
    for (auto kind : {peers::FaultKind::Flag0, peers::FaultKind::Drop}) {
        SCOPED_TRACE(peers::faultKindName(kind));
        server->faults().clear();
        // The fault is set for many more uses than needed, so a repeated try by the transport
        // fails as well.
        addFault("searchs", kind, 100);
        h().sendSearchRequestThatIsMore(true);
        ASSERT_TRUE(waitForResults());
        EXPECT_EQ(h().dataSourceForSearching().size(), 10u);
        // The page number stays at 1, so the second failure starts from the same state as the
        // first.
        EXPECT_EQ(h().pageForSearching(), 1);
        EXPECT_EQ(resultsLabel(h()), " ");
    }
}

TEST_F(HomeSearchTest, EveryFailedOrRefusedResultsPageIsSaidAndAskedAgainOnTheNextDrag)
{
    // The field is looked up on each use instead of being kept across the searches.
    auto field = [&] { return h().searchBar()->searchField(); };
    driver.tap(host::ScriptedDriver::centerOnScreen(*h().bSearch()));
    driver.advance(1);
    driver.tap(host::ScriptedDriver::centerOnScreen(*field()));
    // The line break at the end presses the keyboard's search key.
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return h().dataSourceForSearching().size() == 10; }));
    // The walker gets functions for the screen, the search's model and the way to search again.
    // The last one taps the field and sends only a line break, which repeats the keyword already
    // there.
    const paged_list::Search search{[&] { return home().get(); }, [&] { return h().search().get(); },
                                    [&] {
                                        driver.tap(host::ScriptedDriver::centerOnScreen(*field()));
                                        driver.advance(0.3);
                                        driver.type("\n");
                                    }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    // The faults run one after another on the same search, so each has to leave the list usable
    // for the next. The fault's name keeps the screenshots apart.
    for (auto fault : paged_list::everyFault())
        walker.prove(search, fault, "recovery_home_search_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(HomeSearchTest, ASearchAfterResultsScrolledFarDownShowsItsRowsFromTheTop)
{
    auto field = [&] { return h().searchBar()->searchField(); };
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    driver.tap(host::ScriptedDriver::centerOnScreen(*h().bSearch()));
    driver.advance(1);
    driver.tap(host::ScriptedDriver::centerOnScreen(*field()));
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return h().dataSourceForSearching().size() == 10; }));
    walker.flickUp(*results(h()), 6);
    // This makes sure the table really was far down; otherwise showing rows from the top
    // afterwards would prove nothing.
    ASSERT_GT(results(h())->contentOffset().y, 300);
    // Cancel, and the same search again.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(1);
    driver.tap(host::ScriptedDriver::centerOnScreen(*h().bSearch()));
    driver.advance(1);
    driver.tap(host::ScriptedDriver::centerOnScreen(*field()));
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return h().dataSourceForSearching().size() == 10; }));
    driver.settleWithRequests(20, 0.2);
    EXPECT_TRUE(paged_list::Walker::showsRowsFromTheTop(*results(h())));
    screenshot("home_search_second.png");
    // Scrolled down again, a third search from the field.
    walker.flickUp(*results(h()), 6);
    ASSERT_GT(results(h())->contentOffset().y, 300);
    driver.tap(host::ScriptedDriver::centerOnScreen(*field()));
    driver.advance(0.3);
    // The backspace removes the one character 茶 left from the search before. Without it the
    // keyword sent would hold both words.
    ASSERT_TRUE(driver.type("\b龙井\n"));
    ASSERT_TRUE(driver.waitFor([&] { return h().dataSourceForSearching().size() == 10; }));
    driver.settleWithRequests(20, 0.2);
    EXPECT_EQ(requestsFor("searchs").back().args["keyword"], "龙井");
    EXPECT_TRUE(paged_list::Walker::showsRowsFromTheTop(*results(h())));
    screenshot("home_search_third.png");
}

// Both halves wait until the server has the request and then let time pass, so that the late
// answer really arrives before the checks. The state must be the one the user's own action led to:
// history after the scope change, resting after the cancel.
TEST_F(HomeSearchTest, AnswersOfASearchTheUserHasLeftAreDropped)
{
    home()->willSearch(nullptr);
    peers::Fault slow;
    slow.target = "searchs";
    // The answer itself is correct and merely comes 300 ms late. It is used up after one request,
    // which is why it is added again for the second search.
    slow.kind = peers::FaultKind::Normal;
    slow.delayMs = 300;
    slow.times = 1;
    server->faults().add(slow);

    search("龙井");
    ASSERT_EQ(h().searchState(), Home::kWaiting);
    // The user switches to the shop scope while the product answer is on its way.
    chooseScope(h(), Home::kShopScope);
    ASSERT_TRUE(driver.waitFor([&] { return searchRequests().size() == 1; }));
    driver.settle(10, 0.5);
    EXPECT_EQ(h().searchState(), Home::kHistory);
    EXPECT_TRUE(h().dataSourceForSearching().empty());

    // And a search that is cancelled before its answer comes shows nothing later either.
    server->faults().add(slow);
    search("茶");
    pressCancel(h());
    ASSERT_TRUE(driver.waitFor([&] { return searchRequests().size() == 1; }));
    driver.settle(10, 0.5);
    EXPECT_EQ(h().searchState(), Home::kResting);
    EXPECT_TRUE(h().dataSourceForSearching().empty());
}

// The results table's loading overlay goes at every end of a search: an answer, a failure, an
// answer dropped because the user left its search, a scope change, a cancel.
TEST_F(HomeSearchTest, TheLoadingOverlayGoesAtEveryEndOfASearch)
{
    // A case without a fault gets a normal answer. The two cases that leave the search delay it by
    // 300 ms, so that whileWaiting runs before it arrives.
    struct Case {
        const char* what;
        std::optional<peers::FaultKind> fault;
        int delayMs;
        std::function<void()> whileWaiting;
    } cases[] = {
        {"an answer", std::nullopt, 0, nullptr},
        {"no answer", peers::FaultKind::Drop, 0, nullptr},
        {"flag 0", peers::FaultKind::Flag0, 0, nullptr},
        {"another scope before the answer", std::nullopt, 300, [this] { chooseScope(h(), Home::kShopScope); }},
        {"cancel before the answer", std::nullopt, 300, [this] { pressCancel(h()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->faults().clear();
        peers::Fault fault;
        fault.target = "searchs";
        fault.kind = c.fault.value_or(peers::FaultKind::Normal);
        fault.delayMs = c.delayMs;
        server->faults().add(fault);
        home()->willSearch(nullptr);
        driver.advance(1);
        // The scope has to be set back, since an earlier case may have left the shop scope chosen.
        chooseScope(h(), 0);
        beginEditing(h());
        search("龙井");
        ASSERT_EQ(h().searchState(), Home::kWaiting);
        // Seeing exactly one overlay during the wait gives the later zero its meaning: it was
        // shown and then removed.
        EXPECT_EQ(resultsOverlays(h()), 1);
        if (c.whileWaiting)
            c.whileWaiting();
        std::size_t asked = 0;  // a dropped connection may be tried twice by the transport
        // Each look empties the record, so the counts are added up over the polls; a request seen
        // in one poll would be missing from the next.
        ASSERT_TRUE(driver.waitFor([&] { return (asked += searchRequests().size()) >= 1; }));
        driver.settle(10, 0.5);
        driver.advance(1);
        EXPECT_EQ(resultsOverlays(h()), 0);
        // Each round must start from the resting state. The cancel case is there already, so
        // cancel is pressed only for the others.
        if (h().searchState() != Home::kResting)
            pressCancel(h());
        driver.advance(1);
    }
}

TEST_F(HomeSearchTest, TheHistoryOffersFiltersAndForgetsKeywords)
{
    home()->willSearch(nullptr);
    search("龙井");
    ASSERT_TRUE(waitForResults());
    beginEditing(h());
    search(" 红茶 ");
    ASSERT_TRUE(waitForResults());
    beginEditing(h());
    search("龙井");  // already remembered: no second entry
    ASSERT_TRUE(waitForResults());
    // Keywords are kept trimmed and in the order of their first use: searching 龙井 again neither
    // adds it nor moves it behind 红茶. Product searches leave the shop list empty.
    EXPECT_EQ(history()["product"], Value::array({"龙井", "红茶"}));
    EXPECT_EQ(history()["shop"], Value::array());
    // Each remembered keyword has a marker file named after it, which has to come and go together
    // with its entry.
    EXPECT_TRUE(files::exists(keywordsFolder() + "/龙井.kp"));
    EXPECT_TRUE(files::exists(keywordsFolder() + "/红茶.kp"));

    // Typing lists the scope's keywords that hold the text; a single space lists them all.
    beginEditing(h());
    type(h(), "龙");
    EXPECT_THAT(historyRows(), ElementsAre("龙井"));
    EXPECT_EQ(results(h())->numberOfRowsInSection(0), 1);
    EXPECT_EQ(h().tableView_heightForRowAtIndexPath(results(h()).get(), {0, 0}), 37);
    type(h(), " ");
    EXPECT_THAT(historyRows(), ElementsAre("龙井", "红茶"));
    // Deleting all text leaves one space and the history as it was.
    type(h(), "");
    EXPECT_EQ(barText(h()), " ");
    EXPECT_THAT(historyRows(), ElementsAre("龙井", "红茶"));
    // The shop scope has its own list.
    chooseScope(h(), Home::kShopScope);
    EXPECT_TRUE(historyRows().empty());
    chooseScope(h(), Home::kProductScope);
    EXPECT_THAT(historyRows(), ElementsAre("龙井", "红茶"));

    // A history row searches its keyword.
    results(h())->layoutIfNeeded();
    // Row 1 is 红茶. Choosing it fills the bar and sends the search by itself, without the search
    // button.
    h().tableView_didSelectRowAtIndexPath(results(h()).get(), {0, 1});
    EXPECT_EQ(barText(h()), "红茶");
    ASSERT_TRUE(waitForResults());
    EXPECT_EQ(searchRequests().back().args["keyword"], "红茶");

    // The delete button of a row forgets its keyword and marker file.
    beginEditing(h());
    // The space lists both keywords again, so that row 0 is 龙井, the one to be deleted.
    type(h(), " ");
    auto cell = results(h())->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell && cell->accessoryView());
    auto button = std::dynamic_pointer_cast<UIButton>(cell->accessoryView());
    ASSERT_TRUE(button);
    // The event goes through the button itself, so the test also covers the link from the button
    // to its row's keyword.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_THAT(historyRows(), ElementsAre("红茶"));
    EXPECT_EQ(history()["product"], Value::array({"红茶"}));
    EXPECT_FALSE(files::exists(keywordsFolder() + "/龙井.kp"));

    // The history outlives a restart.
    UIApplication::sharedApplication()->resetForTesting();
    launch();
    EXPECT_EQ(app->keywords()["product"], Value::array({"红茶"}));
}

TEST_F(HomeSearchTest, AResultRowOpensItsPageWithTheStripSlidAway)
{
    home()->willSearch(nullptr);
    search("龙井");
    ASSERT_TRUE(waitForResults());
    // The third row is used so that a page which always took the first record would fail. The
    // record is copied before the tap and compared whole with the page's detail.
    const Value record = h().dataSourceForSearching()[2];
    h().tableView_didSelectRowAtIndexPath(results(h()).get(), {0, 2});
    driver.advance(1);
    auto stack = navtest::stackOf(h());
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<DetailViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type(), DetailTypeProduct);
    EXPECT_EQ(page->detail(), record);
    // The strip stays hidden as long as the item page is on top and slides back to 427 once the
    // page has been left.
    EXPECT_EQ(stripFrameY(), "480");
    page->back();
    driver.advance(1);
    EXPECT_EQ(stripFrameY(), "427");

    // Back from the page, the product results are still the search's state, so editing starts anew
    // before the scope changes.
    beginEditing(h());
    chooseScope(h(), Home::kShopScope);
    search("茶");
    ASSERT_TRUE(waitForResults());
    h().tableView_didSelectRowAtIndexPath(results(h()).get(), {0, 0});
    driver.advance(1);
    // In the shop scope the same row selection leads to a different page class, and the page
    // receives the shop's full record.
    auto shopPage = std::dynamic_pointer_cast<ShopViewController_Shop>(navtest::stackOf(h()).back());
    ASSERT_TRUE(shopPage);
    EXPECT_EQ(shopPage->shop(), h().dataSourceForSearching()[0]);
}

}  // namespace
