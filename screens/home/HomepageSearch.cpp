// The home tab's search: the catalogue lists' search (ListSearch) over the home screen, with the
// home tab's own rules: the navigation strip slides away while the search is open, a failed
// search updates and reloads its results, the next page comes only once the results are dragged
// past their end, and the results table keeps its separator style.
#include "screens/home/HomepageViewController_Shop_Template2.h"

#include "screens/home/HomepageShell.h"

// Read once, when setSearchBar creates the ListSearch. A rule changed here takes effect for
// searches created after that.
ListSearch::Rules HomepageViewController_Shop_Template2::searchRules() const
{
    ListSearch::Rules rules;
    rules.separatorsFollowState = false;
    rules.reloadAfterFailure = true;
    // With the band ending at 0, coming near the end of the results is not enough to ask for more.
    rules.nextPageBandEnd = 0;
    rules.tintedBar = true;
    return rules;
}

// Each call creates a new ListSearch and drops the hold on the previous one, along with the
// results and history read through it.
void HomepageViewController_Shop_Template2::setSearchBar()
{
    auto self = selfAs<HomepageViewController_Shop_Template2>();
    // The screen is passed twice, as the view controller and as the ListSearchHost. The member is
    // assigned before the bar is set up, so a call that comes back into this screen meanwhile
    // already finds the search.
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self), searchRules());
    m_search->setSearchBar();
}

// Needs setSearchBar to have run first, as does sendSearchRequestThatIsMore: both use m_search
// directly, whereas the getters below have an answer for a null one.
void HomepageViewController_Shop_Template2::willSearch(UIButton* sender) { m_search->willSearch(sender); }

void HomepageViewController_Shop_Template2::sendSearchRequestThatIsMore(bool more)
{
    m_search->sendSearchRequestThatIsMore(more);
}

std::shared_ptr<UIView> HomepageViewController_Shop_Template2::listTableForSearch() { return m_tableView; }

void HomepageViewController_Shop_Template2::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    // The bar is hidden before the push, the same order as when an advert opens its web page.
    setBarHided(true);
    pushPage(page);
}

// Until setSearchBar has run, the screen reports itself as resting, so callers need not know
// whether a search exists.
int HomepageViewController_Shop_Template2::searchState() const { return m_search ? m_search->searchState() : kResting; }

const Value& HomepageViewController_Shop_Template2::dataSourceForHistory() const
{
    // The method returns a reference, so the empty list must outlive the call; a local or
    // temporary array would leave the caller with a dangling one.
    static const Value none = Value::array();
    return m_search ? m_search->dataSourceForHistory() : none;
}

const Value& HomepageViewController_Shop_Template2::dataSourceForSearching() const
{
    static const Value none = Value::array();
    return m_search ? m_search->dataSourceForSearching() : none;
}

long HomepageViewController_Shop_Template2::selectedIndexForCategoryWhenSearching() const
{
    return m_search ? m_search->selectedIndexForCategoryWhenSearching() : kProductScope;
}

// Pages count from 1, so 1 also stands for a search that has not been created.
int HomepageViewController_Shop_Template2::pageForSearching() const
{
    return m_search ? m_search->pageForSearching() : 1;
}

std::shared_ptr<UISearchBar> HomepageViewController_Shop_Template2::searchBar() const
{
    return m_search ? m_search->searchBar() : nullptr;
}

std::shared_ptr<UISearchDisplayController> HomepageViewController_Shop_Template2::searchDisplayController() const
{
    return m_search ? m_search->searchDisplayController() : nullptr;
}

// ---- the rows of the main table, which are the search's while one is open -----------------------------

long HomepageViewController_Shop_Template2::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    // The search is asked even while resting, unlike for the row height below; only a null
    // m_search gives 0 rows here.
    return m_search ? m_search->tableView_numberOfRowsInSection(tableView, section) : 0;
}

std::optional<double>
HomepageViewController_Shop_Template2::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                         const NSIndexPath& indexPath)
{
    // While resting, no height is given, so the search decides row heights only once it is open.
    if (!m_search || m_search->searchState() == kResting)
        return std::nullopt;
    return m_search->tableView_heightForRowAtIndexPath(tableView, indexPath);
}

std::shared_ptr<UITableViewCell>
HomepageViewController_Shop_Template2::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                       const NSIndexPath& indexPath)
{
    // Has no null test: without a search the table is told of 0 rows, so it has no row to ask a
    // cell for.
    return m_search->tableView_cellForRowAtIndexPath(tableView, indexPath);
}

void HomepageViewController_Shop_Template2::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                              const NSIndexPath& indexPath)
{
    if (m_search)
        m_search->tableView_didSelectRowAtIndexPath(tableView, indexPath);
}

void HomepageViewController_Shop_Template2::tableView_accessoryButtonTappedForRowWithIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath)
{
    if (m_search)
        m_search->tableView_accessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
}

// Passes on every scroll view's movement untouched; telling the results table from the main one is
// left to the search.
void HomepageViewController_Shop_Template2::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (m_search)
        m_search->scrollViewDidScroll(scrollView);
}
