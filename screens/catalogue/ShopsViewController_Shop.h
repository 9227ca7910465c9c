#pragma once
// Root screen of the shops tab: the shop categories of the "shop" section in a title strip with a
// search button beside it, and under it the shops of the selected category, page by page
// ("shopinfo"). Pulling down asks for page 1 again, pulling up for the next page; the first page
// of each category is kept as an offline copy that is shown when that page cannot be fetched. A
// row opens the shop's page. The search button slides in an 88-point search bar over the list
// (products and shops, with the keyword history). A deep link of type "shop" selects its
// category and, half a second after the linked shop's reply, opens that shop's page.
//
// The screen's work is spread over two files: the list, its requests, replies and deep link
// (ShopsViewController_Shop.cpp) and its part in the list search (ShopsSearch.cpp).
#include "app/TabRootScreen.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/catalogue/ListSearch.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/TitleStripMenu.h"

#include <memory>
#include <string>

class ShopsViewController_Shop : public KXViewController,
                                 public TabRootScreen,
                                 public TitleStripMenuDataSource,
                                 public TitleStripMenuDelegate,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public KXTableViewDelegate,
                                 public KXViewControllerDelegate,
                                 public ListSearchHost {
public:
    ~ShopsViewController_Shop() override;

    void init() override;
    void setNavigationItem() override;
    void viewDidLoad() override;

    // ---- the strip's tab root -------------------------------------------------------------
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;
    // The strip index the tab opens on.
    virtual long setHomeMenu() { return 0; }

    // ---- requests and replies -------------------------------------------------------------
    void sendRequestThatIsMore(bool more);
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- the deep link ----------------------------------------------------------------------
    void kxViewControllerWillLinkerNewViewData(KXViewController* requester) override;
    void autoslideLeftwards(NSTimer* timer);
    void showLinkerView();

    // ---- strip, tables, pull to refresh ----------------------------------------------------------
    long numberOfItemsForMenu(TitleStripMenu* menu) override;
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) override;
    UIColor backgroundColorForMenu(TitleStripMenu* menu) override;
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) override;
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;

    // Both tables: the list table and the search's results table.
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    void kxViewControllerWillBePopped(KXViewController* controller) override;

    // ---- search (ShopsSearch.cpp) ---------------------------------------------------------------
    // The search button's action: the bar comes in over the list, and the strip slides away.
    void willSearch(UIButton* sender);
    std::shared_ptr<UIView> listTableForSearch() override;
    int menuIndexForSearch() override;
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    void searchDidClose() override;

    // ---- state, for the strip and for tests ---------------------------------------------------
    const Value& dataSourceForMenu() const { return m_dataSourceForMenu; }
    const Value& dataSourceForShops() const { return m_dataSourceForShops; }
    const Value& array_Linker() const { return m_array_Linker; }
    const Value& linkerDic() const { return m_linkerDic; }
    int selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    int page() const { return m_page; }
    // 0 list, 1 keyword history, 2 search under way, 3 search results.
    int searchState() const { return m_search ? m_search->searchState() : ListSearch::kList; }
    const std::shared_ptr<ListSearch>& search() const { return m_search; }
    const std::shared_ptr<TitleStripMenu>& horizontedMenu() const { return m_horizontedMenu; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<UIButton>& searchButton() const { return m_searchButton; }

    // The offline copy of the selected category's first page.
    std::string offlineCopyPath() const;

    static constexpr double kRowHeight = 61;
    static constexpr double kStripWidth = 271;
    static constexpr double kSearchBarHeight = 88;

protected:
    // The menu configuration is known (the plain tab retitles its bar each time).
    virtual void menusKnown() {}
    // The overlay until the menus come, or the start item when they are there already.
    void waitForMenusOrStart();
    // Selects the item setHomeMenu names, when it names one.
    void selectHomeMenu();
    const Value* selectedMenuItem() const;
    void takeMenus();
    virtual void pushShopPage(const Value& shop);
    void pushPage(const std::shared_ptr<KXViewController>& page);
    // A search is open: the results table shows its rows.
    bool searching() const { return searchState() != ListSearch::kList; }

    std::shared_ptr<UIView> m_navView;
    std::shared_ptr<TitleStripMenu> m_horizontedMenu;
    std::shared_ptr<UIButton> m_searchButton;
    std::shared_ptr<KXTableView> m_tableView;
    std::shared_ptr<ListSearch> m_search;
    Value m_dataSourceForMenu = Value::array();
    Value m_dataSourceForShops = Value::array();
    int m_selectedIndexForHorizontedMenu = -1;
    int m_page = 1;
    Value m_linkerDic;
    Value m_array_Linker = Value::array();
    std::shared_ptr<NSTimer> m_linkerTimer;
    CGPoint m_point = CGPointMake(0, 0);
};
