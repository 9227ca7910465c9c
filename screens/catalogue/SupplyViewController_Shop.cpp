/*
 * Fetches one category's records page by page, shows them in a table and opens a page for a tapped
 * or linked record. init must come first, because the category it stores supplies the title, the
 * request's id and the offline folder. Replies and failures arrive in two data centre methods,
 * which sort them by the request's userInfo into linked record, list page or search. The row
 * methods hand over to the search object whenever it is not in its list state, so one table
 * delegate serves both. Leaving the screen or destroying the list stops the link timer and cuts
 * the table's references back to it.
 */
#include "screens/catalogue/SupplyViewController_Shop.h"

#include "app/AppDelegate.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/ProductCell.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

constexpr const char* kSupplyShopClassName = "SupplyViewController_Shop";

using NSObjectAdditions::textOf;

using catalogue_lists::isLinkerRequest;
using catalogue_lists::isNextPage;
using catalogue_lists::isTransportFailure;
using catalogue_lists::operateOf;
// The list's own requests carry its menu index "-1"; a missing key reads 0.
using catalogue_lists::stripIndexOf;

}  // namespace

// The timer and the table are shared objects that others may still hold, so both are cut loose
// before the members go.
SupplyViewController_Shop::~SupplyViewController_Shop()
{
    stopLinkerTimer();
    detachTable();
}

// The menu index stays -1 in this class. It goes out with each page request and is compared when
// the reply returns. Anything but an object becomes an empty object, so later lookups always have
// one to search.
void SupplyViewController_Shop::init(const Value& item)
{
    KXViewController::init();
    m_selectedIndexForHorizontedMenu = -1;
    m_selectedIndexForSegmentControl = -1;
    m_dicDataSouce = item.is_object() ? item : Value::object();
    m_dataSourceForTable = Value::array();
    m_array_Linker = Value::array();
    m_page = 1;
}

// Writing and reading the copy both come through here with the current segment, so the segment has
// to be settled before the first request. Category 12 in segment 0 gives supply_demand/供应/12/info
// under the offline folder; the -1 left by init would give 求购 instead.
std::string SupplyViewController_Shop::offlineCopyPath(const Value& categoryId, int segment)
{
    // The id comes from the server: encoded into one path component, so it names a folder under
    // its segment and nothing else.
    std::string folder = files::joinPath(AppDelegate::offlineFolder(), "supply_demand");
    folder = files::joinPath(folder, segment == 0 ? "供应" : "求购");
    return files::joinPath(files::childPath(folder, textOf(categoryId)), "info");
}

// ---- the navigation bar and the screen -------------------------------------------------------------

void SupplyViewController_Shop::setNavigationItem()
{
    auto self = selfAs<SupplyViewController_Shop>();
    auto backItem = themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x",
                                        std::static_pointer_cast<KXViewController>(self), &KXViewController::back);
    navigationItem()->setLeftBarButtonItem(backItem);
    const CGSize backSize = backItem->customView()->frame().size;

    showNavigation();

    auto nav = navigationController();
    // Without a navigation controller the sizes of a 320 by 44 bar stand in, so the layout below
    // still works.
    const double barWidth = nav ? nav->navigationBar()->frame().size.width : 320;
    const double barHeight = nav ? nav->navigationBar()->frame().size.height : 44;
    // The title view is 320 wide, but the bar gives it only the room right of the back button
    // (as the platform narrows a title view that does not fit), so it is made that wide.
    const double room = barWidth - backSize.width - 3 * UINavigationBar::kSideMargin;
    auto titleView = alloc<UIView>();
    // With a back button 50 wide, a 320 bar leaves 270 less the three margins, so the room
    // decides; the cap of 320 matters only on wider bars.
    titleView->initWithFrame(CGRectMake(0, 0, std::min(320.0, room), 44));
    titleView->setBackgroundColor(UIColor::clearColor());
    navigationItem()->setTitleView(titleView);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(0, 0, barWidth + 10, 44));
    title->setFont(UIFont::fontWithName_size("Helvetica-Bold", 20));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Left);
    title->setBackgroundColor(UIColor::clearColor());
    title->setText(textOf(objectForKey_inDictionary("title", m_dicDataSouce)));
    titleView->addSubview(title);
    // A subclass with a fixed search bar answers false, and the navigation bar then holds only the
    // back button and the title.
    if (!offersSearchButton())
        return;

    // Fixed bundle names, looked up as they are (a "_" would send themedImageNamed to the image cache).
    auto searchPicture = UIImage::imageNamed("搜索_图标.png");
    const CGSize searchSize = pictureSize(searchPicture);
    // The place follows from the picture's size: one of 20 by 20 in a bar 44 high lands at x = 305
    // - 40 = 265 and y = (44 - 20) / 2 = 12.
    auto searchButton = imageButton(searchPicture, UIImage::imageNamed("搜索_选中.png"),
                                    CGPointMake(305 - 2 * searchSize.width, (barHeight - searchSize.height) / 2));
    searchButton->setTag(kSearchButtonTag);
    searchButton->addTarget_action_forControlEvents(self, &SupplyViewController_Shop::willSearch,
                                                    UIControlEventTouchUpInside);
    // Added after the label, which covers the whole title view, so the button lies above it and
    // receives the touches.
    titleView->addSubview(searchButton);
}

// The order matters. The table comes before the search, because listTableForSearch returns null
// until makeTable has run. The segment is set before the request, because it picks the folder of
// the offline copy and the type of a linked page. The opener is told last, when the list is ready
// to take the linked record's reply.
void SupplyViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();

    auto self = selfAs<SupplyViewController_Shop>();
    const double height = view()->frame().size.height;
    makeTable(CGRectMake(0, 0, 320, UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? height : height - 44));

    m_search = ListSearch::create(self, std::static_pointer_cast<ListSearchHost>(self));
    m_search->setSearchBar();

    m_selectedIndexForSegmentControl = 0;
    sendRequestThatIsMore(false);
    if (auto opener = delegate())
        opener->kxViewControllerWillLinkerNewViewData(this);
}

// Subclasses call this with their own frame in place of this class's layout; detachTable undoes
// the wiring to this list.
void SupplyViewController_Shop::makeTable(CGRect frame)
{
    auto self = selfAs<SupplyViewController_Shop>();
    m_tableView = makeListTable(frame, self);
    m_tableView->setPullUpToLoadMore(true);
    view()->addSubview(m_tableView);
}

// The view may still hold the table after m_tableView is reset, so its references to this list are
// cleared while it can still be reached.
void SupplyViewController_Shop::viewDidUnload()
{
    KXViewController::viewDidUnload();
    m_search.reset();
    detachTable();
    m_tableView.reset();
}

// Clears all three references the table has back to this list. With no table it does nothing, and
// a second call changes nothing, so back, viewDidUnload and the destructor can each call it.
void SupplyViewController_Shop::detachTable()
{
    if (!m_tableView)
        return;
    m_tableView->setDelegate({});
    m_tableView->setDataSource({});
    m_tableView->setRefreshOrLoadMoreDelegate({});
}

// Can be called at any time: a timer that has fired or was never set leaves nothing to invalidate.
// Once it is stopped, autoslideLeftwards can no longer push a page from a list that has gone.
void SupplyViewController_Shop::stopLinkerTimer()
{
    if (m_linkerTimer && m_linkerTimer->isValid())
        m_linkerTimer->invalidate();
    m_linkerTimer.reset();
}

void SupplyViewController_Shop::back()
{
    // Nothing of this list may run once it has gone: not the linked item's page, not the tables.
    stopLinkerTimer();
    detachTable();
    KXViewController::back();
}

// The search exists only between viewDidLoad and viewDidUnload; outside that the button does
// nothing.
void SupplyViewController_Shop::willSearch(UIButton* sender)
{
    if (m_search)
        m_search->willSearch(sender);
}

// ---- requests, replies, failures -------------------------------------------------------------------

void SupplyViewController_Shop::sendRequestThatIsMore(bool more)
{
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在加载..."), "");
    // Asks for m_page + 1 without raising m_page, which is passed to appendNextPage only once the
    // reply is in. With two pages loaded the request is for page 3; if it fails, m_page is still 2
    // and the next pull asks for page 3 again.
    PortalOperations::send(*dataCenter(),
                           PortalOperations::gqlistCategory(more ? m_page + 1 : m_page,
                                                            objectForKey_inDictionary("id", m_dicDataSouce), more,
                                                            m_selectedIndexForHorizontedMenu));
}

void SupplyViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                        const std::string& dataString,
                                                                                        const Value& userInfo)
{
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kSupplyShopClassName);
    // A reply the server refused joins the failure path with the same userInfo, so the pull that
    // asked is closed there and the notice is shown.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    const Value msg = reply.decodedMsg();

    // Tested before the operation: a linked record taken for a list page would replace the rows
    // and the offline copy. The record is put in m_array_Linker and the timer later calls
    // autoslideLeftwards, which reads it from there.
    if (isLinkerRequest(userInfo)) {
        catalogue_lists::scheduleLinkedPage(msg, m_array_Linker, m_linkerTimer, selfAs<SupplyViewController_Shop>(),
                                            &SupplyViewController_Shop::autoslideLeftwards);
        return;
    }
    // Drops replies that were not sent with this list's index. One without the key reads 0, which
    // is not -1, so it is dropped too. Search requests must therefore carry menuIndexForSearch to
    // get past this line.
    if (stripIndexOf(userInfo) != m_selectedIndexForHorizontedMenu)
        return;

    if (reply.operate == "gqlist") {
        if (!msg.is_array()) {
            // A page that does not decode is no page: the rows, the page number and the offline
            // copy stay as they were.
            kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
            return;
        }
        // A next page is added to the rows and never saved; a first page replaces them and becomes
        // the offline copy.
        if (isNextPage(userInfo)) {
            catalogue_lists::appendNextPage(m_dataSourceForTable, m_page, msg);
        } else {
            m_dataSourceForTable = msg;
            // Cutting the path at its last slash turns .../供应/12/info into .../供应/12, the folder
            // that must exist before the file is written.
            const std::string path =
                offlineCopyPath(objectForKey_inDictionary("id", m_dicDataSouce), m_selectedIndexForSegmentControl);
            // Written beside the old copy and renamed over it: a failed write keeps the last good copy.
            files::makeFolders(path.substr(0, path.rfind('/')));
            NSFileManagerAdditions::writeInfo_toFileAtPath(msg, path);
        }
        // Shows the new rows and ends the pull that asked for them, for first and next pages
        // alike.
        m_tableView->reloadData();
    } else if (reply.operate == "searchs") {
        if (m_search)
            m_search->searchReplyArrived(userInfo, msg);
    }
}

void SupplyViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The overlays go first: the failure's own notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // Taken from the request, since a failure on the way brings no reply to read it from. A failed
    // "gqlist" request for a linked record matches neither branch and leaves the rows alone.
    const std::string operate = operateOf(userInfo);
    if (operate == "gqlist" && !isLinkerRequest(userInfo) &&
        stripIndexOf(userInfo) == m_selectedIndexForHorizontedMenu && m_tableView) {
        // Only a transport failure of a first page shows the copy; a reply the server refused does not.
        if (!isNextPage(userInfo) && isTransportFailure(userInfo)) {
            const std::string path =
                offlineCopyPath(objectForKey_inDictionary("id", m_dicDataSouce), m_selectedIndexForSegmentControl);
            logging::debug("%@", path);
            // Without a readable copy the rows stay as they are, which on a newly opened list
            // means none. m_page is not touched, so after a copy is shown at page 1 a pull up asks
            // for page 2.
            if (auto copy = catalogue_lists::readCopy(path))
                m_dataSourceForTable = *copy;
        }
        // The rows and the page number stay; the reload closes the header or footer that asked,
        // so the user can pull again.
        m_tableView->reloadData();
        showLoadingFailed(userInfo);
    } else if (operate == "searchs") {
        if (m_search)
            m_search->searchFailed(userInfo);
    }
}

// ---- rows ----------------------------------------------------------------------------------------------

namespace {
// True in every search state except the plain list. Count, height, cell and tap must all use this
// same test; otherwise an index into the results would be applied to the list's rows, or the
// reverse.
bool searching(const std::shared_ptr<ListSearch>& search)
{
    return search && search->searchState() != ListSearch::kList;
}
}  // namespace

long SupplyViewController_Shop::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    if (searching(m_search))
        return m_search->tableView_numberOfRowsInSection(tableView, section);
    return long(m_dataSourceForTable.size());
}

std::optional<double> SupplyViewController_Shop::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                                   const NSIndexPath& indexPath)
{
    if (searching(m_search))
        return m_search->tableView_heightForRowAtIndexPath(tableView, indexPath);
    return kRowHeight;
}

std::shared_ptr<UITableViewCell>
SupplyViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (searching(m_search))
        return m_search->tableView_cellForRowAtIndexPath(tableView, indexPath);
    // The cast gives null both when no cell is waiting and when the waiting one is of another
    // class; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<ProductCell>(tableView->dequeueReusableCellWithIdentifier("supplyCell"));
    if (!cell) {
        cell = alloc<ProductCell>();
        cell->initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle::Default, "supplyCell");
    }
    // The table can ask for a row of its earlier count when the rows were replaced by fewer and
    // not yet reloaded. It must still get a cell, so only the record is skipped.
    const std::size_t row = std::size_t(indexPath.row);
    if (row < m_dataSourceForTable.size())
        cell->showRecord(m_dataSourceForTable[row]);
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

void SupplyViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (searching(m_search)) {
        m_search->tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    // Done before the range check, so the highlight goes even when no page opens.
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (row >= m_dataSourceForTable.size())
        return;
    // Set on this list and not on the page. It is cleared in kxViewControllerWillBePopped, which
    // is called because pushPage makes this list the page's delegate.
    setHidesBottomBarWhenPushed(true);
    auto page = alloc<DetailViewController_Shop>();
    page->initWithType_detail(DetailTypeProduct, m_dataSourceForTable[row]);
    pushPage(page);
}

// A tap on the accessory counts as a tap on its row, range check included.
void SupplyViewController_Shop::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                   const NSIndexPath& indexPath)
{
    if (searching(m_search))
        m_search->tableView_accessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
    else
        tableView_didSelectRowAtIndexPath(tableView, indexPath);
}

// ---- pull down, pull up, scrolling ----------------------------------------------------------------------------

void SupplyViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kSupplyShopClassName);
    // Must come before the request, which sends m_page for a first page: after three pages it
    // would otherwise ask for page 3 and put that in place of all the rows.
    m_page = 1;
    if (tableView)
        tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void SupplyViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kSupplyShopClassName);
    sendRequestThatIsMore(true);
}

// m_point is the offset the table later measures a movement from to tell a pull down from a pull
// up.
void SupplyViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    if (scrollView)
        m_point = scrollView->contentOffset();
}

// Say a bounce left 400 behind, and a new drag runs from 360 to 390. Measured from 400 that is a
// move back; measured from 360 it is a pull up.
void SupplyViewController_Shop::scrollViewWillBeginDragging(UIScrollView* scrollView)
{
    // Where this drag starts, too: a point left over from an earlier bounce past the end would
    // otherwise read the next pull-up as a pull-down, and the list could not load more.
    if (scrollView)
        m_point = scrollView->contentOffset();
}

void SupplyViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (!scrollView || !m_tableView)
        return;
    // Only the results state takes the scrolling over, a narrower test than searching(); in the
    // other search states the list's header and footer still follow.
    if (m_search && m_search->searchState() == ListSearch::kResults) {
        m_search->scrollViewDidScroll(scrollView);
        return;
    }
    m_tableView->forwardScrollFrom(m_point);
}

// Whichever table was dragged, the list's own table is told, with the offset the drag began at, so
// it can decide whether a pull was completed.
void SupplyViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (!scrollView || !m_tableView)
        return;
    m_tableView->forwardEndDraggingFrom(m_point);
}

// ---- pages -----------------------------------------------------------------------------------------------------

void SupplyViewController_Shop::pushPage(const std::shared_ptr<KXViewController>& page)
{
    // Set before the push, so the page can report its return from the start. Without a navigation
    // controller nothing is shown and the page is simply released.
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<SupplyViewController_Shop>()));
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

// Hides the bottom bar as a tap on a list row does, so pages opened from search results look the
// same and are undone the same way on return.
void SupplyViewController_Shop::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    setHidesBottomBarWhenPushed(true);
    pushPage(page);
}

std::shared_ptr<UIView> SupplyViewController_Shop::listTableForSearch() { return m_tableView; }

// Gives the bottom bar back to whatever is pushed next. A linked page never set the flag, so its
// return changes nothing.
void SupplyViewController_Shop::kxViewControllerWillBePopped(KXViewController*) { setHidesBottomBarWhenPushed(false); }

// The timer has fired, so its reference is dropped and stopLinkerTimer finds nothing to stop. The
// empty Value only fills the parameter, which showLinkerView does not read.
void SupplyViewController_Shop::autoslideLeftwards(NSTimer*)
{
    m_linkerTimer.reset();
    showLinkerView(Value());
}

void SupplyViewController_Shop::showLinkerView(const Value&)
{
    // An empty array means the link's record was not found, so no page opens and the list stays in
    // front.
    if (m_array_Linker.empty())
        return;
    auto page = alloc<DetailViewController_Shop>();
    // viewDidLoad chose segment 0, so a linked record opens as a product here; any other segment
    // would open it as a demand. Only the first record is used, however many arrived.
    page->initWithType_detail(m_selectedIndexForSegmentControl == 0 ? DetailTypeProduct : DetailTypeDemand,
                              m_array_Linker[0]);
    pushPage(page);
}
