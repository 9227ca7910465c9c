#pragma once
// A view that shows part of larger content: the content offset is the bounds'
// origin. A finger drag (from the host or the scripted driver) scrolls it through
// its pan recogniser; on release it decelerates by the release velocity and springs
// back inside its edges, driven by the main loop's clock. The delegate hears, in
// order: will-begin-dragging, did-scroll (each move), did-end-dragging with
// will-decelerate, then, when decelerating, will-begin-decelerating, did-scroll
// steps and did-end-decelerating.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

#include <cstdint>
#include <memory>
#include <vector>

class UIScrollView;

struct UIScrollViewDelegate {
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView*) { }
    virtual void scrollViewWillBeginDragging(UIScrollView*) { }
    virtual void scrollViewDidEndDragging_willDecelerate(UIScrollView*, bool decelerate) { (void)decelerate; }
    virtual void scrollViewWillBeginDecelerating(UIScrollView*) { }
    virtual void scrollViewDidEndDecelerating(UIScrollView*) { }
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView*) { }
    // True when the delegate is a view enclosing the scroll view and what it does at the end of
    // an animation stays within that view (a pager following its pages): the animation's last
    // step is then confined like the others (see UIView::noteTaskConfinedTo).
    virtual bool endsScrollingAnimationWithinItself() const { return false; }
};

class UIScrollView : public UIView {
public:
    ~UIScrollView() override;
    void initWithFrame(CGRect frame) override;

    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    // Animated: moves there over kScrollAnimationDuration with did-scroll on each step, then
    // tells the delegate did-end-scrolling-animation.
    void setContentOffset_animated(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets inset) { m_contentInset = inset; }
    // Scrolls the least distance that shows `rect` (content coordinates).
    void scrollRectToVisible_animated(CGRect rect, bool animated);

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool on) { m_scrollsToTop = on; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }
    // Velocity kept per millisecond (0.998 normal, 0.99 fast).
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // Dragged, decelerating or moving to an offset set with animation: the content is in motion.
    bool isScrolling() const { return m_dragging || m_decelerating || m_motion != Motion::None; }
    bool isTracking() const { return m_dragging; }

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer() const { return m_pan; }

    // The smallest and largest offsets the content rests at.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // Stops a deceleration or scrolling animation where it is (a new touch does this).
    void stopScrolling();

    // A step of the scroll views' own animations and decelerations whose whole effect lies within
    // a known view declares so (UIView::noteTaskConfinedTo): the scroll view itself, or its
    // delegate where the delegate is a view enclosing it (a pager that follows its pages). A step
    // whose delegate is anything else, or that ends the motion (and tells the delegate so), does
    // not, unless the motion was an animation whose delegate says its end stays within it.

    static constexpr double kScrollAnimationDuration = 0.3;
    // Below this release speed (points per second) a drag inside the edges just stops.
    static constexpr double kMinimumFlingVelocity = 100;
    static constexpr double kFrameInterval = 1.0 / 60;

protected:
    void boundsOriginDidChange() override;
    // Whether the content can move along each axis (for a drag).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

private:
    friend class UIScrollViewPan;
    void handlePan(UIGestureRecognizer* recognizer);
    void startDeceleration(CGPoint velocity);
    void startAnimation(CGPoint target, double duration, bool decelerating);
    void step();
    // `offset` moved to the nearest whole pixel of the screen.
    static CGPoint onWholePixels(CGPoint offset);
    // A distance (points, not negative) cut down to whole pixels of the screen.
    static double wholePixelsOf(double distance);
    // Declares the step that just ran confined to its view, where there is one.
    void noteConfinedStep();
    void scheduleStep();
    void endMotion();
    CGPoint clamp(CGPoint offset) const;

    CGSize m_contentSize;
    UIEdgeInsets m_contentInset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_scrollEnabled = true;
    bool m_showsVertical = true;
    bool m_showsHorizontal = true;
    bool m_scrollsToTop = true;
    bool m_delaysContentTouches = true;
    double m_decelerationRate = 0.998;
    std::weak_ptr<UIScrollViewDelegate> m_delegate;
    std::shared_ptr<UIPanGestureRecognizer> m_pan;

    bool m_dragging = false;
    bool m_decelerating = false;
    CGPoint m_dragStartOffset;

    // The motion after a release or an animated offset.
    enum class Motion { None, Decelerate, Animate };
    Motion m_motion = Motion::None;
    CGPoint m_velocity;
    CGPoint m_animFrom, m_animTo;
    double m_animStart = 0, m_animDuration = 0, m_lastStep = 0;
    RunLoop::TimerId m_timer = 0;
    RunLoop* m_timerLoop = nullptr;
};
