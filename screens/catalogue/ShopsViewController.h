#pragma once
// The shops tab of the plain family (the plain tab shell's roots). It lists the shops of one shop
// category page by page exactly as the strip family's shops tab does (the same "shopinfo" pages,
// replies and offline copies); around the list it has its own furniture: a plain title, the
// plain strip under the bar between two arrow buttons, and a search bar that is always the
// list's header and searches shops only. A row opens the plain shop page; while that page shows,
// the plain tab bar is hidden by this tab's own hides-bottom-bar flag. It follows no deep links.
#include "screens/catalogue/ShopsViewController_Shop.h"

class ShopsViewController : public ShopsViewController_Shop {
public:
    static constexpr double kRowHeight = 95;
    static constexpr double kStripHeight = 40;
    static constexpr double kSearchAnimation = 0.3;

    void setNavigationItem() override;
    void viewDidLoad() override;
    // The first strip item of "type" 2, its title in green; 0 without one, -1 with no items.
    long setHomeMenu() override;
    void buttonClickecdInHorizontedMenu(UIButton* sender);

    // The plain family follows no deep links and hides its tab bar by the pushed-page flag.
    void loadLinkerView(const Value& mapping) override { (void)mapping; }
    void setBarHided(bool hided) override { (void)hided; }
    void kxViewControllerWillBePopped(KXViewController* controller) override;

    // None while the search is open: its own table shows over the list.
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;

    // ---- the search ----------------------------------------------------------------------------
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    void searchWillBeginEditing() override;
    void searchDidClose() override;
    std::shared_ptr<UITableViewCell> cellForSearchResult(UITableView& table, const Value& record) override;
    std::shared_ptr<KXViewController> pageForSearchResult(const Value& record) override;

    const std::shared_ptr<UIButton>& bLeft() const { return m_bLeft; }
    const std::shared_ptr<UIButton>& bRight() const { return m_bRight; }

    // The plain row of a ShopRecord: logo, name, phone, address, member level and the arrow.
    static std::shared_ptr<UITableViewCell> plainShopRow(UITableView& table, const Value& shop);

protected:
    void menusKnown() override { setNavigationItem(); }
    void pushShopPage(const Value& shop) override;

private:
    void showStripAndArrows(bool shown);

    std::shared_ptr<UIButton> m_bLeft, m_bRight;
};
