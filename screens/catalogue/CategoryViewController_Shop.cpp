/*
 * Runs a three-level category browser: strip items, table rows that open in place, and a grid of
 * entries inside the open row. reloadMenus stores the categories, the strip callback picks one,
 * and rows() derives the table's content from the two. At most one row is open, the one in
 * m_lastSelect; heights, cells and taps all depend on it, so it has to change before the table
 * asks for heights again. A row without children or a grid entry pushes a list. A deep link
 * replays these taps, and the pushed list's callback then requests the linked record.
 */
#include "screens/catalogue/CategoryViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/catalogue/CategoryCell.h"
#include "screens/catalogue/SupplyViewController_Shop.h"
#include "ui/ThemedImage.h"
#include "ui/UIImageNSObject.h"
#include "ui/ViewFrame.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

// A category counts as having children when it has the key "sub", whatever that holds.
bool hasChildren(const Value& item) { return item.is_object() && item.contains("sub"); }

// Returns a reference into `item`, which must therefore outlive it, or a shared empty list. A
// "sub" that is no array still counts for hasChildren but yields no entries here.
const Value& children(const Value& item)
{
    static const Value none = Value::array();
    if (!hasChildren(item) || !item["sub"].is_array())
        return none;
    return item["sub"];
}

// The "title" of each child, in order (null where a child has none).
Value titlesOf(const Value& items)
{
    // A child without a title keeps its place as null, because the grid reports a tap by position
    // and itemSelectedAtIndex uses that position in "sub".
    Value titles = Value::array();
    for (const Value& child : items)
        titles.push_back(child.is_object() && child.contains("title") ? child["title"] : Value());
    return titles;
}

using NSObjectAdditions::textOf;

}  // namespace

void CategoryViewController_Shop::init()
{
    KXViewController::init();
    m_dataSourceForMenu = Value::array();
    m_page = 1;
}

// Looked up anew on each call, so a change of the strip index is enough to change what the table
// methods answer. The reference points into m_dataSourceForMenu and is good only until that is
// replaced; an index out of range gives an empty list.
const Value& CategoryViewController_Shop::rows() const
{
    static const Value none = Value::array();
    if (m_selectedIndexForHorizontedMenu < 0 ||
        std::size_t(m_selectedIndexForHorizontedMenu) >= m_dataSourceForMenu.size())
        return none;
    return children(m_dataSourceForMenu[std::size_t(m_selectedIndexForHorizontedMenu)]);
}

// ---- building the screen -------------------------------------------------------------------------

void CategoryViewController_Shop::setNavigationItem()
{
    auto titleView = alloc<UIView>();
    titleView->initWithFrame(CGRectMake(0, 0, 320, 44));
    titleView->setBackgroundColor(UIColor::clearColor());
    navigationItem()->setTitleView(titleView);
}

void CategoryViewController_Shop::viewDidLoad()
{
    // Has to come first: the strip is added to the title view that this makes, and would be shown
    // nowhere without one.
    setNavigationItem();
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226 / 255.0, 226 / 255.0, 226 / 255.0, 1));
    auto self = selfAs<CategoryViewController_Shop>();

    auto strip = alloc<TitleStripMenu_Shop>();
    m_titleStrip = strip;
    m_titleStrip->initWithFrame(CGRectMake(0, 0, 320, 44));
    m_titleStrip->setDataSource(std::static_pointer_cast<TitleStripMenuDataSource>(self));
    m_titleStrip->setItemSelectedDelegate(std::static_pointer_cast<TitleStripMenuDelegate>(self));
    m_titleStrip->setShowsHorizontalScrollIndicator(false);
    m_titleStrip->setShowsVerticalScrollIndicator(false);
    m_titleStrip->reloadData();
    if (auto titleView = navigationItem()->titleView())
        titleView->addSubview(m_titleStrip);

    const CGRect screen = UIScreen::mainScreen().bounds();
    // On a 480-point screen this leaves 480 - 113 = 367 points for the table.
    makeTable(CGRectMake(0, 0, screen.size.width, screen.size.height - 44 - 49 - 20));
}

// Shared with the plain tab, which passes a lower and shorter frame. The clear background lets the
// grey of the view show around the cards.
void CategoryViewController_Shop::makeTable(CGRect frame)
{
    auto self = selfAs<CategoryViewController_Shop>();
    m_tableView = alloc<UITableView>();
    m_tableView->initWithFrame_style(frame, UITableViewStyle::Plain);
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    view()->addSubview(m_tableView);
}

// ---- menus and the strip ------------------------------------------------------------------------------

void CategoryViewController_Shop::reloadMenus()
{
    // Comes before the early returns, so the progress display also goes away when no menus have
    // arrived.
    ProgressHUD::hideHUDForView_animated(view(), true);
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        return;
    // The tab takes its categories once and keeps them for good.
    if (!m_dataSourceForMenu.empty())
        return;
    Value* items = navigation_strip::sectionMenus("supply_demand");
    if (!items)
        return;
    m_dataSourceForMenu = *items;
    m_titleStrip->reloadData();
    m_titleStrip->setSelectedIndex_animated(0, false);
    // Selecting index 0 may change nothing, and the strip callback then returns before its own
    // reload, so the table is reloaded here in any case.
    m_tableView->reloadData();
    m_lastSelect.reset();
}

long CategoryViewController_Shop::numberOfItemsForMenu(TitleStripMenu*) { return long(m_dataSourceForMenu.size()); }

std::string CategoryViewController_Shop::titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long index)
{
    if (index >= m_dataSourceForMenu.size())
        return "";
    return textOf(objectForKey_inDictionary("title", m_dataSourceForMenu[index]));
}

UIColor CategoryViewController_Shop::backgroundColorForMenu(TitleStripMenu*)
{
    return TitleStripMenu_Shop::stripBackgroundColor();
}

std::shared_ptr<UIImage> CategoryViewController_Shop::selectedItemImageForMenu(TitleStripMenu*)
{
    return TitleStripMenu_Shop::stripSelectedImage();
}

void CategoryViewController_Shop::titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index)
{
    // Choosing the current item again keeps its open row and records no second visit.
    if (long(index) == m_selectedIndexForHorizontedMenu)
        return;
    m_selectedIndexForHorizontedMenu = int(index);
    // The open row is a bare row number: without the reset, row 2 open in the old category would
    // leave row 2 open in the new one. It has to happen before the table reloads.
    m_lastSelect.reset();
    auto app = AppDelegate::shared();
    if (app && !app->menus().empty() && index < m_dataSourceForMenu.size()) {
        const Value& item = m_dataSourceForMenu[index];
        app->sendStatisticsRequestWithMenuId_name_parentId(
            objectForKey_inDictionary("id", item), objectForKey_inDictionary("title", item),
            objectForKey_inDictionary("id", objectForKey_inDictionary("supply_demand", app->menus())));
    }
    logging::debug("菜单条被选了第%d个", int(index));
    m_tableView->reloadData();
}

// ---- rows ------------------------------------------------------------------------------------------------

long CategoryViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long) { return long(rows().size()); }

std::optional<double> CategoryViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*,
                                                                                     const NSIndexPath& indexPath)
{
    if (!m_lastSelect || m_lastSelect->row != indexPath.row || std::size_t(indexPath.row) >= rows().size())
        return rowHeight();
    const Value& sub = children(rows()[std::size_t(indexPath.row)]);
    if (sub.empty())
        return rowHeight();
    // Worked out from the titles, not from a cell, since the table may ask for heights before the
    // cell exists. A grid of 80 points makes a card row 61 + 80 = 141 high and a plain one 175.
    return rowHeight() + Level3CategoryCell::getHeigthOfCell_width(titlesOf(sub), kHeightWidth);
}

std::shared_ptr<UITableViewCell>
CategoryViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    // A row out of range becomes an empty object, which has no children and gives a cell with
    // empty texts.
    const Value item = row < rows().size() ? rows()[row] : Value::object();
    const bool withChildren = hasChildren(item);
    // Separate identifiers keep the two kinds of cell in separate reuse pools, so a reused cell
    // has the arrows, frame and grid exactly when its row needs them.
    const char* identifier = withChildren ? CategoryCell::kReuseIdentifier : CategoryCell::kReuseIdentifierNoSubView;
    auto cell = std::dynamic_pointer_cast<CategoryCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = makeCell(withChildren, identifier);
    const bool open = m_lastSelect && m_lastSelect->row == indexPath.row;
    // A reused cell shows its own row's state: the down arrow on every closed row.
    if (auto arrow = cell->downArrowView())
        arrow->setAlpha(open ? 0 : 1);
    cell->lTitle()->setText(textOf(objectForKey_inDictionary("title", item)));
    cell->lSubtitle()->setText(textOf(objectForKey_inDictionary("subtitle", item)));
    const std::string picture = textOf(objectForKey_inDictionary("pic", item));
    logging::debug("%@", picture);
    if (!picture.empty())
        cell->setImageUrl(picture);

    const Value& sub = children(item);
    if (auto grid = cell->level3CategoryView(); grid && !sub.empty()) {
        // The titles go in first because showGrid reads the grid's content height. `sub` refers
        // into the local `item`, which lives to the end of the method.
        grid->LoadViewWithTitleArray_width(titlesOf(sub), int(tableView->frame().size.width - 8));
        showGrid(*cell, open, tableView->frame().size.width);
        // The grid reports only the index of the tapped entry; itemSelectedAtIndex takes the
        // parent row from m_lastSelect.
        grid->setDelegate_(std::static_pointer_cast<Level3CategoryCellDelegate>(selfAs<CategoryViewController_Shop>()));
    }
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

// The look comes from the virtual plainLook, so the plain tab gets its own cells without
// overriding this method.
std::shared_ptr<CategoryCell> CategoryViewController_Shop::makeCell(bool withChildren, const char* identifier)
{
    auto cell = alloc<CategoryCell>();
    if (plainLook() && withChildren)
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, identifier);
    else if (plainLook())
        cell->initWithStyle_reuseIdentifierNoSubView(UITableViewCellStyle::Default, identifier);
    else if (withChildren)
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, identifier);
    else
        cell->initWithStyleForShop_reuseIdentifierNoSubView(UITableViewCellStyle::Default, identifier);
    return cell;
}

UIColor CategoryViewController_Shop::gridBackground() const { return UIColor::whiteColor(); }

void CategoryViewController_Shop::showGrid(CategoryCell& cell, bool open, double tableWidth)
{
    auto grid = cell.level3CategoryView();
    const double width = tableWidth - 8;
    {
        auto frameView = cell.selelctFrameView();
        if (open) {
            // The open look, also on a cell made anew for the open row.
            const double gridHeight = grid->contentSize().height;
            // Grid and frame end at the same height: with 80 points of content the grid runs from
            // 61 to 141, and the frame from 4 over 80 + 57 = 137 points, also to 141.
            grid->setFrame(CGRectMake(4, 61, width, gridHeight));
            frameView->setAlpha(1);
            const CGSize size = CGSizeMake(width, gridHeight + 57);
            frameView->setFrame(CGRectMake(4, 4, size.width, size.height));
            frameView->setImage(
                UIImage_NSObject::amplificationImage_size(UIImage::imageNamed("分类Cell外框.png"), size));
        } else {
            // A reused cell may come from a row that was open, so the closed look sets everything
            // the open one changed except the picture, which alpha 0 hides.
            grid->setFrame(CGRectMake(4, 61, width, 0));
            setHeight(*frameView, 57);
            frameView->setAlpha(0);
        }
    }
}

// Handles three cases: a row without children closes the open row and pushes its list, the open
// row closes, and any other row opens while the previous one closes. The cells' own views are
// changed by hand, while the row heights follow from m_lastSelect in the empty table update at the
// end.
void CategoryViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    if (row >= rows().size())
        return;
    const Value item = rows()[row];
    // UITableView returns null for a row that is not visible, so both cells are tested throughout.
    // A row scrolled out of sight gets its look from the cell method when it comes back.
    auto cell = std::dynamic_pointer_cast<CategoryCell>(tableView->cellForRowAtIndexPath(indexPath));
    std::shared_ptr<CategoryCell> previous;
    if (m_lastSelect)
        previous = std::dynamic_pointer_cast<CategoryCell>(tableView->cellForRowAtIndexPath(*m_lastSelect));
    // Read before the animations below change m_lastSelect.
    const bool wasOpen = m_lastSelect && m_lastSelect->row == indexPath.row;

    if (cell && cell->level3CategoryView())
        cell->level3CategoryView()->setBackgroundColor(gridBackground());
    const bool framed = !plainLook();
    // Skipped when the tapped row is itself the open one, whose closing is handled further down.
    // The block holds the cell by shared pointer, so it stays alive for as long as the block does.
    if (previous && previous != cell && previous->selelctFrameView()) {
        UIView::animateWithDuration_animations(kRestoreDuration, [previous, framed] {
            previous->downArrowView()->setAlpha(1);
            if (!framed)
                return;
            previous->selelctFrameView()->setAlpha(0);
            setHeight(*previous->selelctFrameView(), 57);
        });
    }

    if (!hasChildren(item)) {
        UIView::animateWithDuration_animations(kOpenDuration, [this, previous] {
            // With no row open, the update below gives every row its closed height. It also means
            // that a pushed row without children cannot be found through m_lastSelect later.
            m_lastSelect.reset();
            if (previous && previous->level3CategoryView())
                setHeight(*previous->level3CategoryView(), 0);
        });
        // An empty update makes UITableView ask for the row heights again and animate the
        // difference without reloading the cells.
        tableView->beginUpdates();
        tableView->endUpdates();
        tableView->deselectRowAtIndexPath_animated(indexPath, true);
        pushList(item);
        return;
    }

    double gridHeight = 0;
    if (wasOpen) {
        if (cell && cell->selelctFrameView())
            UIView::animateWithDuration_animations(kOpenDuration, [cell, framed] {
                cell->downArrowView()->setAlpha(1);
                cell->selelctaccessoryView()->setAlpha(0);
                if (!framed)
                    return;
                cell->selelctFrameView()->setAlpha(0);
                setHeight(*cell->selelctFrameView(), 57);
            });
    } else if (cell && cell->selelctFrameView()) {
        // Set only when the row opens; it stays 0 for a closing row, so the shared animation below
        // serves both directions.
        gridHeight = cell->level3CategoryView()->contentSize().height;
        cell->downArrowView()->setAlpha(0);
        cell->selelctaccessoryView()->setAlpha(1);
        if (framed) {
            cell->selelctFrameView()->setAlpha(1);
            const CGSize size = CGSizeMake(view()->frame().size.width - 8, gridHeight + 57);
            UIView::animateWithDuration_animations(kOpenDuration, [cell, size] {
                cell->selelctFrameView()->setFrame(CGRectMake(4, 4, size.width, size.height));
                cell->selelctFrameView()->setImage(
                    UIImage_NSObject::amplificationImage_size(UIImage::imageNamed("分类Cell外框.png"), size));
            });
        }
    }
    // Captures the locals by reference and sets m_lastSelect, so it counts on the block running
    // before this method goes on, as UIKit's animation blocks do.
    UIView::animateWithDuration_animations(kOpenDuration, [&] {
        if (cell && cell->level3CategoryView())
            setHeight(*cell->level3CategoryView(), gridHeight);
        // The second tap has selected the row again; deselecting it also takes away the grey arrow
        // in the selected background.
        if (wasOpen)
            tableView->deselectRowAtIndexPath_animated(indexPath, true);
        if (previous && previous != cell && previous->level3CategoryView())
            setHeight(*previous->level3CategoryView(), 0);
        if (wasOpen)
            m_lastSelect.reset();
        else
            m_lastSelect = indexPath;
    });
    // The heights now follow the new m_lastSelect. If row 2 was open and row 5 is tapped, row 2
    // shrinks to the plain row height while row 5 grows by its grid, in one movement.
    tableView->beginUpdates();
    tableView->endUpdates();
}

void CategoryViewController_Shop::itemSelectedAtIndex(unsigned int index)
{
    logging::debug("......");
    // Kept even when no list is pushed; kxViewControllerWillLinkerNewViewData reads it for links
    // of four levels.
    m_indexSelect3Category = int(index);
    // An entry belongs to the open row, so without one, or with a row number past the current
    // category, there is no parent to look in.
    if (!m_lastSelect || std::size_t(m_lastSelect->row) >= rows().size())
        return;
    const Value& sub = children(rows()[std::size_t(m_lastSelect->row)]);
    if (index >= sub.size())
        return;
    pushList(sub[index]);
}

// The hook for the kind of list that opens; pushList does the rest the same way for both tabs.
std::shared_ptr<KXViewController> CategoryViewController_Shop::makeList(const Value& category)
{
    auto list = alloc<SupplyViewController_Shop>();
    list->init(category);
    return list;
}

void CategoryViewController_Shop::pushList(const Value& category)
{
    auto list = makeList(category);
    // Set before the push, so that the list can already reach this tab while it is being shown.
    // Through this delegate the tab learns of the pop and brings the strip hidden below back.
    list->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<CategoryViewController_Shop>()));
    setBarHided(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(list, true);
}

// ---- the navigation strip and pushed lists ---------------------------------------------------------

void CategoryViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }

void CategoryViewController_Shop::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }

// ---- deep links ---------------------------------------------------------------------------------------

void CategoryViewController_Shop::forgetLink()
{
    // A link that stops short of its levels names no list, so no later list fetches its item.
    m_linkerDic = Value();
}

void CategoryViewController_Shop::linkedCategoryIsGone()
{
    forgetLink();
    showNotice(catalogue_lists::linkedItemNotFound());
}

// Walks the link as a user would tap it: key[0] picks the strip item, key[1] the row and key[2]
// the grid entry, as far as "ceng" reaches. With "ceng" 2 it stops after the row. A key that
// matches nothing ends the walk with a notice, and the steps already taken stay.
void CategoryViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerDic = mapping;
    // -1 means that the walk has not reached that level; positions left from an earlier link would
    // otherwise pick the wrong record.
    m_linkerRow = m_linkerEntry = -1;
    view();  // the strip and the table the walk taps
    if (!navigation_strip::linkCanBeFollowed(mapping))
        return;
    const int index = navigation_strip::indexAtLevel(mapping, 0, m_dataSourceForMenu);
    if (index < 0) {
        linkedCategoryIsGone();
        return;
    }
    const int ceng = value::intValue(mapping["ceng"]);
    logging::debug("OK:-%@", textOf(mapping["key"][0]));
    // rows() below depends on the selected index, so this selection must have gone through
    // titleStripMenu_itemSelectedAtIndex by then.
    m_titleStrip->setSelectedIndex_animated(index, true);
    if (ceng < 2)
        return;

    const Value& level1 = rows();
    const int j = navigation_strip::indexAtLevel(mapping, 1, level1);
    if (j < 0) {
        linkedCategoryIsGone();
        return;
    }
    m_linkerRow = j;
    const Value row = level1[std::size_t(j)];
    const NSIndexPath path = NSIndexPath::indexPathForRow_inSection(j, 0);
    // A tap on a row that is already open would close it, so the tap is left out and the walk goes
    // on inside that row.
    if (!m_lastSelect || m_lastSelect->row != j) {
        // UITableView does not tell its delegate about a selection made in code, so the tap
        // handler is called directly after it.
        m_tableView->selectRowAtIndexPath_animated_scrollPosition(path, true, UITableViewScrollPosition::None);
        tableView_didSelectRowAtIndexPath(m_tableView.get(), path);
    }
    if (!hasChildren(row) || ceng < 3)
        return;  // the tap pushed the row's list, or the link ends at the open row

    const int l = navigation_strip::indexAtLevel(mapping, 2, children(row));
    if (l < 0) {
        linkedCategoryIsGone();
        return;
    }
    m_linkerEntry = l;
    // Works only with the parent row open, which the tap above or an earlier one has seen to.
    itemSelectedAtIndex(unsigned(l));
}

void CategoryViewController_Shop::kxViewControllerWillLinkerNewViewData(KXViewController* controller)
{
    if (!controller || m_linkerDic.is_null())
        return;
    // Copied before it is forgotten: the link serves one request, and a list opened later by hand
    // finds none.
    const Value mapping = m_linkerDic;
    forgetLink();
    const Value& level1 = rows();
    if (level1.empty())
        return;
    // The row found by the walk comes first, then the open row, then the first one. A linked row
    // without children is known only by m_linkerRow, since its tap cleared m_lastSelect.
    std::size_t row = 0;
    if (m_linkerRow >= 0)
        row = std::size_t(m_linkerRow);
    else if (m_lastSelect)
        row = std::size_t(m_lastSelect->row);
    if (row >= level1.size())
        return;
    Value category = level1[row];
    // Four levels name the grid entry; a row without children names itself.
    const Value& sub = children(category);
    // With "ceng" 4 and entry 2 the third child's "id" is requested. A row without children has an
    // empty `sub`, so the bounds test fails and the row's own "id" is used.
    if (value::intValue(objectForKey_inDictionary("ceng", mapping)) == 4 && m_indexSelect3Category >= 0 &&
        std::size_t(m_indexSelect3Category) < sub.size())
        category = sub[std::size_t(m_indexSelect3Category)];
    // The request goes through the pushed list's data centre, not this tab's, and pairs the
    // category's "id" with the link's "title".
    if (auto centre = controller->dataCenter())
        PortalOperations::send(*centre,
                               PortalOperations::gqlistLinker(objectForKey_inDictionary("id", category),
                                                              objectForKey_inDictionary("title", mapping)));
}
