/*
 * Builds the news tab's strip and table and turns strip taps, pulls and menu arrivals into page
 * requests. viewDidLoad has to run before reloadMenus, which fills the strip made there and then
 * asks for the first page. Strip taps and both pulls set the page state and end in
 * sendNewsesRequestThatIsMore, which the base class carries out through pageRequest and
 * linkerRequest. Replies come back to one handler that sorts out refusals, linked items and pages
 * of other categories before rows are taken. Linked items and tapped rows share pushNewsPage.
 */
#include "screens/catalogue/InformationViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "ui/HomepageCell.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;
using namespace catalogue_lists;

constexpr const char* kClassName = "InformationViewController_Shop";
// Used both for the base class and for menusOfSection in reloadMenus, so the tab and its menus
// stay tied to the same section.
constexpr const char* kTabKey = "news";

}  // namespace

// The reply handler compares reply.operate with the same "getmessinfo"; change the two together,
// or page replies are ignored.
InformationViewController_Shop::InformationViewController_Shop() : StripListTab(kTabKey, "getmessinfo") { }

void InformationViewController_Shop::initWithNibName_bundle(const std::string& nibName,
                                                            const std::shared_ptr<NSBundle>& bundle)
{
    KXViewController::initWithNibName_bundle(nibName, bundle);
    m_array_Linker = Value::array();
    m_page = 1;
}

// ---- building the screen ------------------------------------------------------------------------

void InformationViewController_Shop::viewDidLoad()
{
    setNavigationItem();
    KXViewController::viewDidLoad();
    auto self = selfAs<InformationViewController_Shop>();

    // The strip goes into the navigation view with a fixed width of 320, while the table below
    // takes its width from the screen.
    m_horizontedMenu = makeStrip(CGRectMake(0, 0, 320, 44), self);
    m_navView->addSubview(m_horizontedMenu);

    // The same height on every system version: the screen's, less bars and the status line.
    const CGRect screen = UIScreen::mainScreen().bounds();
    // On a screen of 320 by 480 the table is 480 - 44 - 49 - 20 = 367 points high.
    m_tableView = makeListTable(CGRectMake(0, 0, screen.size.width, screen.size.height - 44 - 49 - 20), self);
    view()->addSubview(m_tableView);
}

// ---- menus ---------------------------------------------------------------------------------------

void InformationViewController_Shop::reloadMenus()
{
    auto v = view();  // the strip and the table the menus go into
    ProgressHUD::hideHUDForView_animated(v, true);
    auto app = AppDelegate::shared();
    // The menus are taken over once, while the tab's own list is still empty. A later call keeps
    // the strip as it is and goes straight to the request at the end.
    if (app && !app->menus().empty() && count(m_dataSourceForMenu) == 0) {
        // The tab's own copy: the application delegate's list keeps the server's order for
        // every other screen that reads it by index.
        m_dataSourceForMenu = menusOfSection(kTabKey);
        // At most one item is removed: types 1, 2, 1 leave 2, 1. The loop has to stop right after
        // the erase, because the erase makes the iterator invalid.
        for (auto it = m_dataSourceForMenu.begin(); it != m_dataSourceForMenu.end(); ++it)
            if (value::intValue(objectForKey_inDictionary("type", *it)) == 1) {
                m_dataSourceForMenu.erase(it);
                break;
            }
        // Marks the first button selected without telling this screen, so the first category
        // shows with no visit recorded.
        m_horizontedMenu->reloadData();
    }
    // Runs on every call, also when the strip was filled before, so calling reloadMenus again
    // fetches the selected category's news again.
    sendNewsesRequestThatIsMore(false);
}

// ---- requests ------------------------------------------------------------------------------------

PortalRequest InformationViewController_Shop::pageRequest(const Value& categoryId, int page, bool more,
                                                          int selectedIndex) const
{
    // The strip index travels with the request so that the reply handler can tell whether the user
    // is still on that category.
    return PortalOperations::getmessinfo(categoryId, page, more, selectedIndex);
}

PortalRequest InformationViewController_Shop::linkerRequest(const Value& categoryId, const Value& title) const
{
    // A linked item is asked for by category and title; no page or strip index takes part.
    return PortalOperations::getmessinfoLinker(categoryId, title);
}

void InformationViewController_Shop::titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index)
{
    // A tap on the item already selected is ignored, so it neither empties the table nor sends a
    // second request. The cast makes the comparison a signed one.
    if (long(index) == m_selectedIndexForHorizontedMenu)
        return;
    // The selection changes first, then the rows of the old category go and the page returns to 1.
    // The request comes last because it is sent for the state these steps leave behind.
    selectMenuItem(index);
    m_dataSourceForTable = Value::array();
    m_tableView->reloadData();
    m_page = 1;
    sendNewsesRequestThatIsMore(false);
    logging::debug("菜单条被选了第%d个", int(index));
}

void InformationViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    // The rows are not cleared here, unlike after a strip tap, so the old news stays readable
    // while page 1 is fetched.
    m_page = 1;
    tableView->setPullUpToLoadMore(false);
    tableView->reloadData();
    sendNewsesRequestThatIsMore(false);
}

void InformationViewController_Shop::kxTableViewWillLoadMore(KXTableView* tableView)
{
    logging::debug("[%@] will load more!!!", kClassName);
    // m_page is left alone here; the `true` passed on marks the request as one for a further page.
    tableView->reloadData();
    sendNewsesRequestThatIsMore(true);
}

// ---- replies and failures ---------------------------------------------------------------------------

void InformationViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(
    KXDataCenter* center, const std::string& dataString, const Value& userInfo)
{
    ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (!reply.succeeded()) {
        // A refused page is a failed one, without the copy (it carries no "error").
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // Tried before the test of the operation: once takeLinkerReply claims the reply, none of the
    // page steps below run, and a linked item does not end up among the rows.
    if (takeLinkerReply(center, dataString, userInfo, reply.decodedMsg()))
        return;
    if (reply.operate != "getmessinfo")
        return;
    // Comes before the category test, so a late reply of another category still ends the loading
    // view, and after the operation test, so an unrelated reply leaves it standing.
    hideLoadingView();
    // A page of a category the user has left changes nothing.
    if (stripIndexOf(userInfo) != m_selectedIndexForHorizontedMenu)
        return;
    // The message is moved out of the reply, so `reply` must not be read after this line.
    takePage(std::move(reply).decodedMsg(), userInfo);
}

void InformationViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center,
                                                                             const Value& userInfo)
{
    // The base class handles every failure, refused pages included; the notice follows only if
    // takeFailedPage asks for it.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    if (takeFailedPage(userInfo))
        showLoadingFailed(userInfo);
}

// ---- pages ----------------------------------------------------------------------------------------------

void InformationViewController_Shop::showLinkerView()
{
    // Without a linked record nothing is pushed; with several, the first one is opened.
    if (!m_array_Linker.empty())
        pushNewsPage(m_array_Linker[0]);
}

void InformationViewController_Shop::pushNewsPage(const Value& record)
{
    auto page = alloc<DetailViewController_Shop>();
    page->initWithType_detail(DetailTypeNews, record);
    pushPage(page);
    showNavigation();
    setBarHided(true);
}

// ---- rows -----------------------------------------------------------------------------------------------

std::shared_ptr<UITableViewCell>
InformationViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The cast also gives null for a reused cell of another class, and then a new cell is made as
    // well.
    auto cell = std::dynamic_pointer_cast<HomepageCell>(
        tableView->dequeueReusableCellWithIdentifier(HomepageCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<HomepageCell>();
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, HomepageCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    // A row past the end gets an empty record instead of an index out of range. A negative row
    // turns into a huge unsigned number and takes the same way.
    cell->showRecord(row < count(m_dataSourceForTable) ? m_dataSourceForTable[row] : Value::object());
    return cell;
}

void InformationViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                       const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    // The table may still report a row that the data no longer holds; such a tap just loses its
    // highlight.
    if (row < count(m_dataSourceForTable))
        pushNewsPage(m_dataSourceForTable[row]);
}

void InformationViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    // The table is null until viewDidLoad has built it, and scroll events before that are dropped.
    if (m_tableView && scrollView)
        scrollDidMove(*m_tableView, m_point, *scrollView);
}

// ---- the navigation strip ---------------------------------------------------------------------------------

void InformationViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided, true); }
