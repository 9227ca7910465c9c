#pragma once
// The alerts the pay-way screen and the order detail show when the payment application cannot
// take an order (not installed, signature refused, a field missing, anything else), and the
// answer to the install alert's "立即安装" (the payment application's store page, a setting).
#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"

#include <memory>
#include <optional>
#include <string>

namespace payment_alerts {

// Shows the KXAlertView of type "installAlipay" for a hand-off result other than 0; `delegate`
// is told the buttons of the not-installed alert only.
void showHandOffFailure(int result, std::weak_ptr<UIAlertViewDelegate> delegate);

// Hands the PayingOrder `order` to the payment application: "state" "1", the payment adapter,
// then on success paying.order on disk (so that a result arriving after a restart still finds
// the order; the signing key stays in memory), otherwise "state" "0" and the failure alert.
// `notifyURL` replaces the order's own notify address when given. Answers the adapter's result.
int handOver(Value& order, const std::optional<std::string>& notifyURL, std::weak_ptr<UIAlertViewDelegate> delegate);

// True when `alert` is that alert; button 1 then opens the store page.
bool answerInstallAlert(UIAlertView* alert, long buttonIndex);

}  // namespace payment_alerts
