/*
 * Runs the nearby tab: it turns the device's position into a city record and lists shop categories
 * for that city under a sliding row of adverts. A position update starts a reverse geocoder, whose
 * placemark names the city; that name is looked up in the list parsed from pcd.xml and the result
 * lands in m_cityDic, which the city chooser can also set. Opening a category needs m_cityDic, and
 * deep links go through the same row tap as the user. Menus and adverts may arrive before the view
 * is loaded, so they are stored first and shown once the views exist.
 */
#include "screens/location/LBSViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIWindow.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/location/LBSShopViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/KXAlertView.h"
#include "ui/KXImageView.h"
#include "ui/ThemedImage.h"

#include <cstdio>

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

constexpr const char* kLbsShopClassName = "LBSViewController_Shop";
constexpr const char* kCityButtonTitle = "城市选择";

using NSObjectAdditions::textOf;

// The width the city button's title needs: system font 17, within 1000 × 44, wrapping characters.
double titleWidth(const std::string& text)
{
    // The text is measured at 17 points while the city button draws at 16, and callers add 5 more,
    // so the title has some slack.
    return UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
               text, UIFont::systemFontOfSize(17), CGSizeMake(1000, 44), NSLineBreakMode::ByCharWrapping)
        .width;
}

std::string sixDecimals(float v)
{
    // 64 bytes hold the longest finite float: sign, 39 digits, point, six decimals and the
    // terminator come to 48. The text shows the float's own rounding, so 39.9 becomes "39.900002".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(v));
    return buffer;
}

UIColor greyLevel(double level)
{
    // The colour factory takes parts from 0 to 1, so a level from 0 to 255 is scaled first: 226
    // gives about 0.886 for red, green and blue.
    return UIColor::colorWithRed_green_blue_alpha(level / 255, level / 255, level / 255, 1);
}

}  // namespace

LBSViewController_Shop::~LBSViewController_Shop()
{
    // A scheduled repeating timer is also held by the run loop, so dropping m_timer would not stop
    // it; it has to be invalidated before this object goes.
    if (m_timer && m_timer->isValid())
        m_timer->invalidate();
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
    // The map holds weak references, so a geocoder that is already gone fails to lock and is
    // skipped. Those still running are cancelled because this object is their delegate.
    for (auto& [raw, lookup] : m_geocoders)
        if (auto geocoder = lookup.geocoder.lock())
            geocoder->cancel();
}

void LBSViewController_Shop::init()
{
    KXViewController::init();
    initRes();
}

// ---- the province and city list --------------------------------------------------------------------

void LBSViewController_Shop::initRes()
{
    // All three stores start empty, so later code can take sizes and loop over them before any
    // menus have arrived.
    m_cityInfo = Value::array();
    m_dataSourceForTopAdvertisements = Value::array();
    m_images.clear();
    std::string bytes;
    // A missing or unreadable pcd.xml leaves the text empty; parsing still runs, and a parse error
    // is merely logged.
    if (auto path = NSBundle::mainBundle()->pathForResource_ofType("pcd", "xml"))
        bytes = files::readWhole(*path).value_or("");
    parseCityList(bytes);
}

// Rebuilds m_cityInfo from scratch. The parser works synchronously and calls the three delegate
// methods below during parse(), so the list is ready on return. After an error, the records read
// up to that point stay in the list.
void LBSViewController_Shop::parseCityList(const std::string& bytes)
{
    m_cityInfo = Value::array();
    m_provice = 0;
    NSXMLParser parser;
    parser.initWithData(bytes);
    parser.setShouldResolveExternalEntities(false);
    parser.setDelegate(selfAs<LBSViewController_Shop>());
    if (!parser.parse())
        logging::debug("pcd.xml: %@", parser.parserError());
}

// Opens the first record before any element is seen. m_provice is the index of the record being
// filled, and it moves on when a province element closes.
void LBSViewController_Shop::parserDidStartDocument(NSXMLParser*)
{
    m_cityInfo.push_back({{"citys", Value::array()}});
    m_provice = m_cityInfo.size() - 1;
}

void LBSViewController_Shop::parser_didStartElement_namespaceURI_qualifiedName_attributes(
    NSXMLParser*, const std::string& elementName, const std::string&, const std::string&, const Value& attributes)
{
    // parseCityList leaves an empty list with index 0, so until the document start has added a
    // record this test holds and elements are ignored, not written out of range.
    if (m_provice >= m_cityInfo.size())
        return;
    // A province's attributes go under "province" and its cities' attributes are appended to
    // "citys" of the same record. A city belongs to whichever record is current, so it must come
    // before its province's closing tag.
    if (elementName == "province")
        m_cityInfo[m_provice]["province"] = attributes;
    else if (elementName == "city")
        m_cityInfo[m_provice]["citys"].push_back(attributes);
}

void LBSViewController_Shop::parser_didEndElement_namespaceURI_qualifiedName(NSXMLParser*,
                                                                             const std::string& elementName,
                                                                             const std::string&, const std::string&)
{
    if (elementName != "province")
        return;
    // The next record is opened as soon as a province closes, so the list ends with a record that
    // has no "province" key. Two provinces, for example, fill records 0 and 1 and leave record 2
    // with just an empty "citys". Code that walks m_cityInfo must expect it.
    m_cityInfo.push_back({{"citys", Value::array()}});
    m_provice = m_cityInfo.size() - 1;
}

// ---- the screen --------------------------------------------------------------------------------------

void LBSViewController_Shop::setNavigationItem()
{
    auto self = selfAs<LBSViewController_Shop>();
    // Creates m_navView, which the lines below measure and add to, so it must come first.
    buildCityTitleView();
    auto normal = UIImage::imageNamed("搜索_图标.png");
    const CGSize size = pictureSize(normal);
    auto nav = navigationController();
    // Without a navigation controller the bar height falls back to 44, the height m_navView is
    // built with.
    const double barHeight = nav ? nav->navigationBar()->frame().size.height : 44;
    // The button sits flush with the right edge and is centred vertically: a picture 30 points
    // square in a 44-point bar over the 320-point view lands at x 290, y 7.
    auto search = imageButton(normal, UIImage::imageNamed("搜索_选中.png"),
                              CGPointMake(m_navView->frame().size.width - size.width, (barHeight - size.height) / 2));
    search->setTag(1026);
    search->addTarget_action_forControlEvents(std::static_pointer_cast<NearbySearchViewController>(self),
                                              &NearbySearchViewController::willSearch, UIControlEventTouchUpInside);
    m_navView->addSubview(search);
    navigationItem()->setTitleView(m_navView);
}

// Builds the title view afresh with the city button and its arrow, but neither adds a search
// button nor installs it in the navigation item; setNavigationItem does both.
void LBSViewController_Shop::buildCityTitleView()
{
    auto self = selfAs<LBSViewController_Shop>();
    m_navView = alloc<UIView>();
    m_navView->initWithFrame(CGRectMake(0, 0, 320, 44));
    m_navView->setBackgroundColor(UIColor::clearColor());

    m_bCitySelect = UIButton::buttonWithType(UIButtonType::Custom);
    m_bCitySelect->setFrame(CGRectMake(10, 0, titleWidth(kCityButtonTitle) + 5, 44));
    m_bCitySelect->setTag(1);
    m_bCitySelect->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    m_bCitySelect->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    m_bCitySelect->setTitleColor_forState(UIColor::grayColor(), UIControlStateHighlighted);
    m_bCitySelect->setTitle_forState(kCityButtonTitle, UIControlStateNormal);
    m_bCitySelect->setTitle_forState(kCityButtonTitle, UIControlStateHighlighted);
    m_bCitySelect->addTarget_action_forControlEvents(self, &LBSViewController_Shop::selectTheCity,
                                                     UIControlEventTouchUpInside);
    m_navView->addSubview(m_bCitySelect);

    m_citySelectImageView = alloc<UIImageView>();
    // The arrow is placed from the button's right edge plus 1, the same rule retitleCityButton
    // applies when the title changes width.
    m_citySelectImageView->initWithFrame(CGRectMake(CGRectGetMaxX(m_bCitySelect->frame()) + 1, 16, 17, 11));
    m_citySelectImageView->setImage(UIImage::imageNamed("顶部栏_选择市区的向下箭头.png"));
    m_navView->addSubview(m_citySelectImageView);
}

// Shared by the geocoder's answer and the chooser's choice. The button is resized to the new title
// and the arrow moved after it, since neither follows the text by itself.
void LBSViewController_Shop::retitleCityButton(const std::string& title)
{
    // No title view has been built yet, so there is nothing to rename. The arrow is created
    // together with the button, so this one test covers both.
    if (!m_bCitySelect)
        return;
    m_bCitySelect->setTitle_forState(title, UIControlStateNormal);
    m_bCitySelect->setTitle_forState(title, UIControlStateHighlighted);
    CGRect frame = m_bCitySelect->frame();
    frame.size.width = titleWidth(title) + 5;
    m_bCitySelect->setFrame(frame);
    CGRect arrow = m_citySelectImageView->frame();
    arrow.origin.x = CGRectGetMaxX(frame) + 1;
    m_citySelectImageView->setFrame(arrow);
}

// Builds the screen in dependency order: title view, table header with pager and dots, table,
// search, then location updates. Subclasses change the layout through headerHeight, pagerTop,
// categoryTableFrame and installSearch.
void LBSViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<LBSViewController_Shop>();
    const CGRect app = UIScreen::mainScreen().applicationFrame();
    const double w = app.size.width;

    m_tableHeadView = alloc<UIView>();
    m_tableHeadView->initWithFrame(CGRectMake(0, 0, w, headerHeight()));
    m_tableHeadView->setBackgroundColor(UIColor::clearColor());

    m_flowView = alloc<FlowPagerView>();
    // The pager is 8 points narrower than the screen, matching the width categoryTableFrame gives
    // the table: 312 on a 320-point screen.
    m_flowView->initWithFrame(CGRectMake(0, pagerTop(), w - 8, 49));
    m_flowView->setBackgroundColor(UIColor::clearColor());
    m_flowView->setDataSource(std::static_pointer_cast<FlowPagerViewDataSource>(self));
    m_flowView->setDelegate(std::static_pointer_cast<FlowPagerViewDelegate>(self));
    m_flowView->setMinimumPageAlpha(1);
    m_flowView->setMinimumPageScale(1);
    m_tableHeadView->addSubview(m_flowView);

    const CGRect pager = m_flowView->frame();
    m_pageControl = alloc<StyledPageControl>();
    // The dots overlap the bottom of the pager, starting 15 points above its lower edge. With
    // pagerTop at 0 the pager ends at 49 and the dots run from 34 to 44.
    m_pageControl->initWithFrame(CGRectMake(pager.origin.x, CGRectGetMaxY(pager) - 15, pager.size.width, 10));
    m_pageControl->setPageControlStyle(PageControlStyle::ThumbImage);
    m_pageControl->setNumberOfPages(5);
    m_pageControl->setCurrentPage(0);
    m_pageControl->setCoreSelectedColor(UIColor::whiteColor());
    m_pageControl->setThumbImage(themedImageNamed("首页大广告-分页点@2x"));
    m_pageControl->setSelectedThumbImage(themedImageNamed("首页大广告-分页点-被选中@2x"));
    m_pageControl->addTarget_action_forControlEvents(self, &LBSViewController_Shop::pageControlDidChangeValue,
                                                     UIControlEventValueChanged);
    m_tableHeadView->addSubview(m_pageControl);
    m_flowView->setPageControl(m_pageControl);

    m_tableView = alloc<UITableView>();
    m_tableView->initWithFrame_style(categoryTableFrame(w, app.size.height), UITableViewStyle::Plain);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    view()->addSubview(m_tableView);
    m_tableView->setTableHeaderView(m_tableHeadView);

    installSearch();

    m_locationManager = alloc<CLLocationManager>();
    m_locationManager->init();
    m_locationManager->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
    m_locationManager->setDistanceFilter(0);
    // The delegate is set before updates start, so the first position reported already has a
    // receiver.
    m_locationManager->setDelegate(std::static_pointer_cast<CLLocationManagerDelegate>(self));
    if (CLLocationManager::locationServicesEnabled())
        m_locationManager->startUpdatingLocation();
    // Adverts that arrived before the view.
    if (!m_images.empty())
        categorifyAdvertisementsThenRefresh(m_dataSourceForTopAdvertisements);
}

// Leaves a 4-point margin on both sides. An application frame of 320 by 460 gives a table at x 4,
// 312 wide and 367 high.
CGRect LBSViewController_Shop::categoryTableFrame(double width, double height) const
{
    return CGRectMake(4, 0, width - 8, height - 93);
}

// ---- menus and adverts -------------------------------------------------------------------------------

void LBSViewController_Shop::reloadMenus()
{
    auto app = AppDelegate::shared();
    // Menus that are absent or empty leave the current categories and adverts as they are; the
    // table is still reloaded below.
    if (app && app->menus().is_object() && !app->menus().empty()) {
        const Value section = objectForKey_inDictionary("lbs", app->menus());
        const Value menus = objectForKey_inDictionary("menus", section);
        // Anything but an array becomes an empty one, because the row methods index this value by
        // position and take its size as the row count.
        m_dataSourceForList = menus.is_array() ? menus : Value::array();
        const Value pictures = objectForKey_inDictionary("pic", section);
        categorifyAdvertisementsThenRefresh(pictures.is_array() ? pictures : Value::array());
    }
    if (m_tableView)
        m_tableView->reloadData();
}

// Replaces the adverts and restarts the slide show from the first one. It may run before the view
// exists, in which case it just stores the data, and viewDidLoad calls it again.
void LBSViewController_Shop::categorifyAdvertisementsThenRefresh(const Value& adverts)
{
    // viewDidLoad passes this very member in, so adverts may refer to the value being assigned
    // here.
    m_dataSourceForTopAdvertisements = adverts.is_array() ? adverts : Value::array();
    // m_images runs parallel to the adverts: one entry per advert, in the same order, so a page
    // number indexes both. An advert must not be skipped here, or a tap would open the wrong link.
    m_images.clear();
    for (const Value& entry : m_dataSourceForTopAdvertisements) {
        m_images.push_back(textOf(objectForKey_inDictionary("pic", entry)));
        logging::debug("%@", m_images.back());
    }
    if (!m_flowView)
        return;  // the view is not loaded yet; viewDidLoad shows them
    const long n = long(m_images.size());
    m_pageControl->setNumberOfPages(n);
    m_flowView->reloadData();
    // The old timer is stopped before another can be scheduled; two live timers would both be
    // pushing the pager forward.
    if (m_timer && m_timer->isValid())
        m_timer->invalidate();
    m_timer.reset();
    if (n >= 1)
        didScrollToPage_inFlowView(0, m_flowView.get());
    // A single advert has nowhere to slide to, so it gets neither a timer nor visible dots.
    if (n >= 2)
        scheduleAdvertTimer();
    m_pageControl->setAlpha(n < 2 ? 0 : 1);
}

void LBSViewController_Shop::scheduleAdvertTimer()
{
    m_timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
        kAdvertInterval, selfAs<LBSViewController_Shop>(), &LBSViewController_Shop::autoslideLeftwards, Value(), true);
}

// Moves one page forward per tick and starts over after the last. With three adverts the index
// goes 0, 1, 2; the next tick finds 3 out of range, reloads the pager, returns to 0 and schedules
// a new timer.
void LBSViewController_Shop::autoslideLeftwards(NSTimer* timer)
{
    logging::debug("selected.index.%d", m_selectedIndexForAdvertisementView);
    if (timer != m_timer.get())
        return;  // a timer that a menus reload replaced
    // The timer's whole work: the pager and its dots (the window redraws only them).
    UIView::noteTaskConfinedTo({m_flowView, m_pageControl});
    const long next = m_selectedIndexForAdvertisementView + 1;
    if (next < long(m_images.size())) {
        m_flowView->scrollToPage((unsigned long)next);
        // The index is stored directly here, so the next tick counts on from this page without
        // depending on a callback from the pager.
        didScrollToPage_inFlowView(next, m_flowView.get());
        m_pageControl->setCurrentPage(next);
        return;
    }
    // The old timer is invalidated before scheduleAdvertTimer overwrites m_timer; after that call
    // the timer argument should no longer be touched, as m_timer no longer refers to it.
    timer->invalidate();
    m_flowView->reloadData();
    didScrollToPage_inFlowView(0, m_flowView.get());
    m_pageControl->setCurrentPage(0);
    scheduleAdvertTimer();
}

long LBSViewController_Shop::numberOfPagesInFlowView(FlowPagerView*) { return long(m_images.size()); }

std::shared_ptr<UIView> LBSViewController_Shop::flowView_cellForPageAtIndex(FlowPagerView* flowView, long index)
{
    // A page handed back by the pager is reused if it is a KXImageView; otherwise a new one is
    // made at the pager's full size.
    auto page = std::dynamic_pointer_cast<KXImageView>(flowView->dequeueReusableCell());
    if (!page) {
        const CGSize size = sizeForPageInFlowView(flowView);
        page = alloc<KXImageView>();
        page->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    }
    if (index >= 0 && std::size_t(index) < m_images.size())
        page->setImageUrl(m_images[std::size_t(index)]);
    return page;
}

// A page is as large as the pager itself, so one advert fills it.
CGSize LBSViewController_Shop::sizeForPageInFlowView(FlowPagerView* flowView) { return flowView->frame().size; }

// Keeps the index autoslideLeftwards counts from. When the pager reports a page the user scrolled
// to, the next tick carries on from there.
void LBSViewController_Shop::didScrollToPage_inFlowView(long page, FlowPagerView*)
{
    m_selectedIndexForAdvertisementView = page;
}

// Opens the advert's link in a web page, or tells the user that it has none. This tab becomes the
// web page's delegate so that it hears of the page closing.
void LBSViewController_Shop::flowView_didSelectItemAtPage(FlowPagerView*, long page)
{
    // The sign is tested before the cast, because a negative page would turn into a huge unsigned
    // number.
    if (m_dataSourceForTopAdvertisements.empty() || page < 0 ||
        std::size_t(page) >= m_dataSourceForTopAdvertisements.size())
        return;
    m_selectedIndexForAdvertisementView = page;
    const Value& entry = m_dataSourceForTopAdvertisements[std::size_t(page)];
    const Value url = objectForKey_inDictionary("url", entry);
    if (NSObjectAdditions::isEmpty(url)) {
        auto alert = alloc<KXAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized("该广告没有链接地址"),
                                                                                  {}, localized("我知道了"), {});
        alert->show();
        return;
    }
    std::string address = textOf(url);
    if (address.rfind("http", 0) != 0)
        address = "http://" + address;
    setBarHided(true);
    auto web = alloc<WebViewController>();
    web->initWithTitle_website_pathable(textOf(objectForKey_inDictionary("title", entry)), address, false);
    web->setDelegate(std::static_pointer_cast<WebViewControllerDelegate>(selfAs<LBSViewController_Shop>()));
    pushPage(web);
}

// ---- category rows (the resting states) ------------------------------------------------------------

long LBSViewController_Shop::restingRowCount(UITableView* tableView)
{
    // Rows are supplied for the category table alone; any other table that asks gets none.
    if (tableView != m_tableView.get())
        return 0;
    return long(m_dataSourceForList.size());
}

std::shared_ptr<UITableViewCell> LBSViewController_Shop::restingCell(UITableView* tableView,
                                                                     const NSIndexPath& indexPath)
{
    // A negative row becomes a very large unsigned number, so the single upper bound below rejects
    // it as well.
    const std::size_t row = std::size_t(indexPath.row);
    if (tableView != m_tableView.get() || row >= m_dataSourceForList.size())
        return blankCell();
    auto cell = tableView->dequeueReusableCellWithIdentifier("lbsCell");
    if (!cell)
        cell = makeCategoryCell(tableView);
    const Value& item = m_dataSourceForList[row];
    // Both texts are set on every pass, to an empty string if the key is missing, because a reused
    // cell still carries the texts of its previous row.
    cell->textLabel()->setText(item.is_object() && item.contains("Name") ? textOf(item["Name"]) : "");
    cell->detailTextLabel()->setText(item.is_object() && item.contains("Mark") ? textOf(item["Mark"]) : "");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

// Makes the cell that restingCell reuses. The identifier must stay the same as the one restingCell
// asks for, or no cell would ever be found for reuse.
std::shared_ptr<UITableViewCell> LBSViewController_Shop::makeCategoryCell(UITableView* tableView)
{
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "lbsCell");
    // Each category stands as a 57-point card with a 4-point gap below it.
    auto card = [&](const UIColor& colour) {
        const CGRect frame = CGRectMake(0, 0, tableView->frame().size.width, 57);
        // UIKit stretches a cell's background view to the whole cell. The clear holder takes that
        // stretching while the coloured face inside keeps its 57 points, which leaves the gap
        // visible.
        auto holder = alloc<UIView>();
        holder->initWithFrame(frame);
        holder->setBackgroundColor(UIColor::clearColor());
        auto face = alloc<UIView>();
        face->initWithFrame(frame);
        face->setBackgroundColor(colour);
        holder->addSubview(face);
        return holder;
    };
    // The card is built twice because a view can have just one superview; the normal and the
    // selected background cannot share it.
    cell->setBackgroundView(card(UIColor::whiteColor()));
    cell->setSelectedBackgroundView(card(greyLevel(226)));
    cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(12));
    return cell;
}

// The factory for the page a category opens. A subclass overrides it to push its own list and
// leaves the tap handling in restingRowTapped unchanged.
std::shared_ptr<KXViewController> LBSViewController_Shop::makeCategoryList(const Value& array)
{
    auto list = alloc<LBSShopViewController_Shop>();
    list->init(array);
    return list;
}

// Opens the list of the tapped category. loadLinkerView reaches it too, so the city and row checks
// here also hold for deep links.
void LBSViewController_Shop::restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    if (tableView != m_tableView.get())
        return;
    // Without a city record the list page would lack its second argument, so the tap ends in a
    // notice. The record comes from a placemark matched in m_cityInfo or from the chooser through
    // setDicCity.
    if (m_cityDic.is_null()) {
        showCannotLocate();
        return;
    }
    const std::size_t row = std::size_t(indexPath.row);
    if (row >= m_dataSourceForList.size())
        return;
    // Remembered for kxViewControllerWillLinkerNewViewData, which later needs to know the category
    // the open page belongs to.
    m_IndexRow = long(row);
    // The page reads these by position: category, city record, latitude, longitude. Both
    // coordinates are text with six decimals.
    auto list = makeCategoryList(
        Value::array({m_dataSourceForList[row], m_cityDic, sixDecimals(m_latitude), sixDecimals(m_longitude)}));
    setBarHided(true);
    list->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<LBSViewController_Shop>()));
    pushPage(list);
}

void LBSViewController_Shop::showCannotLocate()
{
    auto alert = alloc<KXAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized("无法定位当前位置"), {},
                                                                              localized("我知道了"), {});
    alert->show();
}

// Hides the strip before the base class opens the page, as the category and advert paths do.
void LBSViewController_Shop::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    setBarHided(true);
    NearbySearchViewController::openPageOfSearchResult(page);
}

// ---- position and city --------------------------------------------------------------------------------

void LBSViewController_Shop::locationManager_didUpdateToLocation_fromLocation(CLLocationManager*,
                                                                              const CLLocation& newLocation,
                                                                              const std::optional<CLLocation>&)
{
    // Narrowing to float costs precision: between 64 and 128 degrees, neighbouring floats lie
    // about 0.0000076 apart. The geocoder below still gets the full doubles.
    m_latitude = float(newLocation.coordinate.latitude);
    m_longitude = float(newLocation.coordinate.longitude);
    startedReverseGeoderWithLatitude_longitude(newLocation.coordinate.latitude, newLocation.coordinate.longitude);
}

// Starts a separate lookup for each position, so several can be running at once and may answer in
// any order. The running number records the order they were started in.
void LBSViewController_Shop::startedReverseGeoderWithLatitude_longitude(double latitude, double longitude)
{
    auto geocoder = alloc<MKReverseGeocoder>();
    geocoder->initWithCoordinate(CLLocationCoordinate2DMake(latitude, longitude));
    geocoder->setDelegate(std::static_pointer_cast<MKReverseGeocoderDelegate>(selfAs<LBSViewController_Shop>()));
    // Registered before start(), so that an answer can find its number. The raw pointer is just
    // the key; the weak reference beside it does not keep the geocoder alive.
    m_geocoders[geocoder.get()] = Lookup{geocoder, ++m_geocoderCount};
    geocoder->start();
}

void LBSViewController_Shop::reverseGeocoder_didFindPlacemark(MKReverseGeocoder* geocoder, const MKPlacemark& placemark)
{
    const auto it = m_geocoders.find(geocoder);
    // A geocoder missing from the map gets number 0, below the numbers given out by the
    // pre-incremented counter.
    const long number = it == m_geocoders.end() ? 0 : it->second.number;
    if (it != m_geocoders.end())
        m_geocoders.erase(it);
    logging::debug("placemark.name:%@", placemark.name);
    logging::debug("placemark.locality:%@", placemark.locality);
    logging::debug("placemark.subLocality:%@", placemark.subLocality);
    logging::debug("placemark.administrativeArea:%@", placemark.administrativeArea);
    logging::debug("placemark.country:%@", placemark.country);
    // If lookups 1 and 2 are running and 2 answers first, m_lastGeocoderTaken becomes 2 and the
    // late answer 1 is dropped, so the title does not jump back to an older place.
    if (number <= m_lastGeocoderTaken)
        return;  // an answer for an earlier position than the one shown
    // Leaves before the number is recorded, so a nameless answer does not block others: if 3 has
    // no locality, a later answer from 2 is still accepted as long as 2 was not overtaken.
    if (placemark.locality.empty())
        return;
    m_lastGeocoderTaken = number;
    // A chooser left open would no longer be the one the city button closes.
    closeCityChooser();
    retitleCityButton(placemark.locality);
    m_cityName = placemark.locality;
    m_provinceName = placemark.administrativeArea;
    // Needs m_cityInfo already parsed. When the lookup gives null, category taps show the
    // cannot-locate notice until a record is set.
    m_cityDic = CitySeletct::getCityInfoWithProvince_cityName_dataSource(m_provinceName, m_cityName, m_cityInfo);
    if (m_cityDic.is_null() && m_locationManager)
        m_locationManager->stopUpdatingLocation();
}

void LBSViewController_Shop::reverseGeocoder_didFailWithError(MKReverseGeocoder* geocoder, const ServiceError& error)
{
    // A failed lookup leaves the map but does not touch m_lastGeocoderTaken, so the city shown
    // stays and other running lookups can still answer.
    m_geocoders.erase(geocoder);
    logging::debug("move failed:%@", error.description());
}

void LBSViewController_Shop::locationManager_didFailWithError(CLLocationManager* manager, const ServiceError& error)
{
    if (manager)
        manager->stopUpdatingLocation();
    logging::debug("Error: %@", error.description());
}

// ---- the city chooser ------------------------------------------------------------------------------------

void LBSViewController_Shop::closeCityChooser()
{
    // Does nothing when no chooser is open, so callers need not check first.
    if (!m_citySelectView)
        return;
    m_citySelectView->removeFromSuperview();
    m_citySelectView.reset();
}

// The city button works as a toggle: the first tap opens the chooser, a second one closes it.
// m_citySelectView being set is what counts as open.
void LBSViewController_Shop::selectTheCity(UIView*)
{
    if (m_citySelectView) {
        closeCityChooser();
        return;
    }
    m_citySelectView = alloc<CitySeletct>();
    m_citySelectView->initWithFrame(
        CGRectMake(0, 0, view()->frame().size.width, UIScreen::mainScreen().bounds().size.height));
    m_citySelectView->setArrayProvinceInfo(m_cityInfo);
    m_citySelectView->setDelegate_(std::static_pointer_cast<NavTitleRefDelegate>(selfAs<LBSViewController_Shop>()));
    view()->addSubview(m_citySelectView);
    // A view has one superview, so adding the chooser to the key window moves it out of this view
    // and lays it over the bars. The view keeps it when there is no key window.
    if (auto window = UIApplication::sharedApplication()->keyWindow())
        window->addSubview(m_citySelectView);
}

// The chooser reports its choice in separate calls: the name here, for the title, and the record
// through setDicCity. This one also drops the reference, so the next tap on the city button opens
// a new chooser.
void LBSViewController_Shop::setNavTile(const std::string& cityName)
{
    retitleCityButton(cityName);
    m_citySelectView.reset();
}

// This record is what category pages receive and what supplies the city id for a deep link's
// request.
void LBSViewController_Shop::setDicCity(const Value& cityRecord) { m_cityDic = cityRecord; }

// ---- deep links ------------------------------------------------------------------------------------------

void LBSViewController_Shop::loadLinkerView(const Value& mapping)
{
    // Stored before anything is checked, because the page opened for the link asks for it later
    // through kxViewControllerWillLinkerNewViewData.
    m_linkerDic = mapping;
    if (!navigation_strip::linkCanBeFollowed(mapping)) {
        if (m_locationManager)
            m_locationManager->startUpdatingLocation();
        return;
    }
    // Asking for the view loads it if necessary; m_tableView, used below, is created in
    // viewDidLoad.
    view();
    long long key = 0;
    if (!navigation_strip::keyAtLevel(mapping, 0, key))
        return;  // no first key: the link waits for the next category opened
    const int row = navigation_strip::indexOfItemWithId(m_dataSourceForList, key);
    if (row < 0) {
        // The category the link names is gone from the menus: the list stays as it is, and says so.
        m_linkerDic = Value();
        showNotice(catalogue_lists::linkedItemNotFound());
        return;
    }
    // The link lands on the category list, whatever the search was showing.
    if (searchState() == ListSearch::kHistory || searchState() == ListSearch::kResults)
        search()->searchBarCancelButtonClicked(search()->searchBar().get());
    const NSIndexPath path = NSIndexPath::indexPathForRow_inSection(row, 0);
    m_tableView->selectRowAtIndexPath_animated_scrollPosition(path, true, UITableViewScrollPosition::None);
    // Selecting a row in code does not notify the delegate in UIKit, so the tap handler is called
    // directly to open the page.
    tableView_didSelectRowAtIndexPath(m_tableView.get(), path);
}

void LBSViewController_Shop::kxViewControllerWillLinkerNewViewData(KXViewController* controller)
{
    // Acts just for a link whose "ceng" is 2 and with a remembered row still inside the list. A
    // reload may have shortened the menus since the tap, hence the bound.
    if (!m_linkerDic.is_null() && value::intValue(objectForKey_inDictionary("ceng", m_linkerDic)) == 2 && controller &&
        std::size_t(m_IndexRow) < m_dataSourceForList.size()) {
        const Value typeId = objectForKey_inDictionary("id", m_dataSourceForList[std::size_t(m_IndexRow)]);
        // The request goes out through the new page's data centre, not this tab's. Note the order:
        // longitude comes before latitude here, while the array given to makeCategoryList has
        // latitude first.
        PortalOperations::send(*controller->dataCenter(),
                               PortalOperations::lbsIntervalLinker(m_longitude, m_latitude,
                                                                   objectForKey_inDictionary("id", m_cityDic), typeId,
                                                                   objectForKey_inDictionary("title", m_linkerDic)));
    }
    // Cleared whether or not a request was sent, so a link is used for one page at most.
    m_linkerDic = Value();
}

// ---- the navigation strip and the pages this tab pushed -------------------------------------------------------

void LBSViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }

// The counterpart of the setBarHided(true) made before a page is pushed; without it the strip
// would stay hidden after going back. It depends on this tab having been set as the page's
// delegate.
void LBSViewController_Shop::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }

void LBSViewController_Shop::webViewControllerWillBePopped(WebViewController*) { setBarHided(false); }

// ---- replies --------------------------------------------------------------------------------------------

void LBSViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    // Sorts replies by their operate name: search replies go to the search object, the city list
    // is just logged, and other names are ignored.
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kLbsShopClassName);
    if (!reply.succeeded()) {
        // A search that the server refused: the overlay goes and the user may search again.
        if (reply.operate == "searchs" && search())
            search()->searchFailed(userInfo);
        return;
    }
    if (reply.operate == "searchs") {
        // userInfo goes along with the result so that the search object can tell which request the
        // reply belongs to.
        if (search())
            search()->searchReplyArrived(userInfo, reply.decodedMsg());
    } else if (reply.operate == "LbsPcdInfo") {
        const Value cities = reply.decodedMsg();
        if (cities.is_array())
            for (const Value& c : cities)
                logging::debug("name:%@---id:%@", textOf(objectForKey_inDictionary("name", c)),
                               textOf(objectForKey_inDictionary("id", c)));
    }
}

void LBSViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The overlays go first: a failed search's notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // A failed request carries no decoded reply, so its kind is read from the userInfo it was sent
    // with. Failures other than a search are left to the base class.
    if (textOf(objectForKey_inDictionary("operate", userInfo)) == "searchs" && search())
        search()->searchFailed(userInfo);
}
