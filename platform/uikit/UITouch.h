#pragma once
// One finger on the screen and the event that carries it. The window creates
// them from the host's (or the scripted driver's) presses, moves and releases;
// timestamps are the main run loop's clock.

#include "platform/uikit/Geometry.h"

#include <memory>
#include <vector>

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UITouch {
public:
    // In `view`'s coordinates; null means the window's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const { return locationInView(view.get()); }
    CGPoint previousLocationInView(const UIView* view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const
    {
        return previousLocationInView(view.get());
    }

    UITouchPhase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    int tapCount() const { return m_tapCount; }
    // The view the touch began in (the hit-test result).
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    std::shared_ptr<UIWindow> window() const { return m_window.lock(); }
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // Set by the window that delivers the touch.
    void setPhase(UITouchPhase phase) { m_phase = phase; }
    void moveTo(CGPoint locationInWindow, double timestamp);
    void setView(std::weak_ptr<UIView> view) { m_view = std::move(view); }
    void setWindow(std::weak_ptr<UIWindow> window) { m_window = std::move(window); }
    void setTapCount(int count) { m_tapCount = count; }
    std::vector<std::shared_ptr<UIGestureRecognizer>>& mutableGestureRecognizers() { return m_recognizers; }
    // Where it began, in window coordinates.
    CGPoint startLocation() const { return m_start; }
    double startTimestamp() const { return m_startTime; }
    void setStart(CGPoint locationInWindow, double timestamp);
    // True once a gesture recogniser has taken the touch from its view.
    bool isCancelledForView() const { return m_cancelledForView; }
    void setCancelledForView() { m_cancelledForView = true; }

private:
    CGPoint m_location, m_previous, m_start;
    double m_timestamp = 0;
    double m_startTime = 0;
    UITouchPhase m_phase = UITouchPhase::Began;
    int m_tapCount = 1;
    bool m_cancelledForView = false;
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UIWindow> m_window;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
};

// The touches of one delivery. anyObject() is what the screens read.
class UITouchSet {
public:
    UITouchSet() = default;
    explicit UITouchSet(std::shared_ptr<UITouch> touch) { m_items.push_back(std::move(touch)); }
    std::shared_ptr<UITouch> anyObject() const { return m_items.empty() ? nullptr : m_items.front(); }
    size_t count() const { return m_items.size(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    void add(std::shared_ptr<UITouch> touch) { m_items.push_back(std::move(touch)); }

private:
    std::vector<std::shared_ptr<UITouch>> m_items;
};

class UIEvent {
public:
    explicit UIEvent(UITouchSet touches, double timestamp) : m_touches(std::move(touches)), m_timestamp(timestamp) { }
    const UITouchSet& allTouches() const { return m_touches; }
    double timestamp() const { return m_timestamp; }

private:
    UITouchSet m_touches;
    double m_timestamp;
};
