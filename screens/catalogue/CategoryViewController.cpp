/*
 * Gives the inherited three-level category browser its plain look: a strip between two arrow
 * buttons, taller rows, and an open grid without a frame. The base class keeps the menus, the open
 * row and the tap handling, and reaches this class through virtual hooks such as showGrid,
 * gridBackground and makeList. viewDidLoad fills the inherited strip and table members that the
 * base methods work on.
 */
#include "screens/catalogue/CategoryViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/catalogue/SupplyDemandViewController.h"

using namespace catalogue_lists;

void CategoryViewController::setNavigationItem()
{
    auto app = AppDelegate::shared();
    setPlainTitle(*this,
                  app ? menuTitle(NSObjectAdditions::objectForKey_inDictionary("supply_demand", app->menus()))
                      : std::string());
}

void CategoryViewController::viewDidLoad()
{
    // Calls past CategoryViewController_Shop, whose viewDidLoad would build a second strip and
    // table.
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226 / 255.0, 226 / 255.0, 226 / 255.0, 1));
    auto self = selfAs<CategoryViewController>();

    const PlainStrip strip =
        makePlainStrip(self, &CategoryViewController::buttonClickecdInHorizontedMenu, kStripHeight);
    m_bLeft = strip.left;
    m_titleStrip = strip.strip;
    m_bRight = strip.right;

    const CGRect screen = UIScreen::mainScreen().bounds();
    // On a 480-point screen the table is 480 - 153 = 327 points high and starts under the strip.
    makeTable(CGRectMake(0, kStripHeight, screen.size.width, screen.size.height - 44 - 40 - 49 - 20));
}

void CategoryViewController::reloadMenus()
{
    auto app = AppDelegate::shared();
    // The title follows every menu configuration; the categories are taken once.
    if (app && !app->menus().empty())
        setNavigationItem();
    CategoryViewController_Shop::reloadMenus();
}

void CategoryViewController::buttonClickecdInHorizontedMenu(UIButton* sender)
{
    if (!sender || !m_titleStrip || menus().empty())
        return;
    // At either end the index stays as it is, and titleStripMenu_itemSelectedAtIndex ignores an
    // index that is already selected.
    m_titleStrip->setSelectedIndex_animated(indexAfterArrow(sender->tag(), selectedIndex(), long(menus().size())),
                                            true);
}

UIColor CategoryViewController::gridBackground() const
{
    return UIColor::colorWithRed_green_blue_alpha(244 / 255.0, 244 / 255.0, 244 / 255.0, 1);
}

void CategoryViewController::showGrid(CategoryCell& cell, bool open, double tableWidth)
{
    auto grid = cell.level3CategoryView();
    // The height comes from the grid's content, so the titles must be loaded before this call, as
    // the cell method does.
    grid->setFrame(CGRectMake(0, rowHeight(), tableWidth, open ? grid->contentSize().height : 0));
    grid->setBackgroundColor(gridBackground());
}

std::shared_ptr<KXViewController> CategoryViewController::makeList(const Value& category)
{
    auto list = alloc<SupplyDemandViewController>();
    list->init(category);
    return list;
}
