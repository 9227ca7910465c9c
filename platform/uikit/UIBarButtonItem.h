#pragma once
// Buttons of a navigation bar: a custom view the screen built (the common case
// here), or a titled or system item for which the bar makes a button.

#include "platform/uikit/Alloc.h"

#include <functional>
#include <memory>
#include <string>

class UIView;
class UIBarButtonItem;

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem { Done = 0, Cancel, Edit, Save, Add };

class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
public:
    void initWithCustomView(std::shared_ptr<UIView> view);
    template <class T, class S>
    void initWithTitle_style_target_action(const std::string& title, UIBarButtonItemStyle style,
                                           const std::shared_ptr<T>& target, void (T::*action)(S*))
    {
        m_title = title;
        m_style = style;
        setTarget_action(target, action);
    }
    template <class T, class S>
    void initWithBarButtonSystemItem_target_action(UIBarButtonSystemItem item, const std::shared_ptr<T>& target,
                                                   void (T::*action)(S*))
    {
        m_systemItem = item;
        m_isSystem = true;
        m_title = systemTitle(item);
        m_style = item == UIBarButtonSystemItem::Done ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Bordered;
        setTarget_action(target, action);
    }
    template <class T, class S> void setTarget_action(const std::shared_ptr<T>& target, void (T::*action)(S*))
    {
        std::weak_ptr<T> weak = target;
        m_action = [weak, action](UIBarButtonItem* sender) {
            if (auto t = weak.lock())
                ((*t).*action)(dynamic_cast<S*>(sender));
        };
    }
    template <class T> void setTarget_action(const std::shared_ptr<T>& target, void (T::*action)())
    {
        std::weak_ptr<T> weak = target;
        m_action = [weak, action](UIBarButtonItem*) {
            if (auto t = weak.lock())
                ((*t).*action)();
        };
    }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }
    UIBarButtonItemStyle style() const { return m_style; }
    bool isSystemItem() const { return m_isSystem; }
    UIBarButtonSystemItem systemItem() const { return m_systemItem; }
    std::shared_ptr<UIView> customView() const { return m_customView; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isEnabled() const { return m_enabled; }
    // A disabled item's button (or custom control) stops taking taps and dims.
    void setEnabled(bool enabled);

    // The view the bar shows: the custom view, or a button made for the title on first use.
    std::shared_ptr<UIView> view();
    // What a tap on the made button does.
    void sendAction();

    // The text a system item shows.
    static std::string systemTitle(UIBarButtonSystemItem item);

private:
    void applyEnabled();

    std::string m_title;
    UIBarButtonItemStyle m_style = UIBarButtonItemStyle::Plain;
    bool m_isSystem = false;
    UIBarButtonSystemItem m_systemItem = UIBarButtonSystemItem::Done;
    std::shared_ptr<UIView> m_customView;
    std::shared_ptr<UIView> m_button;
    int m_tag = 0;
    bool m_enabled = true;
    std::function<void(UIBarButtonItem*)> m_action;
};
