#pragma once
// The member's lists in one screen, chosen by the favorateType given at creation:
//   1 product, 2 demand, 3 news and 4 shop favourites ("showcollection", ten a page),
//   5 the member's orders ("OrderLists", the unfinished or finished segment, the whole list),
//   6 the cart ("ShopCarList"): rows grouped by shop with check marks, the total of the chosen
//     rows in a bottom bar, and check-out through the delivery address form.
// Favourites and orders are deleted by a swipe; a delete that fails leaves the row. Rows open
// the item page, the shop page or the order detail. A list or cart that cannot be had says
// "加载失败" over what it shows. Nothing of these lists is stored offline.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "screens/commerce/AlixPayCell.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/SendingButtons.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class FavorateViewController_Shop : public KXViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDataSourceEditing,
                                    public UITableViewDelegate,
                                    public KXTableViewDelegate,
                                    public AlixPayCellDelegate,
                                    public KXViewControllerDelegate {
public:
    enum ListKind : int { kProducts = 1, kDemands = 2, kNews = 3, kShops = 4, kOrders = 5, kCart = 6 };
    static constexpr double kCartBarHeight = 42;
    static constexpr double kCartHeaderHeight = 30;

    void initWithUserId_favorateType(long long userId, int favorateType);

    // The list's title and row height by favorateType.
    static std::string titleFor(int favorateType);
    static double rowHeightFor(int favorateType);

    int type() const { return m_type; }
    long long userId() const { return m_userId; }
    int page() const { return m_page; }
    int selectedIndex() const { return m_selectedIndex; }
    int allSelection() const { return m_allSelection; }
    // The cart total in hundredths (exact: amounts are summed in cents, not in floats).
    std::int64_t totalHundredths() const { return m_totalHundredths; }
    const Value& dataSource() const { return m_dataSource; }
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<UILabel>& lPrice() const { return m_lPrice; }
    const std::shared_ptr<UIButton>& bCheckout() const { return m_bCheckout; }
    const std::shared_ptr<UIButton>& segmentButton(int index) const { return m_segments[index == 1 ? 1 : 0]; }
    const std::shared_ptr<UIImageView>& ivfloating() const { return m_ivfloating; }
    const std::shared_ptr<UIButton>& bSelectAll() const { return m_bSelectAll; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void back() override;

    void sendRequestThatIsMore(bool more);
    virtual void sendDeleteFavorationRequestWithIndex(int row);
    void sendDeleteFavorationRequestWithIndexPath(const NSIndexPath& indexPath);
    void buttonClicked(UIButton* sender);
    void OhMySky(UIButton* sender);
    void shopClicked(UIButton* sender);
    void checkOut(UIButton* sender);
    // Rebuilds the cart's groups from a "ShopCarList" msg.
    void parse(const Value& msg);

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void buttonClickedInAlixPayCell(AlixPayCell* cell) override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override;
    std::optional<double> tableView_heightForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableView_viewForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    std::optional<std::string> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*,
                                                                                           const NSIndexPath&) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                        const NSIndexPath& indexPath) override;
    // No row offers a delete while one is on its way.
    bool tableView_canEditRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    void kxTableViewWillRefresh(KXTableView* tableView) override;
    void kxTableViewWillLoadMore(KXTableView* tableView) override;
    void scrollViewWillBeginDecelerating(UIScrollView* scrollView) override;
    // A drag's start is remembered too (KXTableView, contract step 2).
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool decelerate) override;

protected:
    // A chosen cart row's share of the total: its fee once, plus unit price times quantity
    // rounded to cents.
    virtual std::int64_t cartRowAmount(const Value& row) const;
    // How far the table reaches down over the cart bar (the bar keeps its place).
    virtual double tableOverlap() const { return 0; }
    // The height of the demand and order rows' background pictures.
    virtual double rowBackgroundHeight() const { return 57; }
    // The text of a cart group's header.
    virtual std::string cartHeaderText(const Value& group) const;
    // A failed cart fetch recomputes the bar from the rows already shown, before the failure is said.
    virtual void cartFetchFailed() { setNavigationItem(); }

    bool isCart() const { return m_type == kCart; }
    Value* cartRow(const NSIndexPath& indexPath);
    // Total and count of the chosen rows, `allSelection`, and the bar's texts.
    void recomputeCart();
    void showCartBar(int selectedRows);
    Value& mutableDataSource() { return m_dataSource; }
    void setDeletingGroup(long section) { m_deletingGroup = section; }
    long deletingGroup() const { return m_deletingGroup; }
    // Deletes go one per tap and one at a time: a row is named by its place, which a delete on its
    // way changes, and a second tap would delete again. begin() before a delete is sent, the
    // reply and failure handlers end it.
    SendingButtons m_sending;

private:
    int m_type = kProducts;
    long long m_userId = 0;
    std::shared_ptr<KXTableView> m_tableView;
    CGPoint m_point = CGPointZero;
    Value m_dataSource = Value::array();
    std::int64_t m_totalHundredths = 0;
    int m_page = 1;
    int m_allSelection = 1;
    std::shared_ptr<UILabel> m_lPrice;
    std::shared_ptr<UIButton> m_bCheckout, m_bSelectAll;
    std::shared_ptr<UIImageView> m_ivfloating;
    std::shared_ptr<UIButton> m_segments[2];
    int m_selectedIndex = 0;
    // The group of the cart row whose delete is on its way, so the reply finds that very row.
    long m_deletingGroup = -1;
};
