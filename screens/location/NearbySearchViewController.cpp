// The search of the nearby screens. The results table and the screen's own table share this
// screen as data source and delegate; the search state decides which rows either shows.
#include "screens/location/NearbySearchViewController.h"

#include "app/AppDelegate.h"
#include "app/KeywordHistory.h"
#include "app/NavigationStrip.h"
#include "data/NSMutableArrayReverse.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISegmentedControl.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

KeywordScope scopeOf(long index)
{
    return index == NearbySearchViewController::kShopScope ? KeywordScope::Shop : KeywordScope::Product;
}

Value* keywordsOfApp()
{
    auto app = AppDelegate::shared();
    return app ? &app->keywords() : nullptr;
}

std::string textOf(const Value& v) { return v.is_string() ? v.get<std::string>() : value::description(v); }

CGSize sizeOf(const std::shared_ptr<UIImage>& image) { return image ? image->size() : CGSizeMake(0, 0); }

}  // namespace

std::shared_ptr<UITableView> NearbySearchViewController::resultsTable() const
{
    return m_searchDisplayController ? m_searchDisplayController->searchResultsTableView() : nullptr;
}

void NearbySearchViewController::reloadResultsTable()
{
    if (auto table = resultsTable())
        table->reloadData();
}

void NearbySearchViewController::emptySearchRows()
{
    m_dataSourceForSearching = Value::array();
    m_dataSourceForHistory = Value::array();
    reloadResultsTable();
}

void NearbySearchViewController::setBarHided(bool hided) { navigation_strip::slide(hided); }

void NearbySearchViewController::pushPage(const std::shared_ptr<UIViewController>& page)
{
    setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void NearbySearchViewController::openSearchResultPage(const std::shared_ptr<KXViewController>& page)
{
    page->setDelegate(selfAs<NearbySearchViewController>());
    pushPage(page);
}

std::shared_ptr<UITableViewCell> NearbySearchViewController::blankCell()
{
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "emptyCell");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

// ---- the bar ------------------------------------------------------------------------------------

void NearbySearchViewController::setSearchBar()
{
    auto self = selfAs<NearbySearchViewController>();
    const double viewWidth = view()->frame().size.width;
    auto barPicture = themedImageNamed("搜索@2x");
    m_searchBar = alloc<UISearchBar>();
    m_searchBar->initWithFrame(CGRectMake(viewWidth, 0, barPicture ? barPicture->size().width : viewWidth, 88));
    m_searchBar->setAlpha(0);
    m_searchBar->setAutocorrectionType(UITextAutocorrectionType::No);
    m_searchBar->setAutocapitalizationType(UITextAutocapitalizationType::None);
    m_searchBar->setPlaceholder(localized("搜索产品"));
    m_searchBar->setScopeButtonTitles({localized("搜索产品-homepage"), localized("搜索商铺-homepage")});
    m_searchBar->setShowsScopeBar(true);
    m_searchBar->setSelectedScopeButtonIndex(kProductScope);
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(self));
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
    m_searchDisplayController->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(self));
}

void NearbySearchViewController::willSearch(UIButton*)
{
    std::weak_ptr<UISearchBar> weakBar = m_searchBar;
    auto bar = m_searchBar;
    UIView::animateWithDuration_animations_completion(
        kBarAnimation, [bar] { bar->setAlpha(1); },
        [weakBar](bool) {
            if (auto b = weakBar.lock()) {
                CGRect frame = b->frame();
                frame.origin.x = 0;
                frame.size.height = 88;
                b->setFrame(frame);
            }
        });
    m_searchDisplayController->setActive_animated(true, true);
    if (auto table = contentTable()) {
        CGRect frame = table->frame();
        frame.origin.x = UIScreen::mainScreen().bounds().size.width;
        table->setFrame(frame);
    }
    setBarHided(true);
    m_searchState = kHistory;
}

// ---- editing, typing, scopes ----------------------------------------------------------------------

bool NearbySearchViewController::searchBarShouldBeginEditing(UISearchBar* searchBar)
{
    m_pageForSearching = 1;
    if (m_searchState == kResults)
        searchBar_textDidChange(searchBar, searchBar->text());
    m_searchState = kHistory;
    return true;
}

void NearbySearchViewController::searchBarTextDidBeginEditing(UISearchBar* searchBar)
{
    for (const auto& v : searchBar->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(v)) {
            button->setTitle_forState(localized("取消"), UIControlStateNormal);
        } else if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v)) {
            segments->setUserInteractionEnabled(true);
            segments->setEnabled(true);
            segments->setSelectedSegmentIndex(m_selectedIndexForCategoryWhenSearching);
        }
    }
}

void NearbySearchViewController::showHistoryMatching(const std::string& text)
{
    if (Value* keywords = keywordsOfApp())
        m_dataSourceForHistory = NSMutableArrayReverse::filtedMutableArrayByKeyword(
            KeywordHistory::list(*keywords, scopeOf(m_selectedIndexForCategoryWhenSearching)), text);
    reloadResultsTable();
}

void NearbySearchViewController::searchBar_textDidChange(UISearchBar* searchBar, const std::string& text)
{
    if (text.empty()) {
        // One blank keeps the results table on screen.
        searchBar->setText(" ");
        return;
    }
    m_searchState = kHistory;
    emptySearchRows();
    showHistoryMatching(text);
}

void NearbySearchViewController::searchBar_selectedScopeButtonIndexDidChange(UISearchBar* searchBar, long selectedScope)
{
    m_searchState = kHistory;
    m_pageForSearching = 1;
    ++m_searchGeneration;
    emptySearchRows();
    m_selectedIndexForCategoryWhenSearching = selectedScope;
    for (const auto& v : searchBar->subviews())
        if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v))
            segments->setSelectedSegmentIndex(selectedScope);
    showHistoryMatching(searchBar->text());
}

// ---- the search key and the history's delete buttons ---------------------------------------------------

void NearbySearchViewController::searchBarSearchButtonClicked(UISearchBar* searchBar)
{
    if (NSObjectAdditions::isEmpty(Value(searchBar->text())) || m_searchState == kWaiting)
        return;
    m_searchState = kWaiting;
    searchBar->resignFirstResponder();
    const std::string keyword = text::trim(searchBar->text());
    if (!keyword.empty())
        if (Value* keywords = keywordsOfApp())
            KeywordHistory::remember(*keywords, keyword, scopeOf(m_selectedIndexForCategoryWhenSearching));
    emptySearchRows();
    ++m_searchGeneration;
    m_pageForSearching = 1;
    sendSearchRequestThatIsMore(false);
}

void NearbySearchViewController::buttonClickedInSearchCell(UIButton* sender)
{
    auto table = resultsTable();
    tableView_accessoryButtonTappedForRowWithIndexPath(table.get(),
                                                       NSIndexPath::indexPathForRow_inSection(sender->tag(), 0));
}

void NearbySearchViewController::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                                    const NSIndexPath& indexPath)
{
    if (m_searchState != kHistory) {
        if (tableView)
            tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= m_dataSourceForHistory.size())
        return;
    const Value keyword = m_dataSourceForHistory[std::size_t(indexPath.row)];
    if (Value* keywords = keywordsOfApp())
        KeywordHistory::forget(*keywords, textOf(keyword), scopeOf(m_selectedIndexForCategoryWhenSearching));
    auto& rows = m_dataSourceForHistory;
    for (auto it = rows.begin(); it != rows.end();)
        it = *it == keyword ? rows.erase(it) : it + 1;
    reloadResultsTable();
}

// ---- the request and its answers ----------------------------------------------------------------------

bool NearbySearchViewController::isCurrentSearch(const Value& userInfo) const
{
    return userInfo.is_object() && userInfo.contains(kSearchGenerationKey) &&
           value::integerValue(userInfo[kSearchGenerationKey]) == m_searchGeneration;
}

void NearbySearchViewController::sendSearchRequestThatIsMore(bool more)
{
    m_searchState = kWaiting;
    logging::debug("serach.homepage.read.more.has.been.begin");
    searchDisplayControllerWillBeginSearch(m_searchDisplayController.get());
    ProgressHUD::showHUDAddedTo_animated(resultsTable(), true);
    const bool shops = m_selectedIndexForCategoryWhenSearching == kShopScope;
    PortalRequest request = PortalOperations::searchs(text::trim(m_searchBar->text()), shops ? "3" : "1",
                                                      more ? m_pageForSearching + 1 : m_pageForSearching, more);
    request.userInfo[kSearchGenerationKey] = m_searchGeneration;
    PortalOperations::send(*dataCenter(), request);
}

void NearbySearchViewController::searchReplyArrived(const Value& userInfo, const Value& msg)
{
    if (!isCurrentSearch(userInfo))
        return;
    m_searchState = kResults;
    const bool more = value::boolValue(NSObjectAdditions::objectForKey_inDictionary("more", userInfo));
    const Value list = msg.is_array() ? msg : Value::array();
    ProgressHUD::hideHUDForView_animated(resultsTable(), !list.empty());
    if (more) {
        if (!list.empty())
            ++m_pageForSearching;
    } else {
        m_dataSourceForSearching = Value::array();
    }
    for (const Value& record : list)
        m_dataSourceForSearching.push_back(record);
    searchDisplayControllerWillBeginSearch(m_searchDisplayController.get());
    reloadResultsTable();
}

void NearbySearchViewController::searchFailed(const Value& userInfo)
{
    if (!isCurrentSearch(userInfo))
        return;
    m_searchState = kResults;
    ProgressHUD::hideHUDForView_animated(resultsTable(), true);
    searchDisplayControllerWillBeginSearch(m_searchDisplayController.get());
    reloadResultsTable();
}

// ---- the display controller ------------------------------------------------------------------------------

void NearbySearchViewController::searchDisplayControllerWillBeginSearch(UISearchDisplayController*)
{
    auto table = resultsTable();
    if (!table)
        return;
    const std::string text =
        m_searchState == kResults && m_dataSourceForSearching.empty() ? localized("没有搜索结果") : std::string(" ");
    for (const auto& v : table->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(v))
            label->setText(text);
}

bool NearbySearchViewController::searchDisplayController_shouldReloadTableForSearchString(
    UISearchDisplayController* controller, const std::string&)
{
    searchDisplayControllerWillBeginSearch(controller);
    return true;
}

bool NearbySearchViewController::searchDisplayController_shouldReloadTableForSearchScope(
    UISearchDisplayController* controller, long)
{
    searchDisplayControllerWillBeginSearch(controller);
    return true;
}

void NearbySearchViewController::searchDisplayControllerDidBeginSearch(UISearchDisplayController*)
{
    m_searchBar->setText(" ");
}

void NearbySearchViewController::searchDisplayControllerWillEndSearch(UISearchDisplayController*)
{
    searchBarCancelButtonClicked(m_searchBar.get());
}

void NearbySearchViewController::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    m_searchState = kResting;
    m_pageForSearching = 1;
    ++m_searchGeneration;
    searchBar->setAlpha(0);
    CGRect barFrame = searchBar->frame();
    barFrame.origin.x = 320;
    searchBar->setFrame(barFrame);
    if (auto table = contentTable()) {
        CGRect frame = table->frame();
        frame.origin.x = 0;
        table->setFrame(frame);
    }
    setBarHided(false);
    emptySearchRows();
}

void NearbySearchViewController::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (m_searchState != kResults || !scrollView)
        return;
    const double offset = scrollView->contentOffset().y;
    const double content = scrollView->contentSize().height;
    const double height = scrollView->frame().size.height;
    const double past = content - offset - height;
    if (offset > 0 && content > height && past > -5 && past < 0)
        sendSearchRequestThatIsMore(true);
}

// ---- rows ----------------------------------------------------------------------------------------------

long NearbySearchViewController::tableView_numberOfRowsInSection(UITableView* tableView, long)
{
    switch (m_searchState) {
    case kHistory:
        return long(m_dataSourceForHistory.size());
    case kResults:
        return long(m_dataSourceForSearching.size());
    default:
        return restingRowCount(tableView);
    }
}

std::optional<double> NearbySearchViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return m_searchState == kHistory ? 37 : 61;
}

std::shared_ptr<UITableViewCell> NearbySearchViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                           const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    if (m_searchState == kResting || m_searchState == kWaiting)
        return restingCell(tableView, indexPath);
    if (m_searchState == kHistory && row < m_dataSourceForHistory.size()) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("keywordCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "keywordCell");
            auto picture = themedImageNamed("删除@2x");
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            const CGSize size = sizeOf(picture);
            button->setFrame(CGRectMake(0, 0, size.width, size.height));
            button->setBackgroundImage_forState(picture, UIControlStateNormal);
            button->addTarget_action_forControlEvents(selfAs<NearbySearchViewController>(),
                                                      &NearbySearchViewController::buttonClickedInSearchCell,
                                                      UIControlEventTouchUpInside);
            cell->setAccessoryView(button);
        }
        cell->accessoryView()->setTag(int(indexPath.row));
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setText(textOf(m_dataSourceForHistory[row]));
        cell->setBackgroundColor(UIColor::clearColor());
        return cell;
    }
    if (m_searchState == kResults && row < m_dataSourceForSearching.size()) {
        const Value& record = m_dataSourceForSearching[row];
        std::shared_ptr<UITableViewCell> cell;
        if (m_selectedIndexForCategoryWhenSearching == kShopScope) {
            auto shopCell = std::dynamic_pointer_cast<ShopCell>(tableView->dequeueReusableCellWithIdentifier("shopCell"));
            if (!shopCell) {
                shopCell = alloc<ShopCell>();
                shopCell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, "shopCell");
            }
            // A shop found by the search: no address and no distance.
            shopCell->showRecord(record);
            shopCell->lAddress()->setText("");
            shopCell->distance()->setText("");
            auto arrow = alloc<UIImageView>();
            arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
            shopCell->setAccessoryView(arrow);
            cell = shopCell;
        } else {
            auto productCell =
                std::dynamic_pointer_cast<ProductCell>(tableView->dequeueReusableCellWithIdentifier("supplyCell"));
            if (!productCell) {
                productCell = alloc<ProductCell>();
                productCell->initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle::Default, "supplyCell");
            }
            productCell->showRecord(record);
            cell = productCell;
        }
        cell->setBackgroundColor(UIColor::clearColor());
        return cell;
    }
    return blankCell();
}

void NearbySearchViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (m_searchState == kResting || m_searchState == kWaiting) {
        restingRowTapped(tableView, indexPath);
        return;
    }
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    const std::size_t row = std::size_t(indexPath.row);
    if (m_searchState == kHistory) {
        if (row >= m_dataSourceForHistory.size())
            return;
        m_searchBar->setText(textOf(m_dataSourceForHistory[row]));
        searchBarSearchButtonClicked(m_searchBar.get());
        return;
    }
    if (row >= m_dataSourceForSearching.size())
        return;
    const Value& record = m_dataSourceForSearching[row];
    if (m_selectedIndexForCategoryWhenSearching == kShopScope) {
        auto page = alloc<ShopViewController_Shop>();
        page->initWithShop(record);
        openSearchResultPage(page);
    } else {
        auto page = alloc<DetailViewController_Shop>();
        page->initWithType_detail(DetailTypeProduct, record);
        openSearchResultPage(page);
    }
}
