#pragma once
// Runs a search over a screen: while active, the bar shows its cancel button, a
// dimming veil covers the screen's content under the bar, and a results table of
// its own (with its own data source and delegate) covers the content whenever the
// bar's text is not empty; with an empty text the veil shows instead (screens put
// " " into the bar to show the table at once).
//
// Its delegate hears will-begin and did-begin (after the 0.25-second animation)
// when it becomes active, will-end and did-end when it stops, and is asked
// should-reload for every text or scope change; the table reloads when it answers
// yes (or has no delegate). Editing in the bar makes it active; the bar's cancel
// button ends it.

#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"

#include <memory>
#include <string>

class UISearchDisplayController;
class UIViewController;

struct UISearchDisplayDelegate {
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController*) { }
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController*) { }
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController*) { }
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController*) { }
    virtual bool searchDisplayController_shouldReloadTableForSearchString(UISearchDisplayController*,
                                                                          const std::string& searchString)
    {
        (void)searchString;
        return true;
    }
    virtual bool searchDisplayController_shouldReloadTableForSearchScope(UISearchDisplayController*, long searchOption)
    {
        (void)searchOption;
        return true;
    }
    virtual void searchDisplayController_didLoadSearchResultsTableView(UISearchDisplayController*, UITableView*) { }
};

class UISearchDisplayController : public UISearchBar::Observer,
                                  public std::enable_shared_from_this<UISearchDisplayController> {
public:
    // The bar is held strongly, the screen weakly.
    void initWithSearchBar_contentsController(std::shared_ptr<UISearchBar> searchBar,
                                              std::weak_ptr<UIViewController> contentsController);

    std::shared_ptr<UISearchBar> searchBar() const { return m_bar; }
    std::shared_ptr<UIViewController> searchContentsController() const { return m_contents.lock(); }
    // Made on first use; a plain table with a UILabel of its own for "no results" texts.
    std::shared_ptr<UITableView> searchResultsTableView();
    std::shared_ptr<UILabel> noResultsLabel();

    std::shared_ptr<UITableViewDataSource> searchResultsDataSource() const { return m_resultsDataSource.lock(); }
    void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    std::shared_ptr<UITableViewDelegate> searchResultsDelegate() const { return m_resultsDelegate.lock(); }
    void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);
    std::shared_ptr<UISearchDisplayDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isActive() const { return m_active; }
    void setActive(bool active) { setActive_animated(active, false); }
    void setActive_animated(bool active, bool animated);
    // Whether the results table is on screen now.
    bool isShowingResultsTable() const;
    std::shared_ptr<UIView> dimmingView() const { return m_dimming; }

    static constexpr double kAnimationDuration = 0.25;

    // UISearchBar::Observer
    void searchBarDidBeginEditing(UISearchBar*) override;
    void searchBarTextDidChange(UISearchBar*) override;
    void searchBarScopeDidChange(UISearchBar*) override;
    void searchBarCancelled(UISearchBar*) override;

private:
    void updateResultsVisibility();
    CGRect contentFrameBelowBar() const;
    std::shared_ptr<UIView> hostView() const;

    std::shared_ptr<UISearchBar> m_bar;
    std::weak_ptr<UIViewController> m_contents;
    std::weak_ptr<UITableViewDataSource> m_resultsDataSource;
    std::weak_ptr<UITableViewDelegate> m_resultsDelegate;
    std::weak_ptr<UISearchDisplayDelegate> m_delegate;
    std::shared_ptr<UITableView> m_table;
    std::shared_ptr<UILabel> m_noResults;
    std::shared_ptr<UIView> m_dimming;
    bool m_active = false;
    unsigned m_generation = 0;
};
