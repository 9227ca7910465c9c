// The home tiles: where icon, logo, mark and caption go for each layout, and that a tap anywhere
// on a tile reaches its delegate with the tile's own type and index.
#include "HomeTestSupport.h"
#include "platform/uikit/UIButton.h"
#include "screens/home/TempLinkerView.h"

#include <gmock/gmock.h>

namespace {

struct RecordingDelegate : TempLinkerOtherDelegate {
    std::vector<std::pair<long, long>> taps;
    void TempLinkerViewWithType_didSelectItemAtIndex(long type, long index) override { taps.emplace_back(type, index); }
};

class TempLinkerViewTest : public HomeBundleTest {
protected:
    TempLinkerViewTest()
    {
        // Icons of 80×60 pixels at scale 2: 40×30 points, shown at half: 20×15.
        for (const char* icon : {"图标-1@2x.png", "图标-2@2x.png", "图标-3@2x.png", "图标-4@2x.png"})
            addPicture(icon, 80, 60);
        addPicture("商铺-会员等级-钻石-2-0@2x.png", 48, 32);  // a mark of 12×8
        addPicture("文字下面的透明底色@2x.png", 4, 48);
    }
    std::shared_ptr<TempLinkerView> tile(CGRect frame, long wType, long index)
    {
        auto t = alloc<TempLinkerView>();
        t->initWithFrame_wType_index(frame, wType, index);
        return t;
    }
};

struct IconCase {
    long wType, index;
    CGRect frame;
    const char* icon;
    CGRect iconFrame, captionFrame;
    NSTextAlignment alignment;
    int lines;
};

TEST_F(TempLinkerViewTest, IconTilesPlaceIconAndCaptionByLayout)
{
    const CGRect large = CGRectMake(4, 161, 154, 114), small = CGRectMake(160, 161, 77, 57),
                 wide = CGRectMake(160, 220, 156, 55);
    const IconCase cases[] = {
        // Large: icon centred in the left half, caption beside it.
        {0, 0, large, "图标-1@2x.png", CGRectMake(28.5, 49.5, 20, 15), CGRectMake(77, 49.5, 67, 40),
         NSTextAlignment::Left, 0},
        // Small: icon 10 points above the middle, one centred line under it.
        {0, 1, small, "图标-2@2x.png", CGRectMake(28.5, 11, 20, 15), CGRectMake(5, 31, 67, 20), NSTextAlignment::Center,
         0},
        {0, 2, small, "图标-3@2x.png", CGRectMake(28.5, 11, 20, 15), CGRectMake(5, 31, 67, 20), NSTextAlignment::Center,
         0},
        // Wide: icon left, two lines right.
        {0, 3, wide, "图标-4@2x.png", CGRectMake(29, 20, 20, 15), CGRectMake(78, 20, 68, 30), NSTextAlignment::Left, 2},
        {0, 7, wide, "图标-4@2x.png", CGRectMake(29, 20, 20, 15), CGRectMake(78, 20, 68, 30), NSTextAlignment::Left, 2},
        // The icon layout of the other home template: icons in another order, two-line captions.
        {2, 0, large, "图标-2@2x.png", CGRectMake(28.5, 49.5, 20, 15), CGRectMake(77, 49.5, 67, 30),
         NSTextAlignment::Left, 2},
        {2, 1, large, "图标-4@2x.png", CGRectMake(28.5, 49.5, 20, 15), CGRectMake(77, 49.5, 67, 30),
         NSTextAlignment::Left, 2},
        {2, 2, large, "图标-1@2x.png", CGRectMake(28.5, 49.5, 20, 15), CGRectMake(77, 49.5, 67, 30),
         NSTextAlignment::Left, 2},
        {2, 3, large, "图标-3@2x.png", CGRectMake(28.5, 49.5, 20, 15), CGRectMake(77, 49.5, 67, 30),
         NSTextAlignment::Left, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wType) + "/" + std::to_string(c.index));
        auto t = tile(c.frame, c.wType, c.index);
        ASSERT_TRUE(t->ivAuthenticated());
        EXPECT_EQ(t->ivAuthenticated()->image(), UIImage::imageNamed(c.icon));
        EXPECT_EQ(t->ivAuthenticated()->frame(), c.iconFrame);
        EXPECT_EQ(t->label()->frame(), c.captionFrame);
        EXPECT_EQ(t->label()->textAlignment(), c.alignment);
        EXPECT_EQ(t->label()->numberOfLines(), c.lines);
        EXPECT_EQ(t->label()->font(), UIFont::fontWithName_size("Helvetica-Bold", 12.5));
        EXPECT_FALSE(t->imageView());
        // The button covers the tile and lies over everything else.
        ASSERT_TRUE(t->button());
        EXPECT_EQ(t->subviews().back(), std::static_pointer_cast<UIView>(t->button()));
        EXPECT_EQ(t->button()->frame(), CGRectMake(0, 0, c.frame.size.width, c.frame.size.height));
    }
}

TEST_F(TempLinkerViewTest, ShopTilesShowTheLogoWithABandOrTheCaptionBeside)
{
    // Indexes 0 to 2: the logo over the whole tile, the caption on a band along the bottom, the
    // mark hidden until the owner shows it.
    auto full = tile(CGRectMake(4, 29, 154, 114), 1, 0);
    EXPECT_EQ(full->imageView()->frame(), CGRectMake(0, 0, 154, 114));
    EXPECT_EQ(full->iMark()->frame(), CGRectMake(4, 0, 12, 8));
    EXPECT_EQ(full->iMark()->alpha(), 0);
    EXPECT_EQ(full->label()->frame(), CGRectMake(5, 90, 144, 24));
    EXPECT_EQ(full->label()->numberOfLines(), 1);
    EXPECT_EQ(full->label()->lineBreakMode(), NSLineBreakMode::ByTruncatingTail);
    int bands = 0;
    for (const auto& v : full->subviews())
        if (auto l = std::dynamic_pointer_cast<UILabel>(v);
            l && l != full->label() && l->frame() == CGRectMake(0, 90, 154, 24))
            ++bands;
    EXPECT_EQ(bands, 1);

    // Index 3: the logo in the left half, a grey caption of several lines in the right half.
    auto wide = tile(CGRectMake(160, 88, 156, 55), 1, 3);
    EXPECT_EQ(wide->imageView()->frame(), CGRectMake(0, 0, 78, 55));
    EXPECT_EQ(wide->iMark()->alpha(), 1);
    EXPECT_EQ(wide->label()->frame(), CGRectMake(78, 0, 78, 40));
    EXPECT_EQ(wide->label()->textColor(), UIColor::lightGrayColor());
    EXPECT_EQ(wide->label()->numberOfLines(), 0);
    // No band: the logo, the mark, the caption and the button.
    EXPECT_EQ(wide->subviews().size(), 4u);
}

TEST_F(TempLinkerViewTest, AnUnknownLayoutIsAnEmptyViewWithoutButton)
{
    auto t = tile(CGRectMake(0, 0, 100, 100), 5, 0);
    EXPECT_TRUE(t->subviews().empty());
    EXPECT_FALSE(t->button());
}

TEST_F(TempLinkerViewTest, ATapAnywhereOnTheTileReportsTypeAndIndex)
{
    auto window = makeWindow();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto t = tile(CGRectMake(4, 100, 154, 114), 0, 0);
    t->setDelegate(delegate);
    t->setType(1);
    t->setIndex(3);
    window->addSubview(t);
    tap(CGPointMake(4 + 30, 100 + 55));  // on the icon
    tap(CGPointMake(4 + 120, 100 + 60));  // on the caption
    tap(CGPointMake(4 + 150, 100 + 110));  // in a corner
    EXPECT_THAT(delegate->taps, ::testing::ElementsAre(std::pair{1L, 3L}, std::pair{1L, 3L}, std::pair{1L, 3L}));

    // The tile holds its delegate weakly.
    delegate.reset();
    tap(CGPointMake(4 + 30, 100 + 55));
}

}  // namespace
