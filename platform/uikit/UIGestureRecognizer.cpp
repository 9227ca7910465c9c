/*
 * Recognizers follow one touch and turn its movement and timing into states. The touch handlers
 * report through setState(), which asks the delegate before a gesture starts, tells the window
 * that the touch is taken, and runs the actions. After failing or ending, a recognizer ignores
 * further movement until reset() puts it back to Possible and lets go of the touch. Thresholds are
 * measured in window space, so a view that moves with the finger does not distort them.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

void UIGestureRecognizer::removeTarget(const std::shared_ptr<void>& target)
{
    // A null target clears the list. An entry whose target has died locks to null, so it matches
    // no given target and stays.
    std::erase_if(m_actions, [&](const Action& a) { return !target || a.target.lock() == target; });
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Actions that saw the gesture begin are told it was cancelled; a recognizer still in Possible
    // keeps its state.
    if (!enabled && (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed))
        setState(UIGestureRecognizerState::Cancelled);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const
{
    if (m_touch)
        return m_touch->locationInView(view);
    return CGPointZero;
}

void UIGestureRecognizer::touchesBegan_withEvent(const UITouchSet& touches, UIEvent*)
{
    // The first touch is kept until reset(), so a second finger does not replace it.
    if (!m_touch)
        m_touch = touches.anyObject();
}

void UIGestureRecognizer::touchesMoved_withEvent(const UITouchSet&, UIEvent*) { }
void UIGestureRecognizer::touchesEnded_withEvent(const UITouchSet&, UIEvent*) { }

void UIGestureRecognizer::touchesCancelled_withEvent(const UITouchSet&, UIEvent*)
{
    // A gesture under way reports Cancelled to its actions, while one that had not started fails
    // without calling them.
    if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    else if (m_state == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UIGestureRecognizer::reset()
{
    // Assigned directly, since going through setState() is for reporting a gesture and this only
    // rearms the recognizer.
    m_state = UIGestureRecognizerState::Possible;
    m_touch.reset();
}

void UIGestureRecognizer::failBecauseOtherRecognized()
{
    // A gesture that has already begun is left alone.
    if (m_state == UIGestureRecognizerState::Possible)
        m_state = UIGestureRecognizerState::Failed;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    // True for Possible to Began (pan, long press) and Possible to Ended (tap, swipe). Later
    // changes of the same gesture do not ask the delegate again.
    bool taking = m_state == UIGestureRecognizerState::Possible &&
        (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended);
    if (taking) {
        auto d = delegate();
        // A refusal ends in Failed with neither the window nor the actions told. Having no
        // delegate counts as consent.
        if (d && !d->gestureRecognizerShouldBegin(this)) {
            m_state = UIGestureRecognizerState::Failed;
            return;
        }
    }
    // Stored before the calls below, so that they read the new state.
    m_state = state;
    // Keeps the recognizer alive while the calls below run, since an action may drop it. This
    // needs the recognizer to be owned by a shared_ptr.
    auto self = shared_from_this();
    if (taking && m_touch)
        UIWindow::gestureRecognizerDidTakeTouch(*this, *m_touch);
    // Tests the argument, not m_state, so the actions run even if the window call changed the
    // state. Failed runs none.
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed ||
        state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
        // A copy, so an action may add or remove targets during the loop.
        auto actions = m_actions;
        for (auto& a : actions)
            a.call(this);
    }
}

// --- tap -----------------------------------------------------------------------------------

namespace {
double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void UITapGestureRecognizer::touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan_withEvent(touches, event);
}

void UITapGestureRecognizer::touchesMoved_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    // Measures the straight line from the start, not the path travelled. Once failed, moving the
    // finger back does not revive the tap.
    if (state() == UIGestureRecognizerState::Possible && t &&
        distance(t->locationInView(nullptr), t->startLocation()) > kAllowableMovement)
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    if (state() != UIGestureRecognizerState::Possible || !t)
        return;
    // With two taps required, the first lift has a count of 1 and fails; after a reset(), the
    // second has 2 and succeeds. A higher count also passes.
    if (t->tapCount() >= m_taps)
        setState(UIGestureRecognizerState::Ended);
    else
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesCancelled_withEvent(touches, event);
}

// --- long press ------------------------------------------------------------------------------

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() { cancelTimer(); }

void UILongPressGestureRecognizer::cancelTimer()
{
    // A handle belongs to the loop that issued it. If that is no longer the main loop, the handle
    // is just forgotten; the pointers are compared without touching the old loop.
    if (m_timer && m_timerLoop == &RunLoop::main())
        m_timerLoop->cancel(m_timer);
    m_timer = 0;
    m_timerLoop = nullptr;
}

void UILongPressGestureRecognizer::touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan_withEvent(touches, event);
    // Keeps at most one timer pending; another touch-down starts the wait afresh.
    cancelTimer();
    // The pending timer must not keep the recognizer alive, so it holds a weak reference.
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    m_timerLoop = &RunLoop::main();
    m_timer = m_timerLoop->schedule(m_duration, [weak] {
        auto self = std::static_pointer_cast<UILongPressGestureRecognizer>(weak.lock());
        if (!self)
            return;
        // The timer has fired, so its handle is dropped before setState() runs actions that could
        // lead to cancelTimer().
        self->m_timer = 0;
        self->m_timerLoop = nullptr;
        if (self->state() == UIGestureRecognizerState::Possible && self->trackedTouch())
            self->setState(UIGestureRecognizerState::Began);
    });
}

void UILongPressGestureRecognizer::touchesMoved_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    if (!t)
        return;
    if (state() == UIGestureRecognizerState::Possible) {
        // The movement limit applies only before the press is recognized; afterwards movement is
        // reported as Changed, however far it goes.
        if (distance(t->locationInView(nullptr), t->startLocation()) > m_allowable) {
            cancelTimer();
            setState(UIGestureRecognizerState::Failed);
        }
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded_withEvent(const UITouchSet&, UIEvent*)
{
    // With a duration of 0.5, a lift at 0.3 stops the timer and fails, while a lift at 0.7 ends a
    // press that has begun.
    cancelTimer();
    if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
    else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
}

void UILongPressGestureRecognizer::touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event)
{
    cancelTimer();
    UIGestureRecognizer::touchesCancelled_withEvent(touches, event);
}

void UILongPressGestureRecognizer::reset()
{
    // Otherwise a timer left from the old touch could begin a press on the next one too early.
    cancelTimer();
    UIGestureRecognizer::reset();
}

// --- swipe -----------------------------------------------------------------------------------

void UISwipeGestureRecognizer::touchesMoved_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    if (state() != UIGestureRecognizerState::Possible || !t)
        return;
    CGPoint now = t->locationInView(nullptr), start = t->startLocation();
    double dx = now.x - start.x, dy = now.y - start.y;
    // Checked before distance, so a slow drag fails even if it is long enough.
    if (t->timestamp() - t->startTimestamp() > kMaximumDuration) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    unsigned dir = 0;
    double along = 0, across = 0;
    // The larger axis decides, and a tie counts as horizontal: dx 30, dy -30 is a swipe to the
    // right. Positive dy means down.
    if (std::fabs(dx) >= std::fabs(dy)) {
        dir = dx >= 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft;
        along = std::fabs(dx);
        across = std::fabs(dy);
    } else {
        dir = dy >= 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp;
        along = std::fabs(dy);
        across = std::fabs(dx);
    }
    // Too short to judge a direction yet, so the swipe stays Possible.
    if (along < UITapGestureRecognizer::kAllowableMovement)
        return;
    // m_direction is a mask and may allow several directions. A wrong one fails at once, without
    // waiting for the minimum distance.
    if (!(m_direction & dir)) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    // Given enough length, 80 along allows up to 40 across. Straying further does not fail the
    // swipe: it stays Possible and a later move may still pass. Success comes while the finger is
    // still down.
    if (along >= kMinimumDistance && across <= along / 2)
        setState(UIGestureRecognizerState::Ended);
}

void UISwipeGestureRecognizer::touchesEnded_withEvent(const UITouchSet&, UIEvent*)
{
    if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UISwipeGestureRecognizer::touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesCancelled_withEvent(touches, event);
}

// --- pan -------------------------------------------------------------------------------------

namespace {
// A vector in window space expressed in `view`'s space (rotation and scale only).
CGPoint vectorInView(CGPoint v, const UIView* view)
{
    if (!view)
        return v;
    // Converting both ends and subtracting cancels the view's offset: for a plain view at (100,
    // 50), (10, 0) becomes (-90, -50) minus (-100, -50), again (10, 0).
    CGPoint a = view->convertPoint_fromView({0, 0}, nullptr);
    CGPoint b = view->convertPoint_fromView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}
}  // namespace

void UIPanGestureRecognizer::addSample(const UITouch& touch)
{
    m_samples.push_back({touch.locationInView(nullptr), touch.timestamp()});
    // Drops the oldest, keeping the last 16 in time order, which velocityInView() relies on.
    if (m_samples.size() > 16)
        m_samples.erase(m_samples.begin());
}

void UIPanGestureRecognizer::touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan_withEvent(touches, event);
    if (auto& t = trackedTouch()) {
        // m_origin is the point where the translation is zero.
        m_origin = t->locationInView(nullptr);
        m_samples.clear();
        addSample(*t);
    }
}

void UIPanGestureRecognizer::touchesMoved_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    if (!t)
        return;
    // Recorded even before the pan begins, so a velocity is available as soon as it does.
    addSample(*t);
    CGPoint now = t->locationInView(nullptr);
    if (state() == UIGestureRecognizerState::Possible) {
        CGPoint delta{now.x - t->startLocation().x, now.y - t->startLocation().y};
        // Within this distance the pan stays undecided, leaving a tap room to succeed.
        if (std::hypot(delta.x, delta.y) <= kHysteresis)
            return;
        if (!shouldBeginWithMovement(delta)) {
            setState(UIGestureRecognizerState::Failed);
            return;
        }
        // The drag starts where the finger is now, as on the platform, so content does not jump.
        m_origin = now;
        setState(UIGestureRecognizerState::Began);
    } else if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded_withEvent(const UITouchSet&, UIEvent*)
{
    auto& t = trackedTouch();
    // Sampled before Ended is reported, so a finger that rested before lifting gives a low or zero
    // velocity.
    if (t)
        addSample(*t);
    if (state() == UIGestureRecognizerState::Began || state() == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Ended);
    else if (state() == UIGestureRecognizerState::Possible)
        setState(UIGestureRecognizerState::Failed);
}

void UIPanGestureRecognizer::touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesCancelled_withEvent(touches, event);
}

void UIPanGestureRecognizer::reset()
{
    m_samples.clear();
    UIGestureRecognizer::reset();
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const
{
    auto& t = trackedTouch();
    if (!t)
        return CGPointZero;
    CGPoint now = t->locationInView(nullptr);
    return vectorInView({now.x - m_origin.x, now.y - m_origin.y}, view);
}

void UIPanGestureRecognizer::setTranslation_inView(CGPoint translation, const UIView* view)
{
    auto& t = trackedTouch();
    if (!t)
        return;
    CGPoint now = t->locationInView(nullptr);
    CGPoint inWindow = translation;
    // Undoes the conversion of translationInView(), again subtracting two converted points to drop
    // the offset.
    if (view) {
        CGPoint a = view->convertPoint_toView({0, 0}, nullptr);
        CGPoint b = view->convertPoint_toView(translation, nullptr);
        inWindow = {b.x - a.x, b.y - a.y};
    }
    // Moves the origin so the given translation holds now: with the finger at x 150 and a
    // translation of 20, it becomes 130. Passing zero makes later readings count from here.
    m_origin = {now.x - inWindow.x, now.y - inWindow.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const
{
    if (m_samples.size() < 2)
        return CGPointZero;
    const Sample& last = m_samples.back();
    // The oldest sample within the window before the last one.
    const Sample* first = &last;
    // Walks back from the newest sample and stops at the first that is too old, so old movement
    // does not affect the result.
    for (auto it = m_samples.rbegin() + 1; it != m_samples.rend(); ++it) {
        if (last.time - it->time > kVelocityWindow)
            break;
        first = &*it;
    }
    double dt = last.time - first->time;
    // No earlier sample in the window, or equal timestamps, gives zero instead of a division by
    // zero.
    if (first == &last || dt <= 0)
        return CGPointZero;
    // An average over the window: 30 points in 0.05 gives 600 per unit of time.
    CGPoint v{(last.location.x - first->location.x) / dt, (last.location.y - first->location.y) / dt};
    return vectorInView(v, view);
}
