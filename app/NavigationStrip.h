#pragma once
// Helpers the tab root screens share for their part in the navigation strip and in deep links.
#include "platform/foundation/Value.h"

#include <string>

namespace navigation_strip {

// Seconds the strip takes to slide out of sight or back.
inline constexpr double kSlideDuration = 0.314;
// Height of the strip at the bottom of the window.
inline constexpr double kStripHeight = 53;

// Slides the application's strip to y = screen height (hidden) or screen height − 53, keeping
// x, width and height. With `leaveWindow` (the news tab) the strip also leaves the window while
// hidden and comes back on top when shown again.
void slide(bool hidden, bool leaveWindow = false);

// "ceng" of a LinkerMapping below 1 means the link cannot be followed: shows the alert without a
// title, "无法定位当前位置" with the button "我知道了", and answers false.
bool linkCanBeFollowed(const Value& mapping);

// The LinkerMapping's key at `level` (its integer value), or nothing when the key array is shorter.
bool keyAtLevel(const Value& mapping, int level, long long& key);

// Index of the first entry of `items` whose "id" has the integer value `key`; -1 when none.
int indexOfItemWithId(const Value& items, long long key);

// One step of a tab's walk of a LinkerMapping: the index of the entry of `items` whose "id" is
// the mapping's key at `level`; -1 when the key array is shorter or no entry carries that id (the
// category the link names is gone from the menus).
int indexAtLevel(const Value& mapping, int level, const Value& items);

// The "menus" array of the MenuConfiguration section under `tabKey`, inside the application
// delegate's own `menus` (so an edit reaches the delegate's copy); null when there is none.
Value* sectionMenus(const std::string& tabKey);

}  // namespace navigation_strip
