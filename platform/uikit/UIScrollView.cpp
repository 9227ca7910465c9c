#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The scroll view's drag recogniser: a new touch stops a running deceleration, and a
// drag across the only scrollable axis is left to other recognisers (a sideways swipe
// on a table row).
class UIScrollViewPan : public UIPanGestureRecognizer {
public:
    std::weak_ptr<UIScrollView> scrollView;

    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override
    {
        UIPanGestureRecognizer::touchesBegan_withEvent(touches, event);
        if (auto s = scrollView.lock())
            s->stopScrolling();
    }

protected:
    bool shouldBeginWithMovement(CGPoint delta) override
    {
        auto s = scrollView.lock();
        if (!s || !s->isScrollEnabled())
            return false;
        bool horizontal = std::fabs(delta.x) > std::fabs(delta.y);
        return horizontal ? s->canScrollHorizontally() : s->canScrollVertically();
    }
};

UIScrollView::~UIScrollView()
{
    if (m_timer && m_timerLoop == &RunLoop::main())
        m_timerLoop->cancel(m_timer);
}

void UIScrollView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
    auto pan = std::make_shared<UIScrollViewPan>();
    pan->scrollView = selfAs<UIScrollView>();
    pan->addTarget_action(selfAs<UIScrollView>(), &UIScrollView::handlePan);
    m_pan = pan;
    addGestureRecognizer(pan);
}

void UIScrollView::setContentSize(CGSize size) { m_contentSize = size; }

void UIScrollView::setContentOffset(CGPoint offset)
{
    CGRect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::boundsOriginDidChange()
{
    if (auto d = delegate())
        d->scrollViewDidScroll(this);
}

CGPoint UIScrollView::minimumContentOffset() const { return {-m_contentInset.left, -m_contentInset.top}; }

CGPoint UIScrollView::maximumContentOffset() const
{
    CGPoint min = minimumContentOffset();
    CGSize size = bounds().size;
    return {std::max(min.x, m_contentSize.width + m_contentInset.right - size.width),
            std::max(min.y, m_contentSize.height + m_contentInset.bottom - size.height)};
}

CGPoint UIScrollView::clamp(CGPoint offset) const
{
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

bool UIScrollView::canScrollHorizontally() const
{
    return m_alwaysBounceHorizontal || maximumContentOffset().x > minimumContentOffset().x;
}

bool UIScrollView::canScrollVertically() const
{
    return m_alwaysBounceVertical || maximumContentOffset().y > minimumContentOffset().y;
}

void UIScrollView::setContentOffset_animated(CGPoint offset, bool animated)
{
    if (!animated) {
        stopScrolling();
        setContentOffset(offset);
        return;
    }
    startAnimation(offset, kScrollAnimationDuration, false);
}

void UIScrollView::scrollRectToVisible_animated(CGRect rect, bool animated)
{
    CGRect b = bounds();
    CGPoint target = b.origin;
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(b))
        target.y = CGRectGetMaxY(rect) - b.size.height;
    if (rect.origin.y < target.y)
        target.y = rect.origin.y;
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(b))
        target.x = CGRectGetMaxX(rect) - b.size.width;
    if (rect.origin.x < target.x)
        target.x = rect.origin.x;
    target = clamp(target);
    if (!(target == b.origin))
        setContentOffset_animated(target, animated);
}

void UIScrollView::handlePan(UIGestureRecognizer* recognizer)
{
    auto self = selfAs<UIScrollView>();
    auto state = recognizer->state();
    if (state == UIGestureRecognizerState::Began) {
        stopScrolling();
        m_dragging = true;
        m_dragStartOffset = contentOffset();
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(this);
    }
    if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed) {
        CGPoint t = m_pan->translationInView(this);
        CGPoint raw{canScrollHorizontally() ? m_dragStartOffset.x - t.x : m_dragStartOffset.x,
                    canScrollVertically() ? m_dragStartOffset.y - t.y : m_dragStartOffset.y};
        CGPoint min = minimumContentOffset(), max = maximumContentOffset();
        // Past an edge the content follows the finger at half speed, or not at all without bounce,
        // by whole pixels from the edge (see onWholePixels).
        auto band = [&](double v, double lo, double hi) {
            if (v < lo)
                return m_bounces ? lo - wholePixelsOf((lo - v) / 2) : lo;
            if (v > hi)
                return m_bounces ? hi + wholePixelsOf((v - hi) / 2) : hi;
            return v;
        };
        setContentOffset({band(raw.x, min.x, max.x), band(raw.y, min.y, max.y)});
        return;
    }
    if (state != UIGestureRecognizerState::Ended && state != UIGestureRecognizerState::Cancelled)
        return;
    m_dragging = false;
    CGPoint v{0, 0};
    if (state == UIGestureRecognizerState::Ended) {
        CGPoint finger = m_pan->velocityInView(this);
        v = {canScrollHorizontally() ? -finger.x : 0, canScrollVertically() ? -finger.y : 0};
    }
    CGPoint offset = contentOffset();
    bool fling = std::hypot(v.x, v.y) > kMinimumFlingVelocity;
    if (m_paging) {
        CGSize page = bounds().size;
        auto pick = [&](double off, double vel, double size) {
            if (size <= 0)
                return off;
            double p = std::round(off / size);
            if (std::fabs(vel) > kMinimumFlingVelocity)
                p = vel > 0 ? std::floor(off / size) + 1 : std::ceil(off / size) - 1;
            return p * size;
        };
        CGPoint target = clamp({pick(offset.x, v.x, page.width), pick(offset.y, v.y, page.height)});
        bool willDecelerate = !(target == offset);
        if (auto d = delegate())
            d->scrollViewDidEndDragging_willDecelerate(this, willDecelerate);
        if (willDecelerate) {
            m_decelerating = true;
            if (auto d = delegate())
                d->scrollViewWillBeginDecelerating(this);
            startAnimation(target, kScrollAnimationDuration, true);
        }
        return;
    }
    bool outside = !(clamp(offset) == offset);
    bool willDecelerate = fling || outside;
    if (auto d = delegate())
        d->scrollViewDidEndDragging_willDecelerate(this, willDecelerate);
    if (!willDecelerate)
        return;
    m_decelerating = true;
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(this);
    startDeceleration(fling ? v : CGPoint{0, 0});
}

void UIScrollView::startDeceleration(CGPoint velocity)
{
    m_motion = Motion::Decelerate;
    m_velocity = velocity;
    m_lastStep = RunLoop::main().now();
    scheduleStep();
}

void UIScrollView::startAnimation(CGPoint target, double duration, bool decelerating)
{
    if (!decelerating)
        stopScrolling();
    m_motion = Motion::Animate;
    m_animFrom = contentOffset();
    m_animTo = target;
    m_animStart = m_lastStep = RunLoop::main().now();
    m_animDuration = duration;
    scheduleStep();
}

void UIScrollView::scheduleStep()
{
    if (m_timer && m_timerLoop == &RunLoop::main())
        m_timerLoop->cancel(m_timer);
    m_timerLoop = &RunLoop::main();
    std::weak_ptr<UIScrollView> weak = selfAs<UIScrollView>();
    // Steps fall on the display's beat, one frame apart on the loop's clock, as every animation
    // of the screen does: two pagers sliding at once step in the same turn and share its frame,
    // instead of waking the loop twice a frame.
    const double now = m_timerLoop->now();
    const double beat = (std::floor(now / kFrameInterval + 1e-6) + 1) * kFrameInterval;
    m_timer = m_timerLoop->schedule(beat - now, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_timer = 0;
        const bool animation = self->m_motion == Motion::Animate && !self->m_decelerating;
        self->step();
        if (self->m_motion != Motion::None) {
            self->noteConfinedStep();
            self->scheduleStep();
        } else if (auto d = self->delegate(); animation && d && d->endsScrollingAnimationWithinItself()) {
            self->noteConfinedStep();
        }
    });
}

double UIScrollView::wholePixelsOf(double distance)
{
    const double scale = UIScreen::mainScreen().scale();
    if (scale <= 0)
        return distance;
    // A hair under a whole pixel is one: the arithmetic of the spring lands there.
    return std::floor(distance * scale + 1e-6) / scale;
}

CGPoint UIScrollView::onWholePixels(CGPoint offset)
{
    // Content that moves by whole pixels of the screen keeps its edges and letters crisp, and
    // what it showed can be moved as pixels (host/RetainedFrame.h).
    const double scale = UIScreen::mainScreen().scale();
    if (scale <= 0)
        return offset;
    return {std::round(offset.x * scale) / scale, std::round(offset.y * scale) / scale};
}

void UIScrollView::step()
{
    double now = RunLoop::main().now();
    double dt = std::max(0.0, now - m_lastStep);
    m_lastStep = now;
    if (m_motion == Motion::Animate) {
        double p = m_animDuration > 0 ? std::clamp((now - m_animStart) / m_animDuration, 0.0, 1.0) : 1;
        double e = m_decelerating ? 1 - (1 - p) * (1 - p) : (p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p));
        // By whole pixels from where it set out (see onWholePixels), and exactly where it goes at the end.
        auto along = [&](double from, double to) {
            const double way = (to - from) * e;
            return p >= 1 ? to : from + (way < 0 ? -wholePixelsOf(-way) : wholePixelsOf(way));
        };
        setContentOffset({along(m_animFrom.x, m_animTo.x), along(m_animFrom.y, m_animTo.y)});
        if (p >= 1)
            endMotion();
        return;
    }
    if (m_motion != Motion::Decelerate)
        return;
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    CGPoint off = contentOffset();
    double decay = std::pow(m_decelerationRate, dt * 1000);
    // The way covered in the step, exactly: with v(t) = v·rate^(1000t) it is v·(decay − 1)/k,
    // k = 1000·ln(rate). A fling then goes as far at 20 frames a second as at 60.
    const double k = 1000 * std::log(m_decelerationRate);
    const double travel = k < 0 ? (decay - 1) / k : dt;
    bool moving = false;
    auto axis = [&](double& pos, double& vel, double lo, double hi) {
        if (pos >= lo && pos <= hi) {
            pos += vel * travel;
            vel *= decay;
            if ((pos < lo || pos > hi) && !m_bounces) {
                pos = std::clamp(pos, lo, hi);
                vel = 0;
            }
        } else {
            // Outside an edge: the velocity dies quickly and a spring pulls the content back.
            double edge = pos < lo ? lo : hi;
            pos += vel * dt;
            vel *= std::exp(-dt / 0.03);
            pos = edge + (pos - edge) * std::exp(-dt / 0.08);
            if (std::fabs(pos - edge) < 0.5) {
                pos = edge;
                vel = 0;
            }
            // By whole pixels from the edge, rounded towards it, so that it still comes to rest there.
            pos = edge + (pos < edge ? -wholePixelsOf(edge - pos) : wholePixelsOf(pos - edge));
        }
        if (std::fabs(vel) < 10 && pos >= lo && pos <= hi)
            vel = 0;
        moving = moving || vel != 0 || pos < lo || pos > hi;
    };
    axis(off.x, m_velocity.x, min.x, max.x);
    axis(off.y, m_velocity.y, min.y, max.y);
    // A fling gliding within the edges moves by whole pixels; the spring past an edge settles
    // exactly on it.
    const bool within = off.x >= min.x && off.x <= max.x && off.y >= min.y && off.y <= max.y;
    setContentOffset(within ? onWholePixels(off) : off);
    if (!moving)
        endMotion();
}

void UIScrollView::noteConfinedStep()
{
    std::shared_ptr<UIView> confinedTo = selfAs<UIView>();
    if (auto d = delegate()) {
        auto enclosing = std::dynamic_pointer_cast<UIView>(d);
        if (!enclosing || !isDescendantOfView(enclosing.get()))
            return;
        confinedTo = enclosing;
    }
    noteTaskConfinedTo({confinedTo});
}

void UIScrollView::endMotion()
{
    auto self = selfAs<UIScrollView>();
    if (m_timer && m_timerLoop == &RunLoop::main())
        m_timerLoop->cancel(m_timer);
    m_timer = 0;
    Motion was = m_motion;
    m_motion = Motion::None;
    if (m_decelerating) {
        m_decelerating = false;
        if (auto d = delegate())
            d->scrollViewDidEndDecelerating(this);
    } else if (was == Motion::Animate) {
        if (auto d = delegate())
            d->scrollViewDidEndScrollingAnimation(this);
    }
}

void UIScrollView::stopScrolling()
{
    if (m_timer && m_timerLoop == &RunLoop::main())
        m_timerLoop->cancel(m_timer);
    m_timer = 0;
    m_motion = Motion::None;
    m_decelerating = false;
}
