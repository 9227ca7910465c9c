#pragma once
// The nearby tab of the plain family (the plain tab shell's fourth tab): the live nearby tab's
// position, city, chooser, adverts, categories and deep links, with a search bar that always
// stands above the categories (no scope buttons, products only), taller category rows on their
// own pictures, and the plain pages: the plain nearby-shop list and the plain shop page. Going
// back from a page brings no strip back: the plain shell's tab bar follows the bottom-bar flag.
#include "screens/location/LBSViewController_Shop.h"

class LBSViewController : public LBSViewController_Shop {
public:
    static constexpr double kCategoryRowHeight = 59;
    static constexpr double kResultRowHeight = 95;

    void setNavigationItem() override;
    // Only the first menus with categories count; the table is reloaded every time.
    void reloadMenus() override;

    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void kxViewControllerWillLinkerNewViewData(KXViewController* controller) override;
    void webViewControllerWillBePopped(WebViewController* controller) override;

    // ---- the fixed search bar --------------------------------------------------------------------
    void searchWillBeginEditing() override;
    void searchDidClose() override;
    std::shared_ptr<UITableViewCell> cellForSearchResult(UITableView& table, const Value& record) override;
    std::shared_ptr<KXViewController> pageForSearchResult(const Value& record) override;

protected:
    double headerHeight() const override { return 49; }
    double pagerTop() const override { return 0; }
    CGRect categoryTableFrame(double width, double height) const override;
    void installSearch() override;
    double restingRowHeight() override { return kCategoryRowHeight; }
    std::shared_ptr<UITableViewCell> makeCategoryCell(UITableView* tableView) override;
    std::shared_ptr<KXViewController> makeCategoryList(const Value& array) override;
};
