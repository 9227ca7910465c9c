// The auto-sliding banner and the nine-cell grid on a manual clock, tapped the way a finger does.
#include "UiTestSupport.h"

#include "platform/host/HeadlessHost.h"

#include "ui/JiuGonggeView.h"
#include "ui/KXAutoslidingView.h"

#include <vector>

namespace {

// Data source and delegate in one. Tests change `count` before a reload; an empty optional stands
// for a data source that does not answer, which is not the same as answering 0.
struct Banner : KXAutoslidingViewDataSource, KXAutoslidingViewDelegate {
    std::optional<unsigned long> count = 3;
    std::vector<long> selected;
    std::vector<std::shared_ptr<UIImage>> pictures;
    std::optional<unsigned long> numberOfItemsInKXAutoslidingView(KXAutoslidingView*) override { return count; }
    std::shared_ptr<UIImage> defaultImageForAutoslidingView_atIndex(KXAutoslidingView*, long index) override
    {
        // The cast turns a negative index into a huge one, so a single comparison covers both
        // ends. An index past the pictures gives null, which lets a test count items without
        // supplying any pictures.
        return std::size_t(index) < pictures.size() ? pictures[std::size_t(index)] : nullptr;
    }
    void kxAutoslidingView_didSelectedItemAtIndex(KXAutoslidingView*, long index) override
    {
        selected.push_back(index);
    }
};

// SetUp connects the banner but does not reload it, so a test can still set the item count or look
// at the untouched defaults first. The fixture keeps its own reference to the banner, which a test
// must drop before it can see the banner freed.
class AutoslidingTest : public UiTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        banner = make<KXAutoslidingView>(CGRectMake(0, 100, 320, 50));
        window->addSubview(banner);
        source = std::make_shared<Banner>();
        banner->setDataSource(source);
        banner->setDelegate(source);
    }
    // Subviews run from back to front, so the last one is the button in front; its tag is 500 plus
    // the item's index. Call it only when the banner has items, since back() on an empty list is
    // undefined.
    long frontTag() const { return banner->subviews().back()->tag(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KXAutoslidingView> banner;
    std::shared_ptr<Banner> source;
};

// A step comes every six seconds: one of transition and five of rest. With the first step at 0,
// the checks fall at 1.01, 5.91, 6.11 and 12.21 seconds, which brings items 1, 1, 2 and then 0
// again after the last of the three.
TEST_F(AutoslidingTest, SlidesOnTheClockAndReportsTheItemInFront)
{
    EXPECT_FALSE(banner->enabled());
    EXPECT_EQ(banner->direction(), 2);
    EXPECT_EQ(banner->transitionType(), 3);
    banner->reload();
    ASSERT_EQ(banner->subviews().size(), 3u);
    // Loaded: item 0 was in front and the first step brings item 1 at once.
    EXPECT_EQ(banner->currentIndex(), 1);
    EXPECT_EQ(frontTag(), 501);
    auto transition = std::dynamic_pointer_cast<CATransition>(banner->layer().animationForKey("transition"));
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type(), kCATransitionFade);
    EXPECT_EQ(transition->subtype(), kCATransitionFromLeft);

    // One second of transition, then five of rest, then the next one.
    advance(1.01);
    EXPECT_FALSE(banner->layer().animationForKey("transition"));
    advance(4.9);
    EXPECT_EQ(banner->currentIndex(), 1);
    advance(0.2);
    EXPECT_EQ(banner->currentIndex(), 2);
    advance(6.1);
    EXPECT_EQ(banner->currentIndex(), 0);
    EXPECT_EQ(frontTag(), 500);

    // The middle of the banner, whose frame runs from y 100 to 150. The button in front has tag
    // 500, so the delegate must hear index 0.
    tap(CGPointMake(160, 125));
    EXPECT_EQ(source->selected, std::vector<long>{0});
}

TEST_F(AutoslidingTest, NoItemsNoButtonsAndFreeingStopsTheSlide)
{
    source->count = 0;
    banner->reload();
    EXPECT_TRUE(banner->subviews().empty());
    // With no items there is no current one, and the index says so with -1 rather than 0, which
    // would name a first item.
    EXPECT_EQ(banner->currentIndex(), -1);
    EXPECT_FALSE(banner->layer().animationForKey("transition"));

    // A data source that does not answer counts as none.
    source->count.reset();
    banner->reload();
    EXPECT_EQ(banner->numberOfItems(), 0u);

    // The banner goes while a step is pending: nothing fires against it later.
    source->count = 2;
    banner->reload();
    // Lets the one-second transition end, so that what is still pending is the timed step and not
    // the animation.
    advance(1.01);
    std::weak_ptr<KXAutoslidingView> weak = banner;
    banner->removeFromSuperview();
    banner.reset();
    // The view hierarchy and the fixture have both let go. Were the pending step holding a strong
    // reference, the banner would still be alive here.
    EXPECT_TRUE(weak.expired());
    // Long enough for three more steps, had the timer outlived the banner.
    advance(20);
}

TEST_F(AutoslidingTest, EnablingShowsAndHidesTheBannerAndItsButtons)
{
    banner->reload();
    // A fresh banner reports NO although it is visible, so NO changes nothing.
    banner->setEnabled(false);
    EXPECT_DOUBLE_EQ(banner->alpha(), 1);
    // Turning it on first makes the following NO a real change, which then hides the banner.
    banner->setEnabled(true);
    banner->setEnabled(false);
    EXPECT_DOUBLE_EQ(banner->alpha(), 0);
    EXPECT_FALSE(banner->isUserInteractionEnabled());
    for (auto& button : banner->subviews())
        EXPECT_DOUBLE_EQ(button->alpha(), 0);
    // The flag changes at once, even when animated; the alpha is checked only after 0.31 seconds,
    // when the fade must be over.
    banner->setEnabled_animated(true, true);
    EXPECT_TRUE(banner->enabled());
    advance(0.31);
    EXPECT_DOUBLE_EQ(banner->alpha(), 1);
}

// ---- the grid ----------------------------------------------------------------------------------

struct Grid : JiuGonggeViewDataSource, JiuGonggeViewDelegate {
    long count = 6;
    CGSize itemSize{141.5, 141.5};
    Value options = Value::object();
    // No cell has index -1, so by default all of them can be tapped.
    long untouchable = -1;
    std::vector<long> selected;
    long numberOfItemsInJiuGonggeView(JiuGonggeView*) override { return count; }
    std::shared_ptr<UIView> jiuGonggeView_viewForItemAtIndex(JiuGonggeView*, long index) override
    {
        // The item is made at its own size and the grid scales it to the cell. The tag lets a test
        // find the item inside its cell, and the inner view with its fixed frame shows whether
        // subviews are scaled along with it.
        auto view = alloc<UIView>();
        view->initWithFrame(CGRectMake(0, 0, itemSize.width, itemSize.height));
        view->setTag(int(1000 + index));
        auto inner = alloc<UIView>();
        inner->initWithFrame(CGRectMake(10, 20, 30, 40));
        view->addSubview(inner);
        return view;
    }
    std::optional<Value> optionsForJiuGonggeView(JiuGonggeView*) override { return options; }
    std::optional<bool> jiuGonggeView_triggerrableForItemAtIndex(JiuGonggeView*, long index) override
    {
        return index != untouchable;
    }
    void jiuGonggeView_didSelectItemAtIndex(JiuGonggeView*, long index) override { selected.push_back(index); }
};

class GridTest : public UiTest {
protected:
    // Sets the delegate but leaves the data source to the test, because setting that builds the
    // cells: options, count and item size have to be in place before it.
    std::shared_ptr<JiuGonggeView> grid(double width, double height)
    {
        window = makeWindow();
        auto g = make<JiuGonggeView>(CGRectMake(0, 0, width, height));
        window->addSubview(g);
        g->setDelegate(source);
        return g;
    }
    // Frames in the scroll view's own coordinates, in subview order, which the tests rely on to
    // match item order.
    static std::vector<CGRect> cellFrames(const JiuGonggeView& g)
    {
        std::vector<CGRect> out;
        for (auto& cell : g.scrollView()->subviews())
            out.push_back(cell->frame());
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Grid> source = std::make_shared<Grid>();
};

TEST_F(GridTest, TheHomeScreensOptionsGiveThreeRowsOfTwo)
{
    source->options = {
        {JiuGonggeViewOptionsEdgeForScrollView, NSStringFromUIEdgeInsets(UIEdgeInsetsMake(0, 16, 0, 16))},
        {JiuGonggeViewOptionsPaddingYInner, "10"},
        {JiuGonggeViewOptionsCountPerRow, "2"},
        {JiuGonggeViewOptionsDistanceX, "5"},
        {JiuGonggeViewOptionsDistanceY, "5"},
        {JiuGonggeViewOptionsScrollViewScrollable, "1"}};
    source->untouchable = 5;
    auto g = grid(320, 455);
    g->setDataSource(source);
    // The edge insets take 16 from both sides: 320 − 32 = 288. Two columns with a gap of 5 then
    // get (288 − 5) / 2 = 141.5 each, and the second starts at 141.5 + 5 = 146.5.
    EXPECT_DOUBLE_EQ(g->scrollView()->frame().size.width, 288);
    const auto frames = cellFrames(*g);
    ASSERT_EQ(frames.size(), 6u);
    // The first row starts below the inner padding of 10, and each next one lies a cell and a gap
    // further down: 10 + 146.5 = 156.5, then 303.
    const double ys[] = {10, 156.5, 303};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(RectNear(frames[std::size_t(i)], CGRectMake(i % 2 ? 146.5 : 0, ys[i / 2], 141.5, 141.5))) << i;
    }
    // The last row's top, its height, and the inner padding once more below it.
    EXPECT_DOUBLE_EQ(g->scrollView()->contentSize().height, 303 + 141.5 + 10);

    // Taps reach the delegate with the cell's index; the untouchable cell has no button.
    tap(CGPointMake(16 + 146.5 + 70, 10 + 70));
    tap(CGPointMake(16 + 146.5 + 70, 303 + 70));
    EXPECT_EQ(source->selected, std::vector<long>{1});
    // Setting the same data source again does not rebuild the grid.
    auto firstCell = g->scrollView()->subviews()[0];
    g->setDataSource(source);
    EXPECT_EQ(g->scrollView()->subviews()[0], firstCell);
}

TEST_F(GridTest, CellsTakeTheWidthAndItemsAreZoomedWithTheirSubviews)
{
    // The count per row is given as a number here and as a string elsewhere; the grid has to take
    // both.
    source->options = {{JiuGonggeViewOptionsCountPerRow, 3},
                       {JiuGonggeViewOptionsPaddingXInner, "10"},
                       {JiuGonggeViewOptionsDistanceX, "5"}};
    source->itemSize = {100, 50};
    source->count = 4;
    auto g = grid(300, 200);
    g->setDataSource(source);
    const auto frames = cellFrames(*g);
    ASSERT_EQ(frames.size(), 4u);
    // Inner padding and gaps leave 300 − 2 × 10 − 2 × 5 = 270, so a cell is 90 wide. The item is
    // 100 × 50, a zoom of 0.9, which makes the cell 45 high.
    EXPECT_TRUE(RectNear(frames[0], CGRectMake(10, 0, 90, 45)));
    EXPECT_TRUE(RectNear(frames[1], CGRectMake(105, 0, 90, 45)));
    EXPECT_TRUE(RectNear(frames[2], CGRectMake(200, 0, 90, 45)));
    // The fourth item starts a second row. No vertical gap is set, so that row touches the first
    // at y 45.
    EXPECT_TRUE(RectNear(frames[3], CGRectMake(10, 45, 90, 45)));
    auto item = g->scrollView()->subviews()[0]->viewWithTag(1000);
    ASSERT_TRUE(item);
    // The inner view's 10, 20, 30, 40 times the same 0.9.
    EXPECT_TRUE(RectNear(item->subviews()[0]->frame(), CGRectMake(9, 18, 27, 36)));

    // A row count of 0 would divide by zero: it counts as one per row.
    source->options = {{JiuGonggeViewOptionsCountPerRow, "0"}};
    g->reloadData();
    EXPECT_EQ(g->countPerRow(), 1);
    EXPECT_DOUBLE_EQ(cellFrames(*g)[0].size.width, 280);  // 300 − 2 × 10 (the inner padding option stays)
}

// Both widgets drawn together: the banner over a grid of coloured cells. The picture shows the
// slide in front and every cell's colour at the middle of its place.
TEST_F(GridTest, BannerAndGridAreDrawn)
{
    struct ColouredGrid : Grid {
        std::shared_ptr<UIView> jiuGonggeView_viewForItemAtIndex(JiuGonggeView* g, long index) override
        {
            auto view = Grid::jiuGonggeView_viewForItemAtIndex(g, index);
            const gfx::Color c = colour(index);
            view->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(c.red, c.green, c.blue, 1));
            return view;
        }
        // The cells and the check on the picture both use this, so they cannot drift apart.
        // Neighbouring indexes differ by 1/12 in red and green, about 21 levels of 255, so a cell
        // in the wrong place exceeds the tolerance of the check.
        static gfx::Color colour(long index)
        {
            const double hue = double(index) / 6;
            return gfx::Color::rgb(0.9 - hue / 2, 0.3 + hue / 2, 0.4);
        }
    };
    auto colouredSource = std::make_shared<ColouredGrid>();
    colouredSource->options = {
        {JiuGonggeViewOptionsEdgeForScrollView, NSStringFromUIEdgeInsets(UIEdgeInsetsMake(0, 16, 0, 16))},
        {JiuGonggeViewOptionsPaddingYInner, "10"},
        {JiuGonggeViewOptionsCountPerRow, "3"},
        {JiuGonggeViewOptionsDistanceX, "5"},
        {JiuGonggeViewOptionsDistanceY, "5"}};
    window = makeWindow();
    window->setBackgroundColor(UIColor::whiteColor());
    auto banner = make<KXAutoslidingView>(CGRectMake(0, 0, 320, 50));
    auto slides = std::make_shared<Banner>();
    const gfx::Color slideColours[] = {gfx::Color::rgb(0.85, 0.22, 0.24), gfx::Color::rgb(0.2, 0.5, 0.8)};
    for (auto colour : slideColours)
        slides->pictures.push_back(UIImage::imageWithData([&] {
            // Twice the banner's 320 × 50, so the slide keeps its proportions and covers the
            // banner.
            const std::string bytes = uitest::pngBytes(640, 100, colour);
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        }()));
    // Matches the two pictures; with the default of 3 the last slide would have none.
    slides->count = 2;
    banner->setDataSource(slides);
    window->addSubview(banner);
    banner->reload();
    // Starts at y 60 while the banner ends at 50, which leaves the white strip checked at y 55.
    auto g = make<JiuGonggeView>(CGRectMake(0, 60, 320, 400));
    window->addSubview(g);
    g->setDataSource(colouredSource);
    // Past the one-second fade, so the picture shows one slide and not a blend of two.
    advance(1.1);
    host::HeadlessHost painter({320, 480});
    std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    std::string error;
    EXPECT_TRUE(painter.writePNG(TP_SCREENSHOT_DIR "/plain_banner_grid.png", &error)) << error;

    const gfx::Image shot = painter.snapshot();
    // Turns points into pixels with the picture's scale. Being off by up to two levels of 255 is
    // allowed, for rounding on the way through drawing.
    const auto shows = [&](CGPoint p, gfx::Color c) {
        const gfx::Rgba8 px = shot.pixelAt(int(p.x * shot.scale()), int(p.y * shot.scale()));
        return std::abs(px.r - c.red * 255) < 3 && std::abs(px.g - c.green * 255) < 3 &&
            std::abs(px.b - c.blue * 255) < 3;
    };
    // After its first step the banner shows the second slide.
    ASSERT_EQ(banner->currentIndex(), 1);
    EXPECT_TRUE(shows({160, 25}, slideColours[1]));
    const auto cells = g->scrollView()->subviews();
    ASSERT_EQ(cells.size(), 6u);
    for (long i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // A null target means window coordinates, so the scroll view's inset and the grid's own
        // place are both counted in before the middle is taken.
        const CGRect place = cells[std::size_t(i)]->convertRect_toView(cells[std::size_t(i)]->bounds(), nullptr);
        EXPECT_TRUE(shows({CGRectGetMidX(place), CGRectGetMidY(place)}, ColouredGrid::colour(i)));
    }
    // Between the banner and the grid the window's white shows.
    EXPECT_TRUE(shows({160, 55}, gfx::Color::rgb(1, 1, 1)));
}

}  // namespace
