#pragma once
// The home tab: the root screen of tab 0, made once at start-up and kept for the life of the
// application. Everything it shows lives in one table: the header holds the top advert pager and
// up to four shortcut tiles under "今日热门"; the footer holds up to four recommended-shop tiles
// under "商铺推荐" and the bottom advert pager; rows appear only while the user searches
// (keyword history, then results). Each time the menus are (re)loaded it asks for the adverts,
// the first page of the first news menu item and the recommended shops, and keeps each answer as
// an offline copy that it shows when a request fails for want of a connection.
//
// The screen's work is spread over three files: this screen's set-up, requests and replies
// (HomepageViewController_Shop_Template2.cpp), its adverts (HomepageAdverts.cpp) and its search
// (HomepageSearch.cpp).
#include "app/TabRootScreen.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/StyledPageControl.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/catalogue/ListSearch.h"
#include "screens/home/TempLinkerView.h"
#include "ui/FlowPagerView.h"
#include "ui/KXViewController.h"
#include "ui/WebViewController.h"

#include <memory>
#include <string>
#include <vector>

class ListSearch;
class UISearchBar;
class UISearchDisplayController;

class HomepageViewController_Shop_Template2 : public KXViewController,
                                              public TabRootScreen,
                                              public UITableViewDataSource,
                                              public UITableViewDelegate,
                                              public FlowPagerViewDataSource,
                                              public FlowPagerViewDelegate,
                                              public KXViewControllerDelegate,
                                              public WebViewControllerDelegate,
                                              public TempLinkerOtherDelegate,
                                              public ListSearchHost {
public:
    // searchState
    enum SearchState : int { kResting = 0, kHistory = 1, kWaiting = 2, kResults = 3 };
    // selectedIndexForCategoryWhenSearching
    enum SearchScope : long { kProductScope = 0, kShopScope = 1 };

    ~HomepageViewController_Shop_Template2() override;

    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void viewDidLoad() override;
    void setNavigationItem() override;

    // ---- the strip's tab root ------------------------------------------------------------
    void reloadMenus() override;
    void setBarHided(bool hided) override;

    // ---- requests and replies ------------------------------------------------------------
    void sendAdvertisementsRequest();
    void sendNewsesRequestThatIsMore(bool more);
    void sendShopRequestThatIsMore_recommended(bool more, bool recommended);
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- header and footer tiles ---------------------------------------------------------------
    virtual void reloadTopView();
    virtual void reloadButtonView();
    void TempLinkerViewWithType_didSelectItemAtIndex(long type, long index) override;

    // ---- rows (the main table and the search results table alike) ---------------------------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    // ---- pages this screen pushed --------------------------------------------------------------
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void webViewControllerWillBePopped(WebViewController* controller) override;

    // ---- adverts -------------------------------------------------------------------------------
    void categorifyAdvertisementsThenRefresh(const Value& advertList);
    long numberOfPagesInFlowView(FlowPagerView* flowView) override;
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* flowView, long index) override;
    CGSize sizeForPageInFlowView(FlowPagerView* flowView) override;
    void didScrollToPage_inFlowView(long page, FlowPagerView* flowView) override;
    void flowView_didSelectItemAtPage(FlowPagerView* flowView, long page) override;
    void autoslideLeftwards(NSTimer* timer);
    void autoslideLeftwardsForButtom(NSTimer* timer);
    void pageControlDidChangeValue(UIControl* sender) { (void)sender; }

    // ---- search (the catalogue lists' search, with the home tab's rules) --------------------------
    void setSearchBar();
    void willSearch(UIButton* sender);
    void sendSearchRequestThatIsMore(bool more);
    std::shared_ptr<UIView> listTableForSearch() override;
    int menuIndexForSearch() override { return 0; }
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    void searchWillOpen() override { setBarHided(true); }
    void searchDidClose() override { setBarHided(false); }

    // ---- state, for the strip and for tests ------------------------------------------------------
    int searchState() const;
    int selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    void setSelectedIndexForHorizontedMenu(int index) { m_selectedIndexForHorizontedMenu = index; }
    // How many times the menus were handed over (the strip and deep links of type "page").
    int menuReloads() const { return m_menuReloads; }

    const Value& dataSourceForHistory() const;
    const Value& dataSourceForSearching() const;
    const Value& dataSourceForMenu() const { return m_dataSourceForMenu; }
    const Value& dataSourceForShortcuts() const { return m_dataSourceForShortcuts; }
    const Value& dataSourceForRecommendedShops() const { return m_dataSourceForRecommendedShops; }
    const Value& dataSourceForTable() const { return m_dataSourceForTable; }
    const Value& dataSourceForTopAdvertisements() const { return m_dataSourceForTopAdvertisements; }
    const Value& dataSourceForBottomAdvertisements() const { return m_dataSourceForBottomAdvertisements; }
    const std::vector<std::string>& images() const { return m_images; }
    const std::vector<std::string>& imagesBottom() const { return m_imagesBottom; }
    const std::shared_ptr<NSTimer>& topTimer() const { return m_topTimer; }
    const std::shared_ptr<NSTimer>& timer() const { return m_timer; }
    long selectedIndexForTopAdvertisementView() const { return m_selectedIndexForTopAdvertisementView; }
    long selectedIndexForAdvertisementView() const { return m_selectedIndexForAdvertisementView; }
    long selectedIndexForCategoryWhenSearching() const;
    int pageForSearching() const;

    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<UIView>& tableHeadView() const { return m_tableHeadView; }
    const std::shared_ptr<UIView>& tableFootView() const { return m_tableFootView; }
    const std::shared_ptr<FlowPagerView>& flowViewTop() const { return m_flowViewTop; }
    const std::shared_ptr<FlowPagerView>& flowView() const { return m_flowView; }
    const std::shared_ptr<StyledPageControl>& topPageControl() const { return m_topPageControl; }
    const std::shared_ptr<StyledPageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<UIButton>& bSearch() const { return m_bSearch; }
    std::shared_ptr<UISearchBar> searchBar() const;
    std::shared_ptr<UISearchDisplayController> searchDisplayController() const;
    const std::shared_ptr<ListSearch>& search() const { return m_search; }
    // The tiles of the header (shortcuts) and of the footer (recommended shops), in index order.
    const std::vector<std::shared_ptr<TempLinkerView>>& shortcutTiles() const { return m_shortcutTiles; }
    const std::vector<std::shared_ptr<TempLinkerView>>& shopTiles() const { return m_shopTiles; }

    // Sub-folders of the offline copies under outtimed.
    static constexpr const char* kAdvertisementsFolder = "advertisements";
    static constexpr const char* kRecommendedShopsFolder = "recommended_shops";
    static constexpr const char* kNewsFolder = "news";
    // Seconds between two adverts of a side.
    static constexpr double kAdvertInterval = 5.0;
    // The offline copy of one sub-folder (the news copy names the menu item's title as well).
    static std::string offlineCopyPath(const std::string& folder);
    static std::string newsCopyPath(const std::string& menuTitle);

protected:
    // What the screen shows under its navigation bar: the table with the pagers in its header
    // and footer (the professional template shows its carousel instead).
    virtual void buildContent();
    // The home tab's rules of the catalogue lists' search.
    virtual ListSearch::Rules searchRules() const;
    // The menus' first arrival: the news menu items and the shortcuts, then the header tiles.
    void takeMenus();
    // A successful reply of an operation the home tab itself does not send (the templates' own).
    virtual void otherReplyArrived(const std::string& operate, const Value& userInfo, const Value& msg)
    {
        (void)operate, (void)userInfo, (void)msg;
    }
    // Opens a shop of the recommended list, or a hot product, on the tab's navigation controller.
    void openRecommendedShop(long index);
    // Entry `index` of the shortcuts: its LinkerMapping goes to the strip; without one, nothing.
    void followShortcut(long index);
    // The rows of a list (0 for what is no list), and a record's value as text.
    static std::size_t countOf(const Value& list) { return list.is_array() ? list.size() : 0; }
    static std::string recordText(const Value& record, const char* key);
    // The member-level mark of a shop by its "levelid".
    static std::shared_ptr<UIImage> levelMark(const Value& shop);
    static int levelOf(const Value& shop);
    void openItem(int detailType, const Value& item);

    struct AdvertSide;
    AdvertSide side(const FlowPagerView* pager);
    void autoslide(NSTimer* timer, bool top);
    void scheduleAdvertTimer(bool top);
    void refreshAdvertSide(bool top, const Value& advertList);
    void pushPage(const std::shared_ptr<UIViewController>& page);
    std::string newsMenuTitle() const;
    void showRecommendedShopsFrom(const Value& shops);
    void rebuildTiles(std::vector<std::shared_ptr<TempLinkerView>>& tiles, std::vector<std::shared_ptr<UIView>>& decor,
                      const std::shared_ptr<UIView>& into, const char* caption, double captionY, double lineY);
    Value m_dataSourceForMenu = Value::array();
    Value m_dataSourceForShortcuts = Value::array();
    Value m_dataSourceForRecommendedShops = Value::array();
    Value m_dataSourceForTable = Value::array();
    Value m_dataSourceForTopAdvertisements = Value::array();
    Value m_dataSourceForBottomAdvertisements = Value::array();
    std::vector<std::string> m_images, m_imagesBottom;
    std::shared_ptr<NSTimer> m_topTimer, m_timer;
    long m_selectedIndexForTopAdvertisementView = 0;
    long m_selectedIndexForAdvertisementView = 0;

    std::shared_ptr<UITableView> m_tableView;
    std::shared_ptr<UIView> m_tableHeadView, m_tableFootView;
    std::shared_ptr<FlowPagerView> m_flowViewTop, m_flowView;
    std::shared_ptr<StyledPageControl> m_topPageControl, m_pageControl;
    std::shared_ptr<UIButton> m_bSearch;
    std::shared_ptr<ListSearch> m_search;
    int m_selectedIndexForHorizontedMenu = 0;
    int m_menuReloads = 0;
    std::vector<std::shared_ptr<TempLinkerView>> m_shortcutTiles, m_shopTiles;
    std::vector<std::shared_ptr<UIView>> m_headerDecor, m_footerDecor;
};
