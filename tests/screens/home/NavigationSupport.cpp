/*
 * Each lookup starts from the screen's own navigationController(), so a screen without one gives
 * an empty result, and callers handle only base types.
 */
#include "NavigationSupport.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationController.h"

namespace navtest {

std::shared_ptr<UIViewController> wrap(const std::shared_ptr<UIViewController>& root,
                                       const std::shared_ptr<UIView>& window)
{
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(root);
    // With no window, wrap() never asks for the controller's view.
    if (window)
        window->addSubview(nav->view());
    return nav;
}

std::vector<std::shared_ptr<UIViewController>> stackOf(UIViewController& screen)
{
    auto nav = screen.navigationController();
    // Returned by value: later pushes and pops don't change it, and it keeps its screens alive
    // while held.
    return nav ? nav->viewControllers() : std::vector<std::shared_ptr<UIViewController>>{};
}

std::shared_ptr<UIView> barLeftView(UIViewController& screen)
{
    auto nav = screen.navigationController();
    // Null can mean no navigation controller as well as an empty left side.
    return nav ? nav->navigationBar()->shownLeftView() : nullptr;
}

}  // namespace navtest
