/*
 * Shows one category's shops in one city, page by page, and opens the shop page of a tapped row or
 * of a deep link. init must come before the view loads, because the title, the requests and the
 * offline path read the category and city it stores. Every request carries a userInfo that comes
 * back with its answer, and both reply handlers use it to tell a refresh, a next page, a deep link
 * and a search apart. A good page passes through showPage into m_dataSourceForShops, whose keys
 * are row numbers as text. A failed first page may be replaced by the offline copy.
 */
#include "screens/location/LBSShopViewController_Shop.h"

#include "app/AppDelegate.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

#include <cstdio>
#include <cstdlib>

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

// Also handed to ServerReply::decode, so that a reply is decoded in this screen's name as well as
// logged in it.
constexpr const char* kClassName = "LBSShopViewController_Shop";

using NSObjectAdditions::textOf;

// The page without the server's "errormsg" (never shown, never kept).
Value withoutErrorMessage(const Value& page)
{
    // The row count is the size of this dictionary, so the message must go: with "0", "1" and
    // "errormsg" the list would have three rows, the last of them blank. Anything that is not a
    // dictionary becomes an empty one, which makes contains and erase usable on the result.
    Value rows = page.is_object() ? page : Value::object();
    rows.erase("errormsg");
    return rows;
}

}  // namespace

LBSShopViewController_Shop::~LBSShopViewController_Shop()
{
    // The manager exists only once the view has loaded; a screen destroyed before that has nothing
    // to stop.
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
}

// Reads the array by position. A missing entry or one of the wrong type does not fail: the
// category and the city become empty dictionaries.
void LBSShopViewController_Shop::init(const Value& array)
{
    KXViewController::init();
    // Gives null for an index past the end, so a short array is read like one with null entries.
    const auto at = [&](std::size_t i) { return array.is_array() && i < array.size() ? array[i] : Value(); };
    m_dataSource = at(0).is_object() ? at(0) : Value::object();
    m_cityInfo = at(1).is_object() ? at(1) : Value::object();
    // strtod yields 0 for text that does not start with a number. A float keeps about seven
    // significant digits, so "121.473701" is held as roughly 121.4737.
    m_latitude = float(std::strtod(textOf(at(2)).c_str(), nullptr));
    m_longitude = float(std::strtod(textOf(at(3)).c_str(), nullptr));
    m_dataSourceForShops = Value::object();
    m_page = 1;
    m_array_Linker = Value::object();
}

std::string LBSShopViewController_Shop::offlineCopyPath() const
{
    // The category's name comes from the server: one path component under lbs, nothing else.
    const std::string lbs = files::joinPath(AppDelegate::offlineFolder(), "lbs");
    // The copy is a file named info inside a folder named after the category, so the folder has to
    // be made before the first write.
    return files::joinPath(files::childPath(lbs, textOf(objectForKey_inDictionary("Name", m_dataSource))), "info");
}

// ---- the screen --------------------------------------------------------------------------------------

void LBSShopViewController_Shop::setNavigationItem()
{
    // Held as a shared pointer to this class and cast to the base class that declares each button
    // action.
    auto self = selfAs<LBSShopViewController_Shop>();
    auto backPicture = themedImageNamed("返回2.0@2x");
    const CGSize backSize = pictureSize(backPicture);
    auto backButton = imageButton(backPicture, themedImageNamed("返回-选中2.0@2x"), CGPointZero);
    backButton->addTarget_action_forControlEvents(std::static_pointer_cast<KXViewController>(self),
                                                  &KXViewController::back, UIControlEventTouchUpInside);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(backButton);
    navigationItem()->setLeftBarButtonItem(item);

    // Without a navigation controller the sizes fall back to a bar of 320 by 44. With that width
    // and a back button 50 wide, the title view gets 270 less three side margins.
    auto nav = navigationController();
    const double barWidth = nav ? nav->navigationBar()->frame().size.width : 320;
    const double barHeight = nav ? nav->navigationBar()->frame().size.height : 44;
    // The bar puts the title view right of the back button; the view takes the rest of the bar,
    // so that the category's name starts beside the button and the search button ends the bar.
    const double titleWidth = barWidth - backSize.width - 3 * UINavigationBar::kSideMargin;
    m_navView = alloc<UIView>();
    m_navView->initWithFrame(CGRectMake(0, 0, titleWidth, 44));
    m_navView->setBackgroundColor(UIColor::clearColor());
    if (titleHasSearchButton()) {
        auto normal = UIImage::imageNamed("搜索_图标.png");
        const CGSize size = pictureSize(normal);
        // Its right edge meets the title view's right edge, and it is centred in the bar's height:
        // a picture 24 high in a bar of 44 starts at y 10.
        auto search = imageButton(normal, UIImage::imageNamed("搜索_选中.png"),
                                  CGPointMake(titleWidth - size.width, (barHeight - size.height) / 2));
        search->setTag(1026);  // as the tab's search button
        search->addTarget_action_forControlEvents(std::static_pointer_cast<NearbySearchViewController>(self),
                                                  &NearbySearchViewController::willSearch, UIControlEventTouchUpInside);
        m_navView->addSubview(search);
    }
    auto title = alloc<UILabel>();
    title->initWithFrame(m_navView->bounds());
    title->setText(textOf(objectForKey_inDictionary("Name", m_dataSource)));
    title->setFont(UIFont::fontWithName_size("Helvetica-Bold", 20));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Left);
    title->setBackgroundColor(UIColor::clearColor());
    // The label covers the whole title view and is added after the search button, so it lies on
    // top of it. With interaction off, touches pass through to the button.
    title->setUserInteractionEnabled(false);
    m_navView->addSubview(title);
    navigationItem()->setTitleView(m_navView);
}

// The order matters: the table must exist before a reply can reload it and before installSearch,
// which builds on it. The delegate is told last, when the screen is ready for a deep link's
// answer.
void LBSShopViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<LBSShopViewController_Shop>();
    const CGRect frame = view()->frame();
    m_tableView = makeListTable(CGRectMake(0, 0, frame.size.width, listTableHeight(frame.size.height)), self);
    view()->addSubview(m_tableView);

    m_locationManager = alloc<CLLocationManager>();
    m_locationManager->init();
    m_locationManager->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
    m_locationManager->setDistanceFilter(kCLDistanceFilterNone);
    m_locationManager->setDelegate(std::static_pointer_cast<CLLocationManagerDelegate>(self));
    // With location services off, the coordinates given to init stay in use.
    if (CLLocationManager::locationServicesEnabled())
        m_locationManager->startUpdatingLocation();

    // This first request goes out with the coordinates from init; a position found later counts
    // from the next request on.
    sendRequestThatIsMore(false);
    installSearch();
    // LBSViewController answers this call by sending the pending deep link's request through this
    // screen's own data centre.
    if (auto d = delegate())
        d->kxViewControllerWillLinkerNewViewData(this);
}

// A view 568 high gives a table of 499 from system 7 on and of 519 before it.
double LBSShopViewController_Shop::listTableHeight(double viewHeight) const
{
    return viewHeight - (UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? 69 : 49);
}

// ---- requests and replies ------------------------------------------------------------------------------

void LBSShopViewController_Shop::sendRequestThatIsMore(bool more)
{
    // Only a first page or a refresh covers the screen with the loading overlay; loading a next
    // page leaves the rows visible.
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointMake(0, 0), "", "");
    // A next page is asked for as m_page + 1 without changing m_page. If page 3 is requested while
    // m_page is 2 and the request fails, m_page is still 2 and the next pull asks for page 3
    // again.
    PortalRequest request =
        PortalOperations::lbsInterval(m_longitude, m_latitude, objectForKey_inDictionary("id", m_cityInfo),
                                      objectForKey_inDictionary("id", m_dataSource), more ? m_page + 1 : m_page);
    // The flag travels with the request, since the reply handlers have no other way to know
    // whether a next page was asked for.
    request.userInfo = PortalOperations::moreUserInfo(more);
    PortalOperations::send(*dataCenter(), request);
}

void LBSShopViewController_Shop::showPage(const Value& page)
{
    // The new page replaces the old rows instead of being added to them, so its keys have to start
    // at "0" again for the rows to be found.
    m_dataSourceForShops = withoutErrorMessage(page);
    m_tableView->reloadData();
}

void LBSShopViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                         const std::string& dataString,
                                                                                         const Value& userInfo)
{
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    // A reply that arrived but reports no success takes the same path as a request that never got
    // through, so the notices and the table's reload are handled in one place.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    const Value msg = reply.decodedMsg();
    // This block does not return after a linked shop is found. If the reply is also an
    // "LbsInterval" one, the branch below makes it the list, and
    // LBSShopViewController::showLinkerView depends on that when it reads row "0" of the list.
    if (textOf(objectForKey_inDictionary("LinkerView", userInfo)) == "LinkerView") {
        KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
        m_array_Linker = withoutErrorMessage(msg);
        if (!m_array_Linker.contains("0")) {
            // The linked shop is gone: the list keeps its rows and its copy, and says so.
            showNotice(catalogue_lists::linkedItemNotFound());
            return;
        }
        // Fires once. By then the rest of this method has run, so the list already holds the reply
        // when the shop page is opened.
        NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
            kLinkerDelay, selfAs<LBSShopViewController_Shop>(), &LBSShopViewController_Shop::autoslideLeftwards,
            Value(), false);
    }
    if (reply.operate == "LbsInterval") {
        KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
        if (!msg.is_object()) {
            // A page that is no dictionary of rows cannot be shown: a failed page, the rows stay
            // as they were.
            kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
            return;
        }
        const bool more = value::boolValue(objectForKey_inDictionary("more", userInfo));
        const Value rows = withoutErrorMessage(msg);
        // Counted only when the next page has rows, so an empty answer past the last page does not
        // push the number further.
        if (more && !rows.empty())
            ++m_page;
        // Next pages are not written, so the offline copy stays a first page. A write that fails
        // is only logged and the rows are still shown.
        if (!more) {
            if (!NSFileManagerAdditions::writeInfo_toFileAtPath(rows, [&] {
                    const std::string path = offlineCopyPath();
                    // Everything before the last slash is the folder; it is made while the path
                    // argument is worked out, before the write starts.
                    files::makeFolders(path.substr(0, path.rfind('/')));
                    return path;
                }()))
                logging::debug("[%@] the offline copy cannot be written", kClassName);
        }
        showPage(rows);
    } else if (reply.operate == "searchs" && search()) {
        // Search answers go to the search object and leave the list's rows alone.
        search()->searchReplyArrived(userInfo, msg);
    }
}

void LBSShopViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The overlays go first: the failure's own notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // No decoded reply exists on this path, so the operation's name is read from the request's
    // userInfo.
    const std::string operate = textOf(objectForKey_inDictionary("operate", userInfo));
    if (operate == "LbsInterval") {
        const bool transport = userInfo.is_object() && userInfo.contains("error");
        const bool more = value::boolValue(objectForKey_inDictionary("more", userInfo));
        // The copy stands in only when userInfo holds "error" and a first page was wanted. After a
        // failed next page the rows on screen stay, and a copy that cannot be read as a dictionary
        // is ignored.
        if (transport && !more && files::exists(offlineCopyPath())) {
            const auto copy = plist::readFile(offlineCopyPath());
            if (copy && copy->is_object())
                m_dataSourceForShops = *copy;
        }
        // The reload also closes the refresh header and load-more footer.
        m_tableView->reloadData();
        showLoadingFailed(userInfo);
    } else if (operate == "searchs" && search()) {
        search()->searchFailed(userInfo);
    }
}

void LBSShopViewController_Shop::autoslideLeftwards(NSTimer*)
{
    // Runs on the main thread, as pushing a page requires, and waits for it. The call is virtual,
    // so a derived list opens its own kind of page.
    performSelectorOnMainThread(
        selfAs<LBSShopViewController_Shop>(),
        [](LBSShopViewController_Shop& screen) { screen.showLinkerView(Value()); }, true);
}

void LBSShopViewController_Shop::showLinkerView(const Value&)
{
    // Row "0" of the deep link's answer is the linked shop; without it nothing is opened.
    if (m_array_Linker.empty() || !m_array_Linker.contains("0"))
        return;
    auto page = makeShopPage(m_array_Linker["0"]);
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<LBSShopViewController_Shop>()));
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

// Examples: 40 gives "0.0km", 1234 gives "1.2km", and 49999 rounds up to "50.0km", while 50000
// already gives "更远".
std::string LBSShopViewController_Shop::calDistance(long long metres)
{
    if (metres > 49999)
        return "更远";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1fkm", double(float(metres) / 1000.0f));
    return buffer;
}

// ---- rows of the list -------------------------------------------------------------------------------------

long LBSShopViewController_Shop::restingRowCount(UITableView* tableView)
{
    // Any other table gets no rows from here.
    return tableView == m_tableView.get() ? long(m_dataSourceForShops.size()) : 0;
}

std::shared_ptr<UITableViewCell> LBSShopViewController_Shop::restingCell(UITableView* tableView,
                                                                         const NSIndexPath& indexPath)
{
    const std::string key = std::to_string(indexPath.row);
    // A row whose number is not a key of the page gets a blank cell, because the table must be
    // given a cell for every row it counts.
    if (tableView != m_tableView.get() || !m_dataSourceForShops.contains(key))
        return blankCell();
    const Value& shop = m_dataSourceForShops[key];
    auto cell = std::dynamic_pointer_cast<ShopCell>(tableView->dequeueReusableCellWithIdentifier("shopCell"));
    if (!cell) {
        cell = makeListCell();
        CGRect name = cell->lName()->frame();
        // Done only for a new cell. On a reused one the name would lose another 40 points each
        // time it came back.
        name.size.width -= 40;
        cell->lName()->setFrame(name);
    }
    cell->showRecord(shop);
    cell->showMemberLevel(textOf(objectForKey_inDictionary("level", shop)));
    // "interval" is the distance in metres that came with the shop; it is not worked out from the
    // coordinates held here.
    cell->distance()->setText(calDistance(value::integerValue(objectForKey_inDictionary("interval", shop))));
    // In a table 320 wide the label starts at 278 and ends at 316, four points from the edge.
    cell->distance()->setFrame(CGRectMake(tableView->frame().size.width - 42, 4, 38, 12));
    cell->distance()->setBackgroundColor(
        UIColor::colorWithRed_green_blue_alpha(154.0 / 255, 154.0 / 255, 154.0 / 255, 1));
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

void LBSShopViewController_Shop::restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The highlight is removed first, so it also goes when the tap leads to no shop.
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::string key = std::to_string(indexPath.row);
    if (tableView != m_tableView.get() || !m_dataSourceForShops.contains(key))
        return;
    // Takes the same way to the screen as a tapped search result.
    openPageOfSearchResult(makeShopPage(m_dataSourceForShops[key]));
}

std::shared_ptr<ShopCell> LBSShopViewController_Shop::makeListCell()
{
    auto cell = alloc<ShopCell>();
    // The identifier must match the one restingCell asks the table for, or no cell would be
    // reused.
    cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, "shopCell");
    return cell;
}

std::shared_ptr<KXViewController> LBSShopViewController_Shop::makeShopPage(const Value& shop)
{
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    return page;
}

// ---- refresh, load-more and their scroll events -----------------------------------------------------------

void LBSShopViewController_Shop::kxTableViewWillRefresh(KXTableView*)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    // sendRequestThatIsMore(false) asks for m_page as it stands, so it has to be set back before
    // the call.
    m_page = 1;
    m_tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void LBSShopViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kClassName);
    sendRequestThatIsMore(true);
}

void LBSShopViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    // m_point is the offset at which the latest drag or deceleration began; the table gets it to
    // compare with where it is now.
    if (scrollView == m_tableView.get())
        m_tableView->forwardScrollFrom(m_point);
}

void LBSShopViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (scrollView == m_tableView.get())
        m_tableView->forwardEndDraggingFrom(m_point);
}

void LBSShopViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    m_point = scrollView->contentOffset();
}

// The drag's own start counts too: a list that bounced back from a pull past its end began to
// decelerate there, and a second pull just as far would otherwise never reach the footer.
void LBSShopViewController_Shop::scrollViewWillBeginDragging(UIScrollView* scrollView)
{
    m_point = scrollView->contentOffset();
}

void LBSShopViewController_Shop::locationManager_didUpdateToLocation_fromLocation(CLLocationManager*,
                                                                                  const CLLocation& newLocation,
                                                                                  const std::optional<CLLocation>&)
{
    // Only stored: a new position neither reloads nor re-sorts the list, and the next request
    // carries it.
    m_latitude = float(newLocation.coordinate.latitude);
    m_longitude = float(newLocation.coordinate.longitude);
    logging::debug("lbs ...%f -- %f", double(m_latitude), double(m_longitude));
}
