#pragma once
// The nearby-shop list of the plain family: the live list's pages, paging, offline copy, distances
// and deep-link landing, with its search bar at the head of the list (no scope buttons; it always
// asks for shops and remembers its keywords in the product list), taller plain-look rows, and the
// plain shop page for every row, result and deep link.
#include "screens/location/LBSShopViewController_Shop.h"

class LBSShopViewController : public LBSShopViewController_Shop {
public:
    static constexpr double kRowHeight = 95;

    // The plain shop page for the first row of the list that the deep link's reply became.
    void showLinkerView(const Value& unused) override;

    // ---- the search bar at the head of the list ----------------------------------------------------
    void searchWillBeginEditing() override;
    void searchDidClose() override;
    std::shared_ptr<UITableViewCell> cellForSearchResult(UITableView& table, const Value& record) override;
    std::shared_ptr<KXViewController> pageForSearchResult(const Value& record) override;

    const std::shared_ptr<UIView>& tableHeadView() const { return m_tableHeadView; }

protected:
    bool titleHasSearchButton() const override { return false; }
    double listTableHeight(double viewHeight) const override { return viewHeight - 49; }
    void installSearch() override;
    double restingRowHeight() override { return kRowHeight; }
    std::shared_ptr<ShopCell> makeListCell() override;
    std::shared_ptr<KXViewController> makeShopPage(const Value& shop) override;

private:
    std::shared_ptr<UIView> m_tableHeadView;
};
