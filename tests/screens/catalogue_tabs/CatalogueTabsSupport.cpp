/*
 * Each call looks up the screen's navigation controller afresh, and a screen without one gives an
 * empty stack or a null button.
 */
#include "CatalogueTabsSupport.h"

#include "platform/uikit/UINavigationController.h"

namespace catalogue_tabs {

std::vector<std::shared_ptr<UIViewController>> stackOf(UIViewController& screen)
{
    auto nav = screen.navigationController();
    // The empty vector is spelled out because a conditional expression cannot take a bare {}.
    return nav ? nav->viewControllers() : std::vector<std::shared_ptr<UIViewController>>{};
}

std::shared_ptr<UIView> backButtonOf(UIViewController& screen)
{
    auto nav = screen.navigationController();
    return nav ? nav->navigationBar()->shownLeftView() : nullptr;
}

}  // namespace catalogue_tabs
