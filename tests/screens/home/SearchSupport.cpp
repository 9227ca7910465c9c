/*
 * Stands in for the user by changing the search bar and then calling its delegate directly, so a
 * test needs no touch or keyboard events. The input helpers skip the callback when the bar has no
 * delegate. The readers fetch the bar, the display controller or the results table anew on every
 * call, so they report the state of that moment.
 */
#include "SearchSupport.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"

namespace searchtest {

void type(Home& home, const std::string& text)
{
    // The bar changes before the delegate hears of it, so a delegate that reads the text back from
    // the bar sees the new one.
    home.searchBar()->setText(text);
    if (auto delegate = home.searchBar()->delegate())
        delegate->searchBar_textDidChange(home.searchBar().get(), text);
}

void pressSearch(Home& home)
{
    if (auto delegate = home.searchBar()->delegate())
        delegate->searchBarSearchButtonClicked(home.searchBar().get());
}

void pressCancel(Home& home)
{
    if (auto delegate = home.searchBar()->delegate())
        delegate->searchBarCancelButtonClicked(home.searchBar().get());
}

void chooseScope(Home& home, long scope)
{
    home.searchBar()->setSelectedScopeButtonIndex(scope);
    if (auto delegate = home.searchBar()->delegate())
        delegate->searchBar_selectedScopeButtonIndexDidChange(home.searchBar().get(), scope);
}

void beginEditing(Home& home)
{
    if (auto delegate = home.searchBar()->delegate()) {
        // The answer of this call is not used: the begin notice below follows even if the delegate
        // declines.
        delegate->searchBarShouldBeginEditing(home.searchBar().get());
        delegate->searchBarTextDidBeginEditing(home.searchBar().get());
    }
}

std::string barText(Home& home) { return home.searchBar()->text(); }
double barAlpha(Home& home) { return home.searchBar()->alpha(); }
CGRect barFrame(Home& home) { return home.searchBar()->frame(); }
bool displayActive(Home& home) { return home.searchDisplayController()->isActive(); }
std::shared_ptr<UITableView> results(Home& home) { return home.searchDisplayController()->searchResultsTableView(); }

std::string resultsLabel(Home& home)
{
    // Looks at direct subviews only, so labels nested deeper, such as inside a cell, are not
    // found.
    for (const auto& v : results(home)->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(v))
            return label->text();
    // Tells a missing label apart from one whose text is empty.
    return "<none>";
}

int resultsOverlays(Home& home)
{
    int n = 0;
    for (const auto& v : results(home)->subviews())
        n += v->tag() == 99699;
    return n;
}

}  // namespace searchtest
