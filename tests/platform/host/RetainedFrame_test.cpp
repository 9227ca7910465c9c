// A frame drawn only where something changed, and content moved as pixels when a list scrolls:
// after every change, the kept frame must equal a frame drawn whole, and a change must not make
// the whole screen be drawn again.

#include "HostTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/host/Renderer.h"
#include "platform/host/RetainedFrame.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Pixels where two frames differ by more than the rounding of cairo's clipped compositing.
int visiblyDifferingPixels(const gfx::BitmapContext& a, const gfx::BitmapContext& b)
{
    int differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const gfx::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            differing += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
        }
    }
    return differing;
}

long long drawnArea(const host::RetainedFrame& retained)
{
    long long area = 0;
    for (const gfx::PixelBox& box : retained.lastDrawn())
        area += static_cast<long long>(box.x1 - box.x0) * (box.y1 - box.y0);
    return area;
}

class RetainedFrameTest : public HostTest {
protected:
    RetainedFrameTest()
    {
        window = makeWindow();
        auto page = make<UIView>(CGRectMake(0, 0, 320, 480), UIColor::lightGrayColor());
        window->addSubview(page);
        title = make<UILabel>(CGRectMake(10, 10, 300, 30));
        title->setText("供求信息");
        page->addSubview(title);
        // A list with a clear background over the grey page, as the search lists are.
        list = make<UIScrollView>(CGRectMake(0, 50, 320, 430));
        list->setClipsToBounds(true);
        list->setContentSize({320, 60 * 40});
        page->addSubview(list);
        for (int i = 0; i < 40; ++i) {
            auto row = make<UIView>(CGRectMake(4, 60 * i + 2, 312, 56), UIColor::whiteColor());
            auto label = make<UILabel>(CGRectMake(10, 8, 250, 40));
            label->setText("产品 product " + std::to_string(i));
            row->addSubview(label);
            list->addSubview(row);
            rows.push_back(row);
            labels.push_back(label);
        }
        // A strip laid over the bottom of the list, as the tab strip is.
        strip = make<UIView>(CGRectMake(0, 430, 320, 50), UIColor::blueColor());
        auto tab = make<UILabel>(CGRectMake(20, 10, 80, 30));
        tab->setText("首页");
        tab->setTextColor(UIColor::whiteColor());
        strip->addSubview(tab);
        window->addSubview(strip);
    }

    // The first frames: whole, then whatever the first taught (which classes draw nothing of
    // their own).
    void start()
    {
        drawAndCompare("first");
        drawAndCompare("second");
    }

    // Draws the kept frame, and a whole frame to compare it with.
    void drawAndCompare(const std::string& step)
    {
        retained.draw(kept);
        gfx::BitmapContext whole({320, 480}, 2, true);
        host::Renderer::drawFrame(whole);
        EXPECT_EQ(visiblyDifferingPixels(kept, whole), 0) << step;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIScrollView> list;
    std::shared_ptr<UIView> strip;
    std::vector<std::shared_ptr<UIView>> rows;
    std::vector<std::shared_ptr<UILabel>> labels;
    host::RetainedFrame retained;
    gfx::BitmapContext kept{{320, 480}, 2, true};
};

TEST_F(RetainedFrameTest, EveryChangeIsDrawnWhereItHappensAndNowhereElse)
{
    drawAndCompare("first");
    ASSERT_EQ(retained.counts().whole, 1u);
    drawAndCompare("second");

    struct Step {
        const char* name;
        std::function<void()> change;
        bool moved;  // the list's pixels are moved rather than drawn
        long long mostPixels;  // what may be drawn again, in device pixels
    };
    const long long screen = 640 * 960;
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, false, 0},
        {"the list moves 20 points",
         [&] {
             list->setContentOffset({0, 20});
         },
         true, screen / 8},
        {"and back 7.5 points",
         [&] {
             list->setContentOffset({0, 12.5});
         },
         true, screen / 8},
        {"a quarter point: not whole pixels",
         [&] {
             list->setContentOffset({0, 12.75});
         },
         false, screen},
        {"back on whole pixels",
         [&] {
             list->setContentOffset({0, 40});
         },
         false, screen},
        {"it moves while a row changes",
         [&] {
             list->setContentOffset({0, 60});
             labels[3]->setText("已售完 sold out");
         },
         true, screen / 4},
        {"a label over nothing that moves", [&] { title->setText("求购信息"); }, false, screen / 8},
        {"a row's colour", [&] { rows[4]->setBackgroundColor(UIColor::yellowColor()); }, false, screen / 8},
        {"a row goes", [&] { rows[5]->removeFromSuperview(); }, false, screen / 8},
        {"two rows trade places in the drawing order", [&] { rows[6]->setFrame(CGRectMake(40, 60 * 6 + 30, 200, 56)); },
         false, screen / 4},
        {"",
         [&] {
             list->bringSubviewToFront(rows[6]);
             list->sendSubviewToBack(rows[7]);
         },
         false, screen / 4},
        {"the strip hides", [&] { strip->setHidden(true); }, false, screen / 4},
        {"the list moves where the strip was",
         [&] {
             list->setContentOffset({0, 100});
         },
         true, screen / 8},
        {"the strip shows again", [&] { strip->setHidden(false); }, false, screen / 4},
        {"the list moves a long way",
         [&] {
             list->setContentOffset({0, 1200});
         },
         false, screen},
    };
    for (const Step& step : steps) {
        const auto before = retained.counts();
        step.change();
        drawAndCompare(step.name);
        EXPECT_EQ(retained.counts().moved - before.moved, step.moved ? 1u : 0u) << step.name;
        EXPECT_LE(drawnArea(retained), step.mostPixels) << step.name;
    }
}

TEST_F(RetainedFrameTest, WhatTheStripPaintsOverIsNotDrawnWhileTheListMoves)
{
    start();
    list->setContentOffset({0, 30});
    drawAndCompare("moved");
    ASSERT_EQ(retained.counts().moved, 1u);
    for (const gfx::PixelBox& box : retained.lastDrawn())
        EXPECT_LE(box.y1, 860) << "drawn down to " << box.y1;
}

// Bars laid over a list's edges on whole pixels, as the navigation bar and the tab strip are,
// with buttons down to their edges: while the list moves, only the rows that came into view are
// drawn, nothing along either bar's edge. (Each bar's reach, widened by a pixel for smoothing,
// took a row of the list; every frame drew it again, and the whole bar's tree with it.)
TEST_F(RetainedFrameTest, BarsAlongAMovingListOnWholePixelsAreNotDrawnAgain)
{
    auto bar = make<UIView>(CGRectMake(0, 0, 320, 50), UIColor::darkGrayColor());
    bar->addSubview(make<UIView>(CGRectMake(250, 0, 70, 50), UIColor::grayColor()));
    window->addSubview(bar);
    strip->addSubview(make<UIView>(CGRectMake(100, 0, 80, 50), UIColor::grayColor()));
    start();
    for (int i = 1; i <= 3; ++i) {
        list->setContentOffset({0, 15.0 * i});
        drawAndCompare("moved " + std::to_string(i));
        // The list shows from 100 to 860 device pixels down; 30 rows came into view at its foot.
        for (const gfx::PixelBox& box : retained.lastDrawn()) {
            EXPECT_GE(box.y0, 830) << "frame " << i;
            EXPECT_LE(box.y1, 860) << "frame " << i;
        }
    }
    EXPECT_EQ(retained.counts().moved, 3u);
}

// A loading overlay (a dark box with a label, fading as one) over a list that moves: each frame
// moves the list's pixels and draws the overlay and what came into view, never the whole screen.
TEST_F(RetainedFrameTest, AnOverlayFadingOverAMovingListLeavesTheFramePartial)
{
    auto overlay = make<UIView>(CGRectMake(66, 150, 188, 150));
    auto box = make<UIView>(CGRectMake(0, 0, 188, 150), UIColor::blackColor());
    overlay->addSubview(box);
    auto text = make<UILabel>(CGRectMake(20, 100, 148, 30));
    text->setText("正在加载...");
    text->setTextColor(UIColor::whiteColor());
    overlay->addSubview(text);
    overlay->setAlpha(0.02);
    window->addSubview(overlay);
    start();
    const auto before = retained.counts();
    for (int i = 1; i <= 12; ++i) {
        overlay->setAlpha(0.02 + 0.08 * i);
        list->setContentOffset({0, 8.0 * i});
        drawAndCompare("frame " + std::to_string(i));
        EXPECT_LE(drawnArea(retained), 640 * 960 / 4) << "frame " << i;
    }
    EXPECT_EQ(retained.counts().whole, before.whole);
    EXPECT_EQ(retained.counts().moved - before.moved, 12u);
}

// A list reusing a row as it moves: the row half under the strip leaves the view and is put
// where rows come in. What of it showed moved away with the content, so that part of where it
// was is not drawn again; only what came into view is, and what lies under the strip.
TEST_F(RetainedFrameTest, ARowTheMovedContentCarriedAwayIsNotDrawnAgainWhereItWas)
{
    list->setContentOffset({0, 60});
    start();
    list->setContentOffset({0, 40});
    rows[7]->setFrame(CGRectMake(4, -58, 312, 56));
    list->sendSubviewToBack(rows[7]);
    drawAndCompare("a row reused");
    EXPECT_EQ(retained.counts().moved, 1u);
    // Where the row showed, above the strip (pixels 824 to 859), is left as the move left it.
    for (const gfx::PixelBox& box : retained.lastDrawn())
        EXPECT_TRUE(box.y1 <= 824 || box.y0 >= 858) << "drawn " << box.y0 << " to " << box.y1;
}

// Pixels a host drew by itself in between (the frames of an animation alone) are drawn again with
// the next frame, and carried with the content it moves; the frame is not drawn whole for them.
TEST_F(RetainedFrameTest, PartsDrawnElsewhereAreDrawnAgainNotTheWholeFrame)
{
    start();
    // The host draws a part as the views are at this moment: the title changed, and the list moved
    // (drawn where it is now, not moved).
    title->setText("求购信息");
    list->setContentOffset({0, 20});
    host::Renderer::drawFrame(kept, CGRectMake(0, 0, 320, 120));
    retained.drawnElsewhere({{0, 0, 640, 240}});
    // Then the title changes back and the list moves on: compared with what the kept frame drew
    // last, the title did not change.
    title->setText("供求信息");
    list->setContentOffset({0, 40});
    const auto before = retained.counts();
    drawAndCompare("after a part drawn elsewhere");
    EXPECT_EQ(retained.counts().whole, before.whole);
    EXPECT_LT(drawnArea(retained), 640 * 960 / 2);
}

TEST_F(RetainedFrameTest, DrawingThatFollowsTheClockIsDrawnEveryFrame)
{
    auto spinner = make<UIActivityIndicatorView>(CGRectMake(140, 10, 30, 30));
    spinner->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
    window->addSubview(spinner);
    spinner->startAnimating();
    start();
    for (int i = 0; i < 3; ++i) {
        main.loop.advanceBy(0.1);
        drawAndCompare("spinning");
        EXPECT_GT(drawnArea(retained), 0);
        EXPECT_LT(drawnArea(retained), 640 * 960 / 16);
    }
    spinner->stopAnimating();
    drawAndCompare("stopped");
    drawAndCompare("still");
    EXPECT_EQ(drawnArea(retained), 0);
}

// What a view draws past its frame (a picture placed wider than the view, a shadow cast far off)
// is drawn again where it was and where it is, when the view changes: nothing of the old drawing
// is left in the kept frame.
TEST_F(RetainedFrameTest, DrawingPastAViewsFrameIsDrawnAgainWhenTheViewChanges)
{
    auto picture = [](double side, gfx::Color colour) {
        gfx::BitmapContext art({side, side}, 1, true);
        art.context().fillRect({{0, 0}, {side, side}}, colour);
        return UIImage::imageWithImage(art.makeImage());
    };
    // A small view whose picture, centred, reaches 90 points past each of its edges.
    auto widePicture = [&]() -> std::shared_ptr<UIView> {
        auto view = make<UIImageView>(CGRectMake(150, 200, 20, 20));
        view->setContentMode(UIViewContentModeCenter);
        view->setImage(picture(200, {0.9, 0.1, 0.1, 1}));
        return view;
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<UIView>()> make;
        std::function<void(UIView&)> change;
    };
    const std::vector<Case> cases = {
        {"a centred picture wider than its view gives way to a small one", widePicture,
         [&](UIView& view) {
             static_cast<UIImageView&>(view).setImage(picture(10, {0.1, 0.1, 0.9, 1}));
         }},
        {"the view with the wide picture moves", widePicture,
         [](UIView& view) { view.setFrame(CGRectMake(150, 260, 20, 20)); }},
        {"a shadow cast far off goes",
         [&] {
             auto view = make<UIView>(CGRectMake(100, 100, 40, 40), UIColor::whiteColor());
             view->layer().setShadowColor(UIColor::blackColor());
             view->layer().setShadowOpacity(1);
             view->layer().setShadowRadius(6);
             view->layer().setShadowOffset({60, 80});
             return view;
         },
         [](UIView& view) { view.layer().setShadowOpacity(0); }},
    };
    for (const Case& c : cases) {
        auto view = c.make();
        window->addSubview(view);
        drawAndCompare(std::string(c.name) + ": before");
        drawAndCompare(std::string(c.name) + ": still");
        c.change(*view);
        drawAndCompare(c.name);
        view->removeFromSuperview();
        drawAndCompare(std::string(c.name) + ": gone");
    }
}

// A frame lays out only what it shows: a tab behind the one in front, given new rows, is laid out
// on the loop's next turn, after the frame, and at once when it is brought to the front.
TEST_F(RetainedFrameTest, AHiddenTreeIsLaidOutAfterTheFrameNotInIt)
{
    struct Counting : UIView {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    start();
    auto behind = make<Counting>(CGRectMake(0, 0, 320, 480), UIColor::whiteColor());
    behind->setHidden(true);
    window->insertSubview_atIndex(behind, 0);
    drawAndCompare("a hidden tab added");
    EXPECT_EQ(behind->layouts, 0);
    main.loop.runUntilIdle();
    EXPECT_EQ(behind->layouts, 1);

    behind->setNeedsLayout();
    drawAndCompare("the hidden tab asks for layout");
    EXPECT_EQ(behind->layouts, 1);
    window->bringSubviewToFront(behind);
    behind->setHidden(false);
    drawAndCompare("the tab is brought to the front");
    EXPECT_EQ(behind->layouts, 2);
    main.loop.runUntilIdle();
    EXPECT_EQ(behind->layouts, 2);
}

// The frame after the first learns that a class of views draws nothing of its own, which narrows
// what each of them may touch to its bounds: nothing drawn changed, and nothing is drawn again
// (a launch cover over the whole window was drawn whole a second time).
TEST_F(RetainedFrameTest, LearningThatAViewDrawsOnlyItsBackgroundDrawsNothingAgain)
{
    // A class of its own: no earlier test taught what it draws.
    struct Cover : UIView { };
    auto cover = make<Cover>(CGRectMake(0, 0, 320, 480), UIColor::whiteColor());
    auto badge = make<Cover>(CGRectMake(120, 200, 80, 40), UIColor::redColor());
    cover->addSubview(badge);
    window->addSubview(cover);
    drawAndCompare("first");
    const auto before = retained.counts();
    drawAndCompare("second");
    EXPECT_EQ(retained.counts().unchanged - before.unchanged, 1u);
    EXPECT_EQ(drawnArea(retained), 0);
    // What it is told to draw afterwards is still drawn, and only there.
    badge->setBackgroundColor(UIColor::blueColor());
    drawAndCompare("the badge's colour");
    EXPECT_LE(drawnArea(retained), 640 * 960 / 8);
}

}  // namespace
