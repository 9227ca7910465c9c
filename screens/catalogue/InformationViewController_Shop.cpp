#include "screens/catalogue/InformationViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "ui/HomepageCell.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;
using namespace catalogue_lists;

constexpr const char* kClassName = "InformationViewController_Shop";
constexpr const char* kTabKey = "news";

}  // namespace

InformationViewController_Shop::~InformationViewController_Shop()
{
    if (m_linkerTimer && m_linkerTimer->isValid())
        m_linkerTimer->invalidate();
}

void InformationViewController_Shop::initWithNibName_bundle(const std::string& nibName,
                                                            const std::shared_ptr<NSBundle>& bundle)
{
    KXViewController::initWithNibName_bundle(nibName, bundle);
    m_array_Linker = Value::array();
    m_page = 1;
}

// ---- building the screen ------------------------------------------------------------------------

void InformationViewController_Shop::setNavigationItem()
{
    m_navView = alloc<UIView>();
    m_navView->initWithFrame(CGRectMake(0, 0, 320, 44));
    m_navView->setBackgroundColor(UIColor::clearColor());
    navigationItem()->setTitleView(m_navView);
}

void InformationViewController_Shop::viewDidLoad()
{
    setNavigationItem();
    KXViewController::viewDidLoad();
    auto self = selfAs<InformationViewController_Shop>();

    m_horizontedMenu = makeStrip(CGRectMake(0, 0, 320, 44), self);
    m_navView->addSubview(m_horizontedMenu);

    // The same height on every system version: the screen's, less bars and the status line.
    const CGRect screen = UIScreen::mainScreen().bounds();
    m_tableView = makeListTable(CGRectMake(0, 0, screen.size.width, screen.size.height - 44 - 49 - 20), self);
    view()->addSubview(m_tableView);
}

// ---- menus ---------------------------------------------------------------------------------------

void InformationViewController_Shop::reloadMenus()
{
    auto v = view();  // the strip and the table the menus go into
    ProgressHUD::hideHUDForView_animated(v, true);
    auto app = AppDelegate::shared();
    if (app && !app->menus().empty() && count(m_dataSourceForMenu) == 0) {
        // The tab's own copy: the application delegate's list keeps the server's order for
        // every other screen that reads it by index.
        m_dataSourceForMenu = menusOfSection(kTabKey);
        for (auto it = m_dataSourceForMenu.begin(); it != m_dataSourceForMenu.end(); ++it)
            if (value::intValue(objectForKey_inDictionary("type", *it)) == 1) {
                m_dataSourceForMenu.erase(it);
                break;
            }
        // Marks the first button selected without telling this screen, so the first category
        // shows with no visit recorded.
        m_horizontedMenu->reloadData();
    }
    sendNewsesRequestThatIsMore(false);
}

const Value* InformationViewController_Shop::selectedMenuItem() const
{
    return itemAt(m_dataSourceForMenu, m_selectedIndexForHorizontedMenu);
}

std::string InformationViewController_Shop::offlineCopyPath() const
{
    const Value* item = selectedMenuItem();
    return catalogue_lists::offlineCopyPath(kTabKey, item ? menuTitle(*item) : std::string());
}

// ---- requests ------------------------------------------------------------------------------------

void InformationViewController_Shop::sendNewsesRequestThatIsMore(bool more)
{
    const Value* item = selectedMenuItem();
    if (!item) {
        if (m_tableView)
            m_tableView->reloadData();
        return;
    }
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointMake(0, 0), "", "");
    PortalOperations::send(*dataCenter(),
                           PortalOperations::getmessinfo(objectForKey_inDictionary("id", *item), more ? m_page + 1 : m_page,
                                                         more, m_selectedIndexForHorizontedMenu));
}

void InformationViewController_Shop::titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index)
{
    if (long(index) == m_selectedIndexForHorizontedMenu)
        return;
    m_selectedIndexForHorizontedMenu = int(index);
    if (const Value* item = selectedMenuItem())
        recordVisit(kTabKey, *item);
    m_dataSourceForTable = Value::array();
    m_tableView->reloadData();
    m_page = 1;
    sendNewsesRequestThatIsMore(false);
    logging::debug("菜单条被选了第%d个", int(index));
}

void InformationViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    m_page = 1;
    tableView->setPullUpToLoadMore(false);
    tableView->reloadData();
    sendNewsesRequestThatIsMore(false);
}

void InformationViewController_Shop::kxTableViewWillLoadMore(KXTableView* tableView)
{
    logging::debug("[%@] will load more!!!", kClassName);
    tableView->reloadData();
    sendNewsesRequestThatIsMore(true);
}

// ---- replies and failures ---------------------------------------------------------------------------

void InformationViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(
    KXDataCenter* center, const std::string& dataString, const Value& userInfo)
{
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (!reply.succeeded()) {
        // A server failure shows no copy: only the overlays go.
        KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    const bool more = isNextPage(userInfo);
    if (isLinkerRequest(userInfo)) {
        KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
        scheduleLinkedPage(reply.decodedMsg(), m_array_Linker, m_linkerTimer, selfAs<InformationViewController_Shop>(),
                           &InformationViewController_Shop::autoslideLeftwards);
        return;
    }
    if (reply.operate != "getmessinfo")
        return;
    hideLoadingView();
    // A page of a category the user has left changes nothing.
    if (stripIndexOf(userInfo) != m_selectedIndexForHorizontedMenu)
        return;
    const Value msg = reply.decodedMsg();
    const Value records = recordsOf(msg);
    if (more) {
        if (!records.empty())
            ++m_page;
        for (const Value& record : records)
            m_dataSourceForTable.push_back(record);
    } else {
        m_dataSourceForTable = records;
        // A msg that is no list is no page: the last good copy stays.
        if (msg.is_array())
            writeCopy(msg, offlineCopyPath());
    }
    m_tableView->reloadData();
}

void InformationViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    const std::string operate = operateOf(userInfo);
    if (operate == "getmessinfo" && stripIndexOf(userInfo) == m_selectedIndexForHorizontedMenu &&
        !isNextPage(userInfo) && isTransportFailure(userInfo)) {
        if (auto copy = readCopy(offlineCopyPath()))
            m_dataSourceForTable = *copy;
        m_tableView->reloadData();
    }
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
}

// ---- the deep link ------------------------------------------------------------------------------------

void InformationViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerDic = mapping;
    view();  // the strip the walk selects on
    followLink(mapping, m_dataSourceForMenu, *m_horizontedMenu, [this] { kxViewControllerWillLinkerNewViewData(this); });
}

void InformationViewController_Shop::kxViewControllerWillLinkerNewViewData(KXViewController* requester)
{
    const Value* item = selectedMenuItem();
    if (requester && item && m_linkerDic.is_object()) {
        const Value title = m_linkerDic.contains("title") ? m_linkerDic["title"] : Value("");
        PortalOperations::send(*requester->dataCenter(),
                               PortalOperations::getmessinfoLinker(objectForKey_inDictionary("id", *item), title));
    }
    m_linkerDic = Value();
}

void InformationViewController_Shop::autoslideLeftwards(NSTimer*) { showLinkerView(); }

void InformationViewController_Shop::showLinkerView()
{
    if (m_array_Linker.empty())
        return;
    auto page = alloc<DetailViewController_Shop>();
    page->initWithType_detail(DetailTypeNews, m_array_Linker[0]);
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<InformationViewController_Shop>()));
    pushPage(*this, page);
    showNavigation();
    setBarHided(true);
}

// ---- strip ---------------------------------------------------------------------------------------------

long InformationViewController_Shop::numberOfItemsForMenu(TitleStripMenu*) { return long(count(m_dataSourceForMenu)); }

std::string InformationViewController_Shop::titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long index)
{
    return index < count(m_dataSourceForMenu) ? menuTitle(m_dataSourceForMenu[index]) : std::string();
}

UIColor InformationViewController_Shop::backgroundColorForMenu(TitleStripMenu*) { return stripBackgroundColor(); }

std::shared_ptr<UIImage> InformationViewController_Shop::selectedItemImageForMenu(TitleStripMenu*)
{
    return stripSelectedImage();
}

// ---- rows -----------------------------------------------------------------------------------------------

long InformationViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long)
{
    return long(count(m_dataSourceForTable));
}

std::optional<double> InformationViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> InformationViewController_Shop::tableView_cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<HomepageCell>(tableView->dequeueReusableCellWithIdentifier(HomepageCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<HomepageCell>();
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, HomepageCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    cell->showRecord(row < count(m_dataSourceForTable) ? m_dataSourceForTable[row] : Value::object());
    return cell;
}

void InformationViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                       const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (row >= count(m_dataSourceForTable))
        return;
    auto page = alloc<DetailViewController_Shop>();
    page->initWithType_detail(DetailTypeNews, m_dataSourceForTable[row]);
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<InformationViewController_Shop>()));
    pushPage(*this, page);
    showNavigation();
    setBarHided(true);
}

void InformationViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    m_point = scrollView->contentOffset();
}

void InformationViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (m_tableView && scrollView)
        scrollDidMove(*m_tableView, m_point, *scrollView);
}

void InformationViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (m_tableView && scrollView)
        scrollDidEndDragging(*m_tableView, m_point, *scrollView);
}

// ---- the navigation strip ---------------------------------------------------------------------------------

void InformationViewController_Shop::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }

void InformationViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided, true); }
