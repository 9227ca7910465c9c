#pragma once
// Root screen of the news tab: the news categories of the "news" section in a title strip (less
// the first item of type 1, which the home tab shows), and under it the news of the selected
// category, page by page ("getmessinfo"). Pulling down asks for page 1 again, pulling up for the
// next page; the first page of each category is kept as an offline copy that is shown when that
// page cannot be fetched. A row opens the item page. A deep link of type "news" selects its
// category and, half a second after the linked item's reply, opens that item's page.
#include "app/TabRootScreen.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UITableView.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/TitleStripMenu.h"

#include <memory>
#include <string>

class InformationViewController_Shop : public KXViewController,
                                       public TabRootScreen,
                                       public TitleStripMenuDataSource,
                                       public TitleStripMenuDelegate,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate,
                                       public KXTableViewDelegate,
                                       public KXViewControllerDelegate {
public:
    ~InformationViewController_Shop() override;

    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void setNavigationItem() override;
    void viewDidLoad() override;

    // ---- the strip's tab root -------------------------------------------------------------
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    // Also takes the strip out of the window while it is hidden.
    void setBarHided(bool hided) override;

    // ---- requests and replies -------------------------------------------------------------
    void sendNewsesRequestThatIsMore(bool more);
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- the deep link ----------------------------------------------------------------------
    void kxViewControllerWillLinkerNewViewData(KXViewController* requester) override;
    void autoslideLeftwards(NSTimer* timer);
    void showLinkerView();

    // ---- strip, table, pull to refresh ----------------------------------------------------------
    long numberOfItemsForMenu(TitleStripMenu* menu) override;
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) override;
    UIColor backgroundColorForMenu(TitleStripMenu* menu) override;
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) override;
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    void kxViewControllerWillBePopped(KXViewController* controller) override;

    // ---- state, for the strip and for tests ---------------------------------------------------
    const Value& dataSourceForMenu() const { return m_dataSourceForMenu; }
    const Value& dataSourceForTable() const { return m_dataSourceForTable; }
    const Value& array_Linker() const { return m_array_Linker; }
    const Value& linkerDic() const { return m_linkerDic; }
    int selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    int page() const { return m_page; }
    const std::shared_ptr<TitleStripMenu_Shop>& horizontedMenu() const { return m_horizontedMenu; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }

    // The offline copy of the selected category's first page.
    std::string offlineCopyPath() const;

    static constexpr double kRowHeight = 61;

private:
    const Value* selectedMenuItem() const;

    std::shared_ptr<UIView> m_navView;
    std::shared_ptr<TitleStripMenu_Shop> m_horizontedMenu;
    std::shared_ptr<KXTableView> m_tableView;
    Value m_dataSourceForMenu = Value::array();
    Value m_dataSourceForTable = Value::array();
    int m_selectedIndexForHorizontedMenu = 0;
    int m_page = 1;
    Value m_linkerDic;
    Value m_array_Linker = Value::array();
    std::shared_ptr<NSTimer> m_linkerTimer;
    CGPoint m_point = CGPointMake(0, 0);
};
