#include "tests/platform/uikit/UIKitTestSupport.h"

#include "ui/FlowPagerView.h"

#include <gmock/gmock.h>

#include <set>
#include <vector>

namespace {

// Page dots as a screen links them: a control that answers both setters.
struct Dots : UIControl {
    long numberOfPages = -1;
    long currentPage = -1;
    void setNumberOfPages(long n) { numberOfPages = n; }
    void setCurrentPage(long page) { currentPage = page; }
};

struct Pages : FlowPagerViewDataSource, FlowPagerViewDelegate {
    long count = 10;
    CGSize size{280, 150};
    int created = 0;
    std::set<UIView*> distinct;
    std::vector<long> asked;
    std::vector<long> scrolledTo;
    std::vector<long> selected;

    long numberOfPagesInFlowView(FlowPagerView*) override { return count; }
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* pager, long index) override
    {
        asked.push_back(index);
        auto view = pager->dequeueReusableCell();
        if (!view) {
            view = alloc<UIView>();
            view->initWithFrame(CGRectZero);
            ++created;
        }
        distinct.insert(view.get());
        view->setTag(static_cast<int>(index));
        return view;
    }
    CGSize sizeForPageInFlowView(FlowPagerView*) override { return size; }
    void didScrollToPage_inFlowView(long page, FlowPagerView*) override { scrolledTo.push_back(page); }
    void flowView_didSelectItemAtPage(FlowPagerView*, long page) override { selected.push_back(page); }
};

class FlowPagerTest : public UIKitTest {
protected:
    void SetUp() override
    {
        pager = make<FlowPagerView>(CGRectMake(0, 100, 320, 150));
        pager->setDataSource(pages);
        pager->setDelegate(pages);
        pager->setMinimumPageAlpha(0.5);
        pager->setMinimumPageScale(0.8);
        pager->setPageControl(dots);
        window->addSubview(pager);
        pager->reloadData();
        pager->layoutIfNeeded();
    }
    // The slots that hold views, as indexes.
    std::vector<long> heldSlots() const
    {
        std::vector<long> out;
        for (size_t i = 0; i < pager->cells().size(); ++i)
            if (pager->cells()[i])
                out.push_back(static_cast<long>(i));
        return out;
    }
    std::shared_ptr<UIView> slot(long i) const { return pager->cells().at(static_cast<size_t>(i)); }
    void scrollTo(double x) { pager->scrollView()->setContentOffset({x, 0}); }

    std::shared_ptr<UIWindow> window = makeWindow();
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    std::shared_ptr<Dots> dots = std::make_shared<Dots>();
    std::shared_ptr<FlowPagerView> pager;
};

TEST_F(FlowPagerTest, LayoutCentresAOnePageStripAndPlacesTheFirstPages)
{
    auto strip = pager->scrollView();
    EXPECT_TRUE(RectNear(strip->frame(), CGRectMake(20, 0, 280, 150)));
    EXPECT_DOUBLE_EQ(strip->contentSize().width, 2800);
    EXPECT_EQ(dots->numberOfPages, 10);
    EXPECT_EQ(dots->currentPage, 0);
    // Page 0 fills the strip; page 1 shows at the right; one more page waits beyond.
    EXPECT_EQ(heldSlots(), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(pager->visibleRange(), (FlowPagerRange{0, 3}));
    EXPECT_EQ(pager->currentPage(), slot(0));
}

// Alpha and inset follow the distance of a page's frame from the strip's offset, as the
// previous pass left that frame. Page size 280: a neighbour at rest is inset 28 (0.8 scale).
TEST_F(FlowPagerTest, NeighboursFadeAndShrinkByTheirDistanceAsTheStripScrolls)
{
    struct Step {
        double offset;
        long page;
        double alpha;
        CGRect frame;
    };
    const std::vector<Step> steps = {
        // At rest on page 0.
        {0, 0, 1.0, CGRectMake(0, 0, 280, 150)},
        {0, 1, 0.5, CGRectMake(308, 28, 224, 94)},
        {0, 2, 0.5, CGRectMake(588, 28, 224, 94)},
        // Half-way: page 0 is 140 away, page 1's frame (x 308) is 168 away.
        {140, 0, 0.75, CGRectMake(14, 14, 252, 122)},
        {140, 1, 0.7, CGRectMake(296.8, 16.8, 246.4, 116.4)},
        // At rest on page 1, then again: the frame left by the pass before decides.
        {280, 1, 1 - (16.8 / 280) * 0.5,
         CGRectMake(280 + 16.8 * 0.2 * 0.5, 16.8 * 0.1, 280 - 16.8 * 0.2, 150 - 16.8 * 0.2)},
    };
    for (auto& s : steps) {
        scrollTo(s.offset);
        auto view = slot(s.page);
        ASSERT_TRUE(view) << s.offset << " " << s.page;
        EXPECT_NEAR(view->alpha(), s.alpha, 1e-9) << s.offset << " " << s.page;
        EXPECT_TRUE(RectNear(view->frame(), s.frame, 1e-9)) << s.offset << " " << s.page;
    }
    // Resting passes converge on the full page.
    for (int i = 0; i < 40; ++i)
        pager->refreshVisibleCellAppearance();
    EXPECT_NEAR(slot(1)->alpha(), 1, 1e-6);
    EXPECT_TRUE(RectNear(slot(1)->frame(), CGRectMake(280, 0, 280, 150), 1e-6));
    advance(1);
}

TEST_F(FlowPagerTest, WithoutFadeAndScalePagesKeepTheirFullFrames)
{
    pager->setMinimumPageAlpha(1.0);
    pager->setMinimumPageScale(1.0);
    pager->reloadData();
    pager->layoutIfNeeded();
    scrollTo(140);
    for (long i : heldSlots()) {
        EXPECT_DOUBLE_EQ(slot(i)->alpha(), 1);
        EXPECT_TRUE(RectNear(slot(i)->frame(), CGRectMake(i * 280.0, 0, 280, 150)));
    }
}

TEST_F(FlowPagerTest, OnlyPagesInViewAndOneEachSideHoldViewsAndTheRestAreReused)
{
    for (double x = 0; x <= 9 * 280; x += 35) {
        scrollTo(x);
        auto held = heldSlots();
        ASSERT_FALSE(held.empty());
        // Held slots are one run, inside the visible range, at most five long.
        EXPECT_EQ(held.back() - held.front() + 1, static_cast<long>(held.size())) << x;
        EXPECT_EQ(pager->visibleRange().location, held.front()) << x;
        EXPECT_LE(held.size(), 5u) << x;
        // The page under the strip's left edge is always held.
        long under = std::min(9L, static_cast<long>((x - 20) / 280 < 0 ? 0 : (x - 20) / 280));
        EXPECT_TRUE(slot(under)) << x;
        // Every held view lies in the strip, in its own slot.
        for (long i : held)
            EXPECT_EQ(slot(i)->superview(), pager->scrollView());
    }
    // On the last page: the page before it shows at the left, one more waits beyond.
    EXPECT_EQ(heldSlots(), (std::vector<long>{7, 8, 9}));
    // Ten pages went by with at most six views ever made.
    EXPECT_LE(pages->created, 6);
    EXPECT_EQ(pages->distinct.size(), static_cast<size_t>(pages->created));
    EXPECT_EQ(pager->scrollView()->subviews().size(), 3u);
}

TEST_F(FlowPagerTest, ADragComesToRestOnTheNextPageAndTellsTheDotsAndDelegate)
{
    drag({250, 175}, -150, 0, /*fling=*/true);
    advance(2);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 280);
    EXPECT_EQ(pager->currentPageIndex(), 1);
    EXPECT_EQ(dots->currentPage, 1);
    EXPECT_THAT(pages->scrolledTo, ::testing::ElementsAre(1));
    EXPECT_EQ(pager->currentPage(), slot(1));
}

TEST_F(FlowPagerTest, ADragThatStartsOnANeighbourPageStillMovesTheStrip)
{
    // x 310 lies on page 1, beside the strip (20..300).
    EXPECT_TRUE(pager->hitTest_withEvent({310, 75}, nullptr));
    EXPECT_FALSE(pager->hitTest_withEvent({330, 75}, nullptr));
    drag({310, 175}, -150, 0, /*fling=*/true);
    advance(2);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 280);
}

TEST_F(FlowPagerTest, ATapOnANeighbourReportsTheCurrentPage)
{
    tap({310, 175});
    tap({5, 175});
    tap({160, 175});
    EXPECT_THAT(pages->selected, ::testing::ElementsAre(0, 0, 0));
}

TEST_F(FlowPagerTest, ScrollToPageMovesTheCurrentPageAndTheDotsWithTheStrip)
{
    pager->scrollToPage(3);
    EXPECT_EQ(pager->currentPageIndex(), 3);
    EXPECT_EQ(dots->currentPage, 3);
    EXPECT_TRUE(pages->scrolledTo.empty());
    advance(1);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 840);
    EXPECT_EQ(pager->currentPage(), slot(3));
    ASSERT_TRUE(pager->currentPage());

    // Pages past the end, and a negative page read unsigned, are ignored.
    pager->scrollToPage(10);
    pager->scrollToPage(static_cast<unsigned long>(-1));
    advance(1);
    EXPECT_EQ(pager->currentPageIndex(), 3);
    EXPECT_EQ(dots->currentPage, 3);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 840);

    // A drag back to page 2 from there is a page change.
    drag({160, 175}, 150, 0, /*fling=*/true);
    advance(2);
    EXPECT_THAT(pages->scrolledTo, ::testing::ElementsAre(2));
    EXPECT_EQ(dots->currentPage, 2);
}

TEST_F(FlowPagerTest, ALayoutPassReturnsToTheFirstPageWithDotsAndCurrentPage)
{
    pager->scrollToPage(4);
    advance(1);
    ASSERT_EQ(pager->currentPageIndex(), 4);

    // Resizing lays the pager out again; so does a reload with another page count.
    pager->setFrame(CGRectMake(0, 100, 320, 160));
    pager->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(pager->currentPageIndex(), 0);
    EXPECT_EQ(dots->currentPage, 0);
    EXPECT_EQ(pager->currentPage(), slot(0));

    pager->scrollToPage(2);
    advance(1);
    pages->count = 3;
    pager->reloadData();
    pager->layoutIfNeeded();
    EXPECT_EQ(dots->numberOfPages, 3);
    EXPECT_EQ(dots->currentPage, 0);
    EXPECT_EQ(pager->currentPageIndex(), 0);
    EXPECT_EQ(heldSlots(), (std::vector<long>{0, 1, 2}));
    EXPECT_TRUE(pager->reusableCells().empty());
    // The old views left the strip; only the three new pages are in it.
    EXPECT_EQ(pager->scrollView()->subviews().size(), 3u);
}

TEST_F(FlowPagerTest, WithNoPagesTheLayoutPlacesNothingAndLeavesTheOffset)
{
    pager->scrollToPage(1);
    advance(1);
    pages->count = 0;
    pager->reloadData();
    pager->layoutIfNeeded();
    EXPECT_TRUE(pager->cells().empty());
    EXPECT_TRUE(pager->scrollView()->subviews().empty());
    EXPECT_EQ(dots->numberOfPages, 0);
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 280);
    EXPECT_FALSE(pager->currentPage());
    pager->scrollToPage(0);  // nothing to scroll to
    EXPECT_DOUBLE_EQ(pager->scrollView()->contentOffset().x, 280);
}

}  // namespace
