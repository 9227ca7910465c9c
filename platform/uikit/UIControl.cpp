/*
 * Turns touches into control state and target-action calls. The touch handlers first update
 * tracking and highlight and send their events last, so an action reads the new state. Move, end
 * and cancel do nothing unless a touch-down on an enabled control started tracking. The state
 * setters return early when nothing changes and otherwise end in stateDidChange().
 */
#include "platform/uikit/UIControl.h"

#include <algorithm>

void UIControl::addAction(std::weak_ptr<void> target, std::string selector, unsigned events,
                          std::function<void(UIControl*)> call)
{
    // Without a live target the entry is a plain handler: it is not merged with another, and
    // sending does not skip it.
    bool hasTarget = !target.expired();
    if (hasTarget) {
        auto t = target.lock();
        for (auto& a : m_actions) {
            if (a.hasTarget && a.selector == selector && a.target.lock() == t) {
                // The earlier entry keeps its call and gains the bits: touch-down (0x01) added
                // again for touch-up-inside (0x40) gives one entry with 0x41.
                a.events |= events;
                return;
            }
        }
    }
    m_actions.push_back({std::move(target), hasTarget, std::move(selector), events, std::move(call)});
}

void UIControl::removeTarget_forControlEvents(const std::shared_ptr<void>& target, unsigned events)
{
    for (auto& a : m_actions) {
        if (!target || (a.hasTarget && a.target.lock() == target))
            a.events &= ~events;
    }
    // An entry goes once its last event bit is cleared; until then it stays for the events left.
    std::erase_if(m_actions, [](const Action& a) { return a.events == 0; });
}

void UIControl::sendActionsForControlEvents(unsigned events)
{
    // Holds the control until the loop ends, as the calls are handed `this`.
    auto self = selfAs<UIControl>();
    // Copy: an action may add or remove actions, or drop the control.
    auto actions = m_actions;
    for (auto& a : actions) {
        if (!(a.events & events))
            continue;
        if (a.hasTarget && a.target.expired())
            continue;
        a.call(this);
    }
}

void UIControl::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Cleared directly, not through setHighlighted(), so one stateDidChange() covers both changes.
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
}

void UIControl::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void UIControl::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned UIControl::state() const
{
    // The flags combine: highlighted and selected gives 1 | 4 = 5.
    unsigned s = UIControlStateNormal;
    if (m_highlighted)
        s |= UIControlStateHighlighted;
    if (!m_enabled)
        s |= UIControlStateDisabled;
    if (m_selected)
        s |= UIControlStateSelected;
    return s;
}

bool UIControl::insideWithSlop(CGPoint p) const
{
    CGRect b = bounds();
    // A negative inset grows the rectangle: bounds of 100 by 40 accept touches over 240 by 180.
    return CGRectContainsPoint(CGRectInset(b, -kTrackingSlop, -kTrackingSlop), p);
}

void UIControl::touchesBegan_withEvent(const UITouchSet& touches, UIEvent*)
{
    if (!m_enabled)
        return;
    auto self = selfAs<UIControl>();
    m_tracking = true;
    m_touchInside = true;
    setHighlighted(true);
    auto touch = touches.anyObject();
    // Both bits go out in one call, so an action registered for both runs once.
    if (touch && touch->tapCount() > 1)
        sendActionsForControlEvents(UIControlEventTouchDown | UIControlEventTouchDownRepeat);
    else
        sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto touch = touches.anyObject();
    if (!m_tracking || !touch)
        return;
    auto self = selfAs<UIControl>();
    bool inside = insideWithSlop(touch->locationInView(this));
    unsigned events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Must compare before m_touchInside is overwritten below, or crossing the edge would go
    // unnoticed.
    if (inside != m_touchInside)
        events |= inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    m_touchInside = inside;
    setHighlighted(inside);
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto touch = touches.anyObject();
    if (!m_tracking)
        return;
    auto self = selfAs<UIControl>();
    m_tracking = false;
    // A missing touch counts as outside.
    bool inside = touch && insideWithSlop(touch->locationInView(this));
    m_touchInside = false;
    setHighlighted(false);
    // A control disabled during the press gets no touch-up event.
    if (m_enabled)
        sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled_withEvent(const UITouchSet&, UIEvent*)
{
    if (!m_tracking)
        return;
    auto self = selfAs<UIControl>();
    m_tracking = false;
    m_touchInside = false;
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}
