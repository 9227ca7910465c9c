// The shops tab's part in the list search: the search button beside the title strip brings in
// the 88-point bar over the list and slides the navigation strip away; cancel brings the strip
// back. The bar, the keyword history and the results are the list search's; the tab lends it
// its list table, its strip index and its way of pushing pages.
#include "screens/catalogue/CatalogueLists.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "ui/ShopCell.h"

void ShopsViewController_Shop::willSearch(UIButton* sender)
{
    if (!m_search)
        return;
    m_search->willSearch(sender);
    setBarHided(true);
}

std::shared_ptr<UIView> ShopsViewController_Shop::listTableForSearch() { return m_tableView; }

int ShopsViewController_Shop::menuIndexForSearch() { return m_selectedIndexForHorizontedMenu; }

void ShopsViewController_Shop::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    setBarHided(true);
    pushPage(page);
}

void ShopsViewController_Shop::searchDidClose() { setBarHided(false); }

// ---- the list table ------------------------------------------------------------------------------------
// The search's results table has the search itself as its data source and delegate; the list table
// always answers from the shop list, so it is right whenever it comes back into view.

std::shared_ptr<UITableViewCell> ShopsViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                           const NSIndexPath& indexPath)
{
    auto cell =
        std::dynamic_pointer_cast<ShopCell>(tableView->dequeueReusableCellWithIdentifier(ShopCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<ShopCell>();
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, ShopCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    cell->showRecord(row < catalogue_lists::count(m_dataSourceForShops) ? m_dataSourceForShops[row] : Value::object());
    return cell;
}

void ShopsViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (row < catalogue_lists::count(m_dataSourceForShops))
        pushShopPage(m_dataSourceForShops[row]);
}

void ShopsViewController_Shop::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                  const NSIndexPath& indexPath)
{
    if (tableView)
        tableView_didSelectRowAtIndexPath(tableView, indexPath);
}

void ShopsViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (scrollView && m_tableView && !searching())
        catalogue_lists::scrollDidMove(*m_tableView, m_point, *scrollView);
}
