#include "screens/pages/MemberGate.h"

#include "app/AppDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/pages/PlainFamily.h"

namespace member_gate {

namespace {

LogInScreenMaker& maker()
{
    static LogInScreenMaker m;
    return m;
}

LogInScreenMaker& plainMaker()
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
void setPlainLogInScreenMaker(LogInScreenMaker m) { plainMaker() = std::move(m); }

bool pushLogInScreen(UIViewController& page)
{
    auto nav = page.navigationController();
    const bool plain = dynamic_cast<const PlainFamilyPage*>(&page) && plainMaker();
    const LogInScreenMaker& make = plain ? plainMaker() : maker();
    if (!nav || !make)
        return false;
    auto screen = make();
    if (!screen)
        return false;
    nav->pushViewController_animated(screen, true);
    return true;
}

bool requireMember(UIViewController& page)
{
    if (isMember())
        return true;
    pushLogInScreen(page);
    return false;
}

}  // namespace member_gate
