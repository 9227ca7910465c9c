/*
 * Shows a row of item views that scrolls by touch or by code, with one fractional offset as its
 * only position: 2.5 means halfway between items 2 and 3. Touches, timed scrolling and direct
 * setting all change that offset and then lay the items out again and tell the delegate. Each item
 * sits in a container of its own, and the two lists must keep the same length and order, because
 * an index found in one is used in the other.
 */
#include "platform/uikit/CarouselView.h"

#include "platform/uikit/UIControl.h"

#include <algorithm>
#include <cmath>

CarouselView::~CarouselView()
{
    if (m_timer)
        RunLoop::main().cancel(m_timer);
}

void CarouselView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
}

void CarouselView::setType(CarouselType type)
{
    m_type = type;
    setNeedsLayout();
}

void CarouselView::setDataSource(std::weak_ptr<CarouselDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadData();
}

double CarouselView::itemWidth() const
{
    // The first item's width stands for all: it is both the spacing and the finger travel that
    // makes one unit of offset.
    return m_items.empty() || !m_items.front() ? bounds().size.width : m_items.front()->bounds().size.width;
}

long CarouselView::currentItemIndex() const
{
    if (m_items.empty())
        return 0;
    // The offset may lie past the ends during a drag, hence the clamp: with five items, 4.6 rounds
    // to 5 and becomes 4.
    return std::clamp(long(std::lround(m_offset)), 0L, long(m_items.size()) - 1);
}

void CarouselView::reloadData()
{
    // A scroll in progress aims at a position in the old list, so it ends before the items change.
    stopScroll();
    for (auto& c : m_containers)
        c->removeFromSuperview();
    m_containers.clear();
    m_items.clear();
    auto source = dataSource();
    long count = source ? std::max(0L, source->numberOfItemsInCarousel(this)) : 0;
    for (long i = 0; i < count; ++i) {
        auto view = source->carousel_viewForItemAtIndex_reusingView(this, i, nullptr);
        // An empty view takes the place of a missing one, so that later items keep their index.
        if (!view) {
            view = alloc<UIView>();
            view->initWithFrame(CGRectZero);
        }
        // Layout moves and scales only the container, so the item's own transform is left alone.
        auto container = alloc<UIView>();
        container->initWithFrame({{0, 0}, view->bounds().size});
        container->addSubview(view);
        addSubview(container);
        m_items.push_back(view);
        m_containers.push_back(container);
    }
    // The position survives a reload as far as it can: offset 5 with three items left becomes 2.
    m_offset = count ? std::clamp(m_offset, 0.0, double(count - 1)) : 0;
    // Brought up to date here so that the next scroll does not report an index change that the
    // reload caused.
    m_lastIndex = currentItemIndex();
    setNeedsLayout();
    layoutIfNeeded();
}

void CarouselView::reloadItemAtIndex_animated(long index, bool animated)
{
    auto source = dataSource();
    if (!source || index < 0 || index >= numberOfItems())
        return;
    auto old = m_items[size_t(index)];
    auto view = source->carousel_viewForItemAtIndex_reusingView(this, index, old);
    // Getting the old view back means the source updated it in place, so there is nothing to swap.
    if (!view || view == old)
        return;
    auto container = m_containers[size_t(index)];
    old->removeFromSuperview();
    view->setFrame({{0, 0}, view->bounds().size});
    container->addSubview(view);
    m_items[size_t(index)] = view;
    if (animated) {
        view->setAlpha(0);
        UIView::animateWithDuration_animations(0.1, [&] { view->setAlpha(1); });
    }
    // The new view may differ in size; layout fits the container to it.
    setNeedsLayout();
}

std::shared_ptr<UIView> CarouselView::itemViewAtIndex(long index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[size_t(index)] : nullptr;
}

std::optional<long> CarouselView::indexOfItemView(const UIView* view) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == view)
            return long(i);
    return std::nullopt;
}

void CarouselView::layoutItems()
{
    CGRect b = bounds();
    double width = itemWidth();
    double centreX = CGRectGetMidX(b), centreY = CGRectGetMidY(b);
    std::vector<std::pair<double, size_t>> depth;
    for (size_t i = 0; i < m_containers.size(); ++i) {
        auto& c = m_containers[i];
        // Signed distance from the centre in items: 0 is centred, -1 is one place to the left.
        double d = double(i) - m_offset;
        double x = d * width;
        CGAffineTransform t = CGAffineTransformIdentity;
        if (m_type == CarouselType::CoverFlow) {
            // Turned-away items: closer together and smaller the further from the centre.
            double tilt = std::clamp(d, -1.0, 1.0);
            // With a width of 200 and d = 2, tilt is 1 and x is 120 + 50 = 170. The scale is 0.75,
            // and 0.525 across. Shrinking is complete one item away; beyond that only the spacing
            // grows, by a quarter width per item.
            x = tilt * width * 0.6 + (d - tilt) * width * 0.25;
            double scale = 1 - 0.25 * std::fabs(tilt);
            t = CGAffineTransformMakeScale(scale * (1 - 0.3 * std::fabs(tilt)), scale);
        }
        c->setTransform(CGAffineTransformIdentity);
        c->setBounds({{0, 0}, m_items[i]->bounds().size});
        c->setCenter({centreX + x, centreY});
        c->setTransform(t);
        depth.emplace_back(std::fabs(d), i);
    }
    // Nearest the centre in front.
    std::sort(depth.begin(), depth.end(), [](auto& a, auto& b) { return a.first > b.first; });
    // The farthest come first, so the nearest is raised last and ends on top. itemAtPoint relies
    // on this order.
    for (auto& [d, i] : depth)
        bringSubviewToFront(m_containers[i]);
}

void CarouselView::layoutSubviews() { layoutItems(); }

void CarouselView::setScrollOffset(double offset)
{
    stopScroll();
    m_offset = offset;
    offsetChanged();
}

void CarouselView::offsetChanged()
{
    layoutItems();
    // Keeps the carousel alive if a delegate call drops the last other reference to it.
    auto self = selfAs<CarouselView>();
    auto d = delegate();
    if (d)
        d->carouselDidScroll(this);
    // Read after carouselDidScroll, since the delegate may have moved the offset there. The new
    // index is stored before it is announced, so a nested change does not announce it again.
    long index = currentItemIndex();
    if (index != m_lastIndex) {
        m_lastIndex = index;
        if (d)
            d->carouselCurrentItemIndexDidChange(this);
    }
}

void CarouselView::scrollToItemAtIndex_animated(long index, bool animated)
{
    if (m_items.empty())
        return;
    double target = double(std::clamp(index, 0L, numberOfItems() - 1));
    if (!animated) {
        setScrollOffset(target);
        return;
    }
    startScroll(target, kScrollDuration, false);
}

void CarouselView::startScroll(double target, double duration, bool decelerating)
{
    stopScroll();
    m_from = m_offset;
    m_to = target;
    m_start = RunLoop::main().now();
    m_duration = duration;
    m_decelerating = decelerating;
    // With no distance to cover no timer is started. A release still gets its end report at once;
    // a scroll asked for by code gets none.
    if (m_from == m_to) {
        if (decelerating)
            if (auto d = delegate())
                d->carouselDidEndDecelerating(this);
        return;
    }
    std::weak_ptr<CarouselView> weak = selfAs<CarouselView>();
    m_timer = RunLoop::main().schedule(kFrameInterval, [weak] {
        if (auto self = weak.lock())
            self->step();
    });
}

void CarouselView::step()
{
    // This timer has fired, so its id must not be cancelled later.
    m_timer = 0;
    double t = m_duration > 0 ? std::min(1.0, (RunLoop::main().now() - m_start) / m_duration) : 1;
    // Fast at first, slow at the end: at t = 0.5 this is 0.875, so a scroll from 1 to 3 stands at
    // 2.75. Progress comes from the clock, so late frames do not lengthen the scroll.
    double eased = 1 - (1 - t) * (1 - t) * (1 - t);
    m_offset = m_from + (m_to - m_from) * eased;
    auto self = selfAs<CarouselView>();
    offsetChanged();
    if (t < 1) {
        std::weak_ptr<CarouselView> weak = self;
        m_timer = RunLoop::main().schedule(kFrameInterval, [weak] {
            if (auto me = weak.lock())
                me->step();
        });
        return;
    }
    if (auto d = delegate()) {
        if (m_decelerating)
            d->carouselDidEndDecelerating(this);
        else
            d->carouselDidEndScrollingAnimation(this);
    }
}

void CarouselView::stopScroll()
{
    if (m_timer)
        RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

std::optional<long> CarouselView::itemAtPoint(CGPoint point) const
{
    const auto& views = subviews();
    // Walks from the front backwards, so where cards overlap the visible one wins.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        auto found = std::find(m_containers.begin(), m_containers.end(), *it);
        if (found == m_containers.end())
            continue;
        if (CGRectContainsPoint((*it)->frame(), point))
            return long(found - m_containers.begin());
    }
    return std::nullopt;
}

std::shared_ptr<UIView> CarouselView::hitTest_withEvent(CGPoint point, UIEvent* event)
{
    auto hit = UIView::hitTest_withEvent(point, event);
    // Controls inside the cards keep their taps; everything else is the carousel's.
    if (hit && dynamic_cast<UIControl*>(hit.get()))
        return hit;
    return hit ? selfAs<UIView>() : nullptr;
}

void CarouselView::touchesBegan_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto t = touches.anyObject();
    if (!t)
        return;
    // A finger put down halts a running scroll where it is, and the drag is measured from that
    // offset.
    stopScroll();
    m_touchStart = t->locationInView(this);
    m_offsetAtTouch = m_offset;
    m_moved = false;
    m_dragging = false;
    m_velocity = 0;
    m_lastMoveTime = RunLoop::main().now();
    m_lastMoveX = m_touchStart.x;
}

void CarouselView::touchesMoved_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto t = touches.anyObject();
    if (!t || m_items.empty())
        return;
    CGPoint p = t->locationInView(this);
    double dx = p.x - m_touchStart.x;
    // Below the slop the touch still counts as a tap. Once it has been passed, small distances
    // move the items too.
    if (!m_moved && std::fabs(dx) < kTapSlop)
        return;
    auto self = selfAs<CarouselView>();
    if (!m_moved) {
        m_moved = true;
        m_dragging = true;
        if (auto d = delegate())
            d->carouselWillBeginDragging(this);
    }
    double now = RunLoop::main().now();
    double width = std::max(1.0, itemWidth());
    // Items per second, positive towards higher indexes: 40 points to the left in 0.1 s at a width
    // of 200 gives 2. Two moves at the same time would divide by zero, so the old value stays.
    if (now > m_lastMoveTime)
        m_velocity = -(p.x - m_lastMoveX) / width / (now - m_lastMoveTime);
    m_lastMoveTime = now;
    m_lastMoveX = p.x;
    // Past the ends the items follow the finger at half speed.
    double offset = m_offsetAtTouch - dx / width;
    double last = double(numberOfItems() - 1);
    // With five items the last index is 4, so a raw offset of 4.6 shows as 4.3 and -0.5 as -0.25.
    if (offset < 0)
        offset /= 2;
    else if (offset > last)
        offset = last + (offset - last) / 2;
    m_offset = offset;
    offsetChanged();
}

void CarouselView::touchesEnded_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto t = touches.anyObject();
    if (!t)
        return;
    auto self = selfAs<CarouselView>();
    auto d = delegate();
    if (!m_moved) {
        auto index = itemAtPoint(t->locationInView(this));
        if (!index || (d && !d->carousel_shouldSelectItemAtIndex(this, *index)))
            return;
        // A tap on an item off the centre also scrolls to it; the selection is reported without
        // waiting for that scroll.
        if (*index != currentItemIndex())
            scrollToItemAtIndex_animated(*index, true);
        if (d)
            d->carousel_didSelectItemAtIndex(this, *index);
        return;
    }
    m_dragging = false;
    // A quick release carries on by up to a few items in the direction of the flick.
    double now = RunLoop::main().now();
    // A finger that rested for 0.1 s or more before lifting is no flick, and its old speed is
    // dropped.
    double velocity = now - m_lastMoveTime < 0.1 ? m_velocity : 0;
    // Offset 1.4 at 4 items per second gives 1.4 + 1.2 = 2.6, so the carousel settles on 3. The
    // clamp below also brings an overdrawn offset back into range.
    double target = std::round(m_offset + std::clamp(velocity * 0.3, -3.0, 3.0));
    target = std::clamp(target, 0.0, double(std::max(0L, numberOfItems() - 1)));
    bool decelerate = target != m_offset;
    if (d)
        d->carouselDidEndDragging_willDecelerate(this, decelerate);
    startScroll(target, kScrollDuration, true);
}

void CarouselView::touchesCancelled_withEvent(const UITouchSet&, UIEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // A cancelled drag settles on the nearest item, ignoring its speed, so the carousel does not
    // stay between two items.
    startScroll(std::round(std::clamp(m_offset, 0.0, double(std::max(0L, numberOfItems() - 1)))), kScrollDuration,
                true);
}
