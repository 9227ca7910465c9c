/*
 * Puts the home content into the header and footer of one table, while the rows show news.
 * reloadMenus takes the menus from the app delegate and sends the requests; each reply is sorted
 * by its operation name, stored, saved as an offline copy if well formed, and drawn. Failed
 * replies and transport failures meet in one handler, which reads a saved copy only for the
 * latter. The tile methods rebuild their views from the stored lists, and taps go back to those
 * lists by index. Pages opened from here slide the navigation strip away, and their delegate
 * callbacks bring it back.
 */
#include "screens/home/HomepageViewController_Shop_Template2.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISearchBar.h"
#include "screens/home/HomepageShell.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

constexpr const char* kTemplate2ClassName = "HomepageViewController_Shop_Template2";

// Heights of the header and footer: a row of two tiles takes 61 points, under a fixed part that
// holds the top pager and caption (header) or the caption alone (footer). Every entry counts,
// although at most four tiles are shown.
constexpr double kTemplate2HeaderBase = 161, kTemplate2FooterBase = 87, kTemplate2TileRowHeight = 61;
// Gives the size of both frame tables and bounds both tile loops, so the two must change together.
constexpr std::size_t kMaxTiles = 4;

struct ShortcutTileSpec {
    CGRect frame;
    double red, green, blue;
};
// The four shortcut tiles of the header: one large, two small, one wide.
const ShortcutTileSpec kShortcutTiles[kMaxTiles] = {
    {{{4, 161}, {154, 114}}, 246, 90, 64},
    {{{160, 161}, {77, 57}}, 109, 200, 254},
    {{{239, 161}, {77, 57}}, 251, 190, 7},
    {{{160, 220}, {156, 55}}, 76, 184, 195},
};
// The four recommended-shop tiles of the footer.
const CGRect kShopTiles[kMaxTiles] = {
    {{4, 29}, {154, 114}},
    {{160, 29}, {77, 57}},
    {{239, 29}, {77, 57}},
    {{160, 88}, {156, 55}},
};

// Counts anything that is not an array as empty. The index checks below rely on this: a missing or
// malformed list has length 0, so no index passes.
std::size_t count(const Value& list) { return list.is_array() ? list.size() : 0; }

using NSObjectAdditions::arrayOrEmpty;

using NSObjectAdditions::textOf;

// The offline copy is replaced atomically: a copy that cannot be written leaves the old one.
void writeCopy(const Value& info, const std::string& path)
{
    // Everything before the last slash is the folder, which has to exist before the file can be
    // written.
    files::makeFolders(path.substr(0, path.rfind('/')));
    NSFileManagerAdditions::writeInfo_toFileAtPath(info, path);
}

// Gives a null value both when there is no file and when the file cannot be parsed. Callers
// therefore test for the array or object they need and otherwise leave the screen's data alone.
Value readCopy(const std::string& path)
{
    if (!files::exists(path))
        return Value();
    auto v = plist::readFile(path);
    return v ? *v : Value();
}

}  // namespace

HomepageViewController_Shop_Template2::~HomepageViewController_Shop_Template2()
{
    // The timers hold the screen weakly; stopping them here keeps the run loop from holding
    // timers that could only ever find the screen gone.
    for (auto* t : {&m_topTimer, &m_timer}) {
        // The timer is stopped before the pointer is dropped, because a scheduled timer is also
        // held by the run loop and would go on firing. The loop goes over the members' addresses,
        // so the reset clears the members themselves.
        if (*t && (*t)->isValid())
            (*t)->invalidate();
        t->reset();
    }
}

void HomepageViewController_Shop_Template2::initWithNibName_bundle(const std::string& nibName,
                                                                   const std::shared_ptr<NSBundle>& bundle)
{
    KXViewController::initWithNibName_bundle(nibName, bundle);
}

// Each kind of data has its own folder holding one file named info. Saving and reading both build
// the path here, so the two cannot drift apart.
std::string HomepageViewController_Shop_Template2::offlineCopyPath(const std::string& folder)
{
    return files::joinPath(files::joinPath(AppDelegate::offlineFolder(), folder), "info");
}

std::string HomepageViewController_Shop_Template2::newsCopyPath(const std::string& menuTitle)
{
    // The title comes from the server: encoded into one path component, so that it names a
    // folder under news and nothing else. The news tab reads the same file.
    const std::string news = files::joinPath(AppDelegate::offlineFolder(), kNewsFolder);
    return files::joinPath(files::childPath(news, menuTitle), "info");
}

// ---- A. building the screen ----------------------------------------------------------------

void HomepageViewController_Shop_Template2::viewDidLoad()
{
    // The base class sets itself up first; the content is built last, on a view that is already
    // loaded.
    KXViewController::viewDidLoad();
    setNavigationItem();
    setSearchBar();
    buildContent();
}

void HomepageViewController_Shop_Template2::buildContent()
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    const double w = screen.size.width, h = screen.size.height;
    auto self = selfAs<HomepageViewController_Shop_Template2>();

    m_tableView = alloc<UITableView>();
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    // The table is 4 points shorter from system version 7.0 on: a screen 568 points high gives 451
    // points there and 455 before.
    m_tableView->initWithFrame(CGRectMake(0, 0, w, seven ? h - 44 - 49 - 20 - 4 : h - 49 - 44 - 20));
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    view()->addSubview(m_tableView);

    m_tableHeadView = alloc<UIView>();
    m_tableHeadView->initWithFrame(CGRectMake(0, 0, w, 131));
    m_tableHeadView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setTableHeaderView(m_tableHeadView);

    // Both pagers share this setup and report to the same screen, so the data source and delegate
    // methods have to tell them apart by the pager passed in. The reference capture is sound
    // because the lambda is used only within this method.
    auto makePager = [&](CGRect frame) {
        auto pager = alloc<FlowPagerView>();
        pager->initWithFrame(frame);
        pager->setBackgroundColor(UIColor::clearColor());
        pager->setDataSource(std::static_pointer_cast<FlowPagerViewDataSource>(self));
        pager->setDelegate(std::static_pointer_cast<FlowPagerViewDelegate>(self));
        pager->setMinimumPageAlpha(1.0);
        pager->setMinimumPageScale(1.0);
        return pager;
    };
    // The height of the dot picture places the dots above the pager's lower edge. A missing
    // picture counts as 0 high, which only moves the dots down.
    auto thumb = themedImageNamed("首页大广告-分页点@2x");
    const double thumbHeight = thumb ? thumb->size().height : 0;
    auto makeDots = [&](long pages, CGPoint center) {
        auto dots = alloc<StyledPageControl>();
        dots->initWithFrame(CGRectMake(0, 5, 200, 90));
        // The centre is set after the frame and overrides its origin, so only the size 200 by 90
        // remains from the line above.
        dots->setCenter(center);
        dots->setPageControlStyle(PageControlStyle::ThumbImage);
        dots->setNumberOfPages(pages);
        dots->setCoreSelectedColor(UIColor::whiteColor());
        dots->setCurrentPage(0);
        dots->setThumbImage(thumb);
        dots->setSelectedThumbImage(themedImageNamed("首页大广告-分页点-被选中@2x"));
        dots->addTarget_action_forControlEvents(self, &HomepageViewController_Shop_Template2::pageControlDidChangeValue,
                                                UIControlEventValueChanged);
        return dots;
    };

    m_flowViewTop = makePager(CGRectMake(4, 4, w - 8, 127));
    m_tableHeadView->addSubview(m_flowViewTop);
    m_topPageControl = makeDots(5, CGPointMake(m_tableHeadView->frame().size.width / 2, 131 - thumbHeight - 5));
    // Added to the header after the pager, so the dots are drawn over the adverts and do not
    // scroll with them.
    m_tableHeadView->addSubview(m_topPageControl);
    // Links the dots to the pager; the change handler set in makeDots covers the other direction,
    // from a tap on the dots.
    m_flowViewTop->setPageControl(m_topPageControl);

    m_tableFootView = alloc<UIView>();
    m_tableFootView->initWithFrame(CGRectMake(0, 4, w, 53));
    m_tableFootView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setTableFooterView(m_tableFootView);

    m_flowView = makePager(CGRectMake(4, 4, w - 8, 49));
    m_pageControl = makeDots(4, CGPointMake(m_tableFootView->frame().size.width / 2, 53 - thumbHeight - 5));
    // These dots are a child of the pager, unlike the upper ones, so they move along when
    // reloadButtonView gives the pager a new place.
    m_flowView->addSubview(m_pageControl);
    m_flowView->setPageControl(m_pageControl);
    m_tableFootView->addSubview(m_flowView);
}

// ---- B. navigation item ----------------------------------------------------------------------

void HomepageViewController_Shop_Template2::setNavigationItem()
{
    const double barHeight = homepage_shell::navigationBarHeight(*this);
    const double width = view()->frame().size.width;
    auto titleView = alloc<UIView>();
    titleView->initWithFrame(CGRectMake(0, 0, width, barHeight));

    auto logo = themedImageNamed("首页-logo@2x");
    auto logoView = alloc<UIImageView>();
    logoView->initWithImage(logo);
    // A missing logo gives a frame of zero size instead of a null access.
    const CGSize logoSize = logo ? logo->size() : CGSizeMake(0, 0);
    logoView->setFrame(CGRectMake(0, (barHeight - logoSize.height) / 2, logoSize.width, logoSize.height));
    titleView->addSubview(logoView);

    // Fixed bundle names: looked up as they are (a "_" would send themedImageNamed to the cache).
    auto normal = UIImage::imageNamed("搜索_图标.png");
    const CGSize size = pictureSize(normal);
    // Puts the button flush right and centred in height: a 30 by 30 picture in a bar 320 wide and
    // 44 high lands at (290, 7).
    m_bSearch = imageButton(normal, UIImage::imageNamed("搜索_选中.png"),
                            CGPointMake(width - size.width, (barHeight - size.height) / 2), ButtonPictures::Image);
    m_bSearch->addTarget_action_forControlEvents(selfAs<HomepageViewController_Shop_Template2>(),
                                                 &HomepageViewController_Shop_Template2::willSearch,
                                                 UIControlEventTouchUpInside);
    titleView->addSubview(m_bSearch);
    navigationItem()->setTitleView(titleView);
}

// ---- D. menus ---------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::reloadMenus()
{
    ++m_menuReloads;
    // Has to precede the news request, which reads the menu list filled here and sends nothing
    // while that list is empty. The advert and shop requests do not depend on the menus.
    takeMenus();
    sendAdvertisementsRequest();
    sendNewsesRequestThatIsMore(false);
    sendShopRequestThatIsMore_recommended(false, true);
}

void HomepageViewController_Shop_Template2::takeMenus()
{
    // Asking for the view loads it if needed, which runs viewDidLoad and creates the header.
    // Without this, reloadTopView could meet a null header when the menus arrive before the screen
    // is first shown.
    view();  // the header and footer the tiles go into
    auto app = AppDelegate::shared();
    if (app && !app->menus().empty()) {
        const Value news = objectForKey_inDictionary("news", app->menus());
        // Menus are taken once: after a list with entries is stored, later reloads keep it along
        // with its shortcuts. An empty list leaves the way open for another try at the next
        // reload.
        if (count(m_dataSourceForMenu) == 0) {
            m_dataSourceForMenu = arrayOrEmpty(objectForKey_inDictionary("menus", news));
            m_dataSourceForShortcuts = arrayOrEmpty(objectForKey_inDictionary("shortcuts", news));
            reloadTopView();
        }
    }
}

// ---- E. requests ------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::sendAdvertisementsRequest()
{
    PortalOperations::send(*dataCenter(), PortalOperations::adinfo());
}

void HomepageViewController_Shop_Template2::sendNewsesRequestThatIsMore(bool more)
{
    // Covers an empty list and an index past its end. A negative index turns into a huge unsigned
    // number and is refused too.
    if (count(m_dataSourceForMenu) <= std::size_t(m_selectedIndexForHorizontedMenu))
        return;
    const Value& item = m_dataSourceForMenu[m_selectedIndexForHorizontedMenu];
    PortalOperations::send(*dataCenter(),
                           PortalOperations::getmessinfo(objectForKey_inDictionary("id", item), 1, more,
                                                         m_selectedIndexForHorizontedMenu));
}

void HomepageViewController_Shop_Template2::sendShopRequestThatIsMore_recommended(bool more, bool recommended)
{
    showLoadingViewWithCenter_text_detailText(CGPointMake(0, 0), "", "");
    PortalOperations::send(*dataCenter(),
                           PortalOperations::shopinfoHome(recommended, 1, more, m_selectedIndexForHorizontedMenu));
}

// Picks the offline news file, so each menu title has its own copy. It applies the same bounds
// check as the news request and gives an empty text when no menu is selected.
std::string HomepageViewController_Shop_Template2::newsMenuTitle() const
{
    if (count(m_dataSourceForMenu) <= std::size_t(m_selectedIndexForHorizontedMenu))
        return "";
    return textOf(objectForKey_inDictionary("title", m_dataSourceForMenu[m_selectedIndexForHorizontedMenu]));
}

// ---- F. replies -------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::kxDataCenter_loadingFinishedWithDataString_withUserInfo(
    KXDataCenter* center, const std::string& dataString, const Value& userInfo)
{
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    // The operation name comes out of the decoded reply and decides the branch below, since all
    // requests share this one callback.
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kTemplate2ClassName);
    if (!reply.succeeded()) {
        // Calls this class's own failure handler with the same userInfo, so a refused reply is
        // cleaned up just like a lost connection.
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    const Value msg = reply.decodedMsg();
    if (reply.operate == "searchs") {
        m_search->searchReplyArrived(userInfo, msg);
    } else if (reply.operate == "adinfo") {
        // A msg that does not decode shows no adverts, but the last good copy stays for the
        // next time the portal cannot be reached.
        if (msg.is_object())
            writeCopy(msg, offlineCopyPath(kAdvertisementsFolder));
        categorifyAdvertisementsThenRefresh(msg);
    } else if (reply.operate == "getmessinfo") {
        // The reply replaces the rows; nothing is appended. A message that is not a list empties
        // the table but does not overwrite the saved copy.
        m_dataSourceForTable = arrayOrEmpty(msg);
        if (msg.is_array())
            writeCopy(msg, newsCopyPath(newsMenuTitle()));
        m_tableView->reloadData();
    } else if (reply.operate == "shopinfo") {
        if (msg.is_array())
            writeCopy(msg, offlineCopyPath(kRecommendedShopsFolder));
        // Stored before the redraw, because reloadButtonView reads the list from this member.
        m_dataSourceForRecommendedShops = arrayOrEmpty(msg);
        reloadButtonView();
    } else {
        otherReplyArrived(reply.operate, userInfo, msg);
    }
}

// ---- G. failures ------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center,
                                                                                    const Value& userInfo)
{
    // The overlays go first: a failed search's notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // A failure may have no decoded reply, so the operation name is taken from the userInfo that
    // went out with the request.
    const std::string operate = textOf(objectForKey_inDictionary("operate", userInfo));
    // Only a transport failure carries "error": a reply whose flag is not 1 shows no copy.
    const bool transport = userInfo.is_object() && userInfo.contains("error");
    if (operate == "searchs") {
        m_search->searchFailed(userInfo);
    } else if (operate == "getmessinfo") {
        // Only a failed first page falls back to the copy; after a failed request for more, the
        // rows already shown stay.
        if (transport && !value::boolValue(objectForKey_inDictionary("more", userInfo))) {
            const Value copy = readCopy(newsCopyPath(newsMenuTitle()));
            if (copy.is_array())
                m_dataSourceForTable = copy;
            m_tableView->reloadData();
        }
    } else if (operate == "adinfo") {
        // A refused reply gives a null value here, which fails the type test, so the adverts on
        // screen stay as they are. The shop branch works the same way.
        const Value copy = transport ? readCopy(offlineCopyPath(kAdvertisementsFolder)) : Value();
        if (copy.is_object())
            categorifyAdvertisementsThenRefresh(copy);
    } else if (operate == "shopinfo") {
        const Value copy = transport ? readCopy(offlineCopyPath(kRecommendedShopsFolder)) : Value();
        if (copy.is_array()) {
            m_dataSourceForRecommendedShops = copy;
            reloadButtonView();
        }
    }
}

// ---- H and I. tiles ---------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::rebuildTiles(std::vector<std::shared_ptr<TempLinkerView>>& tiles,
                                                         std::vector<std::shared_ptr<UIView>>& decor,
                                                         const std::shared_ptr<UIView>& into, const char* caption,
                                                         double captionY, double lineY)
{
    // The views are taken off the screen before the lists are cleared, because these lists are the
    // only record of which views to remove. Clearing first would leave old tiles under the new
    // ones.
    for (auto& v : decor)
        v->removeFromSuperview();
    for (auto& t : tiles)
        t->removeFromSuperview();
    decor.clear();
    tiles.clear();
    // With a null caption the method ends as a pure clean-up, which the footer uses when there are
    // no shops.
    if (!caption)
        return;

    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, captionY, 320, 20));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(11));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(caption);
    label->setTextColor(UIColor::grayColor());
    into->addSubview(label);
    decor.push_back(label);

    auto line = UIImage::imageNamed("线@2x.png");
    const double lineHeight = line ? line->size().height : 0;
    // The two lines flank the caption, from 5 to 115 and from 210 to 315, leaving the middle of
    // the 320 points free for the text.
    for (CGRect frame : {CGRectMake(5, lineY, 110, lineHeight), CGRectMake(210, lineY, 105, lineHeight)}) {
        auto lineView = alloc<UIImageView>();
        lineView->initWithImage(line);
        lineView->setFrame(frame);
        into->addSubview(lineView);
        decor.push_back(lineView);
    }
}

void HomepageViewController_Shop_Template2::reloadTopView()
{
    const std::size_t n = count(m_dataSourceForShortcuts);
    CGRect frame = m_tableHeadView->frame();
    // An odd count is rounded up to a whole row: three shortcuts give (3 + 1) / 2 = 2 rows, so 2 *
    // 61 + 161 = 283 points.
    frame.size.height = double((n + 1) / 2) * kTemplate2TileRowHeight + kTemplate2HeaderBase;
    m_tableHeadView->setFrame(frame);

    rebuildTiles(m_shortcutTiles, m_headerDecor, m_tableHeadView, "今日热门", 139, 146);
    auto self = std::static_pointer_cast<TempLinkerOtherDelegate>(selfAs<HomepageViewController_Shop_Template2>());
    // Stops at the shorter of the list and the frame table. The tile's index is also its place in
    // the shortcut list, which followShortcut relies on.
    for (std::size_t i = 0; i < n && i < kMaxTiles; ++i) {
        const ShortcutTileSpec& spec = kShortcutTiles[i];
        auto tile = alloc<TempLinkerView>();
        tile->initWithFrame_wType_index(spec.frame, TempLinkerView::kShortcut, long(i));
        tile->setBackgroundColor(
            UIColor::colorWithRed_green_blue_alpha(spec.red / 254, spec.green / 254, spec.blue / 254, 1.0));
        tile->setDelegate(self);
        tile->setType(TempLinkerView::kShortcut);
        tile->setIndex(long(i));
        tile->label()->setText(textOf(objectForKey_inDictionary("title", m_dataSourceForShortcuts[i])));
        m_tableHeadView->addSubview(tile);
        m_shortcutTiles.push_back(tile);
    }
    // Assigned again although it is the same view: the table takes the header's height at this
    // moment, and rows would otherwise keep their old start.
    m_tableView->setTableHeaderView(m_tableHeadView);
}

void HomepageViewController_Shop_Template2::reloadButtonView()
{
    const std::size_t n = count(m_dataSourceForRecommendedShops);
    CGRect frame = m_tableFootView->frame();
    // Four shops give 2 * 61 + 87 = 209 points, enough for the pager, which then ends at 154 + 49
    // = 203. With none the footer is 87 high and the pager ends at 53.
    frame.size.height = double((n + 1) / 2) * kTemplate2TileRowHeight + kTemplate2FooterBase;
    m_tableFootView->setFrame(frame);

    const double w = UIScreen::mainScreen().bounds().size.width;
    // No tile outlives the list it indexes; without shops the pager goes back to the top of the
    // footer, inside its new height.
    rebuildTiles(m_shopTiles, m_footerDecor, m_tableFootView, n == 0 ? nullptr : "商铺推荐", 4, 10);
    m_flowView->setFrame(CGRectMake(4, n == 0 ? 4 : 154, w - 8, 49));

    auto self = std::static_pointer_cast<TempLinkerOtherDelegate>(selfAs<HomepageViewController_Shop_Template2>());
    for (std::size_t i = 0; i < n && i < kMaxTiles; ++i) {
        const Value& shop = m_dataSourceForRecommendedShops[i];
        auto tile = alloc<TempLinkerView>();
        tile->initWithFrame_wType_index(kShopTiles[i], TempLinkerView::kShop, long(i));
        tile->setDelegate(self);
        tile->setType(TempLinkerView::kShop);
        tile->setIndex(long(i));
        // The default logo is set before any address is tried, so a shop without a logo address
        // keeps it.
        tile->imageView()->imageView()->setImage(UIImage::imageNamed(ShopCell::kDefaultLogo));
        tile->label()->setText(textOf(objectForKey_inDictionary("name", shop)));
        tile->setBackgroundColor(UIColor::whiteColor());
        const std::string logo = textOf(objectForKey_inDictionary("logoImageUrl", shop));
        if (!logo.empty())
            tile->imageView()->setImageUrl(logo);
        tile->iMark()->setImage(levelMark(shop));
        // Hides the mark by transparency for level 0 and below, whatever picture the line above
        // has found.
        tile->iMark()->setAlpha(levelOf(shop) > 0 ? 1.0 : 0.0);
        m_tableFootView->addSubview(tile);
        m_shopTiles.push_back(tile);
    }
    m_tableView->setTableFooterView(m_tableFootView);
}

// ---- U. a tap on a tile -------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::TempLinkerViewWithType_didSelectItemAtIndex(long type, long index)
{
    // The type says which list the index belongs to, as header and footer tiles both count from 0.
    // Other types are ignored here; a subclass that uses them has to override this.
    if (type == TempLinkerView::kShop) {
        openRecommendedShop(index);
    } else if (type == TempLinkerView::kShortcut) {
        followShortcut(index);
    }
}

void HomepageViewController_Shop_Template2::followShortcut(long index)
{
    // The list may have changed since the tile was drawn, so the index is checked against the
    // present one. The sign is tested first, before the conversion to unsigned.
    if (index < 0 || std::size_t(index) >= count(m_dataSourceForShortcuts))
        return;
    const Value& entry = m_dataSourceForShortcuts[index];
    // A shortcut without a mapping has no target, so the tap does nothing.
    if (!entry.is_object() || !entry.contains("mapping"))
        return;
    homepage_shell::linkerToNewView(objectForKey_inDictionary("mapping", entry));
}

std::string HomepageViewController_Shop_Template2::recordText(const Value& record, const char* key)
{
    return textOf(objectForKey_inDictionary(key, record));
}

int HomepageViewController_Shop_Template2::levelOf(const Value& shop)
{
    return value::intValue(objectForKey_inDictionary("levelid", shop));
}

std::shared_ptr<UIImage> HomepageViewController_Shop_Template2::levelMark(const Value& shop)
{
    // The level number is turned into text because the image name is looked up by text.
    return UIImage::imageNamed(ShopCell::memberLevelImageName(std::to_string(levelOf(shop))));
}

void HomepageViewController_Shop_Template2::openRecommendedShop(long index)
{
    if (index < 0 || std::size_t(index) >= count(m_dataSourceForRecommendedShops))
        return;
    // The strip slides away before the page is pushed. It returns through the popped callbacks,
    // which depend on the delegate set in pushPage.
    setBarHided(true);
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(m_dataSourceForRecommendedShops[index]);
    pushPage(page);
}

void HomepageViewController_Shop_Template2::openItem(int detailType, const Value& item)
{
    setBarHided(true);
    auto page = alloc<DetailViewController_Shop>();
    page->initWithType_detail(detailType, item);
    pushPage(page);
}

// All pages opened by this class's own methods pass through here. The two page families have
// separate delegate interfaces, so the cast finds out which one to connect; a page of neither kind
// is pushed without a delegate and cannot report that it is being popped.
void HomepageViewController_Shop_Template2::pushPage(const std::shared_ptr<UIViewController>& page)
{
    auto self = selfAs<HomepageViewController_Shop_Template2>();
    if (auto kx = std::dynamic_pointer_cast<KXViewController>(page))
        kx->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(self));
    else if (auto web = std::dynamic_pointer_cast<WebViewController>(page))
        web->setDelegate(std::static_pointer_cast<WebViewControllerDelegate>(self));
    homepage_shell::pushPageAnimated(*this, page);
}

// ---- K. the navigation strip ------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::setBarHided(bool hided)
{
    logging::debug("hided[%@]frame.old[%@]", hided ? "是" : "否",
                   m_bSearch ? NSStringFromCGRect(m_bSearch->frame()) : std::string("{{0, 0}, {0, 0}}"));
    auto strip = homepage_shell::navigationStrip();
    const auto frame = homepage_shell::navigationStripFrame(hided);
    // Without a strip or a target frame there is nothing to move, and the page change goes on
    // without the animation.
    if (!strip || !frame)
        return;
    // The strip and the frame are captured by value, so the animation does not depend on this
    // method's local variables.
    UIView::animateWithDuration_delay_options_animations_completion(
        navigation_strip::kSlideDuration, 0, 0, [strip, frame = *frame] { strip->setFrame(frame); },
        [](bool finished) { logging::debug("登录按钮的动画[%@]完成", finished ? "已" : "未"); });
}

// Undoes the hiding done when the page was opened. The web page callback below does the same, so
// either kind of page gives the strip back.
void HomepageViewController_Shop_Template2::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }

void HomepageViewController_Shop_Template2::webViewControllerWillBePopped(WebViewController*) { setBarHided(false); }
