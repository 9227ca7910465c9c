/*
 * Slides the application delegate's navigation strip in and out, and resolves deep links against
 * menu lists. A link is walked level by level: the key at a level is read from the mapping, then
 * looked up among that level's items by id. The strip and the menus belong to the application
 * delegate; nothing is stored here.
 */
#include "app/NavigationStrip.h"

#include "app/AppDelegate.h"
#include "app/SplashView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIScreen.h"

namespace navigation_strip {

void slide(bool hidden, bool leaveWindow)
{
    auto app = AppDelegate::shared();
    if (!app || !app->splashMenu())
        return;
    auto strip = app->splashMenu();
    auto window = app->window();
    const double height = UIScreen::mainScreen().bounds().size.height;
    CGRect frame = strip->frame();
    // On a screen 568 high the strip rests at y = 515 when shown and at 568, just below the edge,
    // when hidden.
    frame.origin.y = hidden ? height : height - kStripHeight;
    // Added before the animation starts, so that the slide back into view can be seen.
    if (leaveWindow && !hidden && window)
        window->addSubview(strip);  // back on top of whatever the pushed page put there
    // The completion holds the strip weakly and so does not itself keep it alive; lock() gives
    // null once the strip is gone.
    std::weak_ptr<UIView> weakStrip = strip;
    UIView::animateWithDuration_delay_options_animations_completion(
        kSlideDuration, 0, 0, [strip, frame] { strip->setFrame(frame); },
        [weakStrip, hidden, leaveWindow](bool) {
            auto s = weakStrip.lock();
            // Only when it is still meant to be hidden: a quick pop may already have brought it back.
            if (s && leaveWindow && hidden && s->frame().origin.y >= UIScreen::mainScreen().bounds().size.height)
                s->removeFromSuperview();
        });
}

bool linkCanBeFollowed(const Value& mapping)
{
    const Value ceng = mapping.is_object() && mapping.contains("ceng") ? mapping["ceng"] : Value();
    if (value::intValue(ceng) >= 1)
        return true;
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "无法定位当前位置", {}, "我知道了",
                                                                              {});
    alert->show();
    return false;
}

// `key` is written only when true is answered; on false the caller's value is untouched.
bool keyAtLevel(const Value& mapping, int level, long long& key)
{
    if (!mapping.is_object() || !mapping.contains("key") || !mapping["key"].is_array())
        return false;
    const Value& keys = mapping["key"];
    if (level < 0 || std::size_t(level) >= keys.size())
        return false;
    key = value::integerValue(keys[std::size_t(level)]);
    return true;
}

int indexOfItemWithId(const Value& items, long long key)
{
    if (!items.is_array())
        return -1;
    // Entries that are no objects or lack an "id" are skipped but still counted, so the index fits
    // the original array. With duplicate ids the first wins.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].is_object() && items[i].contains("id") && value::integerValue(items[i]["id"]) == key)
            return int(i);
    return -1;
}

int indexAtLevel(const Value& mapping, int level, const Value& items)
{
    long long key = 0;
    return keyAtLevel(mapping, level, key) ? indexOfItemWithId(items, key) : -1;
}

Value* sectionMenus(const std::string& tabKey)
{
    auto app = AppDelegate::shared();
    if (!app || !app->menus().is_object())
        return nullptr;
    auto section = app->menus().find(tabKey);
    if (section == app->menus().end() || !section->is_object())
        return nullptr;
    auto items = section->find("menus");
    if (items == section->end() || !items->is_array())
        return nullptr;
    // This points into the delegate's menus, so it must not be kept across a change that replaces
    // or removes that section.
    return &*items;
}

}  // namespace navigation_strip
