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

void setY(UIView& view, double y)
{
    CGRect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

}  // namespace

void ShopsViewController::setNavigationItem()
{
    auto app = AppDelegate::shared();
    std::string title = localized("商 铺");
    if (app && !app->menus().empty())
        title = menuTitle(objectForKey_inDictionary("shop", app->menus()));
    setPlainTitle(*this, title);
}

void ShopsViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<ShopsViewController>();

    m_bLeft = makeStripArrow(101, 0);
    m_bLeft->addTarget_action_forControlEvents(self, &ShopsViewController::buttonClickecdInHorizontedMenu,
                                               UIControlEventTouchUpInside);
    view()->addSubview(m_bLeft);
    const CGRect left = m_bLeft->frame();
    m_horizontedMenu = makeStrip<TitleStripMenu>(
        CGRectMake(left.origin.x + left.size.width - 2, 0, 320 - 2 * left.size.width + 4, kStripHeight), self);
    view()->addSubview(m_horizontedMenu);
    const CGRect strip = m_horizontedMenu->frame();
    m_bRight = makeStripArrow(102, strip.origin.x + strip.size.width - 2);
    m_bRight->addTarget_action_forControlEvents(self, &ShopsViewController::buttonClickecdInHorizontedMenu,
                                                UIControlEventTouchUpInside);
    view()->addSubview(m_bRight);

    const double height = view()->frame().size.height;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    const double top = strip.origin.y + strip.size.height;
    m_tableView = makeListTable(
        CGRectMake(0, top, 320, seven ? height - 44 - 40 - 49 - 20 : height - 44 - 40 - 49), self);
    view()->addSubview(m_tableView);

    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, 320, 44));
    header->setBackgroundColor(UIColor::clearColor());
    ListSearch::Rules rules;
    rules.onlyScope = ListSearch::kShopScope;
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self), rules);
    m_search->setFixedSearchBar(header, header->bounds());
    m_search->setNextPageOnlyPastTheEnd(true);
    m_tableView->setTableHeaderView(header);

    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        ProgressHUD::showHUDAddedTo_animated(view(), false);
    if (count(m_dataSourceForMenu) > 0) {
        m_horizontedMenu->reloadData();
        const long home = setHomeMenu();
        if (home >= 0)
            m_horizontedMenu->setSelectedIndex_animated(home, true);
    }
}

void ShopsViewController::reloadMenus()
{
    ProgressHUD::hideHUDForView_animated(view(), true);
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        return;
    // The title follows every menu configuration; the categories are taken once.
    setNavigationItem();
    if (count(m_dataSourceForMenu) > 0)
        return;
    takeMenus();
    m_horizontedMenu->reloadData();
    const long home = setHomeMenu();
    if (home >= 0)
        m_horizontedMenu->setSelectedIndex_animated(home, true);
}

long ShopsViewController::setHomeMenu()
{
    const std::size_t n = count(m_dataSourceForMenu);
    for (std::size_t i = 0; i < n; ++i) {
        if (value::intValue(objectForKey_inDictionary("type", m_dataSourceForMenu[i])) != 2)
            continue;
        if (m_horizontedMenu)
            if (auto button = m_horizontedMenu->buttonAtIndex(long(i)))
                button->setTitleColor_forState(UIColor::colorWithRed_green_blue_alpha(0, 1, 0, 1), UIControlStateNormal);
        return long(i);
    }
    return n > 0 ? 0 : -1;
}

void ShopsViewController::buttonClickecdInHorizontedMenu(UIButton* sender)
{
    const long n = long(count(m_dataSourceForMenu));
    if (!sender || !m_horizontedMenu || n == 0 || m_selectedIndexForHorizontedMenu < 0)
        return;
    m_horizontedMenu->setSelectedIndex_animated(indexAfterArrow(sender->tag(), m_selectedIndexForHorizontedMenu, n), true);
}

// ---- rows and pages ------------------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> ShopsViewController::plainShopRow(UITableView& table, const Value& shop)
{
    auto cell = std::dynamic_pointer_cast<ShopCell>(table.dequeueReusableCellWithIdentifier(ShopCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<ShopCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, ShopCell::kReuseIdentifier);
        auto arrow = alloc<UIImageView>();
        arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
        cell->setAccessoryView(arrow);
    }
    cell->showRecord(shop);
    // The badge keeps its place and takes its picture's size.
    auto badge = cell->ivAuthenticated();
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
    const std::size_t row = std::size_t(indexPath.row);
    return plainShopRow(*tableView, row < count(m_dataSourceForShops) ? m_dataSourceForShops[row] : Value::object());
}

std::optional<double> ShopsViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> ShopsViewController::searchResultCell(UITableView& table, const Value& record)
{
    return plainShopRow(table, record);
}

std::shared_ptr<KXViewController> ShopsViewController::pageOfSearchResult(const Value& record, bool)
{
    auto page = alloc<ShopViewController>();
    page->initWithShop(record);
    return page;
}

void ShopsViewController::pushShopPage(const Value& shop)
{
    openPageOfSearchResult(pageOfSearchResult(shop, true));
}

void ShopsViewController::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    setHidesBottomBarWhenPushed(true);
    pushPage(page);
}

void ShopsViewController::kxViewControllerWillBePopped(KXViewController*) { setHidesBottomBarWhenPushed(false); }

// ---- the search's look -------------------------------------------------------------------------------

void ShopsViewController::showStripAndArrows(bool shown)
{
    for (const auto& arrow : {m_bLeft, m_bRight}) {
        arrow->setUserInteractionEnabled(shown);
        arrow->setAlpha(shown ? 1 : 0);
    }
    m_horizontedMenu->setAlpha(shown ? 1 : 0);
}

void ShopsViewController::searchWillBeginEditing()
{
    if (!m_tableView)
        return;
    auto self = selfAs<ShopsViewController>();
    UIView::animateWithDuration_animations(kSearchAnimation, [self] {
        setY(*self->m_tableView, 0);
        self->m_tableView->setAlpha(1);
        self->showStripAndArrows(false);
    });
}

void ShopsViewController::searchDidClose()
{
    if (!m_tableView)
        return;
    auto self = selfAs<ShopsViewController>();
    UIView::animateWithDuration_animations(kSearchAnimation, [self] {
        setY(*self->m_tableView, self->m_horizontedMenu->frame().origin.y + self->m_horizontedMenu->frame().size.height);
        self->m_tableView->setAlpha(1);
        self->showStripAndArrows(true);
    });
}
