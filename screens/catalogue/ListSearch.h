#pragma once
// The search a catalogue list offers over its own list: a search button in the title bar slides in
// a bar with a product and a shop scope; while the user types, the results table lists the
// remembered keywords of the scope that contain the text (the application-wide KeywordHistory,
// one marker file per keyword); the search key sends "searchs" and lists the results page by page,
// from the top, asking for the next page when the results are scrolled to their end (after a next
// page that failed or came back empty, only on the user's next drag). A failed search says so on
// the screen's loading overlay. A product result opens the item page, a shop result the shop
// page. Cancel brings the list back.
//
// The screen that offers it (the host) keeps its own list table and request centre. It builds the
// search once its list table is in its view, forwards its list table's rows to the search while a
// search is open (searchState() != 0), hands over the "searchs" replies and failures that passed
// its own checks, and pushes the pages the results open:
//
//   m_search = ListSearch::create(selfAs<Screen>(), self);   // in viewDidLoad, after the table
//   m_search->setSearchBar();
//   ... button action: m_search->willSearch(sender);
//   ... reply "searchs" with flag 1: m_search->searchReplyArrived(userInfo, msg);
//   ... "searchs" failure, or flag other than 1: m_search->searchFailed(userInfo);
//
// The results table's data source and delegate are the search itself.
#include "data/DataCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"
#include "platform/uikit/UITableView.h"

#include <memory>
#include <optional>
#include <string>

class KXTableView;
class KXViewController;
class UIButton;
class UIImageView;

// What the search needs of the screen that offers it.
struct ListSearchHost {
    virtual ~ListSearchHost() = default;
    // The screen's own list table, which leaves the screen to the right while the search is open.
    virtual std::shared_ptr<UIView> listTableForSearch() = 0;
    // The screen's title-strip index: it travels with every "searchs" request as
    // "selectedIndexForHorizontedMenu", which the screen compares with its replies.
    virtual int menuIndexForSearch() = 0;
    // Pushes the page a result opens (the item page or the shop page), with the screen as its
    // delegate, the way the screen pushes its own pages.
    virtual void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) = 0;
    // The bar has been called in, and cancel has put it away (the home tab slides its navigation
    // strip out and back).
    virtual void searchWillOpen() { }
    virtual void searchDidClose() { }
    // The user tapped the bar and its editing is allowed (after the search's own steps).
    virtual void searchWillBeginEditing() { }
    // A result's row and the page it opens; nothing: the search's own (a row's height is a rule).
    virtual std::shared_ptr<UITableViewCell> cellForSearchResult(UITableView& table, const Value& record)
    {
        (void)table;
        (void)record;
        return nullptr;
    }
    virtual std::shared_ptr<KXViewController> pageForSearchResult(const Value& record)
    {
        (void)record;
        return nullptr;
    }
};

// Where the home tab's search differs from the lists' search.
struct ListSearchRules {
    // The results table shows separators in the states 0 and 1 only (the lists); the home tab
    // sets its state without touching them.
    bool separatorsFollowState = true;
    // A failed search updates the results' label and reloads them (the home tab); the lists
    // leave the table as it was.
    bool reloadAfterFailure = false;
    // The next page is asked for while the results' end lies less than this many points
    // below the table's bottom edge (and less than 5 above it).
    double nextPageBandEnd = 5;
    // From system version 7 on: the home tab's look (clear bar tint, grey tint, the field's
    // own picture, the standard background removed) instead of the lists' bar picture.
    bool tintedBar = false;
    // The plain family's nearby screens: the search always sends `fixedType` ("1" products,
    // "3" shops) while the keyword history stays the product list.
    std::string fixedType;
    // The one scope of a bar without scope buttons (the plain lists: kProductScope or
    // kShopScope); -1 offers both.
    long onlyScope = -1;
    // The plain family's searches send neither "ver" nor "os".
    bool withoutVersion = false;
    // The height of a result row (and of a row while the results are awaited).
    double resultRowHeight = 61;
};

class ListSearch : public UISearchBarDelegate,
                   public UISearchDisplayDelegate,
                   public UITableViewDataSource,
                   public UITableViewDelegate,
                   public std::enable_shared_from_this<ListSearch> {
public:
    // searchState
    enum SearchState : int { kList = 0, kHistory = 1, kWaiting = 2, kResults = 3 };
    // selectedIndexForCategoryWhenSearching
    enum SearchScope : long { kProductScope = 0, kShopScope = 1 };

    // The key the search adds to the userInfo of its requests: which search a reply belongs to.
    static constexpr const char* kSearchGenerationKey = "searchGeneration";
    // Seconds the bar takes to fade in.
    static constexpr double kBarAnimation = 0.314;

    using Rules = ListSearchRules;

    // `screen` hosts the bar and the results table and lends its request centre; both are held weakly.
    static std::shared_ptr<ListSearch> create(const std::shared_ptr<KXViewController>& screen,
                                              std::weak_ptr<ListSearchHost> host, Rules rules = {});

    // Builds the bar (right of the screen, transparent) and the display controller over it. The
    // shops tab's bar is 88 points high.
    void setSearchBar(double height = 44);
    // The fixed bar of the plain family: in `parent` at `frame`, opaque, no scope buttons, the
    // tinted look from system version 7 on; cancel only empties it and closes the keyboard, and
    // the screen brings its list back itself.
    void setFixedSearchBar(const std::shared_ptr<UIView>& parent, CGRect frame);
    // The next results page is asked for once the results are dragged to within 5 points of their
    // end (either side); with `pastTheEndOnly` (the shops tab) only when pulled past it by less
    // than 5 points.
    void setNextPageOnlyPastTheEnd(bool pastTheEndOnly) { m_nextPageOnlyPastTheEnd = pastTheEndOnly; }
    // The title-bar search button: the bar comes in, the list leaves, the history is shown.
    void willSearch(UIButton* sender);
    // The state setter: the results table shows separator lines in the states 0 and 1 only.
    void setSearchState(int state);
    // Asks for the first results page (false) or the next one (true).
    void sendSearchRequestThatIsMore(bool more);
    // A history row's delete button; its tag is the row.
    void buttonClickedInSearchCell(UIButton* sender);

    // The screen's reply handler hands over a "searchs" reply with flag 1, and its failure handler
    // a failed one (or one whose flag is not 1). Answers of a search the user has left are dropped.
    void searchReplyArrived(const Value& userInfo, const Value& msg);
    void searchFailed(const Value& userInfo);

    // ---- the bar and the display controller -------------------------------------------------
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

    // ---- rows of the states 1 to 3 (the results table, and the list table while a search is open) ----
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    // In state 3: the next results page once the results are scrolled to their end.
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    // The user's drag: a next page that failed or came back empty may be asked for again.
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    // A list screen's scroll handling while it offers a search: in state 3 the search's own (the
    // next results page), otherwise the list's refresh header and load-more footer hear of it
    // (`point`: the offset where the last deceleration began).
    static void forwardListScroll(ListSearch* search, UIScrollView* scrollView, KXTableView* list, CGPoint point);

    // ---- state ---------------------------------------------------------------------------------
    int searchState() const { return m_searchState; }
    long selectedIndexForCategoryWhenSearching() const { return m_selectedIndexForCategoryWhenSearching; }
    int pageForSearching() const { return m_pageForSearching; }
    const Value& dataSourceForHistory() const { return m_dataSourceForHistory; }
    const Value& dataSourceForSearching() const { return m_dataSourceForSearching; }
    const std::shared_ptr<UISearchBar>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<UISearchDisplayController>& searchDisplayController() const
    {
        return m_searchDisplayController;
    }
    // The display controller's results table (null before setSearchBar).
    std::shared_ptr<UITableView> resultsTable() const;

protected:
    // A search of a subclass (a screen's own twin of the search) is made by the subclass's own
    // factory and tied to its screen here.
    static void attach(const std::shared_ptr<ListSearch>& search, const std::shared_ptr<KXViewController>& screen,
                       std::weak_ptr<ListSearchHost> host, Rules rules);
    // The picture under the bar and the display controller over it.
    void finishSearchBar(const std::shared_ptr<KXViewController>& screen, bool fitUnderlay = false);
    void makeBar(CGRect frame);
    // Before system version 7: the bar's own background gives way to the screen's picture.
    void removeStandardBackground();
    void reloadResultsTable();
    void emptySearchRows();
    void showHistoryMatching(const std::string& text);
    void updateResultLabel();
    bool isCurrentSearch(const Value& userInfo) const;
    // Every search starts at the top of its results: an offset left from an earlier search's
    // longer results would show the new rows' table scrolled past its end, empty.
    void scrollResultsToTop();
    // Takes the loading overlays off the results table.
    void hideOverlays(bool animated);
    std::shared_ptr<ListSearchHost> host() const { return m_host.lock(); }

    Rules m_rules;
    std::weak_ptr<KXViewController> m_screen;
    std::weak_ptr<ListSearchHost> m_host;
    std::shared_ptr<UISearchBar> m_searchBar;
    // The picture under the bar's own parts ("搜索-底色@2x").
    std::shared_ptr<UIImageView> m_barPicture;
    std::shared_ptr<UISearchDisplayController> m_searchDisplayController;
    int m_searchState = kList;
    long m_selectedIndexForCategoryWhenSearching = kProductScope;
    int m_pageForSearching = 1;
    Value m_dataSourceForHistory = Value::array();
    Value m_dataSourceForSearching = Value::array();
    // Raised by every new search, scope change and cancel; a "searchs" answer that carries an
    // older number belongs to a search the user has left and is dropped.
    long m_searchGeneration = 0;
    bool m_nextPageOnlyPastTheEnd = false;
    // A next page failed or came back empty: it is asked for again only on the user's next drag.
    // The results spring back from their end frame by frame afterwards, each frame inside the
    // band that asks, and would otherwise ask again on every one.
    bool m_nextPageAwaitsDrag = false;
    // The last answer of the current search was a failure (no "没有搜索结果" for it).
    bool m_lastAnswerFailed = false;
    bool m_fixedBar = false;
};
