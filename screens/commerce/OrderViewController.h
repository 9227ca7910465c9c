#pragma once
// One order of the member's order list: its state, its logistics state and its goods (attributes,
// unit price, quantity, subtotal), with the total in a bar at the bottom. An order still to be
// paid through the payment application ("paystatus" true) gets the "支付" button: it makes the
// order the PayingOrder, asks for the shop's payment account ("GetPayAccount") and hands the
// order to the payment application. The order already exists on the server; nothing is uploaded.
// Once its payment is recorded on this device the button goes, here and in every detail of the
// same order opened later (also after a restart): a paid order is not handed over again.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class OrderViewController : public KXViewController,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public UIAlertViewDelegate {
public:
    // The pay button's tag, as the driver finds it.
    static constexpr int kPayButtonTag = 8107;

    // The OrderListItem shown; `finished` is the list's segment (kept).
    void initWithOrder_finshed(const Value& order, bool finished);
    ~OrderViewController() override;

    const Value& order() const { return m_order; }
    bool finished() const { return m_finished; }
    const std::shared_ptr<UITableView>& tvOrders() const { return m_tvOrders; }
    const std::shared_ptr<UILabel>& lPrice() const { return m_lPrice; }
    const std::shared_ptr<UILabel>& lSymbol() const { return m_lSymbol; }
    const std::shared_ptr<UILabel>& lTipTotal() const { return m_lTipTotal; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    void back() override;
    void refreshTotalView();

    // "颜色:红,蓝;尺码:L" of a goods entry's "goods_attr".
    static std::string description4Attributes(const Value& attributes);
    // A goods row's height for its attribute text.
    static double heightForGoods(const Value& goods);

    void OhMySky(UIButton* sender);
    void sendRequest4AlixpayKeys();

    long numberOfSectionsInTableView(UITableView*) override { return 3; }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForHeaderInSection(UITableView*, long section) override;
    std::shared_ptr<UIView> tableView_viewForHeaderInSection(UITableView* tableView, long section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    Value goods() const;
    // The order was paid on this device (AppDelegate::isPaidHere), by its number, whatever
    // order is held in memory now.
    bool isPaidHere() const;

    Value m_order = Value::object();
    bool m_finished = false;
    // The pay button's account request is on its way.
    bool m_fetchingPayAccount = false;
    std::shared_ptr<UITableView> m_tvOrders;
    std::shared_ptr<UIImageView> m_ivContainer;
    std::shared_ptr<UILabel> m_lTipTotal, m_lSymbol, m_lPrice;
};
