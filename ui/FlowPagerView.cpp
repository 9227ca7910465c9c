/*
 * Shows pages side by side or stacked in a paging scroll view one page long, with the neighbours
 * visible around it. m_cells has a slot for each page, filled for the pages near the visible ones;
 * cells that leave that range go to a pool the data source can draw from. reloadData just marks
 * the pager, and the next layout pass asks for counts and sizes. Layout, scrolling and
 * scrollToPage then run setPagesAtContentOffset before refreshVisibleCellAppearance, because the
 * second walks the range the first has set.
 */
#include "ui/FlowPagerView.h"

#include <algorithm>
#include <cmath>

// Another owner may keep the scroll view alive longer than the pager, so it must stop reporting
// here. It is null if initialize never ran.
FlowPagerView::~FlowPagerView()
{
    if (m_scrollView)
        m_scrollView->setDelegate({});
}

void FlowPagerView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    initialize();
}

void FlowPagerView::initialize()
{
    setClipsToBounds(true);
    // Makes the first layout pass load the pages without a call to reloadData. Until a delegate
    // gives a page size, a page is as large as the pager.
    m_needsReload = true;
    m_pageSize = bounds().size;
    m_pageCount = 0;
    m_currentPageIndex = 0;
    m_minimumPageAlpha = 1.0;
    m_minimumPageScale = 1.0;
    m_visibleRange = {};
    m_cells.clear();
    m_reusableCells.clear();

    auto self = selfAs<FlowPagerView>();
    m_scrollView = alloc<UIScrollView>();
    m_scrollView->initWithFrame(bounds());
    m_scrollView->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(self));
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setClipsToBounds(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);

    // The strip is one page wide; the container spans the pager so that the neighbours,
    // drawn outside the strip, stay inside the pager's clip.
    auto container = alloc<UIView>();
    container->initWithFrame(bounds());
    container->setBackgroundColor(UIColor::clearColor());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->addSubview(m_scrollView);
    addSubview(container);

    m_tap = alloc<UITapGestureRecognizer>();
    m_tap->initWithTarget_action(self, &FlowPagerView::tap);
    m_tap->setNumberOfTapsRequired(1);
    addGestureRecognizer(m_tap);
}

void FlowPagerView::reloadData()
{
    m_needsReload = true;
    setNeedsLayout();
}

// The inset is cut from all four sides, which keeps the page centred in its place. With 300 by 150
// pages laid out horizontally, index 2 and inset 10 give x 610, y 10, width 280, height 130.
CGRect FlowPagerView::pageFrame(long index, double inset) const
{
    const double w = m_pageSize.width, h = m_pageSize.height;
    if (horizontal())
        return CGRectMake(index * w + inset, inset, w - 2 * inset, h - 2 * inset);
    return CGRectMake(inset, index * h + inset, w - 2 * inset, h - 2 * inset);
}

void FlowPagerView::showPageInDots(long page)
{
    if (m_pageControl && m_setCurrentPage)
        m_setCurrentPage(page);
}

void FlowPagerView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (m_needsReload) {
        if (auto source = dataSource()) {
            m_pageCount = std::max(0L, source->numberOfPagesInFlowView(this));
            if (m_pageControl && m_setNumberOfPages)
                m_setNumberOfPages(m_pageCount);
        }
        if (auto d = delegate())
            m_pageSize = d->sizeForPageInFlowView(this);

        // A reload starts with no cells at all, pooled or shown. The shown ones must leave the
        // strip before their slots are cleared, or they would stay on screen with nothing tracking
        // them.
        m_reusableCells.clear();
        for (auto& cell : m_cells) {
            if (cell)
                cell->removeFromSuperview();
        }
        m_visibleRange = {};
        m_cells.assign(static_cast<size_t>(m_pageCount), nullptr);

        const double w = m_pageSize.width, h = m_pageSize.height;
        m_scrollView->setFrame(CGRectMake(0, 0, w, h));
        m_scrollView->setContentSize(horizontal() ? CGSize{w * m_pageCount, h} : CGSize{w, h * m_pageCount});
        CGRect b = bounds();
        // Centring the strip leaves equal room for both neighbours: a 300-point page in a
        // 400-point pager starts at 50.
        m_scrollView->setCenter({b.size.width / 2, b.size.height / 2});
        m_needsReload = false;
    }
    if (m_pageCount >= 1) {
        m_scrollView->setContentOffset({0, 0});
        setPagesAtContentOffset(m_scrollView->contentOffset());
        refreshVisibleCellAppearance();
        // Every layout pass shows page 0 again, so the current page and the dots say so
        // too; otherwise a later drag would compare against a page no longer shown.
        m_currentPageIndex = 0;
        showPageInDots(0);
    }
}

// Hands out the cell queued last, or null when the pool is empty, in which case the data source
// has to make one.
std::shared_ptr<UIView> FlowPagerView::dequeueReusableCell()
{
    if (m_reusableCells.empty())
        return nullptr;
    auto cell = std::move(m_reusableCells.back());
    m_reusableCells.pop_back();
    return cell;
}

void FlowPagerView::queueReusableCell(std::shared_ptr<UIView> cell) { m_reusableCells.push_back(std::move(cell)); }

void FlowPagerView::removeCellAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(m_cells.size()))
        return;
    auto& slot = m_cells[static_cast<size_t>(index)];
    if (!slot)
        return;
    // The slot is emptied so that setPageAtIndex will ask for this page again; the local pointer
    // keeps the cell usable after it has been queued.
    auto cell = std::move(slot);
    slot = nullptr;
    queueReusableCell(cell);
    cell->removeFromSuperview();
}

// Does nothing for a slot already filled, so it can run on each scroll step. If the data source
// gives no cell the slot stays empty, and a later pass asks again.
void FlowPagerView::setPageAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(m_cells.size()))
        return;
    auto& slot = m_cells[static_cast<size_t>(index)];
    if (slot)
        return;
    auto source = dataSource();
    if (!source)
        return;
    auto cell = source->flowView_cellForPageAtIndex(this, index);
    if (!cell)
        return;
    slot = cell;
    // Placed at full size first; refreshVisibleCellAppearance shrinks it afterwards when a minimum
    // scale is set.
    cell->setFrame(pageFrame(index, 0));
    if (!cell->superview())
        m_scrollView->addSubview(cell);
}

// Works out which pages the pager's whole length covers, not just the strip, and keeps one more on
// each side. With 300-point pages, a 400-point pager, the strip at 50, offset 300 and five pages,
// s is 250 and s + W is 650: first is 0, last is 2, and pages 0 to 3 are kept.
void FlowPagerView::setPagesAtContentOffset(CGPoint offset)
{
    const bool h = horizontal();
    const double s = along(offset, h) - along(m_scrollView->frame().origin, h);
    const double W = h ? bounds().size.width : bounds().size.height;
    const double w = pageLength();
    const long n = static_cast<long>(m_cells.size());
    if (n == 0) {
        m_visibleRange = {};
        return;
    }

    long first = 0;
    for (long i = 0; i < n; ++i) {
        if (s < (i + 1) * w) {
            first = i;
            break;
        }
    }
    long last = first;
    for (long i = first; i < n; ++i) {
        if (((i + 1) * w < s + W && s + W <= (i + 2) * w) || i + 2 == n) {
            last = i + 1;
            break;
        }
    }

    const long start = std::max(first - 1, 0L);
    // last can pass the final page, for instance when the pager is longer than the pages left, so
    // the end is held to n - 1.
    const long end = std::min(last + 1, n - 1);
    m_visibleRange = {start, end - start + 1};
    // New pages are filled before old ones are retired, so a cell retired in this pass can be
    // reused from the next pass on.
    for (long i = start; i <= end; ++i)
        setPageAtIndex(i);
    for (long i = 0; i < start; ++i)
        removeCellAtIndex(i);
    for (long i = end + 1; i < n; ++i)
        removeCellAtIndex(i);
}

// Fades and shrinks a page in proportion to its distance from the offset, up to one page length.
// With length 300, minimum alpha 0.4 and minimum scale 0.8, a distance of 150 gives alpha 0.7 and
// inset 15; from 300 on it is 0.4 and 30. The inset comes from the page length but applies to both
// axes, so both lose the same number of points.
void FlowPagerView::refreshVisibleCellAppearance()
{
    if (m_minimumPageAlpha == 1.0 && m_minimumPageScale == 1.0)
        return;
    const bool h = horizontal();
    const double o = along(m_scrollView->contentOffset(), h);
    const double w = pageLength();
    // The distance is divided by this length below.
    if (w <= 0)
        return;
    const long end = m_visibleRange.location + m_visibleRange.length;
    for (long i = m_visibleRange.location; i < end && i < static_cast<long>(m_cells.size()); ++i) {
        auto& cell = m_cells[static_cast<size_t>(i)];
        if (!cell)
            continue;
        // The distance is read from the frame the previous pass left, as the page's
        // position in the strip.
        const double d = std::fabs(along(cell->frame().origin, h) - o);
        double alpha, inset;
        if (d < w) {
            alpha = 1 - (d / w) * (1 - m_minimumPageAlpha);
            inset = (d / w) * w * (1 - m_minimumPageScale) * 0.5;
        } else {
            alpha = m_minimumPageAlpha;
            inset = w * (1 - m_minimumPageScale) * 0.5;
        }
        UIView::beginAnimations_context(kCellAnimationName, nullptr);
        cell->setAlpha(alpha);
        cell->setFrame(pageFrame(i, inset));
        UIView::commitAnimations();
    }
}

void FlowPagerView::scrollToPage(unsigned long page)
{
    // Also covers a pager with no pages, where no index is valid.
    if (page >= static_cast<unsigned long>(m_pageCount))
        return;
    const long k = static_cast<long>(page);
    const double w = pageLength();
    m_scrollView->setContentOffset_animated(horizontal() ? CGPoint{k * w, 0} : CGPoint{0, k * w}, true);
    setPagesAtContentOffset(m_scrollView->contentOffset());
    refreshVisibleCellAppearance();
    // The page being scrolled to is the page shown from now on: the dots and the current
    // page follow at once, so a later drag or tap speaks of the right page.
    m_currentPageIndex = k;
    showPageInDots(k);
}

// Null before the pages are loaded, or when the data source gave no cell for this page.
std::shared_ptr<UIView> FlowPagerView::currentPage() const
{
    if (m_currentPageIndex < 0 || m_currentPageIndex >= static_cast<long>(m_cells.size()))
        return nullptr;
    return m_cells[static_cast<size_t>(m_currentPageIndex)];
}

std::shared_ptr<UIView> FlowPagerView::hitTest_withEvent(CGPoint point, UIEvent* event)
{
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01)
        return nullptr;
    if (!pointInside_withEvent(point, event))
        return nullptr;
    // A touch beside the one-page-wide strip (on a neighbour page) still belongs to the
    // strip, so that it drags.
    CGRect strip = m_scrollView->frame();
    CGPoint offset = m_scrollView->contentOffset();
    // The scroll view's bounds start at its content offset, so the point is moved into content
    // coordinates: with the strip at 50 and offset 300, a touch at x 120 becomes 370, inside 300
    // to 600.
    CGPoint inStrip{point.x - strip.origin.x + offset.x, point.y - strip.origin.y + offset.y};
    if (CGRectContainsPoint(m_scrollView->bounds(), inStrip)) {
        if (auto hit = m_scrollView->hitTest_withEvent(inStrip, event))
            return hit;
    }
    return m_scrollView;
}

// A tap anywhere inside the pager reports the current page, even when the finger is on a visible
// neighbour.
void FlowPagerView::tap(UIGestureRecognizer* recognizer)
{
    CGPoint p = recognizer->locationInView(this);
    CGSize size = frame().size;
    if (p.x > 0 && p.x < size.width && p.y > 0 && p.y < size.height) {
        if (auto d = delegate())
            d->flowView_didSelectItemAtPage(this, m_currentPageIndex);
    }
}

void FlowPagerView::scrollViewDidScroll(UIScrollView* scrollView)
{
    setPagesAtContentOffset(scrollView->contentOffset());
    refreshVisibleCellAppearance();
}

void FlowPagerView::scrollViewDidEndDecelerating(UIScrollView* scrollView)
{
    const double w = pageLength();
    long page = 0;
    // An offset pulled before the first page is negative and would floor to -1, hence the lower
    // limit of 0.
    if (w > 0)
        page = std::max(0L, static_cast<long>(std::floor(along(scrollView->contentOffset(), horizontal()) / w)));
    showPageInDots(page);
    // The delegate hears of a page only when it changed, and before m_currentPageIndex is updated,
    // so currentPage() still gives the old page during the call.
    if (page != m_currentPageIndex) {
        if (auto d = delegate())
            d->didScrollToPage_inFlowView(page, this);
    }
    m_currentPageIndex = page;
}
