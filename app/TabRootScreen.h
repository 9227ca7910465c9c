#pragma once
// What the navigation strip asks of the root screen of each of its six tabs. The tab screens live
// in the screens' own folders; they implement this so the strip can tell them about new menus,
// hand them a deep link and have them slide the strip out of sight while a page is pushed.
#include "platform/foundation/Value.h"

struct TabRootScreen {
    virtual ~TabRootScreen() = default;
    // The application delegate's `menus` changed (or a deep link of the home or More tab arrived).
    virtual void reloadMenus() = 0;
    // A LinkerMapping for this tab; only the category, nearby, shops and news tabs receive it.
    virtual void loadLinkerView(const Value& mapping) { (void)mapping; }
    // YES before pushing a page, NO when it has popped again.
    virtual void setBarHided(bool hided) = 0;
};
