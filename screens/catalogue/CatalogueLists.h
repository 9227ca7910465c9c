#pragma once
// What the paged lists of the news and shops tabs share: the look of their title strips, the
// offline copy of a category's first page, the split of scroll events between the pull-down
// header and the pull-up footer, reading a list reply, and pushing a page.
//
// Kept apart from the screens' own files: the toolkit's navigation-controller header cannot sit
// in one file with its search-bar header (both declare the bar styles), and the shops tab's
// search needs the latter.
#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <string>

class KXTableView;
class UIImage;
class UIScrollView;
class UIViewController;

namespace catalogue_lists {

// The title strip of the tab screens: a pattern of "Shop分类栏 背景@2x" behind it, and
// "分类栏 被选中@2x" stretched (cap insets 0, 5, 0, 10) under the selected title.
UIColor stripBackgroundColor();
std::shared_ptr<UIImage> stripSelectedImage();

// Caches/others/outtimed/<tabKey>/<title>/info. The title comes from the server, so it is encoded
// into one path component: "a/b" or ".." still names a folder under the tab's folder.
std::string offlineCopyPath(const std::string& tabKey, const std::string& title);
// The title of a MenuItem as its copy's folder name ("" for an item without one).
std::string menuTitle(const Value& item);
// Replaces the copy atomically (temporary file, then rename), so a failed write leaves the old
// one; the folder is the application's (made for every title after each menu fetch), and
// without it the write fails and is only logged.
void writeCopy(const Value& list, const std::string& path);
// The copy as an array, or nothing when there is none or it holds no list.
std::optional<Value> readCopy(const std::string& path);

// The records of a list reply's msg; an empty list for a msg that is no list.
Value recordsOf(const Value& msg);
std::size_t count(const Value& list);

// Keys of the RequestUserInfo as the list screens read them: the strip index as an integer (a
// missing key reads as 0), "more" (a missing key counts as a first page), a transport failure
// ("error"), and a deep-link request ("LinkerView").
std::string operateOf(const Value& userInfo);
int stripIndexOf(const Value& userInfo);
bool isNextPage(const Value& userInfo);
bool isTransportFailure(const Value& userInfo);
bool isLinkerRequest(const Value& userInfo);

// Passes a scroll event of the list on to its pull-down header or pull-up footer: pulling up
// when the offset is past the one at which the last deceleration began (`point`), down otherwise.
void scrollDidMove(KXTableView& table, CGPoint point, const UIScrollView& scrolled);
void scrollDidEndDragging(KXTableView& table, CGPoint point, const UIScrollView& scrolled);

// Pushes the page, animated, on the navigation controller of `from` (nothing without one).
void pushPage(UIViewController& from, std::shared_ptr<UIViewController> page);

}  // namespace catalogue_lists
