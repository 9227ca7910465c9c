/*
 * Fits the inherited list search to the plain home screen, whose bar stays in view between
 * searches. Beginning to edit shows the scope row, lets ListSearch start and hides the home table;
 * cancel undoes this in its own way, without calling the inherited cancel. Result rows are drawn
 * and opened here according to the chosen scope, and the remaining rows go to ListSearch. The
 * search state, scope and result list are shared with the base class, so the row methods read them
 * afresh on each call.
 */
#include "screens/home/PlainHomeSearch.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "screens/home/HomepageViewController.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ProductCell.h"
#include "ui/SearchRows.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"
#include "ui/ViewFrame.h"

namespace {

ListSearchRules plainRules()
{
    ListSearchRules rules;
    rules.separatorsFollowState = false;
    rules.reloadAfterFailure = true;
    rules.nextPageBandEnd = 0;
    rules.tintedBar = true;
    rules.withoutVersion = true;
    return rules;
}

// Walks the view tree depth first. The flag turns true at a segmented control and stays true for
// everything beneath it, so image views elsewhere in the bar, such as its background picture, are
// passed over.
void collectSegmentPictures(UIView& view, std::vector<std::shared_ptr<UIImageView>>& out, bool inside)
{
    for (const auto& subview : view.subviews()) {
        const bool segments = inside || std::dynamic_pointer_cast<UISegmentedControl>(subview) != nullptr;
        if (segments)
            if (auto picture = std::dynamic_pointer_cast<UIImageView>(subview))
                out.push_back(picture);
        collectSegmentPictures(*subview, out, segments);
    }
}

}  // namespace

std::shared_ptr<PlainHomeSearch> PlainHomeSearch::create(const std::shared_ptr<HomepageViewController>& screen,
                                                         std::weak_ptr<ListSearchHost> host)
{
    auto search = std::make_shared<PlainHomeSearch>();
    attach(search, screen, std::move(host), plainRules());
    // This reference is weak, so it does not keep the screen alive; each use locks it and skips
    // the screen's part if it has gone.
    search->m_home = screen;
    return search;
}

void PlainHomeSearch::setHomeSearchBar()
{
    setSearchBar();
    if (!m_searchBar)
        return;
    // Whatever place and alpha the inherited set-up leaves, the bar ends at the left edge and
    // fully opaque, with the scope row closed.
    setX(*m_searchBar, 0);
    m_searchBar->setAlpha(1);
    setScopes(false);
}

void PlainHomeSearch::setScopes(bool shown)
{
    auto bar = searchBar();
    if (!bar)
        return;
    if (shown)
        bar->setScopeButtonTitles({localized("搜索产品-homepage"), localized("搜索商铺-homepage")});
    else
        bar->setScopeButtonTitles({});
    bar->setShowsScopeBar(shown);
    CGRect frame = bar->frame();
    // With a row of 44 points the bar is 88 high with the scope row and 44 without it. The new
    // frame must be set before the background picture copies the bar's bounds, or the picture
    // would keep the former height.
    frame.size.height = (shown ? 2 : 1) * UISearchBar::kRowHeight;
    bar->setFrame(frame);
    // The picture fills the bar as it is, not the grid under it.
    if (m_barPicture)
        m_barPicture->setFrame(bar->bounds());
}

// Looks the image views up anew on each call, so it reaches only those present at that moment.
// Call it while the scope row is shown.
void PlainHomeSearch::setSegmentPictures(const std::shared_ptr<UIImage>& image)
{
    auto bar = searchBar();
    if (!bar)
        return;
    std::vector<std::shared_ptr<UIImageView>> pictures;
    collectSegmentPictures(*bar, pictures, false);
    for (auto& picture : pictures)
        picture->setImage(image);
}

bool PlainHomeSearch::searchBarShouldBeginEditing(UISearchBar* searchBar)
{
    // The scope row comes first, so the bar already has its full height when the inherited search
    // begins. The inherited answer on whether editing may start is returned unchanged.
    setScopes(true);
    const bool begin = ListSearch::searchBarShouldBeginEditing(searchBar);
    if (auto home = m_home.lock())
        home->setHomeTableShown(false);
    return begin;
}

void PlainHomeSearch::searchBarTextDidBeginEditing(UISearchBar* searchBar)
{
    ListSearch::searchBarTextDidBeginEditing(searchBar);
    setSegmentPictures(themedImageNamed("搜索-底色-分段选择@2x"));
}

void PlainHomeSearch::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    // The bar stays where it is: no frame moves, only the state and the rows go back.
    setSearchState(kList);
    // The next search starts again from the first page, and the raised generation lets work that
    // remembers the earlier number be told apart from it.
    m_pageForSearching = 1;
    ++m_searchGeneration;
    if (searchBar) {
        searchBar->setText("");
        searchBar->resignFirstResponder();
    }
    hideOverlays(false);
    emptySearchRows();
    // The segment pictures are cleared before the scope row is closed below, while its segments
    // can still be found in the bar.
    setSegmentPictures(nullptr);
    if (auto home = m_home.lock())
        home->setHomeTableShown(true);
    setScopes(false);
}

// Neither argument is read: the state and scope alone decide, so all rows of a table share one
// height at a given time.
std::optional<double> PlainHomeSearch::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    switch (searchState()) {
    case kHistory: return 37.0;
    case kResults:
        return selectedIndexForCategoryWhenSearching() == kShopScope ? ShopCell::kPlainHeight
                                                                     : ProductCell::kPlainHeight;
    default: return 80.0;
    }
}

std::shared_ptr<UITableViewCell> PlainHomeSearch::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                  const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    const int state = searchState();
    // Waiting counts as well, so records already loaded stay visible while a request runs. With 20
    // records, rows 0 to 19 are drawn here and row 20 goes to ListSearch. A negative row becomes a
    // huge unsigned number and also fails the bound.
    if ((state == kResults || state == kWaiting) && row < dataSourceForSearching().size()) {
        const bool shops = selectedIndexForCategoryWhenSearching() == kShopScope;
        auto cell = search_rows::resultCell(*tableView, dataSourceForSearching()[row], shops, true);
        // A cell that already carries an accessory keeps it, so the arrow is not built twice.
        if (shops && !cell->accessoryView()) {
            auto arrow = alloc<UIImageView>();
            arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
            cell->setAccessoryView(arrow);
        }
        return cell;
    }
    return ListSearch::tableView_cellForRowAtIndexPath(tableView, indexPath);
}

void PlainHomeSearch::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    // Taps in the history, while waiting, or on a row past the records belong to ListSearch, which
    // then handles the whole tap; the deselection below is for result rows only.
    if (searchState() != kResults || row >= dataSourceForSearching().size()) {
        ListSearch::tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    auto home = m_home.lock();
    if (!home)
        return;
    // This refers into the shared result list, so the page is built from it before the screen is
    // asked to open anything.
    const Value& record = dataSourceForSearching()[row];
    const bool shops = selectedIndexForCategoryWhenSearching() == kShopScope;
    std::shared_ptr<UIViewController> page =
        shops ? plain_pages::makeShopPage(record) : plain_pages::makeItemPage(DetailTypeProduct, record);
    if (!page) {
        // Until the plain pages are registered, the live family's pages serve.
        if (shops) {
            auto live = alloc<ShopViewController_Shop>();
            live->initWithShop(record);
            page = live;
        } else {
            auto live = alloc<DetailViewController_Shop>();
            live->initWithType_detail(DetailTypeProduct, record);
            page = live;
        }
    }
    home->openResultPage(page);
}
