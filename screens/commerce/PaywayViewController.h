#pragma once
// The last step of the buying road: the member chooses the payment application (offered only when
// the shop has an account there) or cash on delivery. A product bought at once is uploaded once
// with "AddOrder" and then handed to the payment application or confirmed for cash; a cart
// check-out (product id 0) is placed with "ShopCarOrder". The order's progress lives in the
// application delegate's PayingOrder: "orderid" set means uploaded, "state" "1" means handed to
// the payment application and not yet answered. Once the order's payment is recorded the screen
// offers no payment any more and says the order is paid.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "ui/KXViewController.h"

#include <functional>
#include <memory>
#include <vector>

class PaywayViewController : public KXViewController, public UIAlertViewDelegate {
public:
    // The pay buttons' tags.
    enum PayButton : int { kAlipayButton = 0, kCashButton = 1 };

    // What "查看订单" opens: the member's order list (the member's id, list kind 5). The member
    // lists register it; without one the button pushes nothing.
    using OrderListMaker = std::function<std::shared_ptr<UIViewController>(long long userId, int favorateType)>;
    static void setOrderListMaker(OrderListMaker maker);

    bool payImmediately() const { return m_payImmediately; }
    void setPayImmediately(bool payImmediately) { m_payImmediately = payImmediately; }
    long long productId() const { return m_productId; }
    void setProductId(long long productId) { m_productId = productId; }
    bool hasAlipay() const { return m_hasAlipay; }
    void setHasAlipay(bool hasAlipay) { m_hasAlipay = hasAlipay; }
    bool alipaying() const { return m_alipaying; }
    // True while an upload of this screen waits for its answer.
    bool uploading() const { return m_uploading; }

    void setNavigationItem() override;
    ~PaywayViewController() override;
    void viewDidLoad() override;
    // The PayingOrder is paid: the pay buttons go and the caption says so.
    void refreshPaidState();
    bool showsPaid() const { return m_showsPaid; }

    void buttonClicked(UIButton* sender);
    // The OrderUpload "AddOrder" sends, built fresh from the PayingOrder.
    Value copyOrder(const Value& order) const;
    void uploadOrder();
    // The order exists on the server: hand it to the payment application or confirm cash.
    void ok();

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    void popToSecondScreen();
    void showPlainAlert(const std::string& message);
    void sendShopCarOrder();

    bool m_payImmediately = false;
    long long m_productId = 0;
    bool m_hasAlipay = false;
    bool m_alipaying = false;
    bool m_uploading = false;
    bool m_showsPaid = false;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UILabel> m_caption;
    std::vector<std::shared_ptr<UIButton>> m_payButtons;
    std::weak_ptr<UIAlertView> m_cashAlert;
};
