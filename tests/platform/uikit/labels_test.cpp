/*
 * Checks three text labels through the values they compute and, where colour matters, through the
 * pixels they draw. The rich text tests follow markup into plain text, then into runs with font
 * and colour, and finally into a drawn bitmap. The marquee test asks for the scroll offset at
 * chosen times instead of watching a view move, so its results depend only on the loop's clock.
 * The effects label test samples the gradient at points before it looks at pixels.
 */
#include "UIKitTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/EffectsLabel.h"
#include "platform/uikit/MarqueeLabel.h"
#include "platform/uikit/RichTextLabel.h"

namespace {

class LabelsTest : public UIKitTest { };

// Draws a view's own content at scale 1 and counts pixels that are mostly `channel`.
int countReddish(UIView& view)
{
    CGSize s = view.bounds().size;
    // At scale 1 a point is a pixel, so the counts compare directly with the label's size.
    gfx::BitmapContext bitmap({s.width, s.height}, 1);
    UIGraphicsPushContext(&bitmap.context());
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    int count = 0;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            auto p = bitmap.pixelAt(x, y);
            // Half-transparent glyph edges are left out, and the limits on green and blue keep
            // orange, yellow and grey from counting. Pure orange, for example, has green near 128,
            // above the limit of 90.
            if (p.a > 128 && p.r > 180 && p.g < 90 && p.b < 90)
                ++count;
        }
    return count;
}

TEST_F(LabelsTest, RichTextMarkupGivesPlainText)
{
    struct Case {
        const char* markup;
        // Stands in for the opening as well as the closing paragraph tag: with "\n", one paragraph
        // comes out with a line break on both sides, and with "" two paragraphs run together.
        std::string paragraph;
        const char* plain;
    } cases[] = {
        {"<font size=12.5>总价：</font><font size=16 color=red>¥12.50</font> <font color=gray size=12.5>共3件商品",
         "\n", "总价：¥12.50 共3件商品"},
        {"<font color=red>¥9.90</font> × <font color=orange>2</font>", "\n", "¥9.90 × 2"},
        {"       第一行<br>第二行<BR/>第三行", "", "       第一行\n第二行\n第三行"},
        {"<p>段落一</p><p>段落二</p>", "", "段落一段落二"},
        {"<p>段落一</p>", "\n", "\n段落一\n"},
        {"&lt;b&gt;不是标签&lt;/b&gt; <b>粗</b><a href=\"x\">链接</a>", "", "<b>不是标签</b> 粗链接"},
        {"a < b and 3<4 > 2", "", "a < b and 3<4 > 2"},
        {"", "", ""},
    };
    // The cases also fix that break tags match in either letter case, that leading spaces survive,
    // and that a font element may stay unclosed. Entities are decoded without being read as tags
    // afterwards, so `&lt;b&gt;` ends up as visible text. A `<` that opens no tag is kept as it
    // is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        auto label = make<RichTextLabel>(CGRectMake(10, 10, 300, 0));
        label->setParagraphReplacement(c.paragraph);
        label->setText(c.markup);
        EXPECT_EQ(label->plainText(), c.plain);
    }
}

TEST_F(LabelsTest, RichTextRunsCarrySizeAndColour)
{
    auto label = make<RichTextLabel>(CGRectMake(0, 0, 300, 40));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setText(
        "<font size=12.5>总价：</font><font size=16 color=red>¥12.50</font> <font color=gray size=12.5>共3件");
    const auto& runs = label->runs();
    // The space between the two closed font elements forms a run of its own, which makes four. It
    // falls back to the label's 14-point font, as nothing encloses it. The check is an assertion
    // because the lines below index into the list.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "总价：");
    EXPECT_DOUBLE_EQ(runs[0].font.pointSize(), 12.5);
    EXPECT_EQ(runs[0].color, UIColor::blackColor());
    EXPECT_EQ(runs[1].text, "¥12.50");
    EXPECT_DOUBLE_EQ(runs[1].font.pointSize(), 16);
    EXPECT_EQ(runs[1].color, UIColor::redColor());
    EXPECT_EQ(runs[2].text, " ");
    EXPECT_DOUBLE_EQ(runs[2].font.pointSize(), 14);
    EXPECT_EQ(runs[3].color, UIColor::grayColor());
    // Two hex digits make one channel: FF is 255 / 255 = 1 and 80 is 128 / 255. An unknown name
    // gives the clear colour rather than an error.
    EXPECT_EQ(RichTextLabel::colorFromMarkup("#FF8000"), UIColor::colorWithRed_green_blue_alpha(1, 128 / 255.0, 0, 1));
    EXPECT_TRUE(RichTextLabel::colorFromMarkup("nonsense").isClear());

    // It draws the red run in red, on one line.
    EXPECT_GT(countReddish(*label), 20);
    // The limit of 30 lies between the height of one line and that of two at these sizes, so it
    // tells a single line from wrapped text.
    EXPECT_LT(label->optimumSize().height, 30);
    // A narrow label wraps.
    label->setFrame(CGRectMake(0, 0, 60, 40));
    EXPECT_GT(label->optimumSize().height, 30);
}

TEST_F(LabelsTest, MarqueeScrollsToTheEndAndBack)
{
    auto label = make<MarqueeLabel>(CGRectMake(0, 0, 100, 20));
    label->setFont(UIFont::systemFontOfSize(11));
    label->setText("上海市浦东新区张江高科技园区碧波路690号");
    // The clock stands still between setting the text and this line, so `start` is also the moment
    // the label's scroll begins.
    double start = main.loop.now();
    double distance = label->scrollDistance();
    ASSERT_GT(distance, 0);
    double travel = distance / label->rate();
    struct Point {
        double t;
        double offset;
    } points[] = {
        {0, 0},
        {0.99, 0},
        {1 + travel / 2, distance / 2},
        {1 + travel, distance},
        {2 + travel - 0.01, distance},
        {2 + 1.5 * travel, distance / 2},
        {2 + 2 * travel, 0},
        {2 + 2 * travel + 0.5, 0},
    };
    // One cycle is a second of rest, the way out, a second of rest and the way back. With a
    // distance of 60 and a rate of 30, travel is 2: the text sets off at 1, reaches 60 at 3, sets
    // off back at 4, passes 30 at 5 and is home at 6, where it rests again.
    for (auto p : points)
        EXPECT_NEAR(label->scrollOffsetAtTime(start + p.t), p.offset, 1e-6) << "at " << p.t;

    // A new text starts again from the beginning; a short one does not move.
    advance(1 + travel / 2);
    // The old text is half way along here. Had its clock carried over, the offset half a second
    // later would not be 0; a restarted one is still in its first rest.
    label->setText("上海市浦东新区张江高科技园区碧波路1号");
    EXPECT_DOUBLE_EQ(label->scrollOffsetAtTime(main.loop.now() + 0.5), 0);
    label->setText("短");
    EXPECT_DOUBLE_EQ(label->scrollDistance(), 0);
    EXPECT_DOUBLE_EQ(label->scrollOffsetAtTime(main.loop.now() + 5), 0);
}

TEST_F(LabelsTest, EffectsLabelGradientRunsFromStartToEnd)
{
    auto label = make<EffectsLabel>(CGRectMake(47.5, 10, 80, 33));
    label->setText("推荐");
    label->setTextColor(UIColor::orangeColor());
    label->setShadowColor(UIColor::lightGrayColor());
    label->setShadowOffset({-0.2, -0.35});
    // With no gradient colours set, the plain text colour applies at any height.
    EXPECT_EQ(label->textColorAtPoint({40, 0}), UIColor::orangeColor());

    label->setGradientStartColor(UIColor::redColor());
    label->setGradientEndColor(UIColor::yellowColor());
    // The text colour is still orange, so the gradient has to take precedence over it once both of
    // its ends are set.
    EXPECT_EQ(label->textColorAtPoint({40, 0}), UIColor::redColor());
    EXPECT_EQ(label->textColorAtPoint({40, 33}), UIColor::yellowColor());
    // Half of the height of 33 is 16.5. Red (1, 0, 0) and yellow (1, 1, 0) mix there to (1, 0.5,
    // 0). In the drawn text only about the top third has green low enough to be counted as red.
    UIColor middle = label->textColorAtPoint({40, 16.5});
    EXPECT_DOUBLE_EQ(middle.red(), 1);
    EXPECT_DOUBLE_EQ(middle.green(), 0.5);
    // Red at the top of the text, yellow (not red) at the bottom.
    EXPECT_GT(countReddish(*label), 0);
}

}  // namespace
