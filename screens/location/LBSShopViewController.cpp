#include "screens/location/LBSShopViewController.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/ViewFrame.h"

namespace {
constexpr double kSearchFade = 0.3;
}  // namespace

void LBSShopViewController::installSearch()
{
    // The bar heads the list and scrolls with it.
    m_tableHeadView = alloc<UIView>();
    m_tableHeadView->initWithFrame(CGRectMake(0, 0, 320, 44));
    m_tableHeadView->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableHeaderView(m_tableHeadView);
    setFixedSearchBar("3", m_tableHeadView, CGRectMake(0, 0, 320, 44), kRowHeight);
}

std::shared_ptr<ShopCell> LBSShopViewController::makeListCell()
{
    auto cell = alloc<ShopCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, ShopCell::kReuseIdentifier);
    return cell;
}

std::shared_ptr<KXViewController> LBSShopViewController::makeShopPage(const Value& shop) { return plainShopPage(shop); }

void LBSShopViewController::showLinkerView(const Value&)
{
    // The deep link's reply has also become the list: its first row is the linked shop.
    if (!dataSourceForShops().contains("0"))
        return;
    auto page = makeShopPage(dataSourceForShops()["0"]);
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<LBSShopViewController>()));
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void LBSShopViewController::searchWillBeginEditing()
{
    // The bar heads the list that fades out: while the search is open it stands on the screen's
    // view where it was (as the display controllers of newer systems lift a bar out of its
    // table), or what is typed could not be seen.
    if (auto bar = search()->searchBar(); bar && bar->superview() == m_tableHeadView) {
        const CGRect onScreen = bar->convertRect_toView(bar->bounds(), view().get());
        view()->addSubview(bar);
        bar->setFrame(onScreen);
    }
    auto table = tableView();
    UIView::animateWithDuration_animations(kSearchFade, [table] {
        if (table)
            table->setAlpha(0);
    });
}

void LBSShopViewController::searchDidClose()
{
    if (auto bar = search()->searchBar(); bar && m_tableHeadView && bar->superview() != m_tableHeadView) {
        m_tableHeadView->addSubview(bar);
        bar->setFrame(CGRectMake(0, 0, 320, 44));
    }
    auto table = tableView();
    UIView::animateWithDuration_animations(kSearchFade, [table] {
        if (table) {
            setX(*table, 0);
            table->setAlpha(1);
        }
    });
    setBarHided(false);
}

std::shared_ptr<UITableViewCell> LBSShopViewController::cellForSearchResult(UITableView& table, const Value& record)
{
    return plainShopResultCell(table, record);
}

std::shared_ptr<KXViewController> LBSShopViewController::pageForSearchResult(const Value& record)
{
    return makeShopPage(record);
}
