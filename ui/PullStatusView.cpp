/*
 * Runs the pull-to-refresh header and the load-more footer of a scroll view with one shared state
 * machine. The owner passes on its scroll events: dragging switches between Normal and Pulling at
 * a threshold, letting go far enough informs the delegate and enters Loading, and the finished
 * call returns to Normal. The subclasses supply what differs, namely how far the view is pulled,
 * the texts and the inset at their own edge. Each inset is made from the current one with a single
 * edge changed, so header and footer can share a scroll view.
 */
#include "ui/PullStatusView.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NSBundle.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/DrawingState.h"

#include <algorithm>
#include <cmath>

namespace {

UIColor statusTextColor() { return UIColor::colorWithRed_green_blue_alpha(87 / 255.0, 108 / 255.0, 137 / 255.0, 1); }

std::shared_ptr<UILabel> makeStatusLabel(CGRect frame, const UIFont& font)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    // Lets the label follow the width of its parent, as the parent itself follows the scroll view.
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setFont(font);
    label->setTextColor(statusTextColor());
    label->setShadowColor(UIColor::colorWithWhite_alpha(0.9, 1));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

// Exact comparison is enough here, as the resting inset is a copy of the current one with one edge
// set to 0.
bool sameInsets(UIEdgeInsets a, UIEdgeInsets b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

// ---- arrow ----------------------------------------------------------------------------

void PullArrowView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

// Sizes are fractions of the bounds. In a 30 by 55 frame pointing down, the shaft runs from 5.5 to
// 37.4 and the head from 33 to its tip at 50.6; pointing up, the tip lies at 55 - 50.6 = 4.4.
void PullArrowView::drawRect(CGRect)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    const CGRect b = bounds();
    const double cx = b.size.width / 2, h = b.size.height;
    // Drawn pointing down, mirrored when it points up.
    auto y = [&](double down) { return m_up ? h - down : down; };
    const auto color = gfx::Color::rgb(87 / 255.0, 108 / 255.0, 137 / 255.0);
    // The shaft ends at 0.68 of the height, past the head's base at 0.6, so the two overlap
    // without a gap.
    context->strokeLine({cx, y(h * 0.1)}, {cx, y(h * 0.68)}, color, 4);
    context->beginPath();
    context->moveTo({cx - b.size.width * 0.4, y(h * 0.6)});
    context->lineTo({cx + b.size.width * 0.4, y(h * 0.6)});
    context->lineTo({cx, y(h * 0.92)});
    context->closePath();
    context->fillPath(color);
}

// Bounds and direction are the two inputs drawRect depends on; a further one would have to be
// added here too.
bool PullArrowView::addDrawingState(DrawingState& state) const
{
    state.add(bounds()).add(m_up);
    return true;
}

// ---- common state machine -------------------------------------------------------------

void PullStatusView::buildParts()
{
    // Shared by both subclasses. The parts get no useful frames here; each subclass places them
    // afterwards, and they must exist before the first setState.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226 / 255.0, 231 / 255.0, 237 / 255.0, 1));
    m_statusLabel = makeStatusLabel(CGRectZero, UIFont::boldSystemFontOfSize(13));
    addSubview(m_statusLabel);
    m_arrow = alloc<PullArrowView>();
    m_arrow->initWithFrame(CGRectZero);
    addSubview(m_arrow);
    m_activity = alloc<UIActivityIndicatorView>();
    m_activity->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::Gray);
    addSubview(m_activity);
}

// Updates the parts first, then the stored state, then calls the hook. The hook has to come last,
// because the header reads the new state in it.
void PullStatusView::setState(PullState state)
{
    const PullState previous = m_state;
    switch (state) {
    case PullState::Pulling:
        m_statusLabel->setText(textForState(state));
        turnArrow(true, true);
        break;
    case PullState::Normal:
        m_statusLabel->setText(textForState(state));
        m_activity->stopAnimating();
        m_arrow->setHidden(false);
        // Turns back visibly only when a pull is given up. After Loading the arrow was hidden and
        // still turned, so it is reset without a movement.
        turnArrow(false, previous == PullState::Pulling);
        break;
    case PullState::Loading:
        m_statusLabel->setText(textForState(state));
        m_activity->startAnimating();
        m_arrow->setHidden(true);
        break;
    }
    m_state = state;
    stateDidChange(previous);
}

// The rotation lies on top of the direction in which the arrow is drawn: half a turn makes the
// header's arrow point up and the footer's point down.
void PullStatusView::turnArrow(bool turned, bool animated)
{
    m_arrowTurned = turned;
    auto arrow = m_arrow;
    const auto transform = turned ? CGAffineTransformMakeRotation(M_PI) : CGAffineTransformIdentity;
    if (animated)
        UIView::animateWithDuration_animations(kFlipDuration, [&] { arrow->setTransform(transform); });
    else
        UIView::performWithoutAnimation([&] { arrow->setTransform(transform); });
}

void PullStatusView::applyInset(UIScrollView* scrollView, UIEdgeInsets inset, bool slide)
{
    scrollView->setContentInset(inset);
    // During a drag the finger decides the offset, so the content is not moved under it.
    if (!slide || scrollView->isDragging())
        return;
    const CGPoint offset = scrollView->contentOffset();
    // Read after the new inset is in place, since the inset shifts these limits.
    const CGPoint lo = scrollView->minimumContentOffset(), hi = scrollView->maximumContentOffset();
    // An offset inside the limits stays: with limits 0 and 500, 200 is kept and -40 slides to 0.
    // std::clamp requires the lower limit not to exceed the upper one.
    const CGPoint target{std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
    if (target.x != offset.x || target.y != offset.y)
        scrollView->setContentOffset_animated(target, true);
}

void PullStatusView::scrollViewDidScroll(UIScrollView* scrollView)
{
    if (m_state == PullState::Loading) {
        loadingDidScroll(scrollView);
        return;
    }
    // Movement without a finger, such as coasting or an animated slide, does not change the state.
    if (!scrollView->isDragging())
        return;
    auto d = delegate();
    const bool loading = d && d->pullStatusViewDataSourceIsLoading(this);
    const double distance = pulledDistance(scrollView);
    // A distance of exactly the threshold still counts as not pulled far enough. While the
    // delegate reports loading, neither change takes place.
    if (m_state == PullState::Pulling && distance <= kPullThreshold && !loading)
        setState(PullState::Normal);
    else if (m_state == PullState::Normal && distance > kPullThreshold && !loading)
        setState(PullState::Pulling);
    const UIEdgeInsets resting = restingInset(scrollView);
    // Written only when it differs, which spares the scroll view a new inset at every step of a
    // drag.
    if (!sameInsets(scrollView->contentInset(), resting))
        scrollView->setContentInset(resting);
}

void PullStatusView::scrollViewDidEndDragging(UIScrollView* scrollView)
{
    auto d = delegate();
    const bool loading = d && d->pullStatusViewDataSourceIsLoading(this);
    // A short pull or a load already running leaves state and inset as they are.
    if (!triggers(pulledDistance(scrollView)) || loading)
        return;
    // Without a delegate the view still enters Loading and stays there until the finished call.
    if (d)
        d->pullStatusViewDidTrigger(this);
    setState(PullState::Loading);
    // The scroll view's release carries the content to the new edge (kOpenDuration).
    applyInset(scrollView, loadingInset(scrollView), false);
}

// Gives the room back and returns to Normal. If the user is dragging at that moment, the inset
// changes but the content does not slide.
void PullStatusView::scrollViewDataSourceDidFinishedLoading(UIScrollView* scrollView)
{
    // The content slides back over UIScrollView::kScrollAnimationDuration (kCloseDuration).
    applyInset(scrollView, restingInset(scrollView), true);
    setState(PullState::Normal);
}

// ---- header ---------------------------------------------------------------------------

void PullRefreshHeaderView::initWithFrame(CGRect frame)
{
    PullStatusView::initWithFrame(frame);
    buildParts();
    // Everything is measured from the bottom edge, the one next to the rows, so a taller header
    // only adds empty space above.
    const double w = frame.size.width, h = frame.size.height;
    m_lastUpdatedLabel = makeStatusLabel(CGRectMake(0, h - 30, w, 20), UIFont::systemFontOfSize(12));
    addSubview(m_lastUpdatedLabel);
    m_statusLabel->setFrame(CGRectMake(0, h - 48, w, 20));
    m_arrow->setFrame(CGRectMake(25, h - 65, 30, 55));
    m_arrow->setPointsUp(false);
    m_activity->setFrame(CGRectMake(25, h - 38, 20, 20));
    // Comes after the date label is made, because entering Normal refreshes the date in it.
    setState(PullState::Normal);
}

// The date belongs to the delegate; without one the label keeps its present text.
void PullRefreshHeaderView::refreshLastUpdatedDate()
{
    auto d = delegate();
    if (!d)
        return;
    m_lastUpdatedLabel->setText(text::format("%@: %@", localized("上次刷新"),
                                             date::formatChinese(d->pullStatusViewDataSourceLastUpdated(this))));
}

// Positive once the content is pulled below its top: an offset of -70 is a pull of 70, while 50
// points into the rows gives -50.
double PullRefreshHeaderView::pulledDistance(UIScrollView* scrollView) const { return -scrollView->contentOffset().y; }

std::string PullRefreshHeaderView::textForState(PullState state) const
{
    switch (state) {
    case PullState::Pulling: return localized("松开即可刷新...");
    case PullState::Loading: return localized("正在加载...");
    case PullState::Normal: break;
    }
    return localized("继续下拉可以刷新...");
}

// Only the top edge is replaced, which leaves the room a footer may have opened at the bottom.
UIEdgeInsets PullRefreshHeaderView::loadingInset(UIScrollView* scrollView) const
{
    UIEdgeInsets inset = scrollView->contentInset();
    inset.top = kLoadingInset;
    return inset;
}

UIEdgeInsets PullRefreshHeaderView::restingInset(UIScrollView* scrollView) const
{
    UIEdgeInsets inset = scrollView->contentInset();
    inset.top = 0;
    return inset;
}

void PullRefreshHeaderView::loadingDidScroll(UIScrollView* scrollView)
{
    // Scrolled back into the rows while loading, the header gives its room up.
    UIEdgeInsets inset = scrollView->contentInset();
    // The room follows the visible part of the header: an offset of 50 gives 0, and a pull beyond
    // kLoadingInset is held at kLoadingInset.
    inset.top = std::min(std::max(-scrollView->contentOffset().y, 0.0), kLoadingInset);
    scrollView->setContentInset(inset);
}

void PullRefreshHeaderView::stateDidChange(PullState)
{
    // Covers both the first setup and the end of a load, so the date is current whenever the idle
    // text appears.
    if (state() == PullState::Normal)
        refreshLastUpdatedDate();
}

// ---- footer ---------------------------------------------------------------------------

void LoadMoreFooterView::initWithFrame(CGRect frame)
{
    PullStatusView::initWithFrame(frame);
    buildParts();
    const double w = frame.size.width;
    // Measured from the top, the edge next to the last row, in mirror image to the header.
    m_statusLabel->setFrame(CGRectMake(0, 10, w, 20));
    m_arrow->setFrame(CGRectMake(25, 5, 30, 55));
    m_arrow->setPointsUp(true);
    m_activity->setFrame(CGRectMake(25, 10, 20, 20));
    setState(PullState::Normal);
}

double LoadMoreFooterView::pulledDistance(UIScrollView* scrollView) const
{
    // How far the lower edge of the visible area lies past the end of the content: offset 700,
    // height 400 and content 1000 give 100, and offset 500 gives -100, still inside the rows.
    return scrollView->contentOffset().y + scrollView->frame().size.height - scrollView->contentSize().height;
}

std::string LoadMoreFooterView::textForState(PullState state) const
{
    switch (state) {
    case PullState::Pulling: return localized("上拉加载更多...");
    case PullState::Loading: return localized("正在加载...");
    case PullState::Normal: break;
    }
    return localized("上拉可以加载更多...");
}

// The counterpart of the header's method: the bottom edge opens and the top keeps its value.
UIEdgeInsets LoadMoreFooterView::loadingInset(UIScrollView* scrollView) const
{
    UIEdgeInsets inset = scrollView->contentInset();
    inset.bottom = kLoadingInset;
    return inset;
}

UIEdgeInsets LoadMoreFooterView::restingInset(UIScrollView* scrollView) const
{
    UIEdgeInsets inset = scrollView->contentInset();
    inset.bottom = 0;
    return inset;
}
