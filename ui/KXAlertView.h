#pragma once
// KXAlertView: an alert that carries a dictionary, so that one alert delegate
// can tell its alerts apart. Created like a plain alert, then given its
// userInfo; the delegate checks for a KXAlertView and reads userInfo's "type"
// with the safe lookup (NSObjectAdditions::objectForKey_inDictionary), e.g.
// "installAlipay": button 1 opens the payment application's store page.

#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"

class KXAlertView : public UIAlertView {
public:
    const Value& userInfo() const { return m_userInfo; }
    void setUserInfo(Value userInfo) { m_userInfo = std::move(userInfo); }

private:
    Value m_userInfo;
};
