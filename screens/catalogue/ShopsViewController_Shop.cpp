/*
 * Runs the shops tab from its menus to the page it pushes. Once menu items are there, the start
 * item is selected on the strip, and the selection handler empties the list and asks for page 1.
 * Replies pass through one handler in a fixed order: failures, deep-link replies, replies for a
 * category no longer selected, search replies, then list pages. The selected index and m_page are
 * shared with the base class, which builds the requests from them.
 */
#include "screens/catalogue/ShopsViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/ShopCell.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;
using namespace catalogue_lists;

constexpr const char* kShopsShopClassName = "ShopsViewController_Shop";
constexpr const char* kShopsShopTabKey = "shop";

}  // namespace

// The first name keys the recorded visits and the offline copies; the second is the operate name
// that failed replies must carry to count as this list's own.
ShopsViewController_Shop::ShopsViewController_Shop() : StripListTab(kShopsShopTabKey, "shopinfo") { }

void ShopsViewController_Shop::init()
{
    KXViewController::init();
    // -1 stands for no selection. With 0 here, selecting the first category would look like a
    // repeat and be ignored by the selection handler.
    m_selectedIndexForHorizontedMenu = -1;
    m_page = 1;
    m_array_Linker = Value::array();
    m_dataSourceForShops = Value::array();
    m_dataSourceForMenu = Value::array();
    // Menus that are known already are taken now; otherwise reloadMenus takes them later.
    auto app = AppDelegate::shared();
    if (app && !app->menus().empty())
        takeMenus();
}

void ShopsViewController_Shop::takeMenus() { m_dataSourceForMenu = menusOfSection(kShopsShopTabKey); }

// ---- building the screen ------------------------------------------------------------------------

void ShopsViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    // Creates m_navView, to which the strip and the search button are added below, so it has to
    // run before them.
    setNavigationItem();
    auto self = selfAs<ShopsViewController_Shop>();

    m_horizontedMenu = makeStrip(CGRectMake(0, 0, kStripWidth, 44), self);
    m_navView->addSubview(m_horizontedMenu);

    // Fixed bundle names: looked up as they are (a "_" would send themedImageNamed to the cache).
    auto normal = UIImage::imageNamed("搜索_图标.png");
    // The button starts where the strip ends: at x = 271 in the 320-point title view, which leaves
    // it 49 points.
    m_searchButton =
        imageButton(normal, UIImage::imageNamed("搜索_选中.png"), CGPointMake(m_horizontedMenu->frame().size.width, 0));
    m_searchButton->addTarget_action_forControlEvents(self, &ShopsViewController_Shop::willSearch,
                                                      UIControlEventTouchUpInside);
    m_navView->addSubview(m_searchButton);

    // For a view 568 points high the list gets 568 - 113 = 455 from system 7.0 on, and 568 - 93 =
    // 475 before it.
    const double height = view()->frame().size.height;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    m_tableView = makeListTable(CGRectMake(0, 0, 320, seven ? height - 44 - 49 - 20 : height - 44 - 49), self);
    view()->addSubview(m_tableView);
    // Over the list, which it slides out of the way.
    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self));
    m_search->setSearchBar(kSearchBarHeight);
    m_search->setNextPageOnlyPastTheEnd(true);

    waitForMenusOrStart();
}

void ShopsViewController_Shop::waitForMenusOrStart()
{
    // The overlay depends on the app's menus, the selection on this tab's own section. Known menus
    // with no items for this section therefore bring neither.
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        ProgressHUD::showHUDAddedTo_animated(view(), false);
    if (count(m_dataSourceForMenu) > 0) {
        // The strip must read its items before one of them can be selected.
        m_horizontedMenu->reloadData();
        selectHomeMenu();
    }
}

void ShopsViewController_Shop::selectHomeMenu()
{
    // A negative index means there is no start item; the strip stays unselected and no page is
    // requested.
    const long home = setHomeMenu();
    if (home >= 0)
        m_horizontedMenu->setSelectedIndex_animated(home, true);
}

// ---- menus ---------------------------------------------------------------------------------------

void ShopsViewController_Shop::reloadMenus()
{
    auto v = view();  // the strip the menus go into
    // The overlay goes even when the menus turn out to be empty.
    ProgressHUD::hideHUDForView_animated(v, true);
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        return;
    menusKnown();
    // Once the tab has items, a later call goes no further than menusKnown, so the user's category
    // and its rows stay untouched.
    if (count(m_dataSourceForMenu) > 0)
        return;
    takeMenus();
    m_horizontedMenu->reloadData();
    // Goes through the strip's tap handling: the start item is recorded as a visit and its first
    // page requested.
    selectHomeMenu();
}

// ---- requests ------------------------------------------------------------------------------------

PortalRequest ShopsViewController_Shop::pageRequest(const Value& categoryId, int page, bool more,
                                                    int selectedIndex) const
{
    return PortalOperations::shopinfoList(page, categoryId, more, selectedIndex);
}

PortalRequest ShopsViewController_Shop::linkerRequest(const Value& categoryId, const Value& title) const
{
    return PortalOperations::shopinfoLinker(categoryId, title);
}

void ShopsViewController_Shop::titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index)
{
    // Selecting the current category again neither clears nor reloads it; a fresh first page comes
    // from pulling down.
    if (long(index) == m_selectedIndexForHorizontedMenu)
        return;
    logging::debug("菜单条被选了第%d个", int(index));
    // The index must change first, because sendRequestThatIsMore reads the selected item. The rows
    // are emptied so that the old category's shops do not stand under the new one while its page
    // is on the way.
    selectMenuItem(index);
    m_dataSourceForShops = Value::array();
    m_tableView->setPullUpToLoadMore(false);
    m_tableView->reloadData();
    // A request that is not for more asks for m_page itself, so the count goes back to 1 before
    // sending.
    m_page = 1;
    sendRequestThatIsMore(false);
}

void ShopsViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kShopsShopClassName);
    // Unlike a change of category, a refresh leaves the old rows in view until the reply comes.
    m_page = 1;
    tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void ShopsViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kShopsShopClassName);
    // m_page is not raised here. After two pages the request asks for page 3; if it fails, m_page
    // is still 2 and the next pull asks for page 3 again.
    sendRequestThatIsMore(true);
}

// ---- replies and failures ---------------------------------------------------------------------------

void ShopsViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                       const std::string& dataString,
                                                                                       const Value& userInfo)
{
    ServerReply reply = ServerReply::decode(dataString, userInfo, kShopsShopClassName);
    // A reply that arrived but reports no success takes the same path as a request that failed.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // Checked before the category test below, so a linked shop's reply is not dropped for its
    // strip index.
    if (takeLinkerReply(center, dataString, userInfo, reply.decodedMsg()))
        return;
    // A page of a category the user has left changes nothing, not even the overlay: the
    // selected category's own request is still on its way.
    if (stripIndexOf(userInfo) != m_selectedIndexForHorizontedMenu)
        return;
    // Search replies have passed the category test as well, which is why the search borrows the
    // strip index through menuIndexForSearch.
    if (reply.operate == "searchs") {
        if (m_search)
            m_search->searchReplyArrived(userInfo, reply.decodedMsg());
        return;
    }
    if (reply.operate != "shopinfo")
        return;
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    // The message is moved out of the reply, so nothing may read the reply after this.
    takePage(std::move(reply).decodedMsg(), userInfo);
}

void ShopsViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The overlays go first: the failure's own notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // A failed page of a category the user has left matches neither branch, so it brings no
    // loading-failed view.
    if (takeFailedPage(userInfo))
        showLoadingFailed(userInfo);
    else if (operateOf(userInfo) == "searchs" && m_search)
        m_search->searchFailed(userInfo);
}

// ---- the deep link ------------------------------------------------------------------------------------

void ShopsViewController_Shop::showLinkerView()
{
    // A link whose shop was not found opens nothing; of several records only the first is opened.
    if (m_array_Linker.empty())
        return;
    pushShopPage(m_array_Linker[0]);
}

void ShopsViewController_Shop::pushShopPage(const Value& shop)
{
    // The strip slides away before the push; kxViewControllerWillBePopped brings it back.
    setBarHided(true);
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    pushPage(page);
}

// ---- the navigation strip ---------------------------------------------------------------------------------

void ShopsViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }
