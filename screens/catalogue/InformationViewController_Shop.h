#pragma once
// Root screen of the news tab: the news categories of the "news" section in a title strip (less
// the first item of type 1, which the home tab shows), and under it the news of the selected
// category, page by page ("getmessinfo"). Pulling down asks for page 1 again, pulling up for the
// next page; the first page of each category is kept as an offline copy that is shown when that
// page cannot be fetched. A row opens the item page. A deep link of type "news" selects its
// category and, half a second after the linked item's reply, opens that item's page.
#include "screens/catalogue/StripListTab.h"

#include <memory>
#include <string>

class InformationViewController_Shop : public StripListTab {
public:
    InformationViewController_Shop();

    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void viewDidLoad() override;

    // ---- the strip's tab root -------------------------------------------------------------
    void reloadMenus() override;
    // Also takes the strip out of the window while it is hidden.
    void setBarHided(bool hided) override;

    // ---- requests and replies -------------------------------------------------------------
    void sendNewsesRequestThatIsMore(bool more) { sendRequestThatIsMore(more); }
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- the deep link ----------------------------------------------------------------------
    void showLinkerView() override;

    // ---- strip, table, pull to refresh ----------------------------------------------------------
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;

    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;

    // ---- state, for the strip and for tests ---------------------------------------------------
    const Value& dataSourceForTable() const { return m_dataSourceForTable; }

protected:
    Value& rows() override { return m_dataSourceForTable; }
    PortalRequest pageRequest(const Value& categoryId, int page, bool more, int selectedIndex) const override;
    PortalRequest linkerRequest(const Value& categoryId, const Value& title) const override;

private:
    // The item page of a news record, the strip slid away.
    void pushNewsPage(const Value& record);

    Value m_dataSourceForTable = Value::array();
};
