// The shops tab's search bar: the search button beside the title strip fades in an 88-point bar
// with a product and a shop scope and moves the list out to the right; cancel puts the bar away
// and the list back. `searchState` tells both tables which rows they show.
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"
#include "screens/catalogue/CatalogueLists.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

constexpr double kBarAnimation = 0.314;

}  // namespace

// The search bar's and the search display's delegate: hands every call to the screen while it lives.
struct ShopsViewController_Shop::SearchDelegate : UISearchBarDelegate, UISearchDisplayDelegate {
    using Shops = ShopsViewController_Shop;
    explicit SearchDelegate(std::weak_ptr<Shops> screen) : screen(std::move(screen)) {}
    std::weak_ptr<Shops> screen;

    void searchBarCancelButtonClicked(UISearchBar* b) override
    {
        if (auto s = screen.lock())
            s->searchBarCancelButtonClicked(b);
    }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController* c) override
    {
        if (auto s = screen.lock())
            s->searchDisplayControllerWillEndSearch(c);
    }
};

std::shared_ptr<UITableView> ShopsViewController_Shop::resultsTable() const
{
    return m_searchDisplayController ? m_searchDisplayController->searchResultsTableView() : nullptr;
}

void ShopsViewController_Shop::setSearchBar()
{
    auto self = selfAs<ShopsViewController_Shop>();
    m_searchDelegate = std::make_shared<SearchDelegate>(self);
    const double viewWidth = view()->frame().size.width;
    auto barPicture = themedImageNamed("搜索@2x");
    const double width = barPicture ? barPicture->size().width : viewWidth;
    // Two rows: the field and, under it, the scope bar.
    m_searchBar = alloc<UISearchBar>();
    m_searchBar->initWithFrame(CGRectMake(viewWidth, 0, width, kSearchBarHeight));
    m_searchBar->setAlpha(0);
    m_searchBar->setAutocorrectionType(UITextAutocorrectionType::No);
    m_searchBar->setAutocapitalizationType(UITextAutocapitalizationType::None);
    m_searchBar->setBarStyle(UIBarStyle::Default);
    m_searchBar->setPlaceholder(localized("搜索产品"));
    m_searchBar->setDelegate(m_searchDelegate);
    m_searchBar->setScopeButtonTitles({localized("搜索产品-homepage"), localized("搜索商铺-homepage")});
    m_searchBar->setShowsScopeBar(true);
    m_searchBar->setSelectedScopeButtonIndex(0);
    view()->addSubview(m_searchBar);

    if (UIDevice::currentDevice().systemVersionFloat() >= 7.0) {
        m_searchBar->setBackgroundImage_forBarPosition_barMetrics(UIImage::imageNamed("搜索-底色@2x"), UIBarPosition::Top,
                                                                  UIBarMetrics::DefaultPrompt);
        CGRect frame = m_searchBar->frame();
        frame.origin.y = 20;
        m_searchBar->setFrame(frame);
        m_searchBar->setScopeBarBackgroundImage(UIImage::imageNamed("搜索-底色-分段选择@2x"));
    } else {
        if (!m_searchBar->subviews().empty())
            m_searchBar->subviews().front()->removeFromSuperview();
        for (const auto& v : m_searchBar->subviews())
            if (std::dynamic_pointer_cast<UISearchBarBackground>(v)) {
                v->removeFromSuperview();
                break;
            }
    }
    auto underlay = alloc<UIImageView>();
    underlay->initWithImage(themedImageNamed("搜索-底色@2x"));
    m_searchBar->insertSubview_atIndex(underlay, 0);
    m_searchBar->setBackgroundColor(UIColor::clearColor());

    m_searchDisplayController = std::make_shared<UISearchDisplayController>();
    m_searchDisplayController->initWithSearchBar_contentsController(m_searchBar, self);
    auto results = m_searchDisplayController->searchResultsTableView();
    results->setBackgroundColor(UIColor::clearColor());
    results->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_searchDisplayController->setSearchResultsDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_searchDisplayController->setSearchResultsDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_searchDisplayController->setDelegate(m_searchDelegate);
}

void ShopsViewController_Shop::willSearch(UIButton*)
{
    std::weak_ptr<UISearchBar> weakBar = m_searchBar;
    auto bar = m_searchBar;
    UIView::animateWithDuration_animations_completion(
        kBarAnimation, [bar] { bar->setAlpha(1); },
        [weakBar](bool) {
            if (auto b = weakBar.lock()) {
                CGRect frame = b->frame();
                frame.origin.x = 0;
                frame.size.height = kSearchBarHeight;
                b->setFrame(frame);
            }
        });
    m_searchDisplayController->setActive_animated(true, true);
    CGRect frame = m_tableView->frame();
    frame.origin.x = UIScreen::mainScreen().bounds().size.width;
    m_tableView->setFrame(frame);
    setBarHided(true);
    // Set directly: the results table keeps its separator style.
    m_searchState = kHistory;
}

void ShopsViewController_Shop::setSearchState(int state)
{
    if (state == m_searchState)
        return;
    m_searchState = state;
    if (auto table = resultsTable())
        table->setSeparatorStyle(state == kResting || state == kHistory ? UITableViewCellSeparatorStyle::SingleLine
                                                                        : UITableViewCellSeparatorStyle::None);
}

void ShopsViewController_Shop::searchDisplayControllerWillEndSearch(UISearchDisplayController*)
{
    searchBarCancelButtonClicked(m_searchBar.get());
}

void ShopsViewController_Shop::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    setSearchState(kResting);
    if (searchBar) {
        searchBar->setAlpha(0);
        CGRect barFrame = searchBar->frame();
        barFrame.origin.x = 320;
        searchBar->setFrame(barFrame);
    }
    CGRect tableFrame = m_tableView->frame();
    tableFrame.origin.x = 0;
    m_tableView->setFrame(tableFrame);
    setBarHided(false);
    if (auto table = resultsTable())
        table->reloadData();
}

// ---- rows of both tables ---------------------------------------------------------------------------------

long ShopsViewController_Shop::tableView_numberOfRowsInSection(UITableView* tableView, long)
{
    // The list table always answers from the shop list, so it is right whenever it shows again.
    if (tableView == m_tableView.get() || m_searchState == kResting)
        return long(catalogue_lists::count(m_dataSourceForShops));
    return 0;
}

std::shared_ptr<UITableViewCell> ShopsViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                          const NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ShopCell>(tableView->dequeueReusableCellWithIdentifier(ShopCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<ShopCell>();
        cell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, ShopCell::kReuseIdentifier);
    }
    const std::size_t row = std::size_t(indexPath.row);
    cell->showRecord(row < catalogue_lists::count(m_dataSourceForShops) ? m_dataSourceForShops[row] : Value::object());
    return cell;
}

void ShopsViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (tableView == m_tableView.get() || m_searchState == kResting) {
        if (row < catalogue_lists::count(m_dataSourceForShops))
            pushShopPage(m_dataSourceForShops[row]);
    }
}

void ShopsViewController_Shop::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                 const NSIndexPath& indexPath)
{
    if (m_searchState != kHistory && tableView)
        tableView_didSelectRowAtIndexPath(tableView, indexPath);
}

void ShopsViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (!scrollView || !m_tableView)
        return;
    if (m_searchState != kResults)
        catalogue_lists::scrollDidMove(*m_tableView, m_point, *scrollView);
}
