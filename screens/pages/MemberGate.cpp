/*
 * Checks whether a page's visitor is logged in and, if not, pushes a log-in screen on that page's
 * navigation controller; pages marked PlainFamilyPage try the plain family's screen first and fall
 * back to the registered maker when it yields null.
 */
#include "screens/pages/MemberGate.h"

#include "app/AppDelegate.h"
#include "app/PlainTabs.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/pages/PlainFamily.h"

namespace member_gate {

namespace {

LogInScreenMaker& maker()
{
    // Built on first use, so a registration that runs during static initialisation still finds a
    // live object.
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
    if (!nav)
        return false;
    std::shared_ptr<UIViewController> screen;
    if (dynamic_cast<const PlainFamilyPage*>(&page))
        screen = plain_pages::makeLogInPage();
    if (!screen && maker())
        screen = maker()();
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
