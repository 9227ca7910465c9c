#include "screens/home/HomepageShell.h"

#include "app/AppDelegate.h"
#include "app/SplashView.h"
#include "platform/uikit/UINavigationController.h"

namespace homepage_shell {

void pushPageAnimated(UIViewController& from, std::shared_ptr<UIViewController> page)
{
    if (auto nav = from.navigationController())
        nav->pushViewController_animated(std::move(page), true);
}

double navigationBarHeight(UIViewController& screen)
{
    auto nav = screen.navigationController();
    return nav ? nav->navigationBar()->frame().size.height : 44;
}

std::shared_ptr<UIView> navigationBarOf(UIViewController& screen)
{
    auto nav = screen.navigationController();
    return nav ? std::static_pointer_cast<UIView>(nav->navigationBar()) : nullptr;
}

std::shared_ptr<UIView> navigationStrip()
{
    auto app = AppDelegate::shared();
    return app ? std::static_pointer_cast<UIView>(app->splashMenu()) : nullptr;
}

void linkerToNewView(const Value& mapping)
{
    auto app = AppDelegate::shared();
    if (app && app->splashMenu())
        app->splashMenu()->LinkerToNewView(mapping);
}

}  // namespace homepage_shell
