/*
 * Gives the nearby tab its plain look: categories under a search bar that stays in place, with the
 * city in the title. It works by overriding steps of LBSViewController_Shop, so a tapped category
 * opens an LBSShopViewController and search results are drawn and opened as plain shops. When a
 * list opened from here has loaded, it calls back, and a waiting deep link is then turned into a
 * request that the list itself receives.
 */
#include "screens/location/LBSViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "screens/location/LBSShopViewController.h"
#include "ui/ThemedImage.h"
#include "ui/ViewFrame.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

constexpr double kLbsSearchFade = 0.3;

}  // namespace

// The city title view is built before navView() goes into the navigation item. The text attributes
// belong to the navigation bar, which the pages of one navigation controller share, so they also
// affect plain text titles of pages pushed from here.
void LBSViewController::setNavigationItem()
{
    buildCityTitleView();
    UITextAttributes attributes;
    attributes.textColor = UIColor::whiteColor();
    attributes.textShadowColor = UIColor::colorWithRed_green_blue_alpha(0, 0, 0, 0.8);
    attributes.textShadowOffset = CGSizeMake(0, -1);
    attributes.font = UIFont::fontWithName_size("Arial-Bold", 0);
    if (auto nav = navigationController())
        nav->navigationBar()->setTitleTextAttributes(attributes);
    navigationItem()->setTitleView(navView());
}

// A view of 320 by 568 gives a table 435 high that starts at y 44, right below the bar that
// installSearch places.
CGRect LBSViewController::categoryTableFrame(double width, double height) const
{
    // Full width under the search bar; the tab bar (49), navigation bar (44) and search bar (40) above and below.
    return CGRectMake(0, 44, width, height - 133);
}

// The bar is put on the screen's view and not in the table, so it does not scroll away with the
// categories.
void LBSViewController::installSearch() { setFixedSearchBar("1", view(), CGRectMake(0, 0, 320, 44), kResultRowHeight); }

void LBSViewController::reloadMenus()
{
    // Asking for view() would load it, so the progress display is only touched once the view
    // exists.
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
    // Categories already at hand are just drawn again; the base class is called only when there
    // are none.
    if (dataSourceForList().empty())
        LBSViewController_Shop::reloadMenus();
    else if (tableView())
        tableView()->reloadData();
}

std::shared_ptr<UITableViewCell> LBSViewController::makeCategoryCell(UITableView*)
{
    auto cell = alloc<UITableViewCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "lbsCell");
    auto picture = [](const char* name) {
        auto image = themedImageNamed(name);
        auto view = alloc<UIImageView>();
        // The top and bottom 5 points of the picture keep their height and the part between them
        // is stretched. If the picture is not found, the image view stays empty.
        view->initWithImage(image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(5, 0, 5, 0)) : nullptr);
        view->setFrame(CGRectMake(0, 0, 320, 95));
        return view;
    };
    cell->setBackgroundView(picture("推荐商铺背景@2x"));
    cell->setSelectedBackgroundView(picture("推荐商铺背景-被选中@2x"));
    cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
    cell->textLabel()->setTextColor(UIColor::blackColor());
    // Clear label backgrounds let the row's picture show through behind the text.
    cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(12));
    cell->detailTextLabel()->setTextColor(UIColor::grayColor());
    return cell;
}

// The array goes to init unchanged, so it must hold the category, the city, the latitude and the
// longitude in that order.
std::shared_ptr<KXViewController> LBSViewController::makeCategoryList(const Value& array)
{
    auto list = alloc<LBSShopViewController>();
    list->init(array);
    return list;
}

// ---- the fixed search bar ----------------------------------------------------------------------------

void LBSViewController::searchWillBeginEditing()
{
    // The table and the bar are captured as shared pointers, so the animation does not depend on
    // this screen staying alive. Either may be null.
    auto table = tableView();
    auto bar = search() ? search()->searchBar() : nullptr;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    UIView::animateWithDuration_animations(kLbsSearchFade, [table, bar, seven] {
        if (table)
            table->setAlpha(0);
        // From system 7 on a view can reach under the status bar, so the bar moves down by its 20
        // points while the search is open.
        if (bar && seven)
            setY(*bar, 20);
    });
}

// Undoes searchWillBeginEditing. The bar goes back to y 0 on every system, which changes nothing
// where it was not moved.
void LBSViewController::searchDidClose()
{
    auto table = tableView();
    auto bar = search() ? search()->searchBar() : nullptr;
    UIView::animateWithDuration_animations(kLbsSearchFade, [table, bar] {
        if (table) {
            setX(*table, 0);
            table->setAlpha(1);
        }
        if (bar)
            setY(*bar, 0);
    });
    setBarHided(false);
}

std::shared_ptr<UITableViewCell> LBSViewController::cellForSearchResult(UITableView& table, const Value& record)
{
    // Products are searched, but every result is drawn and opened as a shop.
    return plainShopResultCell(table, record);
}

std::shared_ptr<KXViewController> LBSViewController::pageForSearchResult(const Value& record)
{
    // Matches cellForSearchResult: a result drawn as a shop also has to open as one.
    return plainShopPage(record);
}

// ---- pages this tab pushed ---------------------------------------------------------------------------

void LBSViewController::kxViewControllerWillBePopped(KXViewController*) { setHidesBottomBarWhenPushed(false); }

// Clears the flag as for the other pages, so that it does not stay set on this tab after the page
// has gone.
void LBSViewController::webViewControllerWillBePopped(WebViewController*) { setHidesBottomBarWhenPushed(false); }

void LBSViewController::kxViewControllerWillLinkerNewViewData(KXViewController* controller)
{
    // The mapping is copied and then cleared before any check, so a deep link is tried once at
    // most: one that does not fit this list is dropped and does not come up again with the next
    // list.
    const Value mapping = linkerDic();
    clearLinkerDic();
    // LBSShopViewController derives from this class, so the lists made by makeCategoryList pass;
    // for any other page the cast gives null and no request is sent.
    auto list = dynamic_cast<LBSShopViewController_Shop*>(controller);
    if (mapping.is_null() || value::intValue(objectForKey_inDictionary("ceng", mapping)) != 2 || !list)
        return;
    // This tab does not record which category it opened; the list asking is that category, so
    // its id is the one the shops are asked for (not the city's, which names no category).
    const Value typeId = objectForKey_inDictionary("id", list->dataSource());
    PortalRequest request =
        PortalOperations::lbsInterval(longitude(), latitude(), objectForKey_inDictionary("id", cityDic()), typeId, 1);
    // This mark is what the list's reply handler looks for to treat the answer as a linked shop
    // and not as an ordinary page.
    request.userInfo = PortalOperations::linkerUserInfo();
    // Sent through the list's data centre and not this tab's, because the list is the one that
    // handles the answer and opens the shop.
    PortalOperations::send(*controller->dataCenter(), request);
}
