#pragma once
// The supply and demand items of one category, pushed by the category tab with the category's
// MenuItem: its title in the navigation bar with a back button and a search button, rows fetched
// page by page with "gqlist" (pull down for the first page again, pull up for the next one), each
// row opening its item page. The first page is kept as the category's offline copy, shown when
// the first page cannot reach the server. During a deep link the list is also where the linked
// item lands: the category tab asks for it on this list's request centre, and half a second after
// the reply the item's page opens on top of the list.
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"
#include "screens/catalogue/ListSearch.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class UIButton;

class SupplyViewController_Shop : public KXViewController,
                                  public KXTableViewDelegate,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public KXViewControllerDelegate,
                                  public ListSearchHost {
public:
    static constexpr double kRowHeight = 61;
    static constexpr int kSearchButtonTag = 1207;

    ~SupplyViewController_Shop() override;

    // The designated initialiser (`init:`): the category's MenuItem ("id", "title").
    using KXViewController::init;
    void init(const Value& item);

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    // Stops the deep-link timer and the tables' calls into the list, then the base back.
    void back() override;

    // "gqlist": the first page (false) or the next one (true).
    void sendRequestThatIsMore(bool more);

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- the list table (and, while a search is open, its rows) -----------------------------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    // ---- the deep link ---------------------------------------------------------------------------
    void autoslideLeftwards(NSTimer* timer);
    void showLinkerView(const Value& sender);

    // A page this list pushed goes back.
    void kxViewControllerWillBePopped(KXViewController* controller) override;

    // The search button's action.
    void willSearch(UIButton* sender);

    // ---- ListSearchHost ----------------------------------------------------------------------------
    std::shared_ptr<UIView> listTableForSearch() override;
    int menuIndexForSearch() override { return m_selectedIndexForHorizontedMenu; }
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;

    // ---- state -----------------------------------------------------------------------------------
    const Value& dicDataSouce() const { return m_dicDataSouce; }
    const Value& dataSourceForTable() const { return m_dataSourceForTable; }
    const Value& array_Linker() const { return m_array_Linker; }
    int page() const { return m_page; }
    int selectedIndexForSegmentControl() const { return m_selectedIndexForSegmentControl; }
    int selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ListSearch>& search() const { return m_search; }
    const std::shared_ptr<NSTimer>& linkerTimer() const { return m_linkerTimer; }

    // The offline copy of a category's first page: outtimed/supply_demand/供应 (segment 0) or
    // 求购 (any other segment)/<category id>/info.
    static std::string offlineCopyPath(const Value& categoryId, int segment);

protected:
    // The navigation bar's search button (the plain list's bar is always shown and has none).
    virtual bool offersSearchButton() const { return true; }
    // The list, pulled down and up, at `frame` in the view.
    void makeTable(CGRect frame);
    void pushPage(const std::shared_ptr<KXViewController>& page);
    void stopLinkerTimer();
    void detachTable();

    Value m_dicDataSouce = Value::object();
    Value m_dataSourceForTable = Value::array();
    Value m_array_Linker = Value::array();
    int m_page = 1;
    int m_selectedIndexForSegmentControl = -1;
    int m_selectedIndexForHorizontedMenu = -1;
    CGPoint m_point{0, 0};
    std::shared_ptr<KXTableView> m_tableView;
    std::shared_ptr<ListSearch> m_search;
    std::shared_ptr<NSTimer> m_linkerTimer;
};
