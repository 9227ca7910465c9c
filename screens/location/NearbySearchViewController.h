#pragma once
// What the nearby screens (the nearby tab and its nearby-shop list) share in offering the list
// search (ListSearch) over the whole portal: the search button brings the bar in and slides the
// navigation strip away, cancel brings both back; while a search is open the screen's own table
// shows what the search shows (the keyword history, nothing while a request is under way, the
// results); the search's pages are pushed with the screen as their delegate. Each screen answers
// the rows of its own list (searchState 0) itself.
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/catalogue/ListSearch.h"
#include "ui/KXViewController.h"

#include <memory>

class NearbySearchViewController : public KXViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public ListSearchHost,
                                   public KXViewControllerDelegate {
public:
    // The title view's search button.
    void willSearch(UIButton* sender);
    // The search, once the screen's view is loaded (null before).
    const std::shared_ptr<ListSearch>& search() const { return m_search; }
    // 0 (the screen's own list) while there is no search.
    int searchState() const { return m_search ? m_search->searchState() : ListSearch::kList; }

    // The slide of the application's navigation strip: out of sight (YES) or back (NO).
    virtual void setBarHided(bool hided);

    // ---- ListSearchHost ------------------------------------------------------------------------
    int menuIndexForSearch() override { return -1; }  // the nearby screens have no title strip
    void openPageOfSearchResult(const std::shared_ptr<KXViewController>& page) override;
    void searchDidClose() override { setBarHided(false); }

    // ---- the screen's own table: its list at rest, the search's rows while one is open ------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;

protected:
    // Builds the search over the screen's view (its table must be in place).
    void setSearchBar();
    // The plain family's search: a bar that stays in `parent` at `frame`, without scope buttons,
    // always asking for `type` ("1" products, "3" shops) with the product keyword history; its
    // result rows are `resultRowHeight` high.
    void setFixedSearchBar(const std::string& type, const std::shared_ptr<UIView>& parent, CGRect frame,
                           double resultRowHeight);
    // Height of a row of the screen's own list.
    virtual double restingRowHeight() { return 61; }
    // The plain family's row of a shop found by the search: a plain-look shop row with its first
    // picture and the arrow accessory.
    static std::shared_ptr<UITableViewCell> plainShopResultCell(UITableView& table, const Value& record);
    // The plain family's shop page for a ShopRecord; the live one while the plain page has no maker.
    static std::shared_ptr<KXViewController> plainShopPage(const Value& shop);
    void pushPage(const std::shared_ptr<UIViewController>& page);
    // The rows of the screen's own list.
    virtual long restingRowCount(UITableView* tableView) = 0;
    virtual std::shared_ptr<UITableViewCell> restingCell(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    virtual void restingRowTapped(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    // Empty cell for a row the current state does not list (the table asks before its reload).
    static std::shared_ptr<UITableViewCell> blankCell();

private:
    bool searching() const { return searchState() != ListSearch::kList; }

    std::shared_ptr<ListSearch> m_search;
};
