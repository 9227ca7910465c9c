// The home tab's search: the search button brings in a bar with a product and a shop scope and
// the search display's results table over the screen. While the user types, the table lists the
// remembered keywords of the scope that contain the text, each with a delete button; the search
// key sends "searchs" and lists the results page by page, asking for the next page when the user
// drags past the end. Searched keywords are remembered; a deleted one is forgotten.
#include "app/AppDelegate.h"
#include "app/KeywordHistory.h"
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
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISearchDisplayController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

constexpr double kBarAnimation = 0.314;

KeywordScope scopeOf(long index)
{
    return index == HomepageViewController_Shop_Template2::kShopScope ? KeywordScope::Shop : KeywordScope::Product;
}

Value* keywordsOfApp()
{
    auto app = AppDelegate::shared();
    return app ? &app->keywords() : nullptr;
}


// Takes every loading overlay off the results table. Each request shows one of its own, so after
// a next-page request or a search the user left there may be more than one; the one that
// hideHUDForView finds is only the last.
void hideSearchOverlays(const std::shared_ptr<UIView>& table, bool animated)
{
    if (!table)
        return;
    for (const auto& v : table->subviews()) {
        if (v->tag() != ProgressHUD::kSearchOverlayTag)
            continue;
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(v)) {
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(animated);
        }
    }
}

}  // namespace

// The search bar's and the search display's delegate: hands every call to the screen while it lives.
struct HomepageViewController_Shop_Template2::SearchDelegate : UISearchBarDelegate, UISearchDisplayDelegate {
    using Home = HomepageViewController_Shop_Template2;
    explicit SearchDelegate(std::weak_ptr<Home> screen) : screen(std::move(screen)) {}
    std::weak_ptr<Home> screen;

    // Calls `member` on the screen; `gone` is the answer once the screen has gone.
    template <class R, class... Params, class... Args>
    R call(R (Home::*member)(Params...), R gone, Args&&... args)
    {
        auto s = screen.lock();
        return s ? ((*s).*member)(std::forward<Args>(args)...) : gone;
    }
    template <class... Params, class... Args>
    void call(void (Home::*member)(Params...), Args&&... args)
    {
        if (auto s = screen.lock())
            ((*s).*member)(std::forward<Args>(args)...);
    }

    bool searchBarShouldBeginEditing(UISearchBar* b) override { return call(&Home::searchBarShouldBeginEditing, true, b); }
    void searchBarTextDidBeginEditing(UISearchBar* b) override { call(&Home::searchBarTextDidBeginEditing, b); }
    void searchBar_textDidChange(UISearchBar* b, const std::string& t) override { call(&Home::searchBar_textDidChange, b, t); }
    void searchBar_selectedScopeButtonIndexDidChange(UISearchBar* b, long i) override
    {
        call(&Home::searchBar_selectedScopeButtonIndexDidChange, b, i);
    }
    void searchBarSearchButtonClicked(UISearchBar* b) override { call(&Home::searchBarSearchButtonClicked, b); }
    void searchBarCancelButtonClicked(UISearchBar* b) override { call(&Home::searchBarCancelButtonClicked, b); }
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController* c) override
    {
        call(&Home::searchDisplayControllerWillBeginSearch, c);
    }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController* c) override
    {
        call(&Home::searchDisplayControllerDidBeginSearch, c);
    }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController* c) override
    {
        call(&Home::searchDisplayControllerWillEndSearch, c);
    }
    bool searchDisplayController_shouldReloadTableForSearchString(UISearchDisplayController* c,
                                                                  const std::string& t) override
    {
        return call(&Home::searchDisplayController_shouldReloadTableForSearchString, true, c, t);
    }
    bool searchDisplayController_shouldReloadTableForSearchScope(UISearchDisplayController* c, long i) override
    {
        return call(&Home::searchDisplayController_shouldReloadTableForSearchScope, true, c, i);
    }
};

std::shared_ptr<UITableView> HomepageViewController_Shop_Template2::resultsTable() const
{
    return m_searchDisplayController ? m_searchDisplayController->searchResultsTableView() : nullptr;
}

void HomepageViewController_Shop_Template2::reloadResultsTable()
{
    if (auto table = resultsTable())
        table->reloadData();
}

void HomepageViewController_Shop_Template2::emptySearchRows()
{
    m_dataSourceForSearching = Value::array();
    m_dataSourceForHistory = Value::array();
    reloadResultsTable();
}

std::string HomepageViewController_Shop_Template2::currentScopeKey() const
{
    return KeywordHistory::keyFor(scopeOf(m_selectedIndexForCategoryWhenSearching));
}

// ---- S1. the bar --------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::setSearchBar()
{
    auto self = selfAs<HomepageViewController_Shop_Template2>();
    m_searchDelegate = std::make_shared<SearchDelegate>(self);
    const double viewWidth = view()->frame().size.width;
    auto barPicture = themedImageNamed("搜索@2x");
    const double width = barPicture ? barPicture->size().width : viewWidth;
    m_searchBar = alloc<UISearchBar>();
    m_searchBar->initWithFrame(CGRectMake(viewWidth, 0, width, 44));
    m_searchBar->setAlpha(0);
    m_searchBar->setAutocorrectionType(UITextAutocorrectionType::No);
    m_searchBar->setAutocapitalizationType(UITextAutocapitalizationType::None);
    m_searchBar->setPlaceholder(localized("搜索产品"));
    m_searchBar->setDelegate(m_searchDelegate);
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchBar->setScopeButtonTitles({localized("搜索产品-homepage"), localized("搜索商铺-homepage")});
    m_searchBar->setShowsScopeBar(true);
    m_searchBar->setSelectedScopeButtonIndex(kProductScope);
    view()->addSubview(m_searchBar);

    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    if (seven) {
        CGRect frame = m_searchBar->frame();
        frame.origin.y = 20;
        m_searchBar->setFrame(frame);
        m_searchBar->setScopeBarBackgroundImage(UIImage::imageNamed("搜索-底色-分段选择@2x"));
        m_searchBar->setBarTintColor(UIColor::clearColor());
        m_searchBar->setTintColor(UIColor::grayColor());
        m_searchBar->setSearchFieldBackgroundImage_forState(UIImage::imageNamed("搜索-输入框"), UIControlStateNormal);
    }
    // The bar's own background gives way to the home screen's picture.
    auto firstOfClassIn = [](const std::shared_ptr<UIView>& parent) -> std::shared_ptr<UIView> {
        if (parent)
            for (const auto& v : parent->subviews())
                if (std::dynamic_pointer_cast<UISearchBarBackground>(v))
                    return v;
        return nullptr;
    };
    if (!seven) {
        if (!m_searchBar->subviews().empty())
            m_searchBar->subviews().front()->removeFromSuperview();
        if (auto background = firstOfClassIn(m_searchBar))
            background->removeFromSuperview();
    } else if (!m_searchBar->subviews().empty()) {
        if (auto background = firstOfClassIn(m_searchBar->subviews().front()))
            background->removeFromSuperview();
    }
    auto underlay = alloc<UIImageView>();
    underlay->initWithImage(themedImageNamed("搜索-底色@2x"));
    m_searchBar->insertSubview_atIndex(underlay, 0);

    m_searchDisplayController = std::make_shared<UISearchDisplayController>();
    m_searchDisplayController->initWithSearchBar_contentsController(m_searchBar, self);
    auto results = m_searchDisplayController->searchResultsTableView();
    results->setBackgroundColor(UIColor::clearColor());
    results->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_searchDisplayController->setSearchResultsDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_searchDisplayController->setSearchResultsDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_searchDisplayController->setDelegate(m_searchDelegate);
}

// ---- S2 to S6. starting, typing, scopes ---------------------------------------------------------------

void HomepageViewController_Shop_Template2::willSearch(UIButton*)
{
    std::weak_ptr<UISearchBar> weakBar = m_searchBar;
    auto bar = m_searchBar;
    UIView::animateWithDuration_animations_completion(
        kBarAnimation, [bar] { bar->setAlpha(1); },
        [weakBar](bool) {
            if (auto b = weakBar.lock()) {
                CGRect frame = b->frame();
                frame.origin.x = 0;
                b->setFrame(frame);
            }
        });
    m_searchDisplayController->setActive_animated(true, true);
    CGRect frame = m_tableView->frame();
    frame.origin.x = UIScreen::mainScreen().bounds().size.width;
    m_tableView->setFrame(frame);
    setBarHided(true);
    m_searchState = kHistory;
}

bool HomepageViewController_Shop_Template2::searchBarShouldBeginEditing(UISearchBar* searchBar)
{
    m_pageForSearching = 1;
    if (m_searchState == kResults)
        searchBar_textDidChange(searchBar, searchBar->text());
    m_searchState = kHistory;
    return true;
}

void HomepageViewController_Shop_Template2::searchBarTextDidBeginEditing(UISearchBar* searchBar)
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

void HomepageViewController_Shop_Template2::showHistoryMatching(const std::string& text)
{
    Value* keywords = keywordsOfApp();
    if (keywords)
        m_dataSourceForHistory = NSMutableArrayReverse::filtedMutableArrayByKeyword(
            KeywordHistory::list(*keywords, scopeOf(m_selectedIndexForCategoryWhenSearching)), text);
    reloadResultsTable();
}

void HomepageViewController_Shop_Template2::searchBar_textDidChange(UISearchBar* searchBar, const std::string& text)
{
    if (text.empty()) {
        // One space keeps the results table on screen, listing the whole history.
        searchBar->setText(" ");
        return;
    }
    m_searchState = kHistory;
    emptySearchRows();
    showHistoryMatching(text);
}

void HomepageViewController_Shop_Template2::searchBar_selectedScopeButtonIndexDidChange(UISearchBar* searchBar,
                                                                                       long selectedScope)
{
    m_searchState = kHistory;
    m_pageForSearching = 1;
    ++m_searchGeneration;
    emptySearchRows();
    m_selectedIndexForCategoryWhenSearching = selectedScope;
    hideSearchOverlays(resultsTable(), true);
    for (const auto& v : searchBar->subviews())
        if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v))
            segments->setSelectedSegmentIndex(selectedScope);
    showHistoryMatching(searchBar->text());
}

// ---- S7 and S8. searching, history rows --------------------------------------------------------------------

void HomepageViewController_Shop_Template2::searchBarSearchButtonClicked(UISearchBar* searchBar)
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
    // A new search: answers to the one before it are of no use any more.
    ++m_searchGeneration;
    m_pageForSearching = 1;
    sendSearchRequestThatIsMore(false);
}

void HomepageViewController_Shop_Template2::buttonClickedInSearchCell(UIButton* sender)
{
    auto table = resultsTable();
    tableView_accessoryButtonTappedForRowWithIndexPath(table.get(),
                                                       NSIndexPath::indexPathForRow_inSection(sender->tag(), 0));
}

void HomepageViewController_Shop_Template2::tableView_accessoryButtonTappedForRowWithIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath)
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
        KeywordHistory::forget(*keywords, keyword.get<std::string>(), scopeOf(m_selectedIndexForCategoryWhenSearching));
    auto& rows = m_dataSourceForHistory;
    for (auto it = rows.begin(); it != rows.end();)
        it = *it == keyword ? rows.erase(it) : it + 1;
    reloadResultsTable();
}

// ---- S9 to S11. the request and its answers ---------------------------------------------------------------------

bool HomepageViewController_Shop_Template2::isCurrentSearch(const Value& userInfo) const
{
    return userInfo.is_object() && userInfo.contains(kSearchGenerationKey) &&
           value::integerValue(userInfo[kSearchGenerationKey]) == m_searchGeneration;
}

void HomepageViewController_Shop_Template2::sendSearchRequestThatIsMore(bool more)
{
    m_searchState = kWaiting;
    logging::debug("serach.homepage.read.more.has.been.begin");
    searchDisplayControllerWillBeginSearch(m_searchDisplayController.get());
    hideSearchOverlays(resultsTable(), false);
    ProgressHUD::showHUDAddedTo_animated(resultsTable(), true);
    const bool shops = m_selectedIndexForCategoryWhenSearching == kShopScope;
    PortalRequest request = PortalOperations::searchs(m_searchBar->text(), shops ? "3" : "1",
                                                      more ? m_pageForSearching + 1 : m_pageForSearching, more, 0);
    request.userInfo[kSearchGenerationKey] = m_searchGeneration;
    PortalOperations::send(*dataCenter(), request);
}

void HomepageViewController_Shop_Template2::searchReplyArrived(const Value& userInfo, const Value& msg)
{
    if (!isCurrentSearch(userInfo)) {
        // A search the user has left (cancelled, another scope, a newer keyword): its rows are
        // dropped, and its overlay goes unless the newer search is still waiting behind it.
        if (m_searchState != kWaiting)
            hideSearchOverlays(resultsTable(), true);
        return;
    }
    m_searchState = kResults;
    const bool more = value::boolValue(NSObjectAdditions::objectForKey_inDictionary("more", userInfo));
    const Value list = msg.is_array() ? msg : Value::array();
    hideSearchOverlays(resultsTable(), !list.empty());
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

void HomepageViewController_Shop_Template2::searchFailed(const Value& userInfo)
{
    if (!isCurrentSearch(userInfo)) {
        if (m_searchState != kWaiting)
            hideSearchOverlays(resultsTable(), true);
        return;
    }
    m_searchState = kResults;
    hideSearchOverlays(resultsTable(), true);
    searchDisplayControllerWillBeginSearch(m_searchDisplayController.get());
    reloadResultsTable();
}

// ---- S12 and S13. the results table's label, start and end ---------------------------------------------------------

void HomepageViewController_Shop_Template2::searchDisplayControllerWillBeginSearch(UISearchDisplayController*)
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

bool HomepageViewController_Shop_Template2::searchDisplayController_shouldReloadTableForSearchString(
    UISearchDisplayController* controller, const std::string&)
{
    searchDisplayControllerWillBeginSearch(controller);
    return true;
}

bool HomepageViewController_Shop_Template2::searchDisplayController_shouldReloadTableForSearchScope(
    UISearchDisplayController* controller, long)
{
    searchDisplayControllerWillBeginSearch(controller);
    return true;
}

void HomepageViewController_Shop_Template2::searchDisplayControllerDidBeginSearch(UISearchDisplayController*)
{
    m_searchBar->setText(" ");
}

void HomepageViewController_Shop_Template2::searchDisplayControllerWillEndSearch(UISearchDisplayController*)
{
    searchBarCancelButtonClicked(m_searchBar.get());
}

void HomepageViewController_Shop_Template2::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    m_searchState = kResting;
    m_pageForSearching = 1;
    ++m_searchGeneration;
    const double w = UIScreen::mainScreen().bounds().size.width;
    searchBar->setAlpha(0);
    CGRect barFrame = searchBar->frame();
    barFrame.origin.x = w;
    searchBar->setFrame(barFrame);
    CGRect tableFrame = m_tableView->frame();
    tableFrame.origin.x = 0;
    m_tableView->setFrame(tableFrame);
    setBarHided(false);
    hideSearchOverlays(resultsTable(), false);
    emptySearchRows();
}

// ---- S14. the next page --------------------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::scrollViewDidScroll(UIScrollView* scrollView)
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

// ---- cells ---------------------------------------------------------------------------------------------------------

std::shared_ptr<UITableViewCell> HomepageViewController_Shop_Template2::tableView_cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath)
{
    const std::size_t row = std::size_t(indexPath.row);
    if (m_searchState == kHistory && row < m_dataSourceForHistory.size()) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("keywordCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "keywordCell");
            auto picture = themedImageNamed("删除@2x");
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(CGRectMake(0, 0, picture ? picture->size().width : 0, picture ? picture->size().height : 0));
            button->setBackgroundImage_forState(picture, UIControlStateNormal);
            button->addTarget_action_forControlEvents(selfAs<HomepageViewController_Shop_Template2>(),
                                                      &HomepageViewController_Shop_Template2::buttonClickedInSearchCell,
                                                      UIControlEventTouchUpInside);
            cell->setAccessoryView(button);
        }
        if (auto accessory = cell->accessoryView())
            accessory->setTag(int(indexPath.row));
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        if (cell->detailTextLabel())
            cell->detailTextLabel()->setBackgroundColor(UIColor::clearColor());
        const Value& keyword = m_dataSourceForHistory[row];
        cell->textLabel()->setText(keyword.is_string() ? keyword.get<std::string>() : value::description(keyword));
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
            shopCell->showRecord(record);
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
    // A row the current state does not list (the table asks before its reload).
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "emptyCell");
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}
