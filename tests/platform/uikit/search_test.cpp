/*
 * Drives a search bar and its display controller by direct calls, taps and typed keys, and checks
 * which callbacks arrive and in what order. One screen object receives the callbacks and adds a
 * short tag for each to a single log, so a joined string fixes both the set of calls and their
 * order. The fixture builds window, screen, bar and controller, then stores the last two on the
 * screen, where the tests pick them up. The log is cleared between steps so that a string covers
 * one step, and the clock is advanced to let a transition finish.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UISearchDisplayController.h"
#include "platform/uikit/UIViewController.h"

namespace {

// A screen with a list table and a search: one object serves as the bar's, the
// display controller's and both tables' delegate, telling the tables apart.
struct SearchScreen : UIViewController,
                      UISearchBarDelegate,
                      UISearchDisplayDelegate,
                      UITableViewDataSource,
                      UITableViewDelegate {
    CallLog log;
    std::shared_ptr<UISearchBar> bar;
    std::shared_ptr<UISearchDisplayController> search;
    std::vector<std::string> results{"钢管", "钢板"};
    // While this is true, the did-begin callback writes one space into the bar. The text is then
    // not empty, so the results table replaces the veil without any typing.
    bool putSpaceOnBegin = true;

    // Either table gets the same two rows; only the tag tells which one asked. The method reads
    // search, so that field must be set before a table asks for its rows.
    long tableView_numberOfRowsInSection(UITableView* table, long) override
    {
        log.add(table == search->searchResultsTableView().get() ? "rows(results)" : "rows(list)");
        return long(results.size());
    }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, const NSIndexPath&) override
    {
        auto cell = alloc<UITableViewCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "keywordCell");
        return cell;
    }
    void searchBarTextDidBeginEditing(UISearchBar*) override { log.add("barBegin"); }
    void searchBar_textDidChange(UISearchBar*, const std::string& text) override { log.add("textDidChange:" + text); }
    void searchBarSearchButtonClicked(UISearchBar*) override { log.add("searchKey"); }
    void searchBarCancelButtonClicked(UISearchBar*) override { log.add("cancel"); }
    void searchBar_selectedScopeButtonIndexDidChange(UISearchBar*, long scope) override
    {
        log.add("scope:" + std::to_string(scope));
    }
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController*) override { log.add("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController*) override
    {
        log.add("didBegin");
        // Text set from code makes the controller ask shouldReload' ', but the bar's delegate gets
        // no textDidChange for it.
        if (putSpaceOnBegin)
            bar->setText(" ");
    }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController*) override { log.add("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController*) override { log.add("didEnd"); }
    bool searchDisplayController_shouldReloadTableForSearchString(UISearchDisplayController*,
                                                                  const std::string& text) override
    {
        log.add("shouldReload'" + text + "'");
        return true;
    }
    // The false answer keeps the controller from reloading, so no rows(results) entry follows a
    // scope change. The search string version answers true, and there one does follow.
    bool searchDisplayController_shouldReloadTableForSearchScope(UISearchDisplayController*, long scope) override
    {
        log.add("shouldReloadScope:" + std::to_string(scope));
        return false;
    }
};

class SearchTest : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKeyboard::sharedKeyboard().resetForTesting();
        window = makeWindow();
        screen = alloc<SearchScreen>();
        screen->init();
        // The view ends at y 480 and starts 20 points down, so a point taken inside it has to be
        // converted to the window before it can be tapped.
        screen->view()->setFrame(CGRectMake(0, 20, 320, 460));
        window->addSubview(screen->view());

        auto bar = make<UISearchBar>(CGRectMake(0, 0, 320, 88));
        bar->setPlaceholder("搜索产品");
        bar->setAutocorrectionType(UITextAutocorrectionType::No);
        bar->setAutocapitalizationType(UITextAutocapitalizationType::None);
        bar->setScopeButtonTitles({"搜索产品", "搜索商铺"});
        bar->setShowsScopeBar(true);
        bar->setSelectedScopeButtonIndex(0);
        bar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(screen));
        screen->view()->addSubview(bar);
        screen->bar = bar;

        auto search = alloc<UISearchDisplayController>();
        search->initWithSearchBar_contentsController(bar, screen);
        search->setSearchResultsDataSource(std::static_pointer_cast<UITableViewDataSource>(screen));
        search->setSearchResultsDelegate(std::static_pointer_cast<UITableViewDelegate>(screen));
        search->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(screen));
        search->searchResultsTableView()->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        // Stored last: from here on the row callback can compare a table with the results table.
        screen->search = search;
    }
    void TearDown() override { UIKeyboard::sharedKeyboard().resetForTesting(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SearchScreen> screen;
};

// Activates from code rather than by a tap, so barBegin is not logged. The begin calls come in two
// stages, willBegin at once and didBegin after the animation time.
TEST_F(SearchTest, ActivationShowsItsOwnResultsTable)
{
    auto search = screen->search;
    search->setActive_animated(true, true);
    EXPECT_EQ(screen->log.joined(), "willBegin");
    EXPECT_TRUE(search->isActive());
    EXPECT_FALSE(search->isShowingResultsTable());  // empty text: the veil
    EXPECT_EQ(search->dimmingView()->superview(), screen->view());
    EXPECT_TRUE(screen->bar->showsCancelButton());

    screen->log.clear();
    advance(UISearchDisplayController::kAnimationDuration);
    // " " from did-begin brings the table up; the table asks its own data source.
    EXPECT_TRUE(search->isShowingResultsTable());
    auto table = search->searchResultsTableView();
    // The table takes what the bar leaves of the view: 460 - 88 = 372 points, starting at y 88.
    EXPECT_TRUE(RectNear(table->frame(), CGRectMake(0, 88, 320, 372)));
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->visibleCells().size(), 2u);
    // rows(results) appears once although the count is also read directly above, so the table
    // keeps the count it was given.
    EXPECT_EQ(screen->log.joined(), "didBegin shouldReload' ' rows(results)");
    // The bar stays above the table, and the table keeps a label of its own.
    EXPECT_EQ(screen->view()->subviews().back(), screen->bar);
    EXPECT_EQ(search->noResultsLabel()->superview(), table);
}

// Walks through one session: tap, type, delete, return, scope, cancel. Each step starts from the
// state the step before left, so the order matters.
TEST_F(SearchTest, TypingReloadsAndCancelEnds)
{
    screen->putSpaceOnBegin = false;
    auto search = screen->search;
    // A tap on the field starts editing, which makes the search active.
    CGRect field = screen->bar->searchField()->frame();
    tap(screen->bar->convertPoint_toView({CGRectGetMidX(field), CGRectGetMidY(field)}, nullptr));
    EXPECT_TRUE(screen->bar->isFirstResponder());
    EXPECT_EQ(screen->log.joined(), "barBegin willBegin");
    screen->log.clear();

    UIKeyboard::sharedKeyboard().typeText("钢");
    // The bar's delegate hears of the new text before the controller asks about reloading, and the
    // yes then makes the table ask for its rows.
    EXPECT_EQ(screen->log.joined(), "textDidChange:钢 shouldReload'钢' rows(results)");
    EXPECT_TRUE(search->isShowingResultsTable());

    screen->log.clear();
    // This deletes the only character. The table goes out of sight for empty text, yet the reload
    // question and the row request still come.
    UIKeyboard::sharedKeyboard().deleteBackward();
    EXPECT_FALSE(search->isShowingResultsTable());
    UIKeyboard::sharedKeyboard().pressReturn();
    EXPECT_EQ(screen->log.joined(), "textDidChange: shouldReload'' rows(results) searchKey");

    // Scope changes ask their own question; answering no keeps the table as it is.
    screen->log.clear();
    CGRect scope = screen->bar->scopeBar()->frame();
    // Two segments share the width, so a point at 0.75 of it is the middle of segment 1.
    tap(screen->bar->convertPoint_toView({scope.origin.x + scope.size.width * 0.75, CGRectGetMidY(scope)}, nullptr));
    EXPECT_EQ(screen->log.joined(), "scope:1 shouldReloadScope:1");
    EXPECT_EQ(screen->bar->selectedScopeButtonIndex(), 1);

    screen->log.clear();
    auto cancel = screen->bar->cancelButton();
    ASSERT_EQ(cancel->superview(), screen->bar);
    CGRect c = cancel->bounds();
    tap(cancel->convertPoint_toView({CGRectGetMidX(c), CGRectGetMidY(c)}, nullptr));
    // Active state, focus and the cancel button are given up at once with willEnd; didEnd has to
    // wait for the animation.
    EXPECT_EQ(screen->log.joined(), "cancel willEnd");
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(screen->bar->isFirstResponder());
    EXPECT_EQ(cancel->superview(), nullptr);
    EXPECT_EQ(search->dimmingView()->superview(), nullptr);
    advance(UISearchDisplayController::kAnimationDuration);
    // Only the last entry is compared, so other calls made during the animation do not affect the
    // check.
    EXPECT_EQ(screen->log.calls.back(), "didEnd");
}

// Fixes the order of the bar's subviews, which matters to code that walks them: two backgrounds
// first, then the scope bar.
TEST_F(SearchTest, BarPartsAreReachable)
{
    auto bar = screen->bar;
    bar->layoutIfNeeded();
    const auto& parts = bar->subviews();
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[0]->className(), "UISearchBarBackground");
    EXPECT_EQ(parts[1]->className(), "UISearchBarBackground");
    EXPECT_EQ(parts[2], bar->scopeBar());
    EXPECT_EQ(bar->scopeBar()->numberOfSegments(), 2);
    EXPECT_EQ(bar->scopeBar()->titleForSegmentAtIndex(1), "搜索商铺");
    // The width is the bar's 320 less 6 points on each side.
    EXPECT_TRUE(RectNear(bar->scopeBar()->frame(), CGRectMake(6, 51, 308, 30)));
    EXPECT_EQ(bar->searchField()->placeholder(), "搜索产品");
    EXPECT_EQ(bar->searchField()->autocorrectionType(), UITextAutocorrectionType::No);
    EXPECT_EQ(bar->searchField()->returnKeyType(), UIReturnKeyType::Search);

    // The standard backgrounds can go, as older screens remove them.
    parts[0]->removeFromSuperview();
    // The loop runs over a copy because removing a view changes the bar's own list. One background
    // is already gone, so the first match is the second one.
    for (auto& v : std::vector<std::shared_ptr<UIView>>(bar->subviews()))
        if (v->className() == "UISearchBarBackground") {
            v->removeFromSuperview();
            break;
        }
    EXPECT_EQ(bar->subviews().front(), bar->scopeBar());
    // Switching the scope bar off takes it out of the view tree; it is not merely marked hidden.
    bar->setShowsScopeBar(false);
    EXPECT_EQ(bar->scopeBar()->superview(), nullptr);
}

}  // namespace
