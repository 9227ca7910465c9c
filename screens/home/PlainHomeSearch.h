#pragma once
// The plain home screen's search: the home tab's search (ListSearch) with the plain family's
// differences. The bar stays at the top of the screen and the search begins with a tap on it;
// beginning shows the scope bar and hides the home table, cancel puts both back without moving
// any frame; the requests go without "ver" and "os"; result rows have the plain look (product
// rows 80 points with the favourite count, shop rows 95 points) and open the plain pages.
#include "screens/catalogue/ListSearch.h"

class HomepageViewController;

class PlainHomeSearch : public ListSearch {
public:
    static std::shared_ptr<PlainHomeSearch> create(const std::shared_ptr<HomepageViewController>& screen,
                                                   std::weak_ptr<ListSearchHost> host);
    // The bar at the top of the screen, shown, one row high (0, 0, width, 44) while no search is
    // open: the scope row under the field is there only while the user searches.
    void setHomeSearchBar();

    bool searchBarShouldBeginEditing(UISearchBar* searchBar) override;
    void searchBarTextDidBeginEditing(UISearchBar* searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    // The scope row with its two buttons, and the bar two rows high with it (the results start
    // below it), or neither and the bar one row high.
    void setScopes(bool shown);
    // Every image view inside the bar's segmented controls shows `image` (null: none).
    void setSegmentPictures(const std::shared_ptr<UIImage>& image);
    std::weak_ptr<HomepageViewController> m_home;
};
