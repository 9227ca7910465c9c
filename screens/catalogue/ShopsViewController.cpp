/*
 * Builds a shop list under a 40-point category strip that stands between two arrow buttons, with a
 * fixed, shops-only search bar as the table's header. Requests, replies and strip selection are
 * inherited; the code here replaces the layout, the look of a row, the choice of start item and
 * the way a page is pushed. The table's row count hangs on the search state, so opening and
 * closing the search each end in a reload. A tapped row builds its page with the same method that
 * serves search results.
 */
#include "screens/catalogue/ShopsViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/ShopViewController.h"
#include "ui/ShopCell.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;
using namespace catalogue_lists;

}  // namespace

void ShopsViewController::setNavigationItem()
{
    // Runs from viewDidLoad and again through menusKnown, so the fixed title gives way to the
    // configured one once the menus arrive. The inherited version is not called, so m_navView is
    // not created here.
    auto app = AppDelegate::shared();
    std::string title = localized("商 铺");
    if (app && !app->menus().empty())
        title = menuTitle(objectForKey_inDictionary("shop", app->menus()));
    setPlainTitle(*this, title);
}

void ShopsViewController::viewDidLoad()
{
    // Calls KXViewController directly and skips the parent class, whose viewDidLoad would add its
    // own strip and search button to m_navView.
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<ShopsViewController>();

    const PlainStrip strip = makePlainStrip(self, &ShopsViewController::buttonClickecdInHorizontedMenu, kStripHeight);
    m_bLeft = strip.left;
    m_horizontedMenu = strip.strip;
    m_bRight = strip.right;

    // The list gets what the fixed heights leave over: a view 568 points high gives 568 - 153 =
    // 415 from system 7.0 on, and 568 - 133 = 435 before it.
    const double height = view()->frame().size.height;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    const double top = kStripHeight;
    m_tableView =
        makeListTable(CGRectMake(0, top, 320, seven ? height - 44 - 40 - 49 - 20 : height - 44 - 40 - 49), self);
    view()->addSubview(m_tableView);

    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, 320, 44));
    header->setBackgroundColor(UIColor::clearColor());
    ListSearch::Rules rules;
    rules.onlyScope = ListSearch::kShopScope;
    rules.resultRowHeight = kRowHeight;
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self), rules);
    m_search->setFixedSearchBar(header, header->bounds());
    m_search->setNextPageOnlyPastTheEnd(true);
    m_tableView->setTableHeaderView(header);

    // Must stay last: it may select the start item at once, and the selection handler uses
    // m_tableView without a null check.
    waitForMenusOrStart();
}

long ShopsViewController::setHomeMenu()
{
    // With the types 1, 2, 2 the result is 1, and only that first match turns green. The colour is
    // set for the normal state alone.
    const std::size_t n = count(m_dataSourceForMenu);
    for (std::size_t i = 0; i < n; ++i) {
        if (value::intValue(objectForKey_inDictionary("type", m_dataSourceForMenu[i])) != 2)
            continue;
        if (m_horizontedMenu)
            if (auto button = m_horizontedMenu->buttonAtIndex(long(i)))
                button->setTitleColor_forState(UIColor::colorWithRed_green_blue_alpha(0, 1, 0, 1),
                                               UIControlStateNormal);
        return long(i);
    }
    // The -1 for an empty menu makes selectHomeMenu leave the strip unselected.
    return n > 0 ? 0 : -1;
}

void ShopsViewController::buttonClickecdInHorizontedMenu(UIButton* sender)
{
    // An arrow moves relative to the current item, so nothing happens before a first selection,
    // while the index is still -1. The step goes through the strip, not straight to the list.
    const long n = long(count(m_dataSourceForMenu));
    if (!sender || !m_horizontedMenu || n == 0 || m_selectedIndexForHorizontedMenu < 0)
        return;
    m_horizontedMenu->setSelectedIndex_animated(indexAfterArrow(sender->tag(), m_selectedIndexForHorizontedMenu, n),
                                                true);
}

// ---- rows and pages ------------------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> ShopsViewController::plainShopRow(UITableView& table, const Value& shop)
{
    auto cell = ShopCell::dequeuePlainRow(table);
    cell->showRecord(shop);
    // The badge keeps its place and takes its picture's size.
    auto badge = cell->ivAuthenticated();
    // Without a picture the badge's frame is left as it was.
    if (auto image = badge->image()) {
        CGRect frame = badge->frame();
        frame.size = image->size();
        badge->setFrame(frame);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> ShopsViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath)
{
    // A row past the end of the data is drawn from an empty record instead of reading out of
    // range. A negative row becomes a huge unsigned number and ends up there too.
    const std::size_t row = std::size_t(indexPath.row);
    return plainShopRow(*tableView, row < count(m_dataSourceForShops) ? m_dataSourceForShops[row] : Value::object());
}

long ShopsViewController::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    // The search's own table lies over the list, which keeps its bar as its header: while it
    // shows (the history, the wait, the results or that there are none) the list shows no rows
    // beneath it, which would read as results for the keyword.
    if (searchState() != ListSearch::kList)
        return 0;
    return ShopsViewController_Shop::tableView_numberOfRowsInSection(tableView, section);
}

std::optional<double> ShopsViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> ShopsViewController::cellForSearchResult(UITableView& table, const Value& record)
{
    return plainShopRow(table, record);
}

std::shared_ptr<KXViewController> ShopsViewController::pageForSearchResult(const Value& record)
{
    auto page = alloc<ShopViewController>();
    page->initWithShop(record);
    return page;
}

void ShopsViewController::pushShopPage(const Value& shop) { openPageOfSearchResult(pageForSearchResult(shop)); }

void ShopsViewController::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    // The flag goes up before the push and comes down in kxViewControllerWillBePopped, which
    // reaches this tab because pushPage makes it the page's delegate.
    setHidesBottomBarWhenPushed(true);
    pushPage(page);
}

void ShopsViewController::kxViewControllerWillBePopped(KXViewController*) { setHidesBottomBarWhenPushed(false); }

// ---- the search's look -------------------------------------------------------------------------------

void ShopsViewController::showStripAndArrows(bool shown)
{
    if (!m_tableView)
        return;
    // The block holds its own shared pointer, so the tab outlives the animation.
    auto self = selfAs<ShopsViewController>();
    // The list takes the strip's place while a search is open, and gives it back on cancel.
    UIView::animateWithDuration_animations(kSearchAnimation, [self, shown] {
        // Only the y origin changes, between 40 and 0; the list keeps its size.
        const CGRect list = self->m_tableView->frame();
        self->m_tableView->setFrame(
            CGRectMake(list.origin.x, shown ? kStripHeight : 0, list.size.width, list.size.height));
        self->m_tableView->setAlpha(1);
        for (const auto& arrow : {self->m_bLeft, self->m_bRight}) {
            arrow->setUserInteractionEnabled(shown);
            arrow->setAlpha(shown ? 1 : 0);
        }
        self->m_horizontedMenu->setAlpha(shown ? 1 : 0);
    });
}

void ShopsViewController::searchWillBeginEditing()
{
    showStripAndArrows(false);
    // The table asks for its row count again only on a reload, and that count is zero while the
    // search is open.
    if (m_tableView)
        m_tableView->reloadData();
}

void ShopsViewController::searchDidClose()
{
    showStripAndArrows(true);
    if (m_tableView)
        m_tableView->reloadData();
}
