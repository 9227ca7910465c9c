// The shops tab's search, driven through its buttons, field and keyboard: the search button beside
// the strip brings in the 88-point bar over the list and slides the navigation strip away; a shop
// search lists its results page by page (the next page only when pulled past the end), a result
// opens the shop's page, and cancel puts the bar back beyond the right edge, the list back in
// place and the strip back into view.
#include "CatalogueTabsFixture.h"
#include "platform/uikit/UISegmentedControl.h"
#include "screens/pages/ShopViewController_Shop.h"

namespace {

class ShopsSearchTest : public CatalogueTabsTest {
protected:
    void tapView(UIView& view)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(view));
        driver.advance(1);
        headless.renderFrame();
    }
    std::size_t searchesAsked() const { return argsOf("searchs").size(); }
};

TEST_F(ShopsSearchTest, TheTallBarSearchesShopsOpensAResultAndCancelPutsEverythingBack)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    auto bar = s->search()->searchBar();
    ASSERT_TRUE(bar);
    // At rest the bar waits, transparent, beyond the right edge.
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->frame().origin.x, 320);
    EXPECT_EQ(bar->frame().size.height, 88);
    EXPECT_EQ(s->searchState(), ListSearch::kList);
    EXPECT_EQ(s->searchButton()->frame().origin.x, 271);

    tapView(*s->searchButton());
    EXPECT_EQ(s->searchState(), ListSearch::kHistory);
    EXPECT_EQ(bar->alpha(), 1);
    EXPECT_EQ(bar->frame().origin.x, 0);
    EXPECT_EQ(bar->frame().size.height, 88);
    EXPECT_EQ(s->tableView()->frame().origin.x, 320);
    EXPECT_EQ(stripY(), 480);

    // The shop scope (the right half of the scope bar), then a keyword and the return key.
    auto scopes = bar->scopeBar();
    ASSERT_TRUE(scopes);
    const CGPoint middle = host::ScriptedDriver::centerOnScreen(*scopes);
    driver.tap(CGPointMake(middle.x + scopes->frame().size.width / 4, middle.y));
    EXPECT_EQ(s->search()->selectedIndexForCategoryWhenSearching(), ListSearch::kShopScope);
    tapView(*bar->searchField());
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return s->search()->dataSourceForSearching().size() == 10; }));
    ASSERT_TRUE(driver.settle(10, 0.2));
    EXPECT_EQ(s->searchState(), ListSearch::kResults);
    const Value asked = argsOf("searchs").back();
    EXPECT_EQ(asked["type"], "3");
    EXPECT_EQ(asked["keyword"], "茶");
    EXPECT_EQ(asked["page"], "1");
    EXPECT_TRUE(files::exists(others() + "/keywords/茶.ks"));
    driver.advance(1);
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("shops_search.png");

    // Results dragged right to their end ask for nothing; pulled past it by a little, once.
    auto results = s->search()->resultsTable();
    const double end = results->contentSize().height - results->frame().size.height;
    ASSERT_GT(end, 0);
    results->setContentOffset({0, end - 30});
    const auto before = searchesAsked();
    host::ScriptedDriver::DragOptions still;
    still.fling = false;
    still.steps = 16;
    // The finger's first points only start the drag; then 30 points to the end and a few past it
    // (where the content follows at half speed).
    driver.drag(host::ScriptedDriver::centerOnScreen(*results), 0, -48, still);
    ASSERT_TRUE(driver.waitFor([&] { return s->search()->dataSourceForSearching().size() == 20; }));
    EXPECT_EQ(searchesAsked(), before + 1);
    EXPECT_EQ(argsOf("searchs").back()["page"], "2");

    // A result opens its shop's page.
    driver.advance(1);
    results->setContentOffset({0, 0});
    headless.renderFrame();
    auto cell = results->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(1, 0));
    ASSERT_TRUE(cell);
    const Value record = s->search()->dataSourceForSearching()[1];
    tapView(*cell);
    auto stack = catalogue_tabs::stackOf(*s);
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop(), record);
    EXPECT_EQ(stripY(), 480);
    tapBarBack(*s);
    ASSERT_EQ(catalogue_tabs::stackOf(*s).size(), 1u);

    // Cancel: the bar goes away to the right, the list and the strip come back.
    ASSERT_TRUE(bar->cancelButton());
    tapView(*bar->cancelButton());
    EXPECT_EQ(s->searchState(), ListSearch::kList);
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(bar->frame().origin.x, 320);
    EXPECT_EQ(s->tableView()->frame().origin.x, 0);
    EXPECT_EQ(stripY(), 427);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 10);
}

TEST_F(ShopsSearchTest, EveryFailedOrRefusedResultsPageIsSaidAndAskedAgainOnTheNextDrag)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    tapView(*s->searchButton());
    auto bar = s->search()->searchBar();
    tapView(*bar->searchField());
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return s->search()->dataSourceForSearching().size() == 10; }));
    const paged_list::Search search{[s] { return s.get(); }, [s] { return s->search().get(); },
                                    [&] {
                                        tapView(*bar->searchField());
                                        driver.type("\n");
                                    }};
    auto w = walker();
    for (auto fault : paged_list::everyFault())
        w.prove(search, fault, "recovery_shops_search_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(ShopsSearchTest, ASearchReplyForAnotherStripIndexIsDropped)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    // The answer to the search is held back while the user picks another category on the strip.
    holdBack("searchs");
    tapView(*s->searchButton());
    tapView(*s->search()->searchBar()->searchField());
    ASSERT_TRUE(driver.type("茶\n"));
    ASSERT_TRUE(driver.waitFor([&] { return searchesAsked() == 1; }));
    EXPECT_EQ(argsOf("searchs").back()["type"], "1");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("名茶专营")));
    EXPECT_EQ(s->selectedIndexForHorizontedMenu(), 1);
    driver.settle(10, 2.0);
    EXPECT_EQ(s->searchState(), ListSearch::kWaiting);
    EXPECT_TRUE(s->search()->dataSourceForSearching().empty());
}

}  // namespace
