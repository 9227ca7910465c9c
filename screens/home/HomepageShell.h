#pragma once
// The home screen's calls into the navigation controller and the application's navigation strip.
// Kept apart from the home screen's own files: the toolkit's navigation-controller header and its
// search-bar header each declare the bar styles, so no file can include both.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>

namespace homepage_shell {

// Pushes the page, animated, on the navigation controller of `from` (nothing without one).
void pushPageAnimated(UIViewController& from, std::shared_ptr<UIViewController> page);
// The height of the navigation bar of `screen`'s navigation controller; 44 without one.
double navigationBarHeight(UIViewController& screen);
// The application delegate's navigation strip, or null before launch.
std::shared_ptr<UIView> navigationStrip();
// The strip's frame out of sight below the screen (hided) or in its place at the bottom; null
// before launch.
std::optional<CGRect> navigationStripFrame(bool hided);
// Hands a LinkerMapping to the strip, which switches to the linked tab and opens the item there.
void linkerToNewView(const Value& mapping);

}  // namespace homepage_shell
