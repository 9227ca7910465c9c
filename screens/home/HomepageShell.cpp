/*
 * Lets the home screen push pages, measure the navigation bar and reach the application's strip
 * through free functions that keep no state. Each looks up its controller or delegate anew on
 * every call and falls back quietly when there is none.
 */
#include "screens/home/HomepageShell.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "app/SplashView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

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

std::shared_ptr<UIView> navigationStrip()
{
    auto app = AppDelegate::shared();
    return app ? std::static_pointer_cast<UIView>(app->splashMenu()) : nullptr;
}

std::optional<CGRect> navigationStripFrame(bool hided)
{
    auto strip = navigationStrip();
    if (!strip)
        return std::nullopt;
    const double height = UIScreen::mainScreen().bounds().size.height;
    CGRect frame = strip->frame();
    // Only y changes, and only in the returned copy: on a screen 568 high, the hidden strip starts
    // at 568. The caller applies the frame.
    frame.origin.y = hided ? height : height - navigation_strip::kStripHeight;
    return frame;
}

void linkerToNewView(const Value& mapping)
{
    auto app = AppDelegate::shared();
    if (app && app->splashMenu())
        app->splashMenu()->LinkerToNewView(mapping);
}

}  // namespace homepage_shell
