/*
 * Helpers for catalogue list screens: they find menu items, keep offline copies of lists, join
 * pages of records, read the details sent along with a request, and steer the strip and the
 * table's pull views. They hold no state of their own; rows, page number, table and strip are
 * passed in by the caller. Most reads of loose data check its type first and fall back to an empty
 * value, so callers can go on without a test.
 */
#include "screens/catalogue/CatalogueLists.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"
#include "ui/ThemedImage.h"

namespace catalogue_lists {

using NSObjectAdditions::objectForKey_inDictionary;

// Gives offline folder, tab key, encoded title, then "info". Only the title goes through
// childPath; the tab key is joined as it stands.
std::string offlineCopyPath(const std::string& tabKey, const std::string& title)
{
    // The same encoding as the folders the application makes for every title ("" included), so
    // that the copy lands in the folder made for it.
    const std::string tabFolder = files::joinPath(AppDelegate::offlineFolder(), tabKey);
    return files::joinPath(files::childPath(tabFolder, title), "info");
}

std::string menuTitle(const Value& item)
{
    // A title of another type, such as a number, is turned into text, since get<std::string> would
    // throw on it.
    const Value title = objectForKey_inDictionary("title", item);
    return title.is_string() ? title.get<std::string>() : value::description(title);
}

void writeCopy(const Value& list, const std::string& path)
{
    NSFileManagerAdditions::writeInfo_toFileAtPath(list, path);
}

// Nothing is returned for a missing, unreadable or non-array file. An empty array does count as a
// copy, so the caller can tell no copy from no rows.
std::optional<Value> readCopy(const std::string& path)
{
    if (!files::exists(path))
        return std::nullopt;
    auto copy = plist::readFile(path);
    if (!copy || !copy->is_array())
        return std::nullopt;
    return copy;
}

std::string linkedItemNotFound() { return localized("没有找到该信息"); }

// A reply of any other type becomes an empty array, which appendNextPage takes as no new page.
Value recordsOf(const Value& msg) { return msg.is_array() ? msg : Value::array(); }

// The page number moves only when records came: at page 2, ten records give 3, while an empty
// reply leaves 2, so the same page can be asked for again. records must not be the same object as
// rows, as rows grows during the loop.
void appendNextPage(Value& rows, int& page, const Value& records)
{
    if (!records.empty())
        ++page;
    for (const Value& record : records)
        rows.push_back(record);
}

// The type test matters because size() on an object would count its keys, and on a string would
// give 1.
std::size_t count(const Value& list) { return list.is_array() ? list.size() : 0; }

Value menusOfSection(const std::string& tabKey)
{
    const Value* items = navigation_strip::sectionMenus(tabKey);
    return items ? *items : Value::array();
}

// The pointer leads into menus, so it holds only while that value lives unchanged; a temporary,
// such as a direct result of menusOfSection, must be stored first.
const Value* itemAt(const Value& menus, int index)
{
    if (index < 0 || std::size_t(index) >= count(menus))
        return nullptr;
    return &menus[std::size_t(index)];
}

void recordVisit(const std::string& tabKey, const Value& item)
{
    auto app = AppDelegate::shared();
    if (!app || app->menus().empty())
        return;
    // The parent id is that of the section's own entry, looked up in the application's menus by
    // tab key.
    app->sendStatisticsRequestWithMenuId_name_parentId(
        objectForKey_inDictionary("id", item), objectForKey_inDictionary("title", item),
        objectForKey_inDictionary("id", objectForKey_inDictionary(tabKey, app->menus())));
}

// A mapping that cannot be followed ends quietly, while one whose item is not in menus shows a
// notice.
void followLink(const Value& mapping, const Value& menus, TitleStripMenu& strip, KXViewController& screen,
                const std::function<void()>& requestItem)
{
    if (!navigation_strip::linkCanBeFollowed(mapping))
        return;
    const int index = navigation_strip::indexAtLevel(mapping, 0, menus);
    if (index < 0) {
        screen.showNotice(linkedItemNotFound());
        return;
    }
    const int ceng = value::intValue(objectForKey_inDictionary("ceng", mapping));
    // At most two steps are taken: with ceng 1 the strip is moved, with 2 or more requestItem
    // follows, and with 0 nothing happens. The request comes second so that it runs after the
    // strip's selection is set.
    for (int level = 0; level < ceng && level < 2; ++level) {
        if (level == 0)
            strip.setSelectedIndex_animated(index, true);
        else
            requestItem();
    }
}

std::string operateOf(const Value& userInfo)
{
    // A missing or non-string entry gives an empty string, so callers can compare without a type
    // test.
    const Value operate = objectForKey_inDictionary("operate", userInfo);
    return operate.is_string() ? operate.get<std::string>() : std::string();
}

int stripIndexOf(const Value& userInfo)
{
    return value::intValue(objectForKey_inDictionary("selectedIndexForHorizontedMenu", userInfo));
}

bool isNextPage(const Value& userInfo) { return value::boolValue(objectForKey_inDictionary("more", userInfo)); }

// Only the presence of the key counts, whatever its value.
bool isTransportFailure(const Value& userInfo) { return userInfo.is_object() && userInfo.contains("error"); }

bool isLinkerRequest(const Value& userInfo)
{
    // The mark must be this very string; a plain true under the key does not count.
    const Value mark = objectForKey_inDictionary("LinkerView", userInfo);
    return mark.is_string() && mark.get<std::string>() == "LinkerView";
}

void scrollDidMove(KXTableView& table, CGPoint point, const UIScrollView& scrolled)
{
    // With point.y at 100, an offset of 140 goes to the footer, and one of 60, or exactly 100, to
    // the header. When the footer is switched off, the header is not tried in its place.
    if (point.y < scrolled.contentOffset().y) {
        if (table.pullUpToLoadMore())
            table.loadMoreFooterViewDidScroll();
    } else if (table.pullDownToRefresh()) {
        table.refreshHeaderViewDidScroll();
    }
}

void scrollDidEndDragging(KXTableView& table, CGPoint point, const UIScrollView& scrolled)
{
    // Must stay the same test as in scrollDidMove, so that for equal positions the release reaches
    // the view that followed the drag.
    if (point.y < scrolled.contentOffset().y) {
        if (table.pullUpToLoadMore())
            table.loadMoreFooterViewDidEndDragging();
    } else if (table.pullDownToRefresh()) {
        table.refreshHeaderViewDidEndDragging();
    }
}

void pushPage(UIViewController& from, std::shared_ptr<UIViewController> page)
{
    // Outside a navigation controller the page is dropped without notice.
    if (auto nav = from.navigationController())
        nav->pushViewController_animated(std::move(page), true);
}

void setPlainTitle(UIViewController& screen, const std::string& title)
{
    if (auto nav = screen.navigationController()) {
        UITextAttributes attributes;
        attributes.textColor = UIColor::colorWithRed_green_blue_alpha(1, 1, 1, 1);
        attributes.textShadowColor = UIColor::colorWithRed_green_blue_alpha(0, 0, 0, 0.8);
        attributes.textShadowOffset = CGSizeMake(0, -1);
        attributes.font = UIFont::fontWithName_size("Arial-Bold", 0);
        // The bar belongs to the navigation controller, so this style also reaches its other
        // screens. The title below goes to the item alone, and the controller's own title() stays
        // as it was.
        nav->navigationBar()->setTitleTextAttributes(attributes);
    }
    screen.navigationItem()->setTitle(title);
}

std::shared_ptr<UIButton> makeStripArrow(int tag, double x)
{
    // Tag 101 gives the left arrow and any other tag the right one; indexAfterArrow reads the same
    // tags. Without a picture the button gets zero size.
    auto picture = themedImageNamed(tag == 101 ? "分类栏 左箭头@2x" : "分类栏 右箭头@2x");
    const CGSize size = picture ? picture->size() : CGSizeMake(0, 0);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(tag);
    button->setBackgroundImage_forState(picture, UIControlStateNormal);
    button->setFrame(CGRectMake(x, 0, size.width, size.height));
    button->setUserInteractionEnabled(true);
    return button;
}

// Stops at both ends: of 4 items, tag 102 takes 2 to 3 and leaves 3, and tag 101 leaves 0. An
// empty strip or a negative selection comes back unchanged.
long indexAfterArrow(int tag, long selected, long count)
{
    if (count <= 0 || selected < 0)
        return selected;
    if (tag == 102 && selected < count - 1)
        return selected + 1;
    if (tag == 101 && selected > 0)
        return selected - 1;
    return selected;
}

}  // namespace catalogue_lists
