#pragma once
// The shop page of the plain family. It shows a shop as the strip family's shop page does (the
// same record, badge rules, segments, lists, contact actions, favourite and share sheet); the
// differences are its own: the plain bar ("商铺详情", back on the left, share and favourite in
// their own pictures on the right), a 123-point plain header whose three contact rows lie on row
// pictures with an icon and a caption, requests without "ver" and "os", the plain product rows,
// "提交成功" for a saved favourite, a bar whose right item is switched off once the shop proves
// to be a favourite already, and rows that open the plain item page.
#include "screens/pages/PlainFamily.h"
#include "screens/pages/ShopViewController_Shop.h"

class ShopViewController : public ShopViewController_Shop, public PlainFamilyPage {
public:
    static constexpr double kPlainHeaderHeight = 123;

    void setNavigationItem() override;

    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;

    // The bar's right item (share and favourite).
    const std::shared_ptr<UIBarButtonItem>& rightItem() const { return m_rightItem; }

protected:
    double headerHeight() const override { return kPlainHeaderHeight; }
    void buildHeader() override;
    void sendToPortal(const PortalRequest& request) override;
    void openItemAtRow(long row) override;
    std::string favouriteSavedText() const override { return "提交成功"; }
    // The share and favourite item stays off while the page lives.
    void favouriteAlreadyKept() override;

private:
    std::shared_ptr<UIBarButtonItem> m_rightItem;
};
