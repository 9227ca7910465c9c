#include "screens/pages/MemberGate.h"

#include "app/AppDelegate.h"
#include "platform/uikit/UINavigationController.h"

namespace member_gate {

namespace {

LogInScreenMaker& maker()
{
    static LogInScreenMaker m;
    return m;
}

}  // namespace

bool isMember()
{
    auto app = AppDelegate::shared();
    return app && (app->shopId() != 0 || app->userId() != 0);
}

void setLogInScreenMaker(LogInScreenMaker m) { maker() = std::move(m); }

bool pushLogInScreen(UIViewController& page)
{
    auto nav = page.navigationController();
    if (!nav || !maker())
        return false;
    auto screen = maker()();
    if (!screen)
        return false;
    nav->pushViewController_animated(screen, true);
    return true;
}

}  // namespace member_gate
