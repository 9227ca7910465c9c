#pragma once
// The plain family's home screen: the root of the plain tab shell's first tab. It is built around
// the news section of the menu configuration: its title strip lists the section's items, and the
// selected item's "type" puts the screen into one of two modes.
// - Home mode (type 1): a search bar at the top and a table whose header is the nine-cell grid of
//   feature buttons; the table has rows only while the user searches.
// - News mode (any other type): the strip between two arrow buttons and, under it, the item's
//   paged news list with pull-down refresh, pull-up load-more and an offline copy of its first page.
// The navigation bar shows the logo and a log-in button. The search is the home tab's search
// (ListSearch) with the plain family's rules (PlainHomeSearch). It sends only "getmessinfo" and
// "searchs", both without "ver" and "os".
//
// Its work is spread over: this screen's set-up, modes and news list (HomepageViewController.cpp),
// its grid and shortcut keys (HomepageGrid.cpp) and its search (PlainHomeSearch.cpp).
#include "app/PlainTabs.h"
#include "app/TabRootScreen.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/catalogue/ListSearch.h"
#include "screens/home/ShortcutView.h"
#include "ui/JiuGonggeView.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/TitleStripMenu.h"

#include <memory>
#include <string>
#include <vector>

class PlainHomeSearch;

class HomepageViewController : public KXViewController,
                               public TabRootScreen,
                               public PlainLoginButtonOwner,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public KXTableViewDelegate,
                               public TitleStripMenuDataSource,
                               public TitleStripMenuDelegate,
                               public JiuGonggeViewDataSource,
                               public JiuGonggeViewDelegate,
                               public ShortcutViewDataSource,
                               public ShortcutViewDelegate,
                               public KXViewControllerDelegate,
                               public ListSearchHost {
public:
    enum SearchState : int { kResting = 0, kHistory = 1, kWaiting = 2, kResults = 3 };
    enum SearchScope : long { kProductScope = 0, kShopScope = 1 };
    // Menu item types.
    static constexpr int kHomeItemType = 1;
    static constexpr int kLatestNewsType = 2;
    static constexpr int kLeftArrowTag = 101;
    static constexpr int kRightArrowTag = 102;
    static constexpr int kLogInButtonTag = 1207;
    static constexpr double kStripHeight = 40;
    static constexpr double kGridHeight = 455;
    static constexpr double kLogInButtonAnimation = 0.314;
    // Items and cells of the grid.
    static constexpr long kGridItems = 6;
    static constexpr long kWinCell = 5;
    static constexpr double kGridCellSide = 141.5;

    ~HomepageViewController() override;

    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void setNavigationItem() override;

    // ---- the shell's tab root ------------------------------------------------------------------
    void reloadMenus() override;
    // The plain shell hides no strip: pages are pushed with the bottom bar hidden instead.
    void setBarHided(bool hided) override { (void)hided; }

    // ---- strip and modes -----------------------------------------------------------------------
    // The index of the first home item; else 0 with items, −1 without.
    long setHomeMenu() const;
    bool headed() const;
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;
    void setHiddenStateForTableViews();
    void buttonClickecdInHorizontedMenu(UIButton* sender);
    void toLatestNewsView();
    long numberOfItemsForMenu(TitleStripMenu* menu) override;
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) override;
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) override;
    UIColor backgroundColorForMenu(TitleStripMenu* menu) override;

    // ---- the nine-cell grid ----------------------------------------------------------------------
    long numberOfItemsInJiuGonggeView(JiuGonggeView* grid) override;
    std::shared_ptr<UIView> jiuGonggeView_viewForItemAtIndex(JiuGonggeView* grid, long index) override;
    std::shared_ptr<UIView> backgroundViewInJiuGonggeView(JiuGonggeView* grid) override;
    std::optional<Value> optionsForJiuGonggeView(JiuGonggeView* grid) override;
    std::optional<bool> jiuGonggeView_triggerrableForItemAtIndex(JiuGonggeView* grid, long index) override;
    void jiuGonggeView_didSelectItemAtIndex(JiuGonggeView* grid, long index) override;
    void winButtonClicked(UIButton* sender);

    // ---- the shortcut keys (answered for a ShortcutView; the screen shows none) ---------------------
    long numberOfItemsInShortcutView(ShortcutView* view) override;
    std::optional<std::string> shortcutView_titleForItemAtIndex(ShortcutView* view, long index) override;
    std::shared_ptr<UIImage> shortcutView_defaultImageForItemAtIndex(ShortcutView* view, long index) override;
    std::optional<std::string> shortcutView_imageUrlForItemAtIndex(ShortcutView* view, long index) override;
    void shortcutView_didSelectItemAtIndex(ShortcutView* view, long index) override;

    // ---- news list -------------------------------------------------------------------------------
    void sendNewsesRequestThatIsMore(bool more);
    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- rows (the home table and the news list) -------------------------------------------------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // ---- search ------------------------------------------------------------------------------------
    std::shared_ptr<UIView> listTableForSearch() override { return nullptr; }
    int menuIndexForSearch() override { return int(m_selectedIndexForHorizontedMenu); }
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    // Opens the page of a result or a news row: the log-in button goes, the bottom bar hides.
    void openResultPage(const std::shared_ptr<UIViewController>& page);
    // The search's calls into the screen: the home table shows while no search is open.
    void setHomeTableShown(bool shown);

    // ---- log-in button, pushes and pops ----------------------------------------------------------------
    void setLoginButtonHided(bool hide);
    void willLogin(UIButton* sender);
    // Hands the flag to the toolkit only while an item after the first is selected.
    void setHidesBottomBarWhenPushed(bool hides);
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    bool shouldShowLoginButton() const { return m_shouldShowLoginButton; }
    void setShouldShowLoginButton(bool show) override { m_shouldShowLoginButton = show; }

    // ---- state, for the shell and for tests ----------------------------------------------------------------
    int searchState() const;
    long selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    long selectedIndexForCategoryWhenSearching() const;
    int pageForSearching() const;
    int page() const { return m_page; }
    const Value& dataSourceForTable() const { return m_dataSourceForTable; }
    const Value& dataSourceForMenu() const { return m_dataSourceForMenu; }
    const Value& dataSourceForShortcuts() const { return m_dataSourceForShortcuts; }
    const std::vector<std::string>& titles() const { return m_titles; }
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<KXTableView>& kxTableView() const { return m_kxTableView; }
    const std::shared_ptr<TitleStripMenu>& horizontedMenu1() const { return m_horizontedMenu1; }
    const std::shared_ptr<UIButton>& bLeft() const { return m_bLeft; }
    const std::shared_ptr<UIButton>& bRight() const { return m_bRight; }
    const std::shared_ptr<JiuGonggeView>& jgView() const { return m_jgView; }
    const std::shared_ptr<ShortcutView>& shortcutView() const { return m_shortcutView; }
    std::shared_ptr<UISearchBar> searchBar() const;
    const std::shared_ptr<PlainHomeSearch>& search() const { return m_search; }
    // The offline copy of the first news page of a strip item: the live home's news copy.
    static std::string newsCopyPath(const std::string& menuTitle);

private:
    std::shared_ptr<UITableView> tableOfMode() const;
    void recordVisitForSelectedItem();
    std::string selectedItemTitle() const;
    void pushPage(const std::shared_ptr<UIViewController>& page);
    std::shared_ptr<UIButton> logInButton() const;
    double tabBarHeight() const;

    Value m_dataSourceForTable = Value::array();
    Value m_dataSourceForMenu = Value::array();
    Value m_dataSourceForShortcuts = Value::array();
    std::vector<std::string> m_titles;
    long m_selectedIndexForHorizontedMenu = -1;
    int m_page = 1;
    CGPoint m_point{0, 0};
    bool m_shouldShowLoginButton = false;

    std::shared_ptr<UITableView> m_tableView;
    std::shared_ptr<KXTableView> m_kxTableView;
    std::shared_ptr<TitleStripMenu> m_horizontedMenu1;
    std::shared_ptr<UIButton> m_bLeft, m_bRight;
    std::shared_ptr<JiuGonggeView> m_jgView;
    std::shared_ptr<ShortcutView> m_shortcutView;
    std::shared_ptr<PlainHomeSearch> m_search;
    std::weak_ptr<UIButton> m_logInButton;
};
