#pragma once
// The member's lists in the plain family of screens: the same favourites, orders and cart as
// FavorateViewController_Shop, in the plain rows (80 points; 63 for demands, 95 for shops with
// the arrow), the cart headers counting their rows, a cart total without the delivery fees, and
// one delete for every list: "delcollection" with the list's type.
//   - An order is deleted by its "orderid" (type 5).
//   - A cart row deletes its shop's group (type 6, the shop's "company_id"): the list shows one
//     group per shop, and the portal removes that shop's lines from the member's cart.
// A shop favourite opens the plain shop page.
#include "screens/commerce/FavorateViewController_Shop.h"

class FavorateViewController : public FavorateViewController_Shop {
public:
    static constexpr double kTableOverlap = 20;

    // Row heights of the plain lists by favorateType.
    static double plainRowHeightFor(int favorateType);

    void sendDeleteFavorationRequestWithIndex(int row) override;

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;

    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                        const NSIndexPath& indexPath) override;

protected:
    std::int64_t cartRowAmount(const Value& row) const override;
    double tableOverlap() const override { return kTableOverlap; }
    double rowBackgroundHeight() const override { return 80; }
    std::string cartHeaderText(const Value& group) const override;
    // The plain cart leaves its bar as it was.
    void cartFetchFailed() override { }
};
