#include "screens/catalogue/CatalogueLists.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/KXTableView.h"
#include "ui/ThemedImage.h"

namespace catalogue_lists {

using NSObjectAdditions::objectForKey_inDictionary;

UIColor stripBackgroundColor() { return UIColor::colorWithPatternImage(themedImageNamed("Shop分类栏 背景@2x")); }

std::shared_ptr<UIImage> stripSelectedImage()
{
    auto image = themedImageNamed("分类栏 被选中@2x");
    return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 5, 0, 10)) : nullptr;
}

std::string offlineCopyPath(const std::string& tabKey, const std::string& title)
{
    // The same encoding as the folders the application makes for every title ("" included), so
    // that the copy lands in the folder made for it.
    const std::string tabFolder = files::joinPath(AppDelegate::offlineFolder(), tabKey);
    return files::joinPath(files::childPath(tabFolder, title), "info");
}

std::string menuTitle(const Value& item)
{
    const Value title = objectForKey_inDictionary("title", item);
    return title.is_string() ? title.get<std::string>() : value::description(title);
}

void writeCopy(const Value& list, const std::string& path) { NSFileManagerAdditions::writeInfo_toFileAtPath(list, path); }

std::optional<Value> readCopy(const std::string& path)
{
    if (!files::exists(path))
        return std::nullopt;
    auto copy = plist::readFile(path);
    if (!copy || !copy->is_array())
        return std::nullopt;
    return copy;
}

Value recordsOf(const Value& msg) { return msg.is_array() ? msg : Value::array(); }

std::size_t count(const Value& list) { return list.is_array() ? list.size() : 0; }

Value menusOfSection(const std::string& tabKey)
{
    const Value* items = navigation_strip::sectionMenus(tabKey);
    return items ? *items : Value::array();
}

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
    app->sendStatisticsRequestWithMenuId_name_parentId(
        objectForKey_inDictionary("id", item), objectForKey_inDictionary("title", item),
        objectForKey_inDictionary("id", objectForKey_inDictionary(tabKey, app->menus())));
}

void followLink(const Value& mapping, const Value& menus, TitleStripMenu& strip, const std::function<void()>& requestItem)
{
    const int index = navigation_strip::firstLevelIndex(mapping, menus);
    if (index < 0)
        return;
    const int ceng = value::intValue(objectForKey_inDictionary("ceng", mapping));
    for (int level = 0; level < ceng && level < 2; ++level) {
        if (level == 0)
            strip.setSelectedIndex_animated(index, true);
        else
            requestItem();
    }
}

std::string operateOf(const Value& userInfo)
{
    const Value operate = objectForKey_inDictionary("operate", userInfo);
    return operate.is_string() ? operate.get<std::string>() : std::string();
}

int stripIndexOf(const Value& userInfo)
{
    return value::intValue(objectForKey_inDictionary("selectedIndexForHorizontedMenu", userInfo));
}

bool isNextPage(const Value& userInfo) { return value::boolValue(objectForKey_inDictionary("more", userInfo)); }

bool isTransportFailure(const Value& userInfo) { return userInfo.is_object() && userInfo.contains("error"); }

bool isLinkerRequest(const Value& userInfo)
{
    const Value mark = objectForKey_inDictionary("LinkerView", userInfo);
    return mark.is_string() && mark.get<std::string>() == "LinkerView";
}

void scrollDidMove(KXTableView& table, CGPoint point, const UIScrollView& scrolled)
{
    if (point.y < scrolled.contentOffset().y) {
        if (table.pullUpToLoadMore())
            table.loadMoreFooterViewDidScroll();
    } else if (table.pullDownToRefresh()) {
        table.refreshHeaderViewDidScroll();
    }
}

void scrollDidEndDragging(KXTableView& table, CGPoint point, const UIScrollView& scrolled)
{
    if (point.y < scrolled.contentOffset().y) {
        if (table.pullUpToLoadMore())
            table.loadMoreFooterViewDidEndDragging();
    } else if (table.pullDownToRefresh()) {
        table.refreshHeaderViewDidEndDragging();
    }
}

void pushPage(UIViewController& from, std::shared_ptr<UIViewController> page)
{
    if (auto nav = from.navigationController())
        nav->pushViewController_animated(std::move(page), true);
}

}  // namespace catalogue_lists
