/*
 * Gives a navigation bar the view it shows for an item, either the custom view handed in or a
 * button built on the first view() call and then kept. Taps on the built button come back through
 * sendAction(), which runs the stored action. The enabled flag lives in the item and is copied to
 * whichever view exists.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIButton.h"

void UIBarButtonItem::initWithCustomView(std::shared_ptr<UIView> view)
{
    m_customView = std::move(view);
    applyEnabled();
}

std::string UIBarButtonItem::systemTitle(UIBarButtonSystemItem item)
{
    switch (item) {
    case UIBarButtonSystemItem::Done: return "完成";
    case UIBarButtonSystemItem::Cancel: return "取消";
    case UIBarButtonSystemItem::Edit: return "编辑";
    case UIBarButtonSystemItem::Save: return "存储";
    case UIBarButtonSystemItem::Add: return "+";
    }
    return {};
}

std::shared_ptr<UIView> UIBarButtonItem::view()
{
    if (m_customView)
        return m_customView;
    if (!m_button) {
        UIColor fill = m_style == UIBarButtonItemStyle::Done
            ? UIColor::colorWithRed_green_blue_alpha(0.16, 0.38, 0.85, 1)
            : UIColor::colorWithWhite_alpha(1, 0.15);
        auto button =
            UIButton::titledButton(m_title, UIFont::boldSystemFontOfSize(12), fill, true, {0, 8, 0, 8}, 50, 1000, 30);
        button->setTitleColor_forState(UIColor::colorWithWhite_alpha(1, 0.4), UIControlStateDisabled);
        // The item owns the button and the button owns this handler, so capturing a shared pointer
        // would form a cycle that is never freed.
        std::weak_ptr<UIBarButtonItem> weak = weak_from_this();
        button->addHandler_forControlEvents(
            [weak](UIControl*) {
                if (auto self = weak.lock())
                    self->sendAction();
            },
            UIControlEventTouchUpInside);
        m_button = button;
        // Catches up with a setEnabled(false) that came before there was a button.
        applyEnabled();
    }
    return m_button;
}

void UIBarButtonItem::sendAction()
{
    if (m_enabled && m_action)
        m_action(this);
}

void UIBarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    applyEnabled();
}

void UIBarButtonItem::applyEnabled()
{
    auto v = m_customView ? m_customView : m_button;
    if (!v)
        return;
    // A plain view has no enabled state, so it only stops taking touches.
    if (auto control = std::dynamic_pointer_cast<UIControl>(v))
        control->setEnabled(m_enabled);
    else
        v->setUserInteractionEnabled(m_enabled);
}
