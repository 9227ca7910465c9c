/*
 * Tells members from guests and sends guests to a log-in screen built by a registered maker, which
 * must be set before the first push.
 */
#include "app/MemberGate.h"

#include "app/AppDelegate.h"
#include "platform/uikit/UINavigationController.h"

namespace member_gate {

namespace {

CentreMaker& maker()
{
    static CentreMaker instance;
    return instance;
}

}  // namespace

void setCentreMaker(CentreMaker m) { maker() = std::move(m); }

bool loggedIn()
{
    auto app = AppDelegate::shared();
    return app && (app->shopId() != 0 || app->userId() != 0);
}

void pushMemberCentre(UIViewController& asking, bool hasAlipay)
{
    auto nav = asking.navigationController();
    if (!nav || !maker())
        return;
    if (auto centre = maker()(hasAlipay))
        nav->pushViewController_animated(centre, true);
}

bool requireMember(UIViewController& asking)
{
    if (loggedIn())
        return true;
    // The answer is false even if nothing could be pushed, so the caller's action stays blocked.
    pushMemberCentre(asking);
    return false;
}

}  // namespace member_gate
