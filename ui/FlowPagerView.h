#pragma once
// A horizontally paging carousel: the centre page fills a one-page-wide strip in the
// middle of the pager, and its neighbours show at the sides, faded and scaled down by
// their distance from the centre. Only the pages in view and one on each side hold
// page views; the others are empty slots, and views leaving the range wait in a reuse
// list for dequeueReusableCell. The pager is the delegate of its own inner scroll view.
//
// Pages are (re)built in the layout pass after reloadData, and every layout pass puts
// the pager back on page 0 (the home screens rely on this to return from the last
// advert to the first).

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <vector>

class FlowPagerView;

// The slots that hold page views now, both ends included: location .. location + length - 1.
struct FlowPagerRange {
    long location = 0;
    long length = 0;
    friend bool operator==(const FlowPagerRange&, const FlowPagerRange&) = default;
};

struct FlowPagerViewDataSource {
    virtual ~FlowPagerViewDataSource() = default;
    virtual long numberOfPagesInFlowView(FlowPagerView* flowView) = 0;
    // Screens first try flowView->dequeueReusableCell().
    virtual std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* flowView, long index) = 0;
};

struct FlowPagerViewDelegate {
    virtual ~FlowPagerViewDelegate() = default;
    virtual CGSize sizeForPageInFlowView(FlowPagerView* flowView) = 0;
    // A drag came to rest on a page other than the current one.
    virtual void didScrollToPage_inFlowView(long page, FlowPagerView* flowView)
    {
        (void)page;
        (void)flowView;
    }
    // A single tap inside the pager; `page` is the current page, whichever page was touched.
    virtual void flowView_didSelectItemAtPage(FlowPagerView* flowView, long page)
    {
        (void)flowView;
        (void)page;
    }
};

class FlowPagerView : public UIView, public UIScrollViewDelegate {
public:
    ~FlowPagerView() override;

    void initWithFrame(CGRect frame) override;
    void initialize();

    std::shared_ptr<FlowPagerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<FlowPagerViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<FlowPagerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<FlowPagerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The page dots kept in step with the pager. A control is told the page count when it
    // has setNumberOfPages(long) and the current page when it has setCurrentPage(long);
    // a control without them is kept but not told (the members are found on the type the
    // caller passes, so pass the dots as their own class).
    std::shared_ptr<UIControl> pageControl() const { return m_pageControl; }
    template <class Dots> void setPageControl(std::shared_ptr<Dots> dots)
    {
        m_setNumberOfPages = nullptr;
        m_setCurrentPage = nullptr;
        if constexpr (requires(Dots & d) { d.setNumberOfPages(1L); }) {
            if (dots)
                m_setNumberOfPages = [raw = dots.get()](long n) { raw->setNumberOfPages(n); };
        }
        if constexpr (requires(Dots & d) { d.setCurrentPage(1L); }) {
            if (dots)
                m_setCurrentPage = [raw = dots.get()](long page) { raw->setCurrentPage(page); };
        }
        m_pageControl = std::move(dots);
    }

    double minimumPageAlpha() const { return m_minimumPageAlpha; }
    void setMinimumPageAlpha(double alpha) { m_minimumPageAlpha = alpha; }
    double minimumPageScale() const { return m_minimumPageScale; }
    void setMinimumPageScale(double scale) { m_minimumPageScale = scale; }
    // 0 horizontal, 1 vertical (the vertical case mirrors the horizontal one).
    long orientation() const { return m_orientation; }
    void setOrientation(long orientation) { m_orientation = orientation; }
    long currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(long index) { m_currentPageIndex = index; }

    // Rebuilds the pages in the next layout pass.
    void reloadData();
    void layoutSubviews() override;

    // The last reusable page view, taken off the list; null when there is none.
    std::shared_ptr<UIView> dequeueReusableCell();
    void queueReusableCell(std::shared_ptr<UIView> cell);
    void removeCellAtIndex(long index);
    void setPageAtIndex(long index);
    void setPagesAtContentOffset(CGPoint offset);
    void refreshVisibleCellAppearance();
    // Scrolls (animated) to page k; a page past the end is ignored. The current page and
    // the dots follow at once, so they always name the page being shown.
    void scrollToPage(unsigned long page);
    // The view of the current page, or null.
    std::shared_ptr<UIView> currentPage() const;

    std::shared_ptr<UIView> hitTest_withEvent(CGPoint point, UIEvent* event) override;
    void tap(UIGestureRecognizer* recognizer);

    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    // The end of a slide to a page (scrollToPage) changes nothing: the dots and the current page
    // followed at its start.
    bool endsScrollingAnimationWithinItself() const override { return true; }

    // For tests and screens that look inside.
    std::shared_ptr<UIScrollView> scrollView() const { return m_scrollView; }
    CGSize pageSize() const { return m_pageSize; }
    long pageCount() const { return m_pageCount; }
    FlowPagerRange visibleRange() const { return m_visibleRange; }
    // The slots: one per page, the page view in place or null.
    const std::vector<std::shared_ptr<UIView>>& cells() const { return m_cells; }
    const std::vector<std::shared_ptr<UIView>>& reusableCells() const { return m_reusableCells; }

    // Appearance changes animate in blocks of this name.
    static constexpr const char* kCellAnimationName = "CellAnimation";

private:
    bool horizontal() const { return m_orientation == 0; }
    // Along the paging axis.
    static double along(CGPoint p, bool horizontal) { return horizontal ? p.x : p.y; }
    double pageLength() const { return horizontal() ? m_pageSize.width : m_pageSize.height; }
    CGRect pageFrame(long index, double inset) const;
    void showPageInDots(long page);

    std::weak_ptr<FlowPagerViewDataSource> m_dataSource;
    std::weak_ptr<FlowPagerViewDelegate> m_delegate;
    std::shared_ptr<UIControl> m_pageControl;
    std::function<void(long)> m_setNumberOfPages;
    std::function<void(long)> m_setCurrentPage;
    double m_minimumPageAlpha = 1.0;
    double m_minimumPageScale = 1.0;
    long m_orientation = 0;
    long m_currentPageIndex = 0;

    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UITapGestureRecognizer> m_tap;
    CGSize m_pageSize;
    long m_pageCount = 0;
    std::vector<std::shared_ptr<UIView>> m_cells;
    FlowPagerRange m_visibleRange;
    std::vector<std::shared_ptr<UIView>> m_reusableCells;
    bool m_needsReload = true;
};
