/*
 * Rearranges the inherited list for a search bar fixed at the top with the table under it. Paging,
 * replies, failures and row counts come from the base class; viewDidLoad builds the different
 * layout and search rules, and the row methods draw plain rows. Tapped rows and search results
 * both get their page from pageForSearchResult, so they open the same one. When editing starts the
 * table slides up and fades out, and closing the search brings it back.
 */
#include "screens/catalogue/SupplyDemandViewController.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIScreen.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/PlainFamily.h"
#include "ui/ViewFrame.h"

// Calls KXViewController directly: the base list's own viewDidLoad would build a second table and
// search, and choose segment 0.
void SupplyDemandViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<SupplyDemandViewController>();
    const double height = view()->frame().size.height;
    // The table starts 44 down and gives up 44 + 49 points of height: a view 568 high leaves 475,
    // so it ends at 519. Before system 7 another 40 come off.
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    makeTable(CGRectMake(0, kSearchBarHeight, 320, seven ? height - 44 - 49 : height - 44 - 49 - 40));

    ListSearch::Rules rules;
    rules.onlyScope = ListSearch::kProductScope;
    rules.resultRowHeight = kRowHeight;
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self), rules);
    m_search->setFixedSearchBar(view(), CGRectMake(0, 0, 320, kSearchBarHeight));
    // The segment stays -1: the copy goes under "求购"; no opener is asked for a linked item.
    sendRequestThatIsMore(false);
}

std::shared_ptr<UITableViewCell>
SupplyDemandViewController::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The inherited row count follows the search state, so this test must too: during a search the
    // index counts results, not m_dataSourceForTable.
    if (m_search && m_search->searchState() != ListSearch::kList)
        return m_search->tableView_cellForRowAtIndexPath(tableView, indexPath);
    const std::size_t row = std::size_t(indexPath.row);
    return plain_family::productRow(*tableView,
                                    row < m_dataSourceForTable.size() ? m_dataSourceForTable[row] : Value::object());
}

std::optional<double> SupplyDemandViewController::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                                    const NSIndexPath& indexPath)
{
    if (m_search && m_search->searchState() != ListSearch::kList)
        return m_search->tableView_heightForRowAtIndexPath(tableView, indexPath);
    return kRowHeight;
}

void SupplyDemandViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (m_search && m_search->searchState() != ListSearch::kList) {
        m_search->tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (row < m_dataSourceForTable.size())
        openPageOfSearchResult(pageForSearchResult(m_dataSourceForTable[row]));
}

std::shared_ptr<UITableViewCell> SupplyDemandViewController::cellForSearchResult(UITableView& table,
                                                                                 const Value& record)
{
    return plain_family::productRow(table, record);
}

std::shared_ptr<KXViewController> SupplyDemandViewController::pageForSearchResult(const Value& record)
{
    auto page = alloc<DetailViewController>();
    page->initWithType_detail(DetailTypeProduct, record);
    return page;
}

void SupplyDemandViewController::moveList(double y, double alpha)
{
    if (!m_tableView)
        return;
    // The block keeps its own reference, so the table outlives a list that lets go of it
    // mid-animation.
    auto table = m_tableView;
    UIView::animateWithDuration_animations(kSearchAnimation, [table, y, alpha] {
        setY(*table, y);
        table->setAlpha(alpha);
    });
}

void SupplyDemandViewController::searchWillBeginEditing() { moveList(0, 0); }

void SupplyDemandViewController::searchDidClose() { moveList(kSearchBarHeight, 1); }
