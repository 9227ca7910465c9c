/*
 * Shows either a home table with a button grid or a paged news list, depending on the strip item
 * selected. The strip's items come from the "news" section of the app's menus, read in the
 * initialiser or, if they arrive later, in reloadMenus. A selection reaches
 * titleStripMenu_itemSelectedAtIndex, which stores the index, switches the views and, for a news
 * item, requests its first page. That stored index is the shared state: headed() derives the mode
 * from it, and news replies are matched against it. While a search is open, the table callbacks
 * hand over to m_search.
 */
#include "screens/home/HomepageViewController.h"

#include "app/AppDelegate.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/home/HomepageShell.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/home/PlainHomeSearch.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/MemberGate.h"
#include "ui/HomepageCell.h"
#include "ui/ThemedImage.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

constexpr const char* kClassName = "HomepageViewController";

using NSObjectAdditions::arrayOrEmpty;

using NSObjectAdditions::textOf;

int typeOf(const Value& item) { return value::intValue(objectForKey_inDictionary("type", item)); }

// The news section of the menus; null before they arrive.
Value newsSection()
{
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        return Value();
    return objectForKey_inDictionary("news", app->menus());
}

// Asks for more than newsSection does: the menus must be a non-empty object. Until this holds,
// viewDidLoad shows the progress overlay and reloadMenus leaves the strip as it is.
bool menusPresent()
{
    auto app = AppDelegate::shared();
    return app && app->menus().is_object() && !app->menus().empty();
}

}  // namespace

// The views are held by shared pointers and may outlive this screen, so their links back to it are
// cut here. m_kxTableView is null if viewDidUnload has already run or the view was never built,
// hence the checks.
HomepageViewController::~HomepageViewController()
{
    if (m_jgView) {
        m_jgView->setDelegate({});
    }
    if (m_kxTableView)
        m_kxTableView->detachDelegates();
}

std::string HomepageViewController::newsCopyPath(const std::string& menuTitle)
{
    // The same copy as the live home's news list: both families keep one offline copy per item.
    return HomepageViewController_Shop_Template2::newsCopyPath(menuTitle);
}

// ---- A. initialisation ------------------------------------------------------------------------

void HomepageViewController::initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle)
{
    KXViewController::initWithNibName_bundle(nibName, bundle);
    // The menus may arrive before or after this screen is created. If they are not here yet, the
    // arrays stay empty, and reloadMenus later uses that emptiness as its sign that the strip
    // still has to be filled.
    if (menusPresent()) {
        const Value news = newsSection();
        m_dataSourceForMenu = arrayOrEmpty(objectForKey_inDictionary("menus", news));
        m_dataSourceForShortcuts = arrayOrEmpty(objectForKey_inDictionary("shortcuts", news));
    } else {
        m_dataSourceForMenu = Value::array();
        m_dataSourceForShortcuts = Value::array();
    }
    m_dataSourceForTable = Value::array();
    // −1 means that nothing is selected yet. It has to differ from every real index, because
    // titleStripMenu_itemSelectedAtIndex ignores a selection equal to the current one; starting at
    // 0 would swallow the first selection of item 0.
    m_selectedIndexForHorizontedMenu = -1;
    m_page = 1;
    m_titles.clear();
    for (const char* key : {"资讯", "产品", "商圈", "商铺", "反馈", "会员", "关于", "更多", "认证"})
        m_titles.push_back(localized(key));
}

// ---- B. the screen ----------------------------------------------------------------------------

double HomepageViewController::tabBarHeight() const { return UITabBar::kHeight; }

// Builds the views of both modes once; changing the mode later only alters their alpha, order and
// enabled state. The strip selection comes last because its callback uses both tables and both
// arrow buttons without null checks.
void HomepageViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto v = view();
    auto self = selfAs<HomepageViewController>();
    const double W = v->frame().size.width;
    // The screen is laid out for the whole application frame under the navigation bar and above
    // the tab bar, as the shell shows it.
    const double V = UIScreen::mainScreen().applicationFrame().size.height;
    const double N = homepage_shell::navigationBarHeight(*this);
    const double T = tabBarHeight();
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;

    // Both arrows share one action and are told apart by their tag. The width is that of the
    // picture, or 20 points when the picture can't be loaded. The button starts at x = 0, so the
    // right one has to be moved once the strip's frame is known.
    auto arrow = [&](const char* picture, int tag) {
        auto image = themedImageNamed(picture);
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage_forState(image, UIControlStateNormal);
        button->setFrame(CGRectMake(0, 0, image ? image->size().width : 20, kStripHeight));
        button->setTag(tag);
        button->addTarget_action_forControlEvents(self, &HomepageViewController::buttonClickecdInHorizontedMenu,
                                                  UIControlEventTouchUpInside);
        return button;
    };
    m_bLeft = arrow("分类栏 左箭头@2x", kLeftArrowTag);
    const CGRect left = m_bLeft->frame();
    m_horizontedMenu1 = alloc<TitleStripMenu>();
    // The strip overlaps each arrow by 2 points. With arrows 20 points wide, it starts at 20 − 2 =
    // 18 and is 320 − 40 + 4 = 284 wide, so it ends at 302. The right arrow is then placed at 302
    // − 2 = 300 and ends at 320.
    m_horizontedMenu1->initWithFrame(
        CGRectMake(left.origin.x + left.size.width - 2, 0, 320 - 2 * left.size.width + 4, kStripHeight));
    m_horizontedMenu1->setDataSource(self);
    m_horizontedMenu1->setItemSelectedDelegate(self);
    m_horizontedMenu1->reloadData();
    m_horizontedMenu1->setShowsHorizontalScrollIndicator(false);
    m_horizontedMenu1->setShowsVerticalScrollIndicator(false);
    v->addSubview(m_horizontedMenu1);
    m_bRight = arrow("分类栏 右箭头@2x", kRightArrowTag);
    const CGRect strip = m_horizontedMenu1->frame();
    CGRect right = m_bRight->frame();
    right.origin.x = strip.origin.x + strip.size.width - 2;
    m_bRight->setFrame(right);
    v->addSubview(m_bRight);
    v->addSubview(m_bLeft);
    // The strip, the arrows and the news list stay invisible until the first selection, when
    // setHiddenStateForTableViews decides which mode's views to show.
    m_horizontedMenu1->setAlpha(0);
    m_bLeft->setAlpha(0);
    m_bRight->setAlpha(0);

    // The list fills what is left below the strip and above the tab bar. For example, with V =
    // 548, N = 44 and T = 49 the height is 548 − 44 − 40 − 49 = 415, or 395 from system version 7
    // on, where 20 more points are taken off.
    m_kxTableView = makeListTable(CGRectMake(0, kStripHeight, W, V - N - kStripHeight - T - (seven ? 20 : 0)), self);
    m_kxTableView->setAlpha(0);
    v->addSubview(m_kxTableView);

    m_tableView = alloc<UITableView>();
    m_tableView->initWithFrame_style(
        seven ? CGRectMake(0, 44, W, V - N - 20) : CGRectMake(0, N, W, V - N - kStripHeight), UITableViewStyle::Plain);
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(self);
    m_tableView->setDelegate(self);

    m_search = PlainHomeSearch::create(self, self);
    m_search->setHomeSearchBar();

    // The grid is the table's header, not a row, so home mode can show it while
    // tableView_numberOfRowsInSection answers 0.
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, W, kGridHeight));
    header->setBackgroundColor(UIColor::clearColor());
    m_jgView = alloc<JiuGonggeView>();
    m_jgView->initWithFrame(CGRectMake(0, 0, W, kGridHeight));
    m_jgView->setBackgroundColor(UIColor::clearColor());
    m_jgView->setDelegate(self);
    m_jgView->setDataSource(self);
    header->addSubview(m_jgView);
    m_tableView->setTableHeaderView(header);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectZero);
    m_tableView->setTableFooterView(footer);
    v->addSubview(m_tableView);

    // This overlay is taken down by reloadMenus, so the shell has to call that once the menus are
    // in or have failed to come.
    if (!menusPresent())
        ProgressHUD::showHUDAddedTo_animated(v, false);

    // Covers menus that were already there in the initialiser. Otherwise the array is empty here
    // and reloadMenus makes the same selection later; as it returns early when the array is
    // filled, only one of the two makes the initial selection.
    if (!m_dataSourceForMenu.empty()) {
        m_horizontedMenu1->reloadData();
        const long r = setHomeMenu();
        if (r >= 0)
            m_horizontedMenu1->setSelectedIndex_animated(r, true);
    }
}

void HomepageViewController::viewDidUnload()
{
    KXViewController::viewDidUnload();
    // The delegate links are cut before the pointers are dropped, since another owner may keep a
    // table alive for a while. viewDidLoad creates both tables again.
    if (m_tableView) {
        m_tableView->setDelegate({});
        m_tableView->setDataSource({});
    }
    if (m_kxTableView)
        m_kxTableView->detachDelegates();
    m_tableView.reset();
    m_kxTableView.reset();
}

// ---- L. navigation bar, log-in button, pushes and pops ------------------------------------------

void HomepageViewController::setNavigationItem()
{
    auto logo = alloc<UIImageView>();
    logo->initWithImage(themedImageNamed("首页-logo@2x"));
    navigationItem()->setTitleView(logo);
    auto bar = homepage_shell::navigationBarOf(*this);
    // The bar can already carry the button when this runs again, so the tag lookup keeps a second
    // one from being stacked on it. Without a bar there is nowhere to put the button, and the
    // screen goes on without it.
    if (!bar || bar->viewWithTag(kLogInButtonTag))
        return;
    auto normal = themedImageNamed("登录@2x");
    const CGSize size = normal ? normal->size() : CGSizeMake(50, 44);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(kLogInButtonTag);
    button->setFrame(CGRectMake(20, 0, size.width, size.height));
    button->setBackgroundImage_forState(normal, UIControlStateNormal);
    button->setBackgroundImage_forState(themedImageNamed("登录-被选中@2x"), UIControlStateHighlighted);
    button->addTarget_action_forControlEvents(selfAs<HomepageViewController>(), &HomepageViewController::willLogin,
                                              UIControlEventTouchUpInside);
    // On the bar itself, so it stays there while pushed pages are shown; hidden before each push.
    bar->addSubview(button);
    // Held weakly because the bar owns its subview. Once the bar is gone, logInButton() returns
    // null and setLoginButtonHided does nothing.
    m_logInButton = button;
}

std::shared_ptr<UIButton> HomepageViewController::logInButton() const
{
    if (auto button = m_logInButton.lock())
        return button;
    return nullptr;
}

// Slides the button up out of the bar while fading it, or back again. The target y comes from the
// button's height, not its present position, so a repeated call ends in the same place: a button
// 44 points high goes to y = −44 however often it is hidden, and to 0 when shown.
void HomepageViewController::setLoginButtonHided(bool hide)
{
    auto button = logInButton();
    if (!button)
        return;
    const CGRect old = button->frame();
    CGRect frame = old;
    frame.origin.y = hide ? -old.size.height : 0;
    const char* yes = hide ? "是" : "否";
    logging::debug("hided[%@]frame.old[%@]", yes, NSStringFromCGRect(old));
    // The block captures the button's shared pointer, which keeps it alive even if the bar lets go
    // of it in the meantime.
    UIView::animateWithDuration_delay_options_animations_completion(
        kLogInButtonAnimation, 0, 0,
        [button, frame, hide] {
            button->setFrame(frame);
            button->setAlpha(hide ? 0 : 1);
        },
        [](bool finished) { logging::debug("登录按钮的动画[%@]完成", finished ? "已" : "未"); });
    logging::debug("hided[%@]frame.new[%@]", yes, NSStringFromCGRect(frame));
}

void HomepageViewController::viewWillAppear(bool animated)
{
    KXViewController::viewWillAppear(animated);
    // Brings the button back in line with the shell's wish whenever the screen returns, whatever a
    // push did to it. The flag starts as false, so the button stays hidden until
    // setShouldShowLoginButton(true) has been called.
    setLoginButtonHided(!m_shouldShowLoginButton);
}

// Becoming the page's delegate before the push is what lets kxViewControllerWillBePopped undo the
// push's changes. A page that is not a KXViewController gets no such link; for it, only
// viewWillAppear restores the log-in button.
void HomepageViewController::pushPage(const std::shared_ptr<UIViewController>& page)
{
    if (!page)
        return;
    if (auto kx = std::dynamic_pointer_cast<KXViewController>(page))
        kx->setDelegate(selfAs<HomepageViewController>());
    homepage_shell::pushPageAnimated(*this, page);
}

void HomepageViewController::willLogin(UIButton*)
{
    logging::debug("well, let's jump to the login view!");
    setLoginButtonHided(true);
    setHidesBottomBarWhenPushed(true);
    auto page = plain_pages::makeLogInPage();
    if (!page) {
        // Until the plain member centre registers its log-in page, the live one serves.
        member_gate::pushLogInScreen(*this);
        return;
    }
    pushPage(page);
}

void HomepageViewController::setHidesBottomBarWhenPushed(bool hides)
{
    if (m_selectedIndexForHorizontedMenu > 0)
        UIViewController::setHidesBottomBarWhenPushed(hides);
}

// The counterpart of willLogin and openResultPage, which hide the button and set the bottom bar
// flag before a push. The button returns only if the shell wants it shown.
void HomepageViewController::kxViewControllerWillBePopped(KXViewController*)
{
    if (m_shouldShowLoginButton)
        setLoginButtonHided(false);
    setHidesBottomBarWhenPushed(false);
}

void HomepageViewController::openPageOfSearchResult(const std::shared_ptr<KXViewController>& page)
{
    openResultPage(page);
}

void HomepageViewController::openResultPage(const std::shared_ptr<UIViewController>& page)
{
    setLoginButtonHided(true);
    setHidesBottomBarWhenPushed(true);
    pushPage(page);
}

// ---- E. strip, modes and menus ------------------------------------------------------------------

void HomepageViewController::reloadMenus()
{
    // The overlay goes even if the menus are still absent, so a failed load does not leave it
    // spinning.
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
    // The strip is filled only once: when it has items, a later call with newer menus does not
    // replace them. While the menus are absent, the array stays empty and the next call tries
    // again.
    if (!menusPresent() || !m_dataSourceForMenu.empty())
        return;
    m_dataSourceForMenu = arrayOrEmpty(objectForKey_inDictionary("menus", newsSection()));
    if (!m_horizontedMenu1)
        return;  // the view is not built yet: viewDidLoad selects
    m_horizontedMenu1->reloadData();
    const long r = setHomeMenu();
    if (r >= 0)
        m_horizontedMenu1->setSelectedIndex_animated(r, true);
}

// Only looks up the index; the caller passes it to the strip, whose callback performs the switch.
// Items of types 3, 1, 1 give 1. Types 3, 2 give 0, and as that item is not a home item the screen
// then opens in news mode.
long HomepageViewController::setHomeMenu() const
{
    for (std::size_t i = 0; i < m_dataSourceForMenu.size(); ++i)
        if (typeOf(m_dataSourceForMenu[i]) == kHomeItemType)
            return long(i);
    return m_dataSourceForMenu.empty() ? -1 : 0;
}

// Worked out afresh from the selected index at each call, so there is no separate mode flag to
// keep in step. With nothing selected, or an index past the end, the answer is false, which
// callers treat as news mode.
bool HomepageViewController::headed() const
{
    return m_selectedIndexForHorizontedMenu >= 0 &&
        std::size_t(m_selectedIndexForHorizontedMenu) < m_dataSourceForMenu.size() &&
        typeOf(m_dataSourceForMenu[std::size_t(m_selectedIndexForHorizontedMenu)]) == kHomeItemType;
}

long HomepageViewController::numberOfItemsForMenu(TitleStripMenu*) { return long(m_dataSourceForMenu.size()); }

std::string HomepageViewController::titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long index)
{
    return index < m_dataSourceForMenu.size() ? textOf(objectForKey_inDictionary("title", m_dataSourceForMenu[index]))
                                              : "";
}

std::shared_ptr<UIImage> HomepageViewController::selectedItemImageForMenu(TitleStripMenu*)
{
    return TitleStripMenu_Shop::stripSelectedImage();
}

UIColor HomepageViewController::backgroundColorForMenu(TitleStripMenu*)
{
    return TitleStripMenu_Shop::stripBackgroundColor();
}

// The title is all that newsCopyPath gets to tell the items' offline copies apart, so two strip
// items with the same title share one copy. With no valid selection the title is empty.
std::string HomepageViewController::selectedItemTitle() const
{
    if (m_selectedIndexForHorizontedMenu < 0 ||
        std::size_t(m_selectedIndexForHorizontedMenu) >= m_dataSourceForMenu.size())
        return "";
    return textOf(
        objectForKey_inDictionary("title", m_dataSourceForMenu[std::size_t(m_selectedIndexForHorizontedMenu)]));
}

// Reports the selected item's id and title, with the news section's id as parent. It reads the
// stored index, so it must run after a new selection has been stored.
void HomepageViewController::recordVisitForSelectedItem()
{
    auto app = AppDelegate::shared();
    if (!app || !menusPresent() || m_selectedIndexForHorizontedMenu < 0 ||
        std::size_t(m_selectedIndexForHorizontedMenu) >= m_dataSourceForMenu.size())
        return;
    const Value& item = m_dataSourceForMenu[std::size_t(m_selectedIndexForHorizontedMenu)];
    app->sendStatisticsRequestWithMenuId_name_parentId(objectForKey_inDictionary("id", item),
                                                       objectForKey_inDictionary("title", item),
                                                       objectForKey_inDictionary("id", newsSection()));
}

void HomepageViewController::titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index)
{
    logging::debug("index[%@]selectedIndex[%@]", long(index), m_selectedIndexForHorizontedMenu);
    // Selecting the current item again does nothing: no visit is recorded and no request is sent.
    // Fetching the same list anew is left to the pull-down refresh.
    if (long(index) == m_selectedIndexForHorizontedMenu)
        return;
    m_page = 1;
    // The index is stored before the calls below because they all read it: the visit, the mode
    // from headed(), and the request with its item id. Stored later, they would act on the item
    // just left.
    m_selectedIndexForHorizontedMenu = long(index);
    recordVisitForSelectedItem();
    setHiddenStateForTableViews();
    m_dataSourceForTable = Value::array();
    m_tableView->reloadData();
    // Load-more is switched off while the list is empty, so that page 2 can't be asked for before
    // page 1 is there.
    m_kxTableView->setPullUpToLoadMore(false);
    m_kxTableView->reloadData();
    if (!headed())
        sendNewsesRequestThatIsMore(false);
}

std::shared_ptr<UITableView> HomepageViewController::tableOfMode() const
{
    return headed() ? m_tableView : std::static_pointer_cast<UITableView>(m_kxTableView);
}

void HomepageViewController::setHiddenStateForTableViews()
{
    const bool h = headed();
    m_tableView->setAlpha(h ? 1 : 0);
    if (auto bar = searchBar())
        bar->setAlpha(h ? 1 : 0);
    m_kxTableView->setAlpha(h ? 0 : 1);
    m_horizontedMenu1->setAlpha(h ? 0 : 1);
    m_bLeft->setAlpha(h ? 0 : 1);
    m_bRight->setAlpha(h ? 0 : 1);
    // The arrows are disabled as well as made transparent, so in home mode they can't change the
    // selection.
    m_bLeft->setEnabled(!h);
    m_bRight->setEnabled(!h);
    // The rows belong to the item just left. They are dropped before the reload so that they don't
    // appear under the new item while its request is under way.
    m_dataSourceForTable = Value::array();
    tableOfMode()->reloadData();
    auto v = view();
    // Each call puts its view beneath all the others, so the last one ends up lowest. From the
    // back the order becomes right arrow, left arrow, the table of the other mode, and then the
    // rest.
    v->sendSubviewToBack(h ? std::static_pointer_cast<UIView>(m_kxTableView)
                           : std::static_pointer_cast<UIView>(m_tableView));
    v->sendSubviewToBack(m_bLeft);
    v->sendSubviewToBack(m_bRight);
}

void HomepageViewController::toLatestNewsView()
{
    if (m_dataSourceForMenu.empty())
        return;
    long latest = -1;
    // The loop runs to the end, so the last matching item wins, unlike setHomeMenu, which takes
    // the first. Items of types 1, 2, 3, 2 give index 3. Without a match nothing changes.
    for (std::size_t i = 0; i < m_dataSourceForMenu.size(); ++i)
        if (typeOf(m_dataSourceForMenu[i]) == kLatestNewsType)
            latest = long(i);
    if (latest < 0)
        return;
    m_horizontedMenu1->setSelectedIndex_animated(latest, true);
    m_horizontedMenu1->setAlpha(1);
    m_bLeft->setAlpha(1);
    m_bRight->setAlpha(1);
    CGRect frame = m_kxTableView->frame();
    frame.origin = CGPointMake(0, kStripHeight);
    frame.size.width = view()->frame().size.width;
    m_kxTableView->setFrame(frame);
}

void HomepageViewController::buttonClickecdInHorizontedMenu(UIButton* sender)
{
    if (!sender)
        return;
    // The index stops at both ends instead of wrapping: with five items, the right arrow at index
    // 4 passes 4 on again, which the selection callback ignores. With nothing selected (−1), the
    // right arrow picks item 0 and the left one does nothing.
    long k = m_selectedIndexForHorizontedMenu;
    const long last = long(m_dataSourceForMenu.size()) - 1;
    if (sender->tag() == kRightArrowTag && k < last)
        ++k;
    else if (sender->tag() == kLeftArrowTag && k > 0)
        --k;
    if (k >= 0)
        m_horizontedMenu1->setSelectedIndex_animated(k, true);
}

// ---- F. news list ---------------------------------------------------------------------------------

void HomepageViewController::sendNewsesRequestThatIsMore(bool more)
{
    // Without a valid selection there is no item id to ask for, so the tables are only redrawn
    // from the present rows.
    if (m_dataSourceForMenu.empty() || m_selectedIndexForHorizontedMenu < 0 ||
        std::size_t(m_selectedIndexForHorizontedMenu) >= m_dataSourceForMenu.size()) {
        m_tableView->reloadData();
        m_kxTableView->reloadData();
        return;
    }
    // The overlay is for first pages only; during load-more the rows already shown stay in view.
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointMake(0, 0), "", "");
    const Value& item = m_dataSourceForMenu[std::size_t(m_selectedIndexForHorizontedMenu)];
    // Load-more asks for the page after m_page but leaves m_page as it is. If page 3 fails while
    // m_page is 2, the next attempt asks for page 3 again and no page is skipped. The selected
    // index goes along so that a late reply can be recognised as belonging to another item.
    PortalRequest request =
        PortalOperations::getmessinfo(item.is_object() && item.contains("id") ? item["id"] : Value(""),
                                      more ? m_page + 1 : m_page, more, int(m_selectedIndexForHorizontedMenu));
    // The plain family's requests go without the client's version and platform.
    request.args.erase("ver");
    request.args.erase("os");
    PortalOperations::send(*dataCenter(), request);
}

void HomepageViewController::kxTableViewWillRefresh(KXTableView*)
{
    logging::debug("will refresh comments!!!");
    if (headed())
        return;
    // The rows are kept during a refresh, so the old list stays visible until the new first page
    // replaces it or the request fails.
    m_page = 1;
    m_kxTableView->setPullUpToLoadMore(false);
    sendNewsesRequestThatIsMore(false);
}

void HomepageViewController::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("will load more...");
    if (!headed())
        sendNewsesRequestThatIsMore(true);
}

void HomepageViewController::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    // m_point is the offset at which the latest movement began, and both tables share it. It is
    // recorded when deceleration starts as well as when a drag starts; the scroll callbacks pass
    // it on to the news list.
    if (scrollView)
        m_point = scrollView->contentOffset();
}

void HomepageViewController::scrollViewWillBeginDragging(UIScrollView* scrollView)
{
    if (scrollView)
        m_point = scrollView->contentOffset();
}

void HomepageViewController::scrollViewDidScroll(UIScrollView* scrollView)
{
    // Whichever table moved, the news list's header and footer hear of it.
    ListSearch::forwardListScroll(m_search.get(), scrollView, m_kxTableView.get(), m_point);
}

void HomepageViewController::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (scrollView && m_kxTableView)
        m_kxTableView->forwardEndDraggingFrom(m_point);
}

void HomepageViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    // A reply that arrives but does not report success takes the same path as a failed transfer,
    // so both end in one place.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // Handled before the index check below, so a search reply is not dropped here for carrying a
    // different strip index.
    if (reply.operate == "searchs") {
        m_search->searchReplyArrived(userInfo, reply.decodedMsg());
        return;
    }
    // A reply for another strip item than the selected one belongs to a list no longer shown.
    if (value::integerValue(objectForKey_inDictionary("selectedIndexForHorizontedMenu", userInfo)) !=
        m_selectedIndexForHorizontedMenu)
        return;
    if (reply.operate == "getmessinfo") {
        const Value rows = arrayOrEmpty(reply.decodedMsg());
        if (value::boolValue(objectForKey_inDictionary("more", userInfo))) {
            catalogue_lists::appendNextPage(m_dataSourceForTable, m_page, rows);
        } else {
            // A first page replaces the rows and the offline copy, even when it is empty, so the
            // copy follows the latest successful answer. Further pages are never written.
            m_dataSourceForTable = rows;
            // Replaced atomically: the old copy stays until the new one is written.
            const std::string path = newsCopyPath(selectedItemTitle());
            files::makeFolders(path.substr(0, path.rfind('/')));
            NSFileManagerAdditions::writeInfo_toFileAtPath(rows, path);
        }
        logging::debug("headed--->%@", headed() ? "yes" : "no");
        tableOfMode()->reloadData();
    }
}

void HomepageViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The overlays go first: the failure's own notice then takes the loading overlay.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    const std::string operate = textOf(objectForKey_inDictionary("operate", userInfo));
    if (operate == "searchs") {
        m_search->searchFailed(userInfo);
    } else if (value::integerValue(objectForKey_inDictionary("selectedIndexForHorizontedMenu", userInfo)) ==
               m_selectedIndexForHorizontedMenu) {
        if (operate == "getmessinfo") {
            const bool more = value::boolValue(objectForKey_inDictionary("more", userInfo));
            const std::string path = newsCopyPath(selectedItemTitle());
            // The copy is used only for a failed first page whose userInfo carries "error". A
            // failed load-more keeps the rows already loaded, as replacing them with the copy
            // would throw away the later pages. A copy that can't be read as an array also leaves
            // the rows alone.
            if (!more && userInfo.is_object() && userInfo.contains("error") && files::exists(path)) {
                if (auto copy = plist::readFile(path); copy && copy->is_array())
                    m_dataSourceForTable = *copy;
            }
            tableOfMode()->reloadData();
            showLoadingFailed(userInfo);
        }
    }
}

// ---- G. rows ----------------------------------------------------------------------------------------

long HomepageViewController::tableView_numberOfRowsInSection(UITableView* tableView, long section)
{
    // This object serves both tables, and an open search takes over the row callbacks for
    // whichever one asks. At rest the home table has no rows, only its header, while the news list
    // has one per record.
    if (searchState() != kResting)
        return m_search->tableView_numberOfRowsInSection(tableView, section);
    return headed() ? 0 : long(m_dataSourceForTable.size());
}

std::optional<double> HomepageViewController::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                                const NSIndexPath& indexPath)
{
    if (searchState() != kResting)
        return m_search->tableView_heightForRowAtIndexPath(tableView, indexPath);
    return HomepageCell::kPlainHeight;
}

std::shared_ptr<UITableViewCell> HomepageViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                         const NSIndexPath& indexPath)
{
    if (searchState() != kResting)
        return m_search->tableView_cellForRowAtIndexPath(tableView, indexPath);
    // A dequeued cell of another class makes the cast give null, and it is then treated like an
    // empty reuse queue: a new HomepageCell is made.
    auto cell = std::dynamic_pointer_cast<HomepageCell>(
        tableView->dequeueReusableCellWithIdentifier(HomepageCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<HomepageCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, HomepageCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    if (row < m_dataSourceForTable.size()) {
        Value record = m_dataSourceForTable[row];
        // A video item shows its video's still.
        if (record.is_object() && textOf(objectForKey_inDictionary("media_type", record)) == "2")
            record["imageUrl"] = objectForKey_inDictionary("video_img", record);
        cell->showRecord(record);
    }
    return cell;
}

void HomepageViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (searchState() != kResting) {
        m_search->tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    tableOfMode()->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    // The rows can be replaced by a reply or cleared by a new selection, so the tapped row is
    // checked against the present array before it is used.
    if (row >= m_dataSourceForTable.size())
        return;
    auto page = plain_pages::makeItemPage(DetailTypeNews, m_dataSourceForTable[row]);
    if (!page) {
        // Until the plain item page is registered, the live family's page serves.
        auto live = alloc<DetailViewController_Shop>();
        live->initWithType_detail(DetailTypeNews, m_dataSourceForTable[row]);
        page = live;
    }
    openResultPage(page);
}

// ---- search ---------------------------------------------------------------------------------------------

void HomepageViewController::setHomeTableShown(bool shown)
{
    // Changes only the alpha; rows and mode stay as they are. The check matters because m_search
    // outlives viewDidUnload, which drops the table.
    if (m_tableView)
        m_tableView->setAlpha(shown ? 1 : 0);
}

// m_search is not created until viewDidLoad. Before that, this and the accessors below answer as
// if no search were open: resting, product scope, page 1 and no search bar. Table callbacks that
// come early therefore take the ordinary path.
int HomepageViewController::searchState() const { return m_search ? m_search->searchState() : kResting; }

long HomepageViewController::selectedIndexForCategoryWhenSearching() const
{
    return m_search ? m_search->selectedIndexForCategoryWhenSearching() : kProductScope;
}

int HomepageViewController::pageForSearching() const { return m_search ? m_search->pageForSearching() : 1; }

std::shared_ptr<UISearchBar> HomepageViewController::searchBar() const
{
    return m_search ? m_search->searchBar() : nullptr;
}
