#pragma once
// Gesture recognisers: tap, long press, swipe and pan. The window hands every touch
// to the recognisers of the touched view and its ancestors before the view itself;
// when one recognises, the view's touches are cancelled (cancelsTouchesInView) and
// the other recognisers of that touch fail, unless a delegate lets them share it.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITouch.h"

#include <functional>
#include <memory>
#include <vector>

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr UIGestureRecognizerState UIGestureRecognizerStateRecognized = UIGestureRecognizerState::Ended;

struct UIGestureRecognizerDelegate {
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
    {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizer_shouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch)
    {
        (void)recognizer;
        (void)touch;
        return true;
    }
    virtual bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                      UIGestureRecognizer* other)
    {
        (void)recognizer;
        (void)other;
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    virtual ~UIGestureRecognizer() = default;

    // Actions receive the recogniser; targets are held weakly.
    template <class T>
    void initWithTarget_action(const std::shared_ptr<T>& target, void (T::*action)(UIGestureRecognizer*))
    {
        addTarget_action(target, action);
    }
    template <class T> void addTarget_action(const std::shared_ptr<T>& target, void (T::*action)(UIGestureRecognizer*))
    {
        std::weak_ptr<T> weak = target;
        m_actions.push_back({weak, [weak, action](UIGestureRecognizer* r) {
                                 if (auto t = weak.lock())
                                     ((*t).*action)(r);
                             }});
    }
    // For targets without a shared owner in the tree (tests, small closures).
    void addHandler(std::function<void(UIGestureRecognizer*)> handler)
    {
        m_actions.push_back({{}, std::move(handler)});
    }
    void removeTarget(const std::shared_ptr<void>& target);

    UIGestureRecognizerState state() const { return m_state; }
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The touch's position (the centroid when several), in `view` (null: the window).
    CGPoint locationInView(const UIView* view) const;
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const { return locationInView(view.get()); }

    // Called by the window.
    virtual void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event);
    // Back to Possible once the touch is over; subclasses clear their own state.
    virtual void reset();
    void setViewInternal(std::weak_ptr<UIView> view) { m_view = std::move(view); }
    // Whether this recogniser may still act on its touch.
    bool isActive() const
    {
        return m_state == UIGestureRecognizerState::Possible || m_state == UIGestureRecognizerState::Began ||
            m_state == UIGestureRecognizerState::Changed;
    }
    // Told by the window when another recogniser took the touch.
    void failBecauseOtherRecognized();

protected:
    // Moves the state machine. Began, Changed, Ended and Cancelled send the actions;
    // Began and Ended from Possible tell the window that this recogniser took the touch.
    void setState(UIGestureRecognizerState state);
    const std::shared_ptr<UITouch>& trackedTouch() const { return m_touch; }

private:
    struct Action {
        std::weak_ptr<void> target;
        std::function<void(UIGestureRecognizer*)> call;
    };
    std::vector<Action> m_actions;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    std::weak_ptr<UIView> m_view;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    std::shared_ptr<UITouch> m_touch;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps; }
    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;

    // How far a finger may wander and still tap.
    static constexpr double kAllowableMovement = 10;

private:
    int m_taps = 1;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    double minimumPressDuration() const { return m_duration; }
    void setMinimumPressDuration(double seconds) { m_duration = seconds; }
    double allowableMovement() const { return m_allowable; }
    void setAllowableMovement(double points) { m_allowable = points; }
    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;
    ~UILongPressGestureRecognizer() override;

private:
    void cancelTimer();
    double m_duration = 0.5;
    double m_allowable = 10;
    RunLoop::TimerId m_timer = 0;
    RunLoop* m_timerLoop = nullptr;
};

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;

    // Distance along the direction that makes a swipe, and the time it must take at most.
    static constexpr double kMinimumDistance = 30;
    static constexpr double kMaximumDuration = 0.5;

private:
    unsigned m_direction = UISwipeGestureRecognizerDirectionRight;
};

// A drag: begins once the finger has moved more than kHysteresis points; reports the
// translation since then and, at the end, the release velocity.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    CGPoint translationInView(const UIView* view) const;
    void setTranslation_inView(CGPoint translation, const UIView* view);
    // Points per second over the last moves before now (zero when the finger rested).
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

    static constexpr double kHysteresis = 10;
    // Moves older than this before the release do not count towards the velocity.
    static constexpr double kVelocityWindow = 0.1;

protected:
    // Lets a subclass refuse a drag that starts the wrong way (a vertical scroller and a sideways swipe).
    virtual bool shouldBeginWithMovement(CGPoint delta)
    {
        (void)delta;
        return true;
    }

private:
    struct Sample {
        CGPoint location;  // window coordinates
        double time;
    };
    void addSample(const UITouch& touch);
    CGPoint m_origin;  // window coordinates where the translation is zero
    std::vector<Sample> m_samples;
};
