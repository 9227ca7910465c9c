// The renderer against pictures judged right once by eye (golden images), and the rules of
// grouping, clipping and borders checked pixel by pixel.

#include "HostTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/CairoGraphicsContext.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/PictureCache.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws `root` (placed at the origin) into a picture of its size at scale 2.
gfx::Image render(UIView& root)
{
    CGSize size = root.bounds().size;
    gfx::BitmapContext bitmap({size.width, size.height}, 2, true);
    host::Renderer::drawView(root, bitmap.context());
    return bitmap.makeImage();
}

// Compares with tests/platform/host/golden/<name>.png, allowing a few anti-aliasing differences.
// TRADEPORTAL_UPDATE_GOLDEN=1 writes the picture instead (look at it before committing it).
void expectGolden(const gfx::Image& actual, const std::string& name)
{
    std::string path = std::string(TP_HOST_GOLDEN_DIR) + "/" + name + ".png";
    if (std::getenv("TRADEPORTAL_UPDATE_GOLDEN")) {
        std::string error;
        ASSERT_TRUE(actual.writePNG(path, &error)) << error;
        return;
    }
    std::string error;
    gfx::Image expected = gfx::Image::fromFile(path, &error);
    ASSERT_FALSE(expected.isNull()) << path << ": " << error;
    auto difference = gfx::compareImages(actual, expected, 12);
    int allowed = actual.pixelWidth() * actual.pixelHeight() / 200;
    if (!difference.alike(allowed)) {
        std::string out = ::testing::TempDir() + "host_" + name;
        actual.writePNG(out + "_actual.png");
        if (!difference.diff.isNull())
            difference.diff.writePNG(out + "_diff.png");
        ADD_FAILURE() << name << ": " << difference.differingPixels << " pixels differ (max delta "
                      << difference.maxChannelDelta << "); see " << out << "_actual.png";
    }
}

// A whole frame drawn over a frame that held `held` everywhere, with how many backgrounds the
// renderer left out and how many it cut while drawing it.
struct CountedFrame {
    std::unique_ptr<gfx::BitmapContext> frame;
    std::uint64_t leftOut = 0, cut = 0;
};

CountedFrame drawWholeFrameOver(gfx::Color held)
{
    CountedFrame out{std::make_unique<gfx::BitmapContext>(gfx::Size{320, 480}, 2, true)};
    out.frame->context().fillRect({{0, 0}, {320, 480}}, held);
    const std::uint64_t leftBefore = host::Renderer::backgroundsLeftOut();
    const std::uint64_t cutBefore = host::Renderer::backgroundsCut();
    host::Renderer::drawFrame(*out.frame);
    out.leftOut = host::Renderer::backgroundsLeftOut() - leftBefore;
    out.cut = host::Renderer::backgroundsCut() - cutBefore;
    return out;
}

int differingPixels(const gfx::BitmapContext& a, const gfx::BitmapContext& b)
{
    int differing = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640; ++x)
            differing += a.pixelAt(x, y) != b.pixelAt(x, y);
    return differing;
}

class RendererTest : public HostTest { };

struct TwoSections : UITableViewDataSource, UITableViewDelegate {
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 3; }
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    std::optional<std::string> tableView_titleForHeaderInSection(UITableView*, long section) override
    {
        return section == 0 ? "热门供应" : "最新求购";
    }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table,
                                                                     const NSIndexPath& path) override
    {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText("产品 " + std::to_string(path.section) + "-" + std::to_string(path.row));
        return cell;
    }
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 36; }
};

TEST_F(RendererTest, LabelWithChineseTextWrapsAndTruncates)
{
    auto root = make<UIView>(CGRectMake(0, 0, 200, 64), UIColor::whiteColor());
    auto label = make<UILabel>(CGRectMake(8, 6, 184, 52), UIColor::colorWithRed_green_blue_alpha(0.93, 0.95, 1, 1));
    label->setText("供应优质钢材批发，价格面议，全国发货，欢迎来电咨询洽谈合作");
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::colorWithRed_green_blue_alpha(0.2, 0.2, 0.2, 1));
    label->setNumberOfLines(2);
    root->addSubview(label);
    expectGolden(render(*root), "label_chinese");
}

TEST_F(RendererTest, StretchableButtonKeepsItsCaps)
{
    // A 20×30-point rounded picture whose 10-point caps must stay round on a wide button.
    gfx::BitmapContext art({20, 30}, 2);
    art.context().fillRoundedRect({{0, 0}, {20, 30}}, 8, gfx::Color::rgb(0.85, 0.33, 0.1));
    art.context().strokeRoundedRect({{1, 1}, {18, 28}}, 7, gfx::Color::rgb(0.5, 0.15, 0), 2);
    auto picture = UIImage::imageWithImage(art.makeImage())->stretchableImageWithLeftCapWidth_topCapHeight(10, 15);

    auto root = make<UIView>(CGRectMake(0, 0, 200, 60), UIColor::whiteColor());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(20, 8, 160, 44));
    button->setBackgroundImage_forState(picture, UIControlStateNormal);
    button->setTitle_forState("提交订单", UIControlStateNormal);
    button->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    root->addSubview(button);
    expectGolden(render(*root), "button_stretchable");
}

TEST_F(RendererTest, TableWithSectionHeaders)
{
    auto rows = std::make_shared<TwoSections>();
    auto table = alloc<UITableView>();
    table->initWithFrame_style(CGRectMake(0, 0, 200, 180), UITableViewStyle::Plain);
    table->setBackgroundColor(UIColor::whiteColor());
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
    expectGolden(render(*table), "table_sections");
}

TEST_F(RendererTest, MidAnimationFrameShowsInterpolatedValues)
{
    auto root = make<UIView>(CGRectMake(0, 0, 200, 60), UIColor::whiteColor());
    auto square = make<UIView>(CGRectMake(0, 10, 40, 40), UIColor::redColor());
    root->addSubview(square);
    UIView::animateWithDuration_delay_options_animations_completion(
        1.0, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            square->setCenter({180, 30});
            square->setAlpha(0.5);
        },
        nullptr);
    main.loop.advanceBy(0.5);

    gfx::Image frame = render(*root);
    // Half way: centred at x = 100, alpha 0.75 over white.
    gfx::Rgba8 middle = frame.pixelAt(200, 60);
    EXPECT_EQ(middle.r, 255);
    EXPECT_NEAR(middle.g, 64, 3);
    EXPECT_EQ(frame.pixelAt(40, 60), (gfx::Rgba8{255, 255, 255, 255}));  // where it started
    expectGolden(frame, "animation_midway");
}

// --- composition rules ----------------------------------------------------------------------

TEST_F(RendererTest, TranslucentViewFadesAsOneGroup)
{
    auto root = make<UIView>(CGRectMake(0, 0, 100, 40), UIColor::whiteColor());
    auto group = make<UIView>(CGRectMake(0, 0, 100, 40));
    group->setAlpha(0.5);
    group->addSubview(make<UIView>(CGRectMake(10, 10, 40, 20), UIColor::blueColor()));
    group->addSubview(make<UIView>(CGRectMake(30, 10, 40, 20), UIColor::blueColor()));
    root->addSubview(group);
    gfx::Image frame = render(*root);
    // Where the two overlap looks the same as where only one is: the group fades as a whole.
    EXPECT_EQ(frame.pixelAt(2 * 40, 2 * 20), frame.pixelAt(2 * 20, 2 * 20));
    EXPECT_NEAR(frame.pixelAt(2 * 40, 2 * 20).r, 128, 2);
}

// A view fading with its subviews is drawn in a layer as large as what its tree may touch, not as
// the whole screen; what it draws past its frame (a subview placed outside it, a child's shadow, a
// turned child) still shows, faded.
TEST_F(RendererTest, AFadingGroupIsDrawnInALayerOfItsOwnReach)
{
    auto window = make<UIView>(CGRectMake(0, 0, 320, 480), UIColor::whiteColor());
    auto overlay = make<UIView>(CGRectMake(100, 200, 60, 40));
    overlay->setAlpha(0.5);
    overlay->addSubview(make<UIView>(CGRectMake(0, 0, 60, 40), UIColor::blackColor()));
    auto outside = make<UIView>(CGRectMake(70, 0, 20, 20), UIColor::blueColor());
    overlay->addSubview(outside);
    auto shadowed = make<UIView>(CGRectMake(10, 50, 20, 10), UIColor::redColor());
    shadowed->layer().setShadowOpacity(1);
    shadowed->layer().setShadowRadius(2);
    shadowed->layer().setShadowOffset({0, 6});
    overlay->addSubview(shadowed);
    auto turned = make<UIView>(CGRectMake(-30, 0, 20, 20), UIColor::greenColor());
    turned->setTransform(CGAffineTransformMakeRotation(M_PI / 4));
    overlay->addSubview(turned);
    window->addSubview(overlay);

    gfx::BitmapContext frame({320, 480}, 2, true);
    const std::uint64_t before = gfx::CairoGraphicsContext::layerPixels();
    host::Renderer::drawView(*window, frame.context());
    const std::uint64_t layer = gfx::CairoGraphicsContext::layerPixels() - before;
    // The tree's reach: x from the turned child's corner (−34) to the outside child (90), y from
    // −4 to the shadow (66 + 5), with the reach a plain view's drawing may have.
    EXPECT_GT(layer, 0u);
    EXPECT_LT(layer, 640u * 960u / 8) << "the layer is as large as the screen";

    auto pixel = [&](double x, double y) { return frame.pixelAt(int(2 * x), int(2 * y)); };
    EXPECT_NEAR(pixel(130, 220).r, 128, 2);  // the box, half dark
    EXPECT_NEAR(pixel(180, 210).r, 128, 2) << "outside its frame";  // the blue child
    EXPECT_EQ(pixel(180, 210).b, 255);
    EXPECT_LT(pixel(120, 264).g, 250) << "the shadow beneath the frame";
    EXPECT_LT(pixel(80, 210).r, 200) << "the turned child";
}

TEST_F(RendererTest, ClippingBordersAndContainers)
{
    auto root = make<UIView>(CGRectMake(0, 0, 120, 60), UIColor::whiteColor());
    // A clipping parent hides the part of its child outside it.
    auto clip = make<UIView>(CGRectMake(0, 0, 40, 40), UIColor::whiteColor());
    clip->setClipsToBounds(true);
    clip->addSubview(make<UIView>(CGRectMake(20, 20, 40, 40), UIColor::greenColor()));
    root->addSubview(clip);
    // A zero-sized container that does not clip still shows its subviews.
    auto container = make<UIView>(CGRectMake(60, 0, 0, 0));
    container->addSubview(make<UIView>(CGRectMake(0, 0, 10, 10), UIColor::blueColor()));
    root->addSubview(container);
    // A border lies over the subviews that cover the view.
    auto framed = make<UIView>(CGRectMake(80, 10, 30, 30), UIColor::whiteColor());
    framed->layer().setBorderWidth(2);
    framed->layer().setBorderColor(UIColor::blackColor());
    framed->addSubview(make<UIView>(CGRectMake(0, 0, 30, 30), UIColor::redColor()));
    root->addSubview(framed);
    // Hidden views draw nothing.
    auto hidden = make<UIView>(CGRectMake(0, 45, 120, 15), UIColor::blackColor());
    hidden->setHidden(true);
    root->addSubview(hidden);

    gfx::Image frame = render(*root);
    const gfx::Rgba8 white{255, 255, 255, 255};
    EXPECT_EQ(frame.pixelAt(2 * 30, 2 * 30), (gfx::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(frame.pixelAt(2 * 50, 2 * 30), white);
    EXPECT_EQ(frame.pixelAt(2 * 65, 2 * 5), (gfx::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(frame.pixelAt(2 * 80 + 1, 2 * 25), (gfx::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(frame.pixelAt(2 * 95, 2 * 25), (gfx::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(frame.pixelAt(2 * 10, 2 * 50), white);
}

// A view wholly beneath an opaque sibling that covers everything it could show is not drawn at
// all; anything that lets a pixel of it through (translucency, round corners, a gap, a turn, a
// clear background, an edge inside a pixel) has it drawn as before.
TEST_F(RendererTest, ViewsBeneathAnOpaqueSiblingAreNotDrawn)
{
    struct Counting : UIView {
        int draws = 0;
        void drawRect(CGRect) override { ++draws; }
    };
    struct Case {
        const char* name;
        std::function<void(UIView&)> change;
        bool hides;
    };
    const std::vector<Case> cases = {
        {"opaque, covering", [](UIView&) {}, true},
        {"larger than the clip", [](UIView& v) { v.setFrame(CGRectMake(-10, -10, 120, 80)); }, true},
        {"translucent", [](UIView& v) { v.setAlpha(0.5); }, false},
        {"translucent colour",
         [](UIView& v) { v.setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(0, 0, 1, 0.5)); }, false},
        {"clear with an opaque child",
         [](UIView& v) {
             v.setBackgroundColor(UIColor::clearColor());
             v.addSubview(make<UIView>(CGRectMake(0, 0, 100, 60), UIColor::blueColor()));
         },
         false},
        {"round corners", [](UIView& v) { v.layer().setCornerRadius(4); }, false},
        {"a gap", [](UIView& v) { v.setFrame(CGRectMake(0, 0, 100, 59)); }, false},
        {"an edge inside a pixel", [](UIView& v) { v.setFrame(CGRectMake(0.25, 0, 100, 60)); }, false},
        {"turned", [](UIView& v) { v.setTransform(CGAffineTransformMakeRotation(0.1)); }, false},
        {"hidden", [](UIView& v) { v.setHidden(true); }, false},
    };
    for (const auto& c : cases) {
        auto root = make<UIView>(CGRectMake(0, 0, 100, 60), UIColor::whiteColor());
        auto beneath = make<Counting>(CGRectMake(10, 10, 80, 40), UIColor::redColor());
        root->addSubview(beneath);
        auto cover = make<UIView>(CGRectMake(0, 0, 100, 60), UIColor::blueColor());
        c.change(*cover);
        root->addSubview(cover);
        gfx::Image frame = render(*root);
        EXPECT_EQ(beneath->draws, c.hides ? 0 : 1) << c.name;
        if (c.hides) {
            EXPECT_EQ(frame.pixelAt(2 * 50, 2 * 30), (gfx::Rgba8{0, 0, 255, 255})) << c.name;
        }
    }
}

// While a list is dragged, a picture it shows scaled is drawn from a scaled copy, made once it
// keeps its size; a still frame scales the picture itself.
TEST_F(RendererTest, AMovingListDrawsScaledPicturesFromCopies)
{
    gfx::BitmapContext art({600, 600}, 1, true);
    art.context().fillRect({{0, 0}, {600, 600}}, gfx::Color::rgb(0, 1, 0));
    auto picture = UIImage::imageWithData(art.encodePNG());
    ASSERT_TRUE(picture);
    auto window = makeWindow();
    auto list = make<UIScrollView>(CGRectMake(0, 0, 320, 480), UIColor::whiteColor());
    list->setContentSize({320, 2000});
    window->addSubview(list);
    auto thumbnail = make<UIImageView>(CGRectMake(10, 100, 77, 57));
    thumbnail->setImage(picture);
    list->addSubview(thumbnail);

    gfx::PictureCache::clear();
    gfx::BitmapContext screen({320, 480}, 2, true);
    host::Renderer::drawFrame(screen);
    const std::size_t still = gfx::PictureCache::bytesHeld();
    EXPECT_EQ(still, 600u * 600 * 4);

    auto app = UIApplication::sharedApplication();
    app->sendTouch(UITouchPhase::Began, {160, 400}, main.loop.now());
    for (int i = 1; i <= 4; ++i) {
        main.loop.advanceBy(0.02);
        app->sendTouch(UITouchPhase::Moved, {160, 400 - 10.0 * i}, main.loop.now());
    }
    ASSERT_TRUE(list->isDragging());
    // The first frame of the move scales the picture itself; from the second, it keeps its size.
    host::Renderer::drawFrame(screen);
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), still);
    host::Renderer::drawFrame(screen);
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), still + 154u * 114 * 4);
    const CGPoint shown = thumbnail->convertPoint_toView({38, 28}, nullptr);
    EXPECT_EQ(screen.pixelAt(int(2 * shown.x), int(2 * shown.y)), (gfx::Rgba8{0, 255, 0, 255}));
    host::Renderer::drawFrame(screen);
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), still + 154u * 114 * 4);
    app->sendTouch(UITouchPhase::Ended, {160, 360}, main.loop.now() + 0.5);
    main.loop.advanceBy(5);
    ASSERT_FALSE(list->isDragging() || list->isDecelerating());
    gfx::PictureCache::clear();
    host::Renderer::drawFrame(screen);
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), still);
}

// Another screen brought to the front lets go of the pictures of the one behind, once the first
// whole frame of the new one is drawn: what that frame draws stays, and so does a picture made ready
// ahead of drawing (a banner's next page); a part of a frame lets go of nothing, since what it
// leaves undrawn may still be on screen.
TEST_F(RendererTest, PicturesOfAScreenLeftBehindAreLetGoOfAfterTheNextWholeFrame)
{
    auto pictureOf = [](gfx::Color color) {
        gfx::BitmapContext art({40, 30}, 1, true);
        art.context().fillRect({{0, 0}, {40, 30}}, color);
        return UIImage::imageWithData(art.encodePNG());
    };
    auto behind = pictureOf(gfx::Color::rgb(1, 0, 0)), front = pictureOf(gfx::Color::rgb(0, 1, 0)),
         next = pictureOf(gfx::Color::rgb(0, 0, 1));
    ASSERT_TRUE(behind && front && next);
    const std::size_t one = 40u * 30 * 4;
    auto window = makeWindow();
    auto left = make<UIImageView>(CGRectMake(0, 0, 40, 30));
    left->setImage(behind);
    auto shown = make<UIImageView>(CGRectMake(100, 100, 40, 30));
    shown->setImage(front);
    window->addSubview(left);
    window->addSubview(shown);

    gfx::PictureCache::clear();
    gfx::BitmapContext screen({320, 480}, 1, true);
    host::Renderer::drawFrame(screen);
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), 2 * one);
    // Whole frames with no screen changed keep what they do not draw.
    left->setHidden(true);
    host::Renderer::drawFrame(screen);
    EXPECT_TRUE(gfx::PictureCache::holds(behind->image()));

    gfx::PictureCache::screenChanged();
    host::Renderer::drawFrame(screen, CGRectMake(100, 100, 40, 30));
    EXPECT_TRUE(gfx::PictureCache::holds(behind->image()));
    EXPECT_TRUE(gfx::PictureCache::holds(front->image()));
    gfx::PictureCache::decode(next->image());
    host::Renderer::drawFrame(screen);
    EXPECT_FALSE(gfx::PictureCache::holds(behind->image()));
    EXPECT_TRUE(gfx::PictureCache::holds(front->image()));
    EXPECT_TRUE(gfx::PictureCache::holds(next->image()));
    EXPECT_EQ(gfx::PictureCache::bytesHeld(), 2 * one);

    // The one let go of is decoded again when it is next drawn, and looks the same.
    left->setHidden(false);
    host::Renderer::drawFrame(screen);
    EXPECT_TRUE(gfx::PictureCache::holds(behind->image()));
    EXPECT_EQ(screen.pixelAt(20, 15), (gfx::Rgba8{255, 0, 0, 255}));
    gfx::PictureCache::clear();
}

// In a part of a frame, a background that the views and pictures drawn over it hide to the last
// pixel is not filled: a banner's two pages, still or sliding, over the screen behind them.
// Anything that lets a pixel of it show (a gap, an edge inside a pixel, a picture with
// transparency or none yet, a translucent or turned page, a picture that does not fill its page,
// round corners) has it filled as before. Either way nothing the frame held shows through.
TEST_F(RendererTest, APartOfAFrameLeavesOutBackgroundsItsContentHides)
{
    auto picture = [](gfx::Size size, gfx::Color colour, bool opaque) {
        gfx::BitmapContext art(size, 1, opaque);
        art.context().fillRect({{0, 0}, size}, colour);
        return UIImage::imageWithImage(art.makeImage());
    };
    struct Case {
        const char* name;
        std::function<void(UIScrollView&, UIImageView&)> change;
        bool hidden;
        // Whether the screen's fill is kept to what the pages leave showing of the part drawn.
        bool cut;
    };
    const std::vector<Case> cases = {
        {"two pages side by side", [](UIScrollView&, UIImageView&) {}, true, false},
        {"sliding from one to the other",
         [&](UIScrollView& pager, UIImageView&) {
             // A slide moves by whole pixels from where it sets out: here, between two pixels.
             pager.setContentOffset({50.3, 0});
             pager.setContentOffset_animated({80, 0}, true);
             main.loop.advanceBy(0.1);
             ASSERT_TRUE(pager.isScrolling());
             ASSERT_NE(std::fmod(pager.contentOffset().x * 2, 1.0), 0.0) << "not between two pixels";
         },
         true, false},
        {"a gap", [](UIScrollView&, UIImageView& page) { page.setFrame(CGRectMake(101, 0, 99, 50)); }, false, true},
        {"an edge inside a pixel",
         [](UIScrollView&, UIImageView& page) { page.setFrame(CGRectMake(100.25, 0, 100, 50)); }, false, true},
        {"a picture with transparency",
         [&](UIScrollView&, UIImageView& page) {
             page.setImage(picture({40, 20}, gfx::Color::rgb(0, 0, 1), false));
         },
         false, true},
        {"no picture yet", [](UIScrollView&, UIImageView& page) { page.setImage(nullptr); }, false, true},
        {"a translucent page", [](UIScrollView&, UIImageView& page) { page.setAlpha(0.5); }, false, true},
        {"a turned page",
         [](UIScrollView&, UIImageView& page) { page.setTransform(CGAffineTransformMakeRotation(0.1)); }, false, true},
        {"a picture that does not fill its page",
         [&](UIScrollView&, UIImageView& page) {
             page.setImage(picture({20, 20}, gfx::Color::rgb(0, 0, 1), true));
             page.setContentMode(UIViewContentModeScaleAspectFit);
         },
         false, true},
        {"round corners", [](UIScrollView& pager, UIImageView&) { pager.layer().setCornerRadius(6); }, false, false},
    };
    for (const auto& c : cases) {
        // Drawn twice over what the frame held, two colours: where either shows, the two differ.
        // The pictures are new each time and drawn for the first time, as a page coming into
        // sight is.
        std::vector<std::unique_ptr<gfx::BitmapContext>> frames;
        std::uint64_t leftOut = 0, cut = 0;
        for (gfx::Color held : {gfx::Color::rgb(0, 1, 0), gfx::Color::rgb(1, 0, 1)}) {
            auto window = makeWindow();
            auto screen = make<UIView>(CGRectMake(0, 0, 320, 480), UIColor::grayColor());
            window->addSubview(screen);
            auto pager = make<UIScrollView>(CGRectMake(10, 20, 100, 50));
            pager->setContentSize({200, 50});
            // Half of each page shows.
            pager->setContentOffset({50, 0});
            screen->addSubview(pager);
            auto first = make<UIImageView>(CGRectMake(0, 0, 100, 50));
            first->setImage(picture({40, 20}, gfx::Color::rgb(1, 0, 0), true));
            pager->addSubview(first);
            auto second = make<UIImageView>(CGRectMake(100, 0, 100, 50));
            second->setImage(picture({40, 20}, gfx::Color::rgb(0, 0, 1), true));
            pager->addSubview(second);
            c.change(*pager, *second);

            frames.push_back(std::make_unique<gfx::BitmapContext>(gfx::Size{320, 480}, 2, true));
            frames.back()->context().fillRect({{0, 0}, {320, 480}}, held);
            const std::uint64_t before = host::Renderer::backgroundsLeftOut();
            const std::uint64_t cutBefore = host::Renderer::backgroundsCut();
            host::Renderer::drawFrame(*frames.back(), pager->frame());
            leftOut = host::Renderer::backgroundsLeftOut() - before;
            cut = host::Renderer::backgroundsCut() - cutBefore;
            window->setHidden(true);
        }
        // The window's white lies under the grey screen in every case.
        EXPECT_EQ(leftOut, c.hidden ? 2u : 1u) << c.name;
        EXPECT_EQ(cut, c.cut ? 1u : 0u) << c.name;
        int differing = 0;
        for (int y = 40; y < 140; ++y)
            for (int x = 20; x < 220; ++x)
                differing += frames[0]->pixelAt(x, y) != frames[1]->pixelAt(x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

// A whole frame looks under its large backgrounds only: a window under a page that covers most of
// it is filled only where the page leaves it showing, and not at all under a page that covers all
// of it. A small page, or a translucent one, leaves the window filled as before. Either way nothing
// the frame held shows through.
TEST_F(RendererTest, AWholeFrameFillsALargeBackgroundOnlyWhereItShows)
{
    auto translucent = [] {
        gfx::BitmapContext art({32, 32}, 1, false);
        art.context().fillRect({{0, 0}, {32, 32}}, gfx::Color::rgb(0, 0, 1, 0.5));
        return UIImage::imageWithImage(art.makeImage());
    }();
    struct Case {
        const char* name;
        CGRect page;
        double alpha;
        std::uint64_t leftOut, cut;
    };
    const Case cases[] = {
        {"a page over most of the window", CGRectMake(0, 64, 320, 416), 1, 0, 1},
        {"a page over all of the window", CGRectMake(0, 0, 320, 480), 1, 1, 0},
        {"a page over a tenth of the window", CGRectMake(0, 432, 320, 48), 1, 0, 0},
        {"a translucent page", CGRectMake(0, 64, 320, 416), 0.9, 0, 0},
        {"a page at a fraction of a pixel", CGRectMake(0, 64.3, 320, 415.7), 1, 0, 1},
    };
    for (const auto& c : cases) {
        std::vector<CountedFrame> frames;
        for (gfx::Color held : {gfx::Color::rgb(0, 1, 0), gfx::Color::rgb(1, 0, 1)}) {
            auto window = makeWindow();
            window->setBackgroundColor(UIColor::whiteColor());
            // A bar of a translucent picture over the window's top, where its white shows.
            auto bar = make<UIImageView>(CGRectMake(0, 0, 320, 64));
            bar->setImage(translucent);
            window->addSubview(bar);
            auto page = make<UIView>(c.page, UIColor::grayColor());
            page->setAlpha(c.alpha);
            window->addSubview(page);
            // The page's own small subviews are not looked under.
            page->addSubview(make<UIView>(CGRectMake(10, 10, 100, 40), UIColor::redColor()));
            frames.push_back(drawWholeFrameOver(held));
            window->setHidden(true);
        }
        EXPECT_EQ(frames[1].leftOut, c.leftOut) << c.name;
        EXPECT_EQ(frames[1].cut, c.cut) << c.name;
        EXPECT_EQ(differingPixels(*frames[0].frame, *frames[1].frame), 0) << c.name;
    }
}

// A navigation bar paints its background picture itself; an opaque one hides the window beneath
// it as a picture view would, a translucent one does not. Either way the frame is the same.
TEST_F(RendererTest, ANavigationBarsOpaquePictureHidesTheWindowBeneath)
{
    auto pictureOf = [](bool opaque) {
        gfx::BitmapContext art({32, 22}, 2, opaque);
        art.context().fillRect({{0, 0}, {32, 22}}, gfx::Color::rgb(0.2, 0.4, 0.8, opaque ? 1 : 0.5));
        return UIImage::imageWithImage(art.makeImage());
    };
    for (bool opaque : {true, false}) {
        std::vector<CountedFrame> frames;
        for (gfx::Color held : {gfx::Color::rgb(0, 1, 0), gfx::Color::rgb(1, 0, 1)}) {
            auto window = makeWindow();
            window->setBackgroundColor(UIColor::whiteColor());
            auto bar = make<UINavigationBar>(CGRectMake(0, 0, 320, 64));
            bar->setBackgroundImage_forBarMetrics(pictureOf(opaque), UIBarMetrics::Default);
            window->addSubview(bar);
            window->addSubview(make<UIView>(CGRectMake(0, 64, 320, 416), UIColor::grayColor()));
            frames.push_back(drawWholeFrameOver(held));
            window->setHidden(true);
        }
        EXPECT_EQ(frames[1].leftOut, opaque ? 1u : 0u) << opaque;
        EXPECT_EQ(frames[1].cut, opaque ? 0u : 1u) << opaque;
        EXPECT_EQ(differingPixels(*frames[0].frame, *frames[1].frame), 0) << opaque;
    }
}

// A list's rows each hold labels over the one opaque view that hides the page beneath: the labels,
// which can hide nothing, do not use up the looking, so every row down the list is seen to hide
// the page and its fill is left out. Nothing the frame held shows through, in any row.
TEST_F(RendererTest, LabelsOverListRowsDoNotStopTheLookUnderThePage)
{
    std::vector<CountedFrame> frames;
    for (gfx::Color held : {gfx::Color::rgb(0, 1, 0), gfx::Color::rgb(1, 0, 1)}) {
        auto window = makeWindow();
        window->setBackgroundColor(UIColor::whiteColor());
        auto page = make<UIView>(CGRectMake(0, 0, 320, 480), UIColor::grayColor());
        window->addSubview(page);
        // Ten rows of 48 points, at a fraction of a pixel as a scrolled list leaves them.
        for (int row = 0; row < 10; ++row) {
            auto cell = make<UIView>(CGRectMake(0, row * 48 - 0.3, 320, 48.3));
            page->addSubview(cell);
            cell->addSubview(make<UIView>(CGRectMake(0, 0, 320, 48.3), UIColor::whiteColor()));
            for (int i = 0; i < 6; ++i) {
                auto label = make<UILabel>(CGRectMake(10 + 50 * i, 10, 45, 20));
                label->setText("row " + std::to_string(row));
                label->setBackgroundColor(UIColor::clearColor());
                cell->addSubview(label);
            }
        }
        frames.push_back(drawWholeFrameOver(held));
        window->setHidden(true);
    }
    // The window's white and the page's grey both lie wholly under the rows.
    EXPECT_EQ(frames[1].leftOut, 2u);
    EXPECT_EQ(frames[1].cut, 0u);
    EXPECT_EQ(differingPixels(*frames[0].frame, *frames[1].frame), 0);
}

// Draws nothing of its own; counts how often it is asked to.
struct CountingView : UIView {
    int drawn = 0;
    void drawRect(CGRect) override { ++drawn; }
};

// A strip laid over the screens at the window's level (the tab strip) paints over what lies under
// it: a view wholly beneath it is not drawn, nor is a clipping box's tree, and a row half under it
// is filled only where it shows. What reaches out from under it still is: a shadow, a label's
// line taller than the label. The frame is the one drawn by drawing the screen, then the strip.
TEST_F(RendererTest, WhatTheStripOverTheScreensHidesIsNotDrawn)
{
    auto window = makeWindow();
    auto screen = make<UIView>(CGRectMake(0, 0, 320, 480), UIColor::grayColor());
    window->addSubview(screen);
    // Rows at a fraction of a pixel, as a scrolled list leaves them: above the strip, a quarter
    // under it, wholly under it.
    std::vector<std::shared_ptr<CountingView>> marks;
    for (double y : {300.3, 400.3, 440.3}) {
        auto row = make<UIView>(CGRectMake(4, y, 312, 36), UIColor::whiteColor());
        screen->addSubview(row);
        auto label = make<UILabel>(CGRectMake(10, 8, 200, 20));
        label->setText("行 row");
        label->setBackgroundColor(UIColor::clearColor());
        row->addSubview(label);
        marks.push_back(make<CountingView>(CGRectMake(250, 30, 20, 6), UIColor::redColor()));
        row->addSubview(marks.back());
    }
    auto box = make<UIView>(CGRectMake(100, 450, 60, 20));
    box->setClipsToBounds(true);
    auto inBox = make<CountingView>(CGRectMake(0, 0, 60, 20));
    box->addSubview(inBox);
    screen->addSubview(box);
    auto shadowed = make<UIView>(CGRectMake(200, 432, 40, 20), UIColor::yellowColor());
    shadowed->layer().setShadowOpacity(1);
    shadowed->layer().setShadowRadius(4);
    shadowed->layer().setShadowOffset({0, -12});
    screen->addSubview(shadowed);
    auto tall = make<UILabel>(CGRectMake(260, 428, 50, 4));
    tall->setText("高");
    tall->setFont(UIFont::systemFontOfSize(20));
    screen->addSubview(tall);
    auto strip = make<UIView>(CGRectMake(0, 427, 320, 53), UIColor::blueColor());
    strip->addSubview(make<UIView>(CGRectMake(10, 10, 40, 30), UIColor::greenColor()));
    window->addSubview(strip);

    CountedFrame drawn = drawWholeFrameOver(gfx::Color::rgb(0, 1, 0));
    EXPECT_EQ(marks[0]->drawn, 1);
    EXPECT_EQ(marks[1]->drawn, 1);  // within a label's reach of the strip's edge
    EXPECT_EQ(marks[2]->drawn, 0);
    EXPECT_EQ(inBox->drawn, 0);

    gfx::BitmapContext reference({320, 480}, 2, true);
    reference.context().fillRect({{0, 0}, {320, 480}}, gfx::Color::rgb(0, 1, 0));
    strip->setHidden(true);
    host::Renderer::drawFrame(reference);
    strip->setHidden(false);
    host::Renderer::drawView(*strip, reference.context());
    EXPECT_EQ(marks[2]->drawn, 1);
    EXPECT_EQ(inBox->drawn, 1);
    EXPECT_EQ(differingPixels(*drawn.frame, reference), 0);
}

}  // namespace
