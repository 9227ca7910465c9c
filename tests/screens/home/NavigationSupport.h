#pragma once
// A navigation controller around a screen, for tests of screens whose own header cannot sit in
// one file with the navigation controller's (both declare the toolkit's bar styles).
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

namespace navtest {

// A navigation controller with `root` as its first screen; its view goes into `window` when given.
std::shared_ptr<UIViewController> wrap(const std::shared_ptr<UIViewController>& root,
                                       const std::shared_ptr<UIView>& window = nullptr);
// The screens on the navigation controller of `screen`, bottom first.
std::vector<std::shared_ptr<UIViewController>> stackOf(UIViewController& screen);
// What the navigation bar of `screen`'s navigation controller shows on its left (the top
// screen's back button), or null.
std::shared_ptr<UIView> barLeftView(UIViewController& screen);

}  // namespace navtest
