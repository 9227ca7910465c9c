#pragma once
// The notification inbox of the plain family: the live inbox (same requests, offline copy
// "messages", rows and unread count), its list under the navigation bar on every system version.
#include "screens/member/MessagesViewController_Shop.h"

class MessagesViewController : public MessagesViewController_Shop {
protected:
    double tableHeight(double viewHeight) const override { return viewHeight - 44; }
};
