#pragma once
// The supply and demand list of the plain family, pushed by the plain category tab with the
// chosen category. It pages, refreshes, keeps its offline copy and searches as the strip
// family's list does; the differences are its own: the search bar always lies at the top with the
// list under it, the search covers products only, rows are the plain product rows (80 points,
// with the favourite count and the recommended mark), a row opens the plain item page, the
// offline copy lies under "求购" (the list never chooses a segment), and no deep link lands here.
#include "screens/catalogue/SupplyViewController_Shop.h"

class SupplyDemandViewController : public SupplyViewController_Shop {
public:
    static constexpr double kRowHeight = 80;
    static constexpr double kSearchBarHeight = 44;
    static constexpr double kSearchAnimation = 0.3;

    void viewDidLoad() override;

    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // ---- the search ----------------------------------------------------------------------------
    void searchWillBeginEditing() override;
    void searchDidClose() override;
    std::shared_ptr<UITableViewCell> cellForSearchResult(UITableView& table, const Value& record) override;
    std::shared_ptr<KXViewController> pageForSearchResult(const Value& record) override;

protected:
    bool offersSearchButton() const override { return false; }

private:
    void moveList(double y, double alpha);
};
