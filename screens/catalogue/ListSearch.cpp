/*
 * Runs a keyword search on top of a list screen: it sets up the search bar, filters and updates
 * the keyword history, sends the requests and feeds the results table. m_searchState decides which
 * rows that table gets: history while typing, results after an answer. The search button and a
 * tapped history row both lead through searchBarSearchButtonClicked to
 * sendSearchRequestThatIsMore, and answers enter at searchReplyArrived or searchFailed. Requests
 * carry m_searchGeneration, which a new search, another scope or a cancel raises, so late answers
 * can be told apart. attach comes first, then one of the two bar setters.
 */
#include "screens/catalogue/ListSearch.h"

#include "app/AppDelegate.h"
#include "app/KeywordHistory.h"
#include "data/NSMutableArrayReverse.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISegmentedControl.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/SearchRows.h"
#include "ui/ThemedImage.h"
#include "ui/ViewFrame.h"

namespace {

// Any index other than the shop scope counts as products.
KeywordScope scopeOf(long index)
{
    return index == ListSearch::kShopScope ? KeywordScope::Shop : KeywordScope::Product;
}

// The application-wide KeywordHistory; null before launch.
Value* keywordsOfApp()
{
    // This points at the application's own value, not at a copy, so remembering or forgetting a
    // keyword through it changes the shared history.
    auto app = AppDelegate::shared();
    return app ? &app->keywords() : nullptr;
}

using NSObjectAdditions::textOf;

// Takes every loading overlay off the results table. Each request shows one of its own, so after
// a next-page request or a search the user left there may be more than one; the one that
// hideHUDForView finds is only the last.
void hideSearchOverlays(const std::shared_ptr<UIView>& table, bool animated)
{
    if (!table)
        return;
    // A copy of the list, since hiding an overlay can take it out of the table during the loop.
    const auto parts = table->subviews();
    for (const auto& v : parts) {
        // The tag sets the search's overlays apart from the table's other subviews.
        if (v->tag() != ProgressHUD::kSearchOverlayTag)
            continue;
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(v)) {
            // Has to be set before hide, so that the overlay leaves the table instead of staying
            // there unseen.
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(animated);
        }
    }
}

}  // namespace

std::shared_ptr<ListSearch> ListSearch::create(const std::shared_ptr<KXViewController>& screen,
                                               std::weak_ptr<ListSearchHost> host, Rules rules)
{
    // Later methods call shared_from_this, so the object must be owned by a shared_ptr; one made
    // on the stack would not work.
    auto search = std::make_shared<ListSearch>();
    attach(search, screen, std::move(host), rules);
    return search;
}

void ListSearch::attach(const std::shared_ptr<ListSearch>& search, const std::shared_ptr<KXViewController>& screen,
                        std::weak_ptr<ListSearchHost> host, Rules rules)
{
    search->m_rules = rules;
    // Screen and host are held weakly: the search does not keep its screen alive, and each use has
    // to lock and test them.
    search->m_screen = screen;
    search->m_host = std::move(host);
    // A negative onlyScope means no preset; 0 or more selects that scope before the first search.
    if (rules.onlyScope >= 0)
        search->m_selectedIndexForCategoryWhenSearching = rules.onlyScope;
}

void ListSearch::hideOverlays(bool animated) { hideSearchOverlays(resultsTable(), animated); }

std::shared_ptr<UITableView> ListSearch::resultsTable() const
{
    // Null until finishSearchBar has made the display controller, so callers have to allow for a
    // missing table.
    return m_searchDisplayController ? m_searchDisplayController->searchResultsTableView() : nullptr;
}

void ListSearch::reloadResultsTable()
{
    if (auto table = resultsTable())
        table->reloadData();
}

void ListSearch::emptySearchRows()
{
    // Both lists go together, whatever the state, so no row of an earlier search or filter can
    // come back after a change of state.
    m_dataSourceForSearching = Value::array();
    m_dataSourceForHistory = Value::array();
    reloadResultsTable();
}

// ---- the bar ---------------------------------------------------------------------------------

void ListSearch::setSearchBar(double height)
{
    auto screen = m_screen.lock();
    if (!screen)
        return;
    const double viewWidth = screen->view()->frame().size.width;
    auto barPicture = themedImageNamed("搜索@2x");
    // The bar waits just outside the right edge, and transparent, until willSearch brings it in.
    // Without its picture it is as wide as the view.
    makeBar(CGRectMake(viewWidth, 0, barPicture ? barPicture->size().width : viewWidth, height));
    m_searchBar->setAlpha(0);
    // A button's position is its scope index, which is later compared with kShopScope, so the
    // order of the titles matters.
    m_searchBar->setScopeButtonTitles({localized("搜索产品-homepage"), localized("搜索商铺-homepage")});
    m_searchBar->setShowsScopeBar(true);
    m_searchBar->setSelectedScopeButtonIndex(kProductScope);
    // Sized to fit, as the platform sizes a bar with a scope bar: the scope row under the field
    // belongs to the bar, takes its taps, and the results start below it.
    CGRect fitted = m_searchBar->frame();
    fitted.size.height = 2 * UISearchBar::kRowHeight;
    m_searchBar->setFrame(fitted);
    screen->view()->addSubview(m_searchBar);

    if (UIDevice::currentDevice().systemVersionFloat() >= 7.0) {
        if (!m_rules.tintedBar)
            m_searchBar->setBackgroundImage_forBarPosition_barMetrics(UIImage::imageNamed("搜索-底色@2x"),
                                                                      UIBarPosition::Top, UIBarMetrics::DefaultPrompt);
        // From iOS 7 on a screen's view reaches under the status bar, so the bar starts 20 points
        // down.
        setY(*m_searchBar, 20);
        m_searchBar->setScopeBarBackgroundImage(UIImage::imageNamed("搜索-底色-分段选择@2x"));
        if (m_rules.tintedBar) {
            m_searchBar->setBarTintColor(UIColor::clearColor());
            m_searchBar->setTintColor(UIColor::grayColor());
            m_searchBar->setSearchFieldBackgroundImage_forState(UIImage::imageNamed("搜索-输入框"),
                                                                UIControlStateNormal);
            // On these systems the bar keeps its parts one level deeper, inside its first subview,
            // so the background is looked for there. The test guards front() against an empty
            // list.
            if (!m_searchBar->subviews().empty()) {
                const auto parts = m_searchBar->subviews().front()->subviews();
                for (const auto& v : parts)
                    if (std::dynamic_pointer_cast<UISearchBarBackground>(v)) {
                        v->removeFromSuperview();
                        break;
                    }
            }
        }
    } else {
        removeStandardBackground();
    }
    finishSearchBar(screen);
}

void ListSearch::makeBar(CGRect frame)
{
    m_searchBar = alloc<UISearchBar>();
    m_searchBar->initWithFrame(frame);
    m_searchBar->setAutocorrectionType(UITextAutocorrectionType::No);
    m_searchBar->setAutocapitalizationType(UITextAutocapitalizationType::None);
    m_searchBar->setBarStyle(UIBarStyle::Default);
    m_searchBar->setPlaceholder(localized("搜索产品"));
    // shared_from_this fails unless a shared_ptr already owns this object, so a bar cannot be made
    // from a constructor.
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(shared_from_this()));
}

void ListSearch::removeStandardBackground()
{
    if (!m_searchBar->subviews().empty())
        m_searchBar->subviews().front()->removeFromSuperview();
    // Read again after the removal above, so the loop sees just the parts that are left; it stops
    // at the first background it finds.
    const auto parts = m_searchBar->subviews();
    for (const auto& v : parts)
        if (std::dynamic_pointer_cast<UISearchBarBackground>(v)) {
            v->removeFromSuperview();
            break;
        }
}

void ListSearch::finishSearchBar(const std::shared_ptr<KXViewController>& screen, bool fitUnderlay)
{
    auto self = shared_from_this();
    m_barPicture = alloc<UIImageView>();
    m_barPicture->initWithImage(themedImageNamed("搜索-底色@2x"));
    // The picture is drawn for the bar with its scope row; a bar without one shows only its own
    // height of it instead of covering what lies under the bar.
    if (fitUnderlay)
        m_barPicture->setFrame(m_searchBar->bounds());
    // Index 0 puts the picture beneath the field and the scope buttons.
    m_searchBar->insertSubview_atIndex(m_barPicture, 0);
    m_searchBar->setBackgroundColor(UIColor::clearColor());

    m_searchDisplayController = std::make_shared<UISearchDisplayController>();
    // Bar and screen have to be handed over before the results table is asked for and styled
    // below. This object then serves as data source and delegate of that table and as delegate of
    // the controller.
    m_searchDisplayController->initWithSearchBar_contentsController(m_searchBar, screen);
    auto results = m_searchDisplayController->searchResultsTableView();
    results->setBackgroundColor(UIColor::clearColor());
    results->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_searchDisplayController->setSearchResultsDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_searchDisplayController->setSearchResultsDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_searchDisplayController->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(self));
}

void ListSearch::setFixedSearchBar(const std::shared_ptr<UIView>& parent, CGRect frame)
{
    auto screen = m_screen.lock();
    if (!screen || !parent)
        return;
    // Read by searchBarCancelButtonClicked, which leaves a fixed bar where it is and does not move
    // the host's list.
    m_fixedBar = true;
    makeBar(frame);
    parent->addSubview(m_searchBar);
    if (UIDevice::currentDevice().systemVersionFloat() >= 7.0) {
        m_searchBar->setScopeBarBackgroundImage(UIImage::imageNamed("搜索-底色-分段选择@2x"));
        m_searchBar->setSearchFieldBackgroundImage_forState(UIImage::imageNamed("搜索-输入框"), UIControlStateNormal);
        m_searchBar->setBarTintColor(UIColor::clearColor());
        m_searchBar->setTintColor(UIColor::grayColor());
    } else {
        removeStandardBackground();
    }
    // This bar has no scope row, so the picture is cut to the bar's own bounds.
    finishSearchBar(screen, true);
}

// ---- opening, editing, typing, scopes ------------------------------------------------------------

void ListSearch::willSearch(UIButton*)
{
    auto host = m_host.lock();
    if (!m_searchBar || !host)
        return;
    std::weak_ptr<UISearchBar> weakBar = m_searchBar;
    auto bar = m_searchBar;
    // The bar fades in at its place beside the screen and is set to x = 0 once the fade is over.
    // The completion holds it weakly, so it does nothing if the bar is gone by then.
    UIView::animateWithDuration_animations_completion(
        kBarAnimation, [bar] { bar->setAlpha(1); },
        [weakBar](bool) {
            if (auto b = weakBar.lock())
                setX(*b, 0);
        });
    m_searchDisplayController->setActive_animated(true, true);
    // The list is moved aside rather than hidden: on a screen 320 wide it goes to x = 320, and
    // cancelling sets it back to 0.
    if (auto list = host->listTableForSearch())
        setX(*list, UIScreen::mainScreen().bounds().size.width);
    host->searchWillOpen();
    // Directly: the results table keeps the separator style it has (none at the first opening).
    m_searchState = kHistory;
}

void ListSearch::setSearchState(int state)
{
    // Setting the same state again leaves the separators untouched.
    if (state == m_searchState)
        return;
    m_searchState = state;
    if (!m_rules.separatorsFollowState)
        return;
    // Lines are drawn for the list and history states; waiting and results go without.
    if (auto table = resultsTable())
        table->setSeparatorStyle(state == kList || state == kHistory ? UITableViewCellSeparatorStyle::SingleLine
                                                                     : UITableViewCellSeparatorStyle::None);
}

bool ListSearch::searchBarShouldBeginEditing(UISearchBar* searchBar)
{
    m_pageForSearching = 1;
    // Editing on top of results filters the history by the text already in the bar, so the table
    // does not keep showing results under a keyword being changed.
    if (m_searchState == kResults)
        searchBar_textDidChange(searchBar, searchBar->text());
    setSearchState(kHistory);
    if (auto host = m_host.lock())
        host->searchWillBeginEditing();
    return true;
}

void ListSearch::searchBarTextDidBeginEditing(UISearchBar* searchBar)
{
    // The platform's own cancel button and scope buttons are found among the bar's direct subviews
    // by their class.
    for (const auto& v : searchBar->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(v)) {
            button->setTitle_forState(localized("取消"), UIControlStateNormal);
        } else if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v)) {
            segments->setUserInteractionEnabled(true);
            // Set from the search's own index, so the marked button and the scope that is searched
            // agree.
            segments->setSelectedSegmentIndex(m_selectedIndexForCategoryWhenSearching);
        }
    }
}

void ListSearch::showHistoryMatching(const std::string& text)
{
    // Without an application delegate the old history rows stay, and the table is reloaded all the
    // same.
    if (Value* keywords = keywordsOfApp())
        m_dataSourceForHistory = NSMutableArrayReverse::filtedMutableArrayByKeyword(
            KeywordHistory::list(*keywords, scopeOf(m_selectedIndexForCategoryWhenSearching)), text);
    reloadResultsTable();
}

void ListSearch::searchBar_textDidChange(UISearchBar* searchBar, const std::string& text)
{
    if (text.empty()) {
        // One space keeps the results table on screen with the history rows of the last filter.
        searchBar->setText(" ");
        return;
    }
    // The state comes first because the reloads that follow choose their rows by it; the old rows
    // are emptied before the new filter fills in its own.
    setSearchState(kHistory);
    emptySearchRows();
    showHistoryMatching(text);
}

void ListSearch::searchBar_selectedScopeButtonIndexDidChange(UISearchBar* searchBar, long selectedScope)
{
    setSearchState(kHistory);
    m_pageForSearching = 1;
    // An answer still on its way belongs to the old scope; raising the number makes it count as
    // outdated when it arrives.
    ++m_searchGeneration;
    emptySearchRows();
    // Has to be set before showHistoryMatching below, which picks the history of this scope.
    m_selectedIndexForCategoryWhenSearching = selectedScope;
    hideSearchOverlays(resultsTable(), true);
    for (const auto& v : searchBar->subviews())
        if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v))
            segments->setSelectedSegmentIndex(selectedScope);
    showHistoryMatching(searchBar->text());
}

// ---- searching and the history rows --------------------------------------------------------------

void ListSearch::searchBarSearchButtonClicked(UISearchBar* searchBar)
{
    // The second test drops repeated taps while a search is waiting, so one keyword does not send
    // two first-page requests.
    if (NSObjectAdditions::isEmpty(Value(searchBar->text())) || m_searchState == kWaiting)
        return;
    setSearchState(kWaiting);
    searchBar->resignFirstResponder();
    // The bar is seeded with a space when searching begins, so the text may start with one: " tea"
    // is remembered as "tea".
    const std::string keyword = text::trim(searchBar->text());
    if (Value* keywords = keywordsOfApp())
        KeywordHistory::remember(*keywords, keyword, scopeOf(m_selectedIndexForCategoryWhenSearching));
    emptySearchRows();
    // A new search asks for its first page, and answers to the search before it are of no use.
    ++m_searchGeneration;
    m_pageForSearching = 1;
    // A search before this one may have ended with its paging held back; the new results start
    // without that hold.
    m_nextPageAwaitsDrag = false;
    sendSearchRequestThatIsMore(false);
}

void ListSearch::buttonClickedInSearchCell(UIButton* sender)
{
    if (!sender)
        return;
    auto table = resultsTable();
    // The button's tag is taken as its row number, in section 0. The table may be null here, which
    // the method called allows for.
    tableView_accessoryButtonTappedForRowWithIndexPath(table.get(),
                                                       NSIndexPath::indexPathForRow_inSection(sender->tag(), 0));
}

void ListSearch::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    // In the history state the accessory deletes a keyword; in the others a tap on it counts as a
    // tap on the row.
    if (m_searchState != kHistory) {
        if (tableView)
            tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= m_dataSourceForHistory.size())
        return;
    const Value keyword = m_dataSourceForHistory[std::size_t(indexPath.row)];
    // The shown rows are a filtered list, so their numbers do not fit the stored history; the
    // keyword is therefore forgotten by its text and scope.
    if (Value* keywords = keywordsOfApp())
        KeywordHistory::forget(*keywords, textOf(keyword), scopeOf(m_selectedIndexForCategoryWhenSearching));
    // Taking the row out of the shown list as well saves filtering again, and keeps the row count
    // right for the reload.
    m_dataSourceForHistory.erase(std::size_t(indexPath.row));
    reloadResultsTable();
}

// ---- the request and its answers -------------------------------------------------------------------

bool ListSearch::isCurrentSearch(const Value& userInfo) const
{
    // An answer without a generation number counts as not current, so it cannot fill the results.
    return userInfo.is_object() && userInfo.contains(kSearchGenerationKey) &&
        value::integerValue(userInfo[kSearchGenerationKey]) == m_searchGeneration;
}

void ListSearch::sendSearchRequestThatIsMore(bool more)
{
    auto screen = m_screen.lock();
    auto host = m_host.lock();
    if (!screen || !host || !m_searchBar)
        return;
    // Set directly, without the separator step: the results and waiting states use the same style,
    // so a next page changes nothing there.
    m_searchState = kWaiting;
    logging::debug("serach.homepage.read.more.has.been.begin");
    // After the change of state, so that a "nothing found" label from the search before disappears
    // while this one waits.
    updateResultLabel();
    // A new search starts at the top; a next page leaves the user where they are.
    if (!more)
        scrollResultsToTop();
    // The old overlays go at once, without animation, so a single one is left after the next line.
    hideSearchOverlays(resultsTable(), false);
    ProgressHUD::showHUDAddedTo_animated(resultsTable(), true);
    const bool shops = m_selectedIndexForCategoryWhenSearching == kShopScope;
    // A fixed type in the rules wins over the scope; otherwise shops are asked for as "3" and
    // products as "1".
    const std::string type = !m_rules.fixedType.empty() ? m_rules.fixedType : shops ? "3" : "1";
    // The screen's own index goes with the request: its reply handler drops a reply whose index
    // is not its own.
    PortalRequest request =
        PortalOperations::searchsOfList(m_searchBar->text(), type, more ? m_pageForSearching + 1 : m_pageForSearching,
                                        more, host->menuIndexForSearch());
    // This is the number isCurrentSearch compares when the answer comes back.
    request.userInfo[kSearchGenerationKey] = m_searchGeneration;
    if (m_rules.withoutVersion) {
        request.args.erase("ver");
        request.args.erase("os");
    }
    PortalOperations::send(*screen->dataCenter(), request);
}

void ListSearch::searchReplyArrived(const Value& userInfo, const Value& msg)
{
    if (!isCurrentSearch(userInfo)) {
        // A search the user has left (cancelled, another scope, a newer keyword): its rows are
        // dropped, and its overlay goes unless the newer search is still waiting behind it.
        if (m_searchState != kWaiting)
            hideSearchOverlays(resultsTable(), true);
        return;
    }
    // The state has to be set before the label and the reload at the end, since both go by it.
    setSearchState(kResults);
    m_lastAnswerFailed = false;
    const bool more = value::boolValue(NSObjectAdditions::objectForKey_inDictionary("more", userInfo));
    // A message that is no array is treated as an answer without rows.
    const Value rows = msg.is_array() ? msg : Value::array();
    hideSearchOverlays(resultsTable(), !rows.empty());
    if (more) {
        // The page number goes up only when rows have arrived. With page 2 loaded, the request
        // asks for 3; an empty or failed answer leaves 2, so the next try asks for 3 again.
        if (!rows.empty())
            ++m_pageForSearching;
        else
            m_nextPageAwaitsDrag = true;
    } else {
        // A first page replaces the old rows, while further pages are appended to them by the loop
        // below.
        m_dataSourceForSearching = Value::array();
    }
    for (const Value& record : rows)
        m_dataSourceForSearching.push_back(record);
    updateResultLabel();
    reloadResultsTable();
}

void ListSearch::searchFailed(const Value& userInfo)
{
    // The same test as for a reply: a failure of an abandoned search shows no notice and leaves
    // the state alone.
    if (!isCurrentSearch(userInfo)) {
        if (m_searchState != kWaiting)
            hideSearchOverlays(resultsTable(), true);
        return;
    }
    // Back to results instead of waiting, so that rows loaded earlier are listed again and
    // scrolling can ask once more.
    setSearchState(kResults);
    // Without this the list, still standing at its end, would send the failed request again at the
    // next scroll event; now it waits for a new drag.
    m_nextPageAwaitsDrag = true;
    // Set before the label is updated below, since updateResultLabel reads it.
    m_lastAnswerFailed = true;
    hideSearchOverlays(resultsTable(), true);
    if (auto screen = m_screen.lock())
        screen->showLoadingFailed(userInfo);
    if (m_rules.reloadAfterFailure) {
        updateResultLabel();
        reloadResultsTable();
    }
}

void ListSearch::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (m_searchState != kResults || !scrollView || m_nextPageAwaitsDrag)
        return;
    const double offset = scrollView->contentOffset().y;
    const double content = scrollView->contentSize().height;
    const double height = scrollView->frame().size.height;
    // The distance still to scroll before the end, negative once the list is pulled past it. With
    // content 1000 and height 400, an offset of 590 gives 10 and an offset of 602 gives -2.
    const double d = content - offset - height;
    // The shops tab asks for the next page only once its results are pulled past their end.
    const double upper = m_nextPageOnlyPastTheEnd ? 0 : m_rules.nextPageBandEnd;
    // Asking needs a list longer than its table and already scrolled. With the upper bound 0, a
    // distance of -2 asks and 10 does not. Sending changes the state to waiting, so the scroll
    // events that follow do not ask again.
    if (offset > 0 && content > height && d > -5 && d < upper && m_searchState == kResults)
        sendSearchRequestThatIsMore(true);
}

// A new drag by the user lifts the hold that an empty or failed next page has put on paging.
void ListSearch::scrollViewWillBeginDragging(UIScrollView*) { m_nextPageAwaitsDrag = false; }

void ListSearch::scrollResultsToTop()
{
    // The top of a table with an inset lies at a negative offset: an inset of 64 gives -64.
    if (auto table = resultsTable())
        table->setContentOffset(CGPointMake(0, -table->contentInset().top));
}

void ListSearch::forwardListScroll(ListSearch* search, UIScrollView* scrollView, KXTableView* list, CGPoint point)
{
    if (!scrollView || !list)
        return;
    // `search` may be null, for a screen without one. While results are shown the event goes to
    // the search alone, so the list behind does not react to it.
    if (search && search->searchState() == kResults) {
        search->scrollViewDidScroll(scrollView);
        return;
    }
    list->forwardScrollFrom(point);
}

// ---- the display controller, the result label, cancel ----------------------------------------------------

void ListSearch::updateResultLabel()
{
    // A search that failed found nothing, but it does not say that there is nothing to find.
    search_rows::showResultLabel(resultsTable().get(),
                                 m_searchState == kResults && m_dataSourceForSearching.empty() && !m_lastAnswerFailed);
}

void ListSearch::searchDisplayControllerWillBeginSearch(UISearchDisplayController*) { updateResultLabel(); }

void ListSearch::searchDisplayControllerDidBeginSearch(UISearchDisplayController*)
{
    if (m_searchBar)
        m_searchBar->setText(" ");
}

void ListSearch::searchDisplayControllerWillEndSearch(UISearchDisplayController*)
{
    // Closing through the display controller takes the same way as the cancel button, so both
    // leave the bar, the list and the rows in the same condition.
    if (m_searchBar)
        searchBarCancelButtonClicked(m_searchBar.get());
}

bool ListSearch::searchDisplayController_shouldReloadTableForSearchString(UISearchDisplayController*,
                                                                          const std::string&)
{
    // The label is brought up to date first; returning true then lets the controller reload the
    // table.
    updateResultLabel();
    return true;
}

bool ListSearch::searchDisplayController_shouldReloadTableForSearchScope(UISearchDisplayController*, long)
{
    updateResultLabel();
    return true;
}

void ListSearch::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    setSearchState(kList);
    m_pageForSearching = 1;
    // An answer that comes after the cancel is then outdated and cannot bring the results back.
    ++m_searchGeneration;
    const double width = UIScreen::mainScreen().bounds().size.width;
    if (m_fixedBar) {
        // The bar stays where it is; the screen brings its list back itself.
        if (searchBar) {
            searchBar->setText("");
            searchBar->resignFirstResponder();
        }
        if (auto host = m_host.lock())
            host->searchDidClose();
    } else {
        // Undoes willSearch: the bar turns transparent and goes back beyond the right edge, and
        // the host's list returns to x = 0 before the host is told.
        if (searchBar) {
            searchBar->setAlpha(0);
            setX(*searchBar, width);
        }
        if (auto host = m_host.lock()) {
            if (auto list = host->listTableForSearch())
                setX(*list, 0);
            host->searchDidClose();
        }
    }
    hideSearchOverlays(resultsTable(), false);
    // After the change to the list state, so the reload finds no rows to show.
    emptySearchRows();
}

// ---- rows -----------------------------------------------------------------------------------------------

long ListSearch::tableView_numberOfRowsInSection(UITableView*, long)
{
    // The list and waiting states have no rows, so a reload during a wait gives an empty table.
    switch (m_searchState) {
    case kHistory: return long(m_dataSourceForHistory.size());
    case kResults: return long(m_dataSourceForSearching.size());
    default: return 0;
    }
}

std::optional<double> ListSearch::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    // Keyword rows have a fixed height; the other states use the height from the rules.
    if (m_searchState == kHistory)
        return 37.0;
    return m_rules.resultRowHeight;
}

std::shared_ptr<UITableViewCell> ListSearch::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                             const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    if (m_searchState == kHistory && row < m_dataSourceForHistory.size()) {
        // The cell keeps this callback, and the cell's table belongs to a controller this object
        // owns; a strong reference would make a circle that is never released.
        std::weak_ptr<ListSearch> weak = shared_from_this();
        return search_rows::keywordCell(*tableView, indexPath, m_dataSourceForHistory[row], [weak](UIButton* button) {
            if (auto search = weak.lock())
                search->buttonClickedInSearchCell(button);
        });
    }
    // While a next page is on its way (state 2) the table may still draw the rows it loaded last.
    if ((m_searchState == kResults || m_searchState == kWaiting) && row < m_dataSourceForSearching.size()) {
        // The host may draw a result in its own way; a null cell from it means the standard one is
        // used.
        if (auto host = m_host.lock())
            if (auto own = host->cellForSearchResult(*tableView, m_dataSourceForSearching[row]))
                return own;
        const bool shops = m_selectedIndexForCategoryWhenSearching == kShopScope;
        auto cell = search_rows::resultCell(*tableView, m_dataSourceForSearching[row], shops);
        // A reused cell may already have its arrow, so a second one is not made.
        if (shops && !cell->accessoryView()) {
            auto arrow = alloc<UIImageView>();
            arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
            cell->setAccessoryView(arrow);
        }
        return cell;
    }
    // A row the current state does not list (the table asks before its reload).
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "emptyCell");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

void ListSearch::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (m_searchState == kHistory) {
        if (row >= m_dataSourceForHistory.size() || !m_searchBar)
            return;
        // The keyword goes into the bar first, because the search button's method and the request
        // read it from there. A chosen history row is thus remembered again and starts at page 1
        // like a typed one.
        m_searchBar->setText(textOf(m_dataSourceForHistory[row]));
        searchBarSearchButtonClicked(m_searchBar.get());
        return;
    }
    auto host = m_host.lock();
    // Taps during a wait are ignored, although earlier rows may still be visible then.
    if (m_searchState != kResults || row >= m_dataSourceForSearching.size() || !host)
        return;
    const Value& record = m_dataSourceForSearching[row];
    // The host's own page comes first; without one, the selected scope decides between the shop
    // page and the product page. In each case the host does the opening.
    if (auto own = host->pageForSearchResult(record)) {
        host->openPageOfSearchResult(own);
    } else if (m_selectedIndexForCategoryWhenSearching == kShopScope) {
        auto page = alloc<ShopViewController_Shop>();
        page->initWithShop(record);
        host->openPageOfSearchResult(page);
    } else {
        auto page = alloc<DetailViewController_Shop>();
        page->initWithType_detail(DetailTypeProduct, record);
        host->openPageOfSearchResult(page);
    }
}
