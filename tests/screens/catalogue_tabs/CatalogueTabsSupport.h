#pragma once
// Calls into the navigation controllers of the tabs, kept apart from the tests: the toolkit's
// navigation-controller header cannot sit in one file with its search-bar header.
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

namespace catalogue_tabs {

// The screens on the navigation controller of `screen`, bottom first.
std::vector<std::shared_ptr<UIViewController>> stackOf(UIViewController& screen);
// The back button the navigation bar of `screen`'s navigation controller shows, or null.
std::shared_ptr<UIView> backButtonOf(UIViewController& screen);

}  // namespace catalogue_tabs
