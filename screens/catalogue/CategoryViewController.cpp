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
    setPlainTitle(*this, app ? menuTitle(NSObjectAdditions::objectForKey_inDictionary("supply_demand", app->menus()))
                             : std::string());
}

void CategoryViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226 / 255.0, 226 / 255.0, 226 / 255.0, 1));
    auto self = selfAs<CategoryViewController>();

    m_bLeft = makeStripArrow(101, 0);
    m_bLeft->addTarget_action_forControlEvents(self, &CategoryViewController::buttonClickecdInHorizontedMenu,
                                               UIControlEventTouchUpInside);
    view()->addSubview(m_bLeft);
    const CGRect left = m_bLeft->frame();
    m_titleStrip = makeStrip<TitleStripMenu>(
        CGRectMake(left.origin.x + left.size.width - 2, 0, 320 - 2 * left.size.width + 4, kStripHeight), self);
    view()->addSubview(m_titleStrip);
    const CGRect strip = m_titleStrip->frame();
    m_bRight = makeStripArrow(102, strip.origin.x + strip.size.width - 2);
    m_bRight->addTarget_action_forControlEvents(self, &CategoryViewController::buttonClickecdInHorizontedMenu,
                                                UIControlEventTouchUpInside);
    view()->addSubview(m_bRight);

    const CGRect screen = UIScreen::mainScreen().bounds();
    m_tableView = alloc<UITableView>();
    m_tableView->initWithFrame_style(
        CGRectMake(0, kStripHeight, screen.size.width, screen.size.height - 44 - 40 - 49 - 20), UITableViewStyle::Plain);
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    view()->addSubview(m_tableView);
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
    m_titleStrip->setSelectedIndex_animated(
        indexAfterArrow(sender->tag(), selectedIndex(), long(menus().size())), true);
}

std::shared_ptr<CategoryCell> CategoryViewController::makeCell(bool withChildren, const char* identifier)
{
    auto cell = alloc<CategoryCell>();
    if (withChildren)
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, identifier);
    else
        cell->initWithStyle_reuseIdentifierNoSubView(UITableViewCellStyle::Default, identifier);
    return cell;
}

UIColor CategoryViewController::gridBackground() const
{
    return UIColor::colorWithRed_green_blue_alpha(244 / 255.0, 244 / 255.0, 244 / 255.0, 1);
}

void CategoryViewController::showGrid(CategoryCell& cell, bool open, double tableWidth)
{
    auto grid = cell.level3CategoryView();
    grid->setFrame(CGRectMake(0, rowHeight(), tableWidth, open ? grid->contentSize().height : 0));
    grid->setBackgroundColor(gridBackground());
}

std::shared_ptr<KXViewController> CategoryViewController::makeList(const Value& category)
{
    auto list = alloc<SupplyDemandViewController>();
    list->init(category);
    return list;
}
