#pragma once
// What a user does with the home tab's search bar, for tests whose files also hold the navigation
// controller's header (the search-bar header cannot join them: both declare the bar styles).
#include "screens/home/HomepageViewController_Shop_Template2.h"

#include <memory>
#include <string>

namespace searchtest {

using Home = HomepageViewController_Shop_Template2;

// Typing: the bar's text becomes `text` and the bar tells its delegate.
void type(Home& home, const std::string& text);
// The search key, the cancel button, a scope button.
void pressSearch(Home& home);
void pressCancel(Home& home);
void chooseScope(Home& home, long scope);
// Editing begins (the field took the keyboard).
void beginEditing(Home& home);

std::string barText(Home& home);
double barAlpha(Home& home);
CGRect barFrame(Home& home);
bool displayActive(Home& home);
std::shared_ptr<UITableView> results(Home& home);
// The "no results" text on the results table.
std::string resultsLabel(Home& home);
// The loading overlays (tag 99699) on the results table, shown or fading.
int resultsOverlays(Home& home);

}  // namespace searchtest
