#pragma once
// What the paged lists of the news and shops tabs share: the look of their title strips, the
// offline copy of a category's first page, the split of scroll events between the pull-down
// header and the pull-up footer, reading a list reply, and pushing a page.
//
// Kept apart from the screens' own files: the toolkit's navigation-controller header cannot sit
// in one file with its search-bar header (both declare the bar styles), and the shops tab's
// search needs the latter.
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/Alloc.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITableView.h"
#include "ui/KXTableView.h"
#include "ui/TitleStripMenu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KXViewController;
class UIImage;
class UIScrollView;
class UIViewController;

namespace catalogue_lists {

// Seconds between a deep link's reply and the page it opens.
inline constexpr double kLinkerDelay = 0.5;

// The title strip of a tab screen, `frame` in its navigation bar, without scroll indicators,
// asking `screen` for its items and telling it the chosen one.
template <class Strip = TitleStripMenu_Shop, class Screen>
std::shared_ptr<Strip> makeStrip(CGRect frame, const std::shared_ptr<Screen>& screen)
{
    auto strip = alloc<Strip>();
    strip->initWithFrame(frame);
    strip->setDataSource(std::static_pointer_cast<TitleStripMenuDataSource>(screen));
    strip->setItemSelectedDelegate(std::static_pointer_cast<TitleStripMenuDelegate>(screen));
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setShowsVerticalScrollIndicator(false);
    strip->reloadData();
    return strip;
}

// A copy of the "menus" of the MenuConfiguration's section `tabKey`; an empty list without one.
Value menusOfSection(const std::string& tabKey);
// The MenuItem at `index`, or null where there is none.
const Value* itemAt(const Value& menus, int index);
// Records a visit of the tab's `item` (once the MenuConfiguration is known): its "id" and
// "title", with the "id" of the tab's section as the parent.
void recordVisit(const std::string& tabKey, const Value& item);

// The walk of a LinkerMapping over a tab's strip: the alert of a link without levels; level 0
// selects the strip item whose "id" equals key[0] (as a tap on it would); level 1 asks for the
// linked record; further levels do nothing. A key[0] that no item carries stops the walk: the tab
// keeps its category and `screen` says that the linked item was not found.
void followLink(const Value& mapping, const Value& menus, TitleStripMenu& strip, KXViewController& screen,
                const std::function<void()>& requestItem);

// The notice of a deep link whose item, or the category it lies in, the portal no longer has.
std::string linkedItemNotFound();

// The records of a deep-link reply go to `linked`, and half a second later `fire` opens the page
// of the first; a reply without records opens nothing and the screen says the item was not found.
// The timer holds the screen weakly.
template <class Screen>
void scheduleLinkedPage(const Value& records, Value& linked, std::shared_ptr<NSTimer>& timer,
                        const std::shared_ptr<Screen>& screen, void (Screen::*fire)(NSTimer*))
{
    if (!records.is_array() || records.empty()) {
        screen->showNotice(linkedItemNotFound());
        return;
    }
    linked = records;
    if (timer && timer->isValid())
        timer->invalidate();
    timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(kLinkerDelay, screen, fire,
                                                                                     Value(), false);
}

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
// A next page: its records go under `rows`, and `page` counts it only when it brought any, so
// pulling up past the end asks for the same page again.
void appendNextPage(Value& rows, int& page, const Value& records);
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

// ---- the plain family's tabs ----------------------------------------------------------------------
// The plain navigation title: white Arial-Bold (the bar's size) over a black shadow at alpha 0.8.
void setPlainTitle(UIViewController& screen, const std::string& title);
// The arrow buttons beside a plain tab's strip: "分类栏 左箭头@2x" (tag 101) at the left edge,
// "分类栏 右箭头@2x" (tag 102) where `rightX` says, both sized to their pictures.
std::shared_ptr<UIButton> makeStripArrow(int tag, double x);
// A plain tab's strip (`height` high, under the bar) between its arrow buttons, each arrow's
// touch-up-inside going to `action`; all three added to the screen's view.
struct PlainStrip {
    std::shared_ptr<UIButton> left, right;
    std::shared_ptr<TitleStripMenu> strip;
};
template <class Screen>
PlainStrip makePlainStrip(const std::shared_ptr<Screen>& screen, void (Screen::*action)(UIButton*), double height)
{
    PlainStrip parts;
    parts.left = makeStripArrow(101, 0);
    const CGRect left = parts.left->frame();
    parts.strip = makeStrip<TitleStripMenu>(
        CGRectMake(left.origin.x + left.size.width - 2, 0, 320 - 2 * left.size.width + 4, height), screen);
    const CGRect strip = parts.strip->frame();
    parts.right = makeStripArrow(102, strip.origin.x + strip.size.width - 2);
    for (const auto& arrow : {parts.left, parts.right})
        arrow->addTarget_action_forControlEvents(screen, action, UIControlEventTouchUpInside);
    screen->view()->addSubview(parts.left);
    screen->view()->addSubview(parts.strip);
    screen->view()->addSubview(parts.right);
    return parts;
}

// The strip index an arrow leads to from `selected` among `count` items: one on (tag 102) or
// one back (101), and `selected` itself at either end or with no items.
long indexAfterArrow(int tag, long selected, long count);

}  // namespace catalogue_lists
