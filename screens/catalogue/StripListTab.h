#pragma once
// What the news and shops tabs have in common: a title strip of the categories of their section
// in the navigation bar over a paged list of the selected category. Both ask for a category's
// pages with their own operation and keep its first page as an offline copy that is shown when
// that page cannot be fetched; both follow a deep link by selecting its category on the strip,
// asking for the linked record and, half a second after its reply, opening its page (a link whose
// category or record is gone says "没有找到该信息"); both slide the navigation strip out of sight
// while a page they pushed shows.
//
// What differs stays with each tab: the operations, the rows and the pages they open, how a reply
// is taken in (the shops tab also carries its search's replies) and how pulling starts a list
// over.
#include "app/TabRootScreen.h"
#include "data/PortalOperations.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UITableView.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/TitleStripMenu.h"

#include <memory>
#include <string>

class StripListTab : public KXViewController,
                     public TabRootScreen,
                     public TitleStripMenuDataSource,
                     public TitleStripMenuDelegate,
                     public UITableViewDataSource,
                     public UITableViewDelegate,
                     public KXTableViewDelegate,
                     public KXViewControllerDelegate {
public:
    static constexpr double kRowHeight = 61;

    ~StripListTab() override;

    // An empty view as the navigation item's title view, 320 by 44: the strip's place.
    void setNavigationItem() override;

    // ---- requests ----------------------------------------------------------------------------
    // The selected category's first page (false) or its next one (true); without a selected
    // category only the list is reloaded.
    void sendRequestThatIsMore(bool more);

    // ---- the deep link -------------------------------------------------------------------------
    void loadLinkerView(const Value& mapping) override;
    // Asks for the linked record of the selected category on the requester's request centre.
    void kxViewControllerWillLinkerNewViewData(KXViewController* requester) override;
    void autoslideLeftwards(NSTimer* timer);
    // Opens the page of the first linked record.
    virtual void showLinkerView() = 0;

    // ---- strip, list ----------------------------------------------------------------------------
    long numberOfItemsForMenu(TitleStripMenu* menu) override;
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) override;
    UIColor backgroundColorForMenu(TitleStripMenu* menu) override;
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    // Whichever table moved: the list's header and footer follow.
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

    // A page this tab pushed went back: the strip comes back.
    void kxViewControllerWillBePopped(KXViewController* controller) override;

    // ---- state, for the strip and for tests ---------------------------------------------------
    const Value& dataSourceForMenu() const { return m_dataSourceForMenu; }
    const Value& array_Linker() const { return m_array_Linker; }
    const Value& linkerDic() const { return m_linkerDic; }
    int selectedIndexForHorizontedMenu() const { return m_selectedIndexForHorizontedMenu; }
    int page() const { return m_page; }
    const std::shared_ptr<TitleStripMenu>& horizontedMenu() const { return m_horizontedMenu; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }

    // The offline copy of the selected category's first page.
    std::string offlineCopyPath() const;

protected:
    // `tabKey` names the tab's section of the menu configuration (and its copies' folder);
    // `listOperate` is the operation of its pages.
    StripListTab(const char* tabKey, const char* listOperate);

    // The list's rows.
    virtual Value& rows() = 0;
    // A page of the category `categoryId` ("id" of its MenuItem), with the caller keys of the list.
    virtual PortalRequest pageRequest(const Value& categoryId, int page, bool more, int selectedIndex) const = 0;
    // The deep link's record `title` of the category `categoryId`.
    virtual PortalRequest linkerRequest(const Value& categoryId, const Value& title) const = 0;

    const Value* selectedMenuItem() const;
    // Records the visit of the strip item at `index` and makes it the selected one.
    void selectMenuItem(unsigned long index);
    // A deep link's reply (true): the overlays go, and half a second later the page of its first
    // record opens. Any other reply is left to the caller (false).
    bool takeLinkerReply(KXDataCenter* center, const std::string& dataString, const Value& userInfo, const Value& msg);
    // A page of the selected category: a first page replaces the rows and, when it is a list,
    // becomes the offline copy; a next page adds its records (and counts only when it has some).
    // The msg is taken over: a long first page is not held twice.
    void takePage(Value msg, const Value& userInfo);
    // A page of the selected category that failed, on its way or at the server: the table reloads,
    // which closes the header or footer that asked, so the next pull asks again; a first page that
    // failed on its way shows the category's offline copy (the rows stay as they were without
    // one). True where the failure was such a page.
    bool takeFailedPage(const Value& userInfo);
    // Pushes `page` with this tab as its delegate.
    void pushPage(const std::shared_ptr<KXViewController>& page);

    std::shared_ptr<UIView> m_navView;
    std::shared_ptr<TitleStripMenu> m_horizontedMenu;
    std::shared_ptr<KXTableView> m_tableView;
    Value m_dataSourceForMenu = Value::array();
    int m_selectedIndexForHorizontedMenu = 0;
    int m_page = 1;
    Value m_linkerDic;
    Value m_array_Linker = Value::array();
    std::shared_ptr<NSTimer> m_linkerTimer;
    CGPoint m_point = CGPointMake(0, 0);

private:
    const char* m_tabKey;
    const char* m_listOperate;
};
