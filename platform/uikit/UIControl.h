#pragma once
// Controls: target-action for touch and value events. A control tracks its own
// touch (it does not pass touches up the responder chain): touch-down on press,
// highlighted while the finger is inside, touch-up-inside (or -outside) on release,
// touch-cancel when a gesture (a scroll) takes the touch. Targets are held weakly.

#include "platform/uikit/UIView.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <memory>
#include <vector>

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum class UIControlContentHorizontalAlignment { Center = 0, Left, Right, Fill };
enum class UIControlContentVerticalAlignment { Center = 0, Top, Bottom, Fill };

class UIControl : public UIView {
public:
    // The action gets the control (as S, a base or the control's own class).
    template <class T, class S>
    void addTarget_action_forControlEvents(const std::shared_ptr<T>& target, void (T::*action)(S*), unsigned events)
    {
        std::weak_ptr<T> weak = target;
        addAction(weak, selectorKey(action), events, [weak, action](UIControl* sender) {
            if (auto t = weak.lock())
                ((*t).*action)(dynamic_cast<S*>(sender));
        });
    }
    template <class T>
    void addTarget_action_forControlEvents(const std::shared_ptr<T>& target, void (T::*action)(), unsigned events)
    {
        std::weak_ptr<T> weak = target;
        addAction(weak, selectorKey(action), events, [weak, action](UIControl*) {
            if (auto t = weak.lock())
                ((*t).*action)();
        });
    }
    // For callers without a shared target (tests, small closures).
    void addHandler_forControlEvents(std::function<void(UIControl*)> handler, unsigned events)
    {
        addAction({}, {}, events, std::move(handler));
    }
    // Removes the target's actions for the events; a null target removes all of them.
    void removeTarget_forControlEvents(const std::shared_ptr<void>& target, unsigned events);
    void sendActionsForControlEvents(unsigned events);
    size_t actionCount() const { return m_actions.size(); }

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a)
    {
        m_hAlign = a;
        setNeedsLayout();
    }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a)
    {
        m_vAlign = a;
        setNeedsLayout();
    }

    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;

    // How far outside its bounds a finger still counts as inside while tracking.
    static constexpr double kTrackingSlop = 70;

protected:
    // Called on state changes, for controls that show their state.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Action {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        std::string selector;
        unsigned events = 0;
        std::function<void(UIControl*)> call;
    };
    // Adding the same target and action again only adds events, as on the platform.
    void addAction(std::weak_ptr<void> target, std::string selector, unsigned events,
                   std::function<void(UIControl*)> call);
    template <class M> static std::string selectorKey(M member)
    {
        std::string key(typeid(M).name());
        key.append(reinterpret_cast<const char*>(&member), sizeof(M));
        return key;
    }
    bool insideWithSlop(CGPoint p) const;

    std::vector<Action> m_actions;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    UIControlContentHorizontalAlignment m_hAlign = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment m_vAlign = UIControlContentVerticalAlignment::Center;
};
