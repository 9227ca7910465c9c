/*
 * Divides a nearby screen's table between two sources: its own list at rest and the list search
 * while one is open. setSearchBar or setFixedSearchBar creates the search; the table methods ask
 * searching() on each call and pass the call either to m_search or to the subclass's resting
 * hooks. Opening a search slides the navigation strip away, and searchDidClose brings it back.
 */
#include "screens/location/NearbySearchViewController.h"

#include "app/NavigationStrip.h"
#include "app/PlainTabs.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ShopCell.h"

void NearbySearchViewController::setSearchBar()
{
    auto self = selfAs<NearbySearchViewController>();
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self));
    m_search->setSearchBar();
}

void NearbySearchViewController::setFixedSearchBar(const std::string& type, const std::shared_ptr<UIView>& parent,
                                                   CGRect frame, double resultRowHeight)
{
    auto self = selfAs<NearbySearchViewController>();
    // The rules must be complete before create, which is where the search receives them.
    ListSearch::Rules rules;
    rules.fixedType = type;
    rules.resultRowHeight = resultRowHeight;
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self), rules);
    m_search->setFixedSearchBar(parent, frame);
}

std::shared_ptr<UITableViewCell> NearbySearchViewController::plainShopResultCell(UITableView& table,
                                                                                 const Value& record)
{
    auto cell = ShopCell::dequeuePlainRow(table);
    cell->showSearchResult(record);
    return cell;
}

std::shared_ptr<KXViewController> NearbySearchViewController::plainShopPage(const Value& shop)
{
    // The cast gives null both when there is no plain page and when the page is not a
    // KXViewController; either way the live page is built instead.
    if (auto page = std::dynamic_pointer_cast<KXViewController>(plain_pages::makeShopPage(shop)))
        return page;
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    return page;
}

void NearbySearchViewController::willSearch(UIButton* sender)
{
    // Without a search the strip must stay too, since no searchDidClose would come to bring it
    // back.
    if (!m_search)
        return;
    m_search->willSearch(sender);
    setBarHided(true);
}

void NearbySearchViewController::setBarHided(bool hided) { navigation_strip::slide(hided); }

void NearbySearchViewController::pushPage(const std::shared_ptr<UIViewController>& page)
{
    // Set before the push, when UIKit looks at it, and on this screen rather than on the new page.
    setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void NearbySearchViewController::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    page->setDelegate(selfAs<NearbySearchViewController>());
    pushPage(page);
}

std::shared_ptr<UITableViewCell> NearbySearchViewController::blankCell()
{
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "emptyCell");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

long NearbySearchViewController::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    // searching() is true only when m_search exists, so the pointer needs no check here. The state
    // is read afresh on each call: after it changes, the table must reload or its row count
    // belongs to the other list.
    return searching() ? m_search->tableView_numberOfRowsInSection(tableView, section) : restingRowCount(tableView);
}

std::optional<double> NearbySearchViewController::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                                    const NSIndexPath& indexPath)
{
    return searching() ? m_search->tableView_heightForRowAtIndexPath(tableView, indexPath) : restingRowHeight();
}

std::shared_ptr<UITableViewCell>
NearbySearchViewController::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    return searching() ? m_search->tableView_cellForRowAtIndexPath(tableView, indexPath)
                       : restingCell(tableView, indexPath);
}

void NearbySearchViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (searching())
        m_search->tableView_didSelectRowAtIndexPath(tableView, indexPath);
    else
        restingRowTapped(tableView, indexPath);
}

void NearbySearchViewController::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                    const NSIndexPath& indexPath)
{
    // At rest the arrow acts like a tap on the row; the search gets it as a separate call.
    if (searching())
        m_search->tableView_accessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
    else
        restingRowTapped(tableView, indexPath);
}
