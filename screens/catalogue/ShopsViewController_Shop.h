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
#include "platform/uikit/UIButton.h"
#include "screens/catalogue/ListSearch.h"
#include "screens/catalogue/StripListTab.h"

#include <memory>
#include <string>

class ShopsViewController_Shop : public StripListTab, public ListSearchHost {
public:
    ShopsViewController_Shop();

    void init() override;
    void viewDidLoad() override;

    // ---- the strip's tab root -------------------------------------------------------------
    void reloadMenus() override;
    void setBarHided(bool hided) override;
    // The strip index the tab opens on.
    virtual long setHomeMenu() { return 0; }

    // ---- requests and replies -------------------------------------------------------------
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- the deep link ----------------------------------------------------------------------
    void showLinkerView() override;

    // ---- strip, tables, pull to refresh ----------------------------------------------------------
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;

    // Both tables: the list table and the search's results table.
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    // ---- search (ShopsSearch.cpp) ---------------------------------------------------------------
    // The search button's action: the bar comes in over the list, and the strip slides away.
    void willSearch(UIButton* sender);
    std::shared_ptr<UIView> listTableForSearch() override;
    int menuIndexForSearch() override;
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    void searchDidClose() override;

    // ---- state, for the strip and for tests ---------------------------------------------------
    const Value& dataSourceForShops() const { return m_dataSourceForShops; }
    // 0 list, 1 keyword history, 2 search under way, 3 search results.
    int searchState() const { return m_search ? m_search->searchState() : ListSearch::kList; }
    const std::shared_ptr<ListSearch>& search() const { return m_search; }
    const std::shared_ptr<UIButton>& searchButton() const { return m_searchButton; }

    static constexpr double kStripWidth = 271;
    static constexpr double kSearchBarHeight = 88;

protected:
    Value& rows() override { return m_dataSourceForShops; }
    PortalRequest pageRequest(const Value& categoryId, int page, bool more, int selectedIndex) const override;
    PortalRequest linkerRequest(const Value& categoryId, const Value& title) const override;

    // The menu configuration is known (the plain tab retitles its bar each time).
    virtual void menusKnown() { }
    // The overlay until the menus come, or the start item when they are there already.
    void waitForMenusOrStart();
    // Selects the item setHomeMenu names, when it names one.
    void selectHomeMenu();
    void takeMenus();
    virtual void pushShopPage(const Value& shop);
    // A search is open: the results table shows its rows.
    bool searching() const { return searchState() != ListSearch::kList; }

    std::shared_ptr<UIButton> m_searchButton;
    std::shared_ptr<ListSearch> m_search;
    Value m_dataSourceForShops = Value::array();
};
