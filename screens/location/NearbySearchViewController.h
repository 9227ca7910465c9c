#pragma once
// The product and shop search of the nearby screens (the nearby tab and its nearby-shop list): the
// search button brings in a bar with a product and a shop scope over the search display's results
// table, which lists the scope's remembered keywords while the user types, then the "searchs"
// results page by page. Both screens derive from this class and are the data source and delegate
// of their own table and of the results table; `searchState` decides what both show, and each
// screen answers the rows of its resting states (0 and 2) itself.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"
#include "platform/uikit/UITableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class NearbySearchViewController : public KXViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public UISearchBarDelegate,
                                   public UISearchDisplayDelegate,
                                   public KXViewControllerDelegate {
public:
    // searchState
    enum SearchState : int { kResting = 0, kHistory = 1, kWaiting = 2, kResults = 3 };
    // selectedIndexForCategoryWhenSearching
    enum SearchScope : long { kProductScope = 0, kShopScope = 1 };
    // The key this screen adds to a search's userInfo: which search an answer belongs to.
    static constexpr const char* kSearchGenerationKey = "searchGeneration";
    // Seconds the bar takes to fade in.
    static constexpr double kBarAnimation = 0.314;

    // ---- the bar ---------------------------------------------------------------------------------
    void setSearchBar();
    void willSearch(UIButton* sender);

    // ---- search bar and search display delegate -------------------------------------------------
    bool searchBarShouldBeginEditing(UISearchBar* searchBar) override;
    void searchBarTextDidBeginEditing(UISearchBar* searchBar) override;
    void searchBar_textDidChange(UISearchBar* searchBar, const std::string& searchText) override;
    void searchBar_selectedScopeButtonIndexDidChange(UISearchBar* searchBar, long selectedScope) override;
    void searchBarSearchButtonClicked(UISearchBar* searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController* controller) override;
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController* controller) override;
    void searchDisplayControllerWillEndSearch(UISearchDisplayController* controller) override;
    bool searchDisplayController_shouldReloadTableForSearchString(UISearchDisplayController* controller,
                                                                  const std::string& searchString) override;
    bool searchDisplayController_shouldReloadTableForSearchScope(UISearchDisplayController* controller,
                                                                 long searchOption) override;

    // ---- the request and its answers -----------------------------------------------------------------
    void sendSearchRequestThatIsMore(bool more);
    // The "searchs" branches of the screen's reply and failure handlers; an answer of a search the
    // user has left is dropped.
    void searchReplyArrived(const Value& userInfo, const Value& msg);
    void searchFailed(const Value& userInfo);
    void buttonClickedInSearchCell(UIButton* sender);

    // ---- rows of the search states (1 and 3); the screens answer states 0 and 2 -------------------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    // While results are shown: the next page when the user drags just past their end.
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    // ---- state, for the screens and for tests ------------------------------------------------------
    int searchState() const { return m_searchState; }
    void setSearchState(int state) { m_searchState = state; }
    long selectedIndexForCategoryWhenSearching() const { return m_selectedIndexForCategoryWhenSearching; }
    int pageForSearching() const { return m_pageForSearching; }
    const Value& dataSourceForHistory() const { return m_dataSourceForHistory; }
    const Value& dataSourceForSearching() const { return m_dataSourceForSearching; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<UISearchDisplayController>& searchDisplayController() const
    {
        return m_searchDisplayController;
    }
    std::shared_ptr<UITableView> resultsTable() const;

    // The slide of the application's navigation strip: out of sight (YES) or back (NO).
    virtual void setBarHided(bool hided);

protected:
    // The screen's own table, which the search moves out of sight while it is shown.
    virtual std::shared_ptr<UIView> contentTable() const = 0;
    // Pushes a page a result row opened, with this screen as its delegate.
    virtual void openSearchResultPage(const std::shared_ptr<KXViewController>& page);
    // Rows of the resting states (0 and 2), asked of the screen.
    virtual long restingRowCount(UITableView* tableView) = 0;
    virtual std::shared_ptr<UITableViewCell> restingCell(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    virtual void restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    // Empty cell for a row the current state does not list (the table asks before its reload).
    static std::shared_ptr<UITableViewCell> blankCell();
    void pushPage(const std::shared_ptr<UIViewController>& page);

private:
    void reloadResultsTable();
    void emptySearchRows();
    void showHistoryMatching(const std::string& text);
    bool isCurrentSearch(const Value& userInfo) const;

    std::shared_ptr<UISearchBar> m_searchBar;
    std::shared_ptr<UISearchDisplayController> m_searchDisplayController;
    int m_searchState = kResting;
    long m_selectedIndexForCategoryWhenSearching = kProductScope;
    int m_pageForSearching = 1;
    Value m_dataSourceForHistory = Value::array();
    Value m_dataSourceForSearching = Value::array();
    // Raised by every new search, scope change and cancel; an answer carrying an older number
    // belongs to a search the user has left.
    long m_searchGeneration = 0;
};
