#pragma once
// The alerts the pay-way screen and the order detail show when the payment application cannot
// take an order (not installed, signature refused, a field missing, anything else), and the
// answer to the install alert's "立即安装" (the payment application's store page, a setting).
#include "platform/uikit/UIAlertView.h"

#include <memory>

namespace payment_alerts {

// Shows the KXAlertView of type "installAlipay" for a hand-off result other than 0; `delegate`
// is told the buttons of the not-installed alert only.
void showHandOffFailure(int result, std::weak_ptr<UIAlertViewDelegate> delegate);

// True when `alert` is that alert; button 1 then opens the store page.
bool answerInstallAlert(UIAlertView* alert, long buttonIndex);

}  // namespace payment_alerts
