/*
 * Checks text measuring by laying out a Latin and a Chinese sentence at known font sizes and
 * comparing widths and heights with figures worked out by hand. The expected heights rest on one
 * rule: a line is 1.2 times the font size, and the total for all lines is rounded up to a whole
 * point. Chinese widths can be exact because a glyph is one em wide, while Latin widths are mostly
 * held between bounds. Later tests look at the shared engine's layouts and at drawn pixels, so
 * that measuring and drawing are held to the same lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

const std::string kLatin = "The quick brown fox jumps over the lazy dog";
// Eighteen full-width characters, the comma included, so the width on one line is 18 times the
// font size. Changing the text changes the line counts and widths expected below.
const std::string kChinese = "供应商城市频道最新产品推荐，欢迎选购";

TEST(FontTest, EveryNameResolvesToThePinnedFamily)
{
    // Asserted rather than expected, since the family names checked next mean nothing if the fonts
    // did not load.
    ASSERT_TRUE(initializeFonts());
    for (const FontSpec& f : {FontSpec::system(14), FontSpec::boldSystem(16), FontSpec::named("Helvetica-Bold", 11),
                              FontSpec::named("Arial-Bold", 12), FontSpec::named("Courier", 12)})
        EXPECT_EQ("Noto Sans CJK SC", resolvedFamily(f)) << f.name;
}

TEST(FontTest, WeightComesFromTheFaceName)
{
    // Bold is read from the requested name, even though the family drawn with is the same for both
    // weights.
    EXPECT_TRUE(FontSpec::named("Helvetica-Bold", 11).bold);
    EXPECT_TRUE(FontSpec::named("Arial-BoldMT", 11).bold);
    EXPECT_FALSE(FontSpec::named("Helvetica", 11).bold);
    EXPECT_EQ(11, FontSpec::named("Helvetica-Bold", 11).size);
}

TEST(TextMeasureTest, IdeographsAreOneEmWideAndLinesAreFixedHeight)
{
    // Full-width glyphs advance exactly one em in Noto Sans CJK, so these figures are exact and do not
    // move between machines or runs.
    EXPECT_EQ((Size{30, 12}), measureText("中文字", FontSpec::system(10)));
    EXPECT_EQ((Size{60, 24}), measureText("中文字", FontSpec::system(20)));
    // The line is 16 × 1.2 = 19.2 points high, which rounds up to 20; the width is three ems, 48.
    EXPECT_EQ((Size{48, 20}), measureText("中文字", FontSpec::system(16)));
    const Size chinese = measureText(kChinese, FontSpec::boldSystem(15));
    EXPECT_GT(chinese.width, 0);
    EXPECT_EQ(18, chinese.height);
}

TEST(TextMeasureTest, MeasuringIsStableAndWholePoints)
{
    // Sizes such as 13 and 15.5 give fractional line heights (15.6 and 18.6), so the whole-point
    // checks below would catch a missing rounding.
    for (double size : {10.0, 12.0, 13.0, 15.5, 19.0}) {
        const Size a = measureText(kLatin, FontSpec::system(size));
        const Size b = measureText(kLatin, FontSpec::system(size));
        EXPECT_EQ(a, b);
        EXPECT_EQ(std::floor(a.width), a.width);
        EXPECT_EQ(std::floor(a.height), a.height);
        // A loose lower bound of ten ems for 43 letters and spaces: it catches a collapsed width
        // without fixing the Latin advances.
        EXPECT_GT(a.width, size * 10);
    }
    EXPECT_GT(measureText(kLatin, FontSpec::boldSystem(14)).width, measureText(kLatin, FontSpec::system(14)).width);
}

TEST(TextMeasureTest, EmptyTextHasNoSize)
{
    EXPECT_EQ((Size{0, 0}), measureText("", FontSpec::system(14)));
    // The overload with a constraint has to agree: no text means no line, not one empty line's
    // height.
    EXPECT_EQ((Size{0, 0}), measureText("", FontSpec::system(14), {100, 100}, LineBreakMode::WordWrap, 0));
}

TEST(TextMeasureTest, InvalidUtf8IsMeasuredNotRejected)
{
    // The byte 0xff occurs nowhere in valid UTF-8. It is joined as a separate char because in a
    // literal "\xffdef" the letters d, e and f would be read as part of the hex escape.
    const std::string broken = std::string("abc") + char(0xff) + "def";
    EXPECT_GT(measureText(broken, FontSpec::system(14)).width, 0);
}

TEST(TextMeasureTest, WrapsWithinWidthAndStopsAtTheHeight)
{
    const FontSpec font = FontSpec::system(12);  // 14.4-point lines
    const Size one = measureText(kChinese, font);
    // A line count of 0 sets no limit, leaving the constraint's height to decide how many lines
    // are kept.
    struct Case {
        Size constraint;
        LineBreakMode mode;
        int lines;
        double expectHeight;
    };
    const Case cases[] = {
        {{100, kUnconstrained}, LineBreakMode::WordWrap, 0, std::ceil(3 * 14.4)},  // 8 ideographs a line
        {{100, kUnconstrained}, LineBreakMode::CharacterWrap, 0, std::ceil(3 * 14.4)},
        {{100, kUnconstrained}, LineBreakMode::TruncateTail, 1, 15},
        {{60, 28}, LineBreakMode::Clip, 0, 15},  // 28 points hold one whole line
        {{60, 30}, LineBreakMode::WordWrap, 0, 29},  // …and 30 hold two
        {{60, kUnconstrained}, LineBreakMode::WordWrap, 2, 29},
        {{60, kUnconstrained}, LineBreakMode::WordWrap, 0, std::ceil(4 * 14.4)},
    };
    // Asserted first because the table's line counts follow from it: 100 points hold 8 characters
    // (96 points), so 18 need three lines, and 60 points hold 5, so 18 need four.
    ASSERT_EQ(216, one.width);  // 18 ideographs at 12 points
    for (const Case& c : cases) {
        const Size s = measureText(kChinese, font, c.constraint, c.mode, c.lines);
        EXPECT_EQ(c.expectHeight, s.height) << static_cast<int>(c.mode) << " " << c.constraint.width;
        EXPECT_LE(s.width, c.constraint.width);
        // A full line falls short of the constraint by less than one 12-point character; at 100
        // points it is 96 wide, above the limit of 87.
        EXPECT_GT(s.width, c.constraint.width - 13);
    }
}

// A label measures its text in its bounds and draws it from the top of the measured text down: the
// two heights hold the same lines, and the text is laid out once for both.
TEST(TextMeasureTest, HeightsHoldingTheSameLinesShareOneLayout)
{
    const FontSpec font = FontSpec::system(12);  // 14.4-point lines
    // Returns the address of the first laid-out line and the number of lines. The address serves
    // only as the layout's identity: it is compared, never dereferenced, once the callback has
    // returned.
    auto firstLine = [&](Size constraint, int lines = 0) {
        const void* line = nullptr;
        std::size_t count = 0;
        TextEngine::shared().withLayout(kChinese, font, constraint, LineBreakMode::TruncateTail, lines,
                                        [&](const LaidOutText& laid) {
                                            count = laid.lines.size();
                                            line = laid.lines.empty() ? nullptr : laid.lines.front().line;
                                        });
        return std::pair{line, count};
    };
    const auto measured = firstLine({100, 50});  // three lines
    ASSERT_EQ(3u, measured.second);
    // Three lines take 43.2 points and four would take 57.6, so heights of 50 and 46 hold the same
    // three. A limit of three lines with no height limit must find that layout too.
    EXPECT_EQ(measured, firstLine({100, 46}));
    EXPECT_EQ(measured, firstLine({100, kUnconstrained}, 3));
    // Two lines take 28.8 points and a third does not fit in 40, so this has to be a different
    // layout.
    const auto two = firstLine({100, 40});
    EXPECT_EQ(2u, two.second);
    EXPECT_NE(measured.first, two.first);
    // A line of 101 points still holds eight characters, yet the layout is not shared: widths are
    // told apart even where the breaks would agree.
    EXPECT_NE(measured.first, firstLine({101, 50}).first);
}

TEST(TextMeasureTest, LatinWrapsBetweenWordsAndLongWordsBreak)
{
    const FontSpec font = FontSpec::system(14);
    const Size wrapped = measureText(kLatin, font, {120, kUnconstrained}, LineBreakMode::WordWrap, 0);
    EXPECT_LE(wrapped.width, 120);
    // Three lines are 50.4 points and two only 33.6, so this bound of 49.4 demands at least three.
    EXPECT_GE(wrapped.height, 3 * 16.8 - 1);
    // A word wider than the line is broken rather than sticking out.
    const Size longWord = measureText(std::string(60, 'W'), font, {100, kUnconstrained}, LineBreakMode::WordWrap, 0);
    EXPECT_LE(longWord.width, 100);
    EXPECT_GT(longWord.height, 3 * 16.8);
    // Broken words get no hyphen: eight letters fill exactly two lines four letters wide.
    const double four = measureText("WWWW", font).width;
    // Two lines of 16.8 points make 33.6, rounded up to 34. A hyphen would need room of its own
    // and push letters onto a third line.
    for (LineBreakMode mode : {LineBreakMode::CharacterWrap, LineBreakMode::WordWrap})
        EXPECT_EQ((Size{four, std::ceil(2 * 16.8)}), measureText("WWWWWWWW", font, {four, kUnconstrained}, mode, 0));
}

TEST(TextMeasureTest, TruncationKeepsOneLineWithinTheWidth)
{
    const FontSpec font = FontSpec::system(15);
    for (LineBreakMode mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle, LineBreakMode::TruncateTail,
                               LineBreakMode::Clip}) {
        const Size s = measureTextForWidth(kLatin + " " + kChinese, font, 150, mode);
        EXPECT_EQ(18, s.height) << static_cast<int>(mode);
        EXPECT_LE(s.width, 150) << static_cast<int>(mode);
        // The lower bound catches a cut that throws away much more text than the width requires.
        EXPECT_GT(s.width, 120) << static_cast<int>(mode);
    }
    // Text that fits is not touched.
    EXPECT_EQ(measureText("短", font), measureTextForWidth("短", font, 150, LineBreakMode::TruncateTail));
}

TEST(TextMeasureTest, TruncatedLinesEndDifferentlyByMode)
{
    // The same cut text drawn head-, middle- and tail-truncated shows different pixels.
    auto draw = [](LineBreakMode mode) {
        // At 15 points the text needs 270 points, so a 150-point bitmap forces a cut, and 20
        // points of height hold the single 18-point line.
        BitmapContext bitmap({150, 20}, 1);
        TextStyle style;
        style.font = FontSpec::system(15);
        style.lineBreakMode = mode;
        bitmap.context().drawText(kChinese, {{0, 0}, {150, 20}}, style);
        return bitmap.encodePNG();
    };
    const auto head = draw(LineBreakMode::TruncateHead);
    const auto middle = draw(LineBreakMode::TruncateMiddle);
    const auto tail = draw(LineBreakMode::TruncateTail);
    EXPECT_NE(head, middle);
    EXPECT_NE(middle, tail);
    EXPECT_NE(head, tail);
}

TEST(TextMeasureTest, ExplicitLineBreaksStartLines)
{
    // The width is that of the longer line, two characters of 10 points, and the height is two
    // lines of 12.
    EXPECT_EQ((Size{20, 24}), measureText("中文\n字", FontSpec::system(10)));
}

// The ink of drawn text lies inside the rect measuring gave, and fills most of it.
TEST(TextMeasureTest, DrawnInkMatchesMeasuredSize)
{
    struct Case {
        std::string text;
        FontSpec font;
        Size constraint;
        LineBreakMode mode;
        int lines;
    };
    const Case cases[] = {
        {kChinese, FontSpec::system(15), {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 1},
        {kChinese, FontSpec::named("Helvetica-Bold", 11), {100, kUnconstrained}, LineBreakMode::WordWrap, 0},
        {kLatin, FontSpec::system(13), {150, 40}, LineBreakMode::CharacterWrap, 0},
        {kLatin, FontSpec::boldSystem(18), {150, 40}, LineBreakMode::TruncateTail, 1},
    };
    for (const Case& c : cases) {
        const Size measured = measureText(c.text, c.font, c.constraint, c.mode, c.lines);
        // An unconstrained side cannot size a bitmap, so it is capped; 400 points still hold the
        // widest case, 18 × 15 = 270.
        const double w = std::min(c.constraint.width, 400.0), h = std::min(c.constraint.height, 200.0);
        const Point origin{10, 10};
        // The margin of 10 points on each side leaves room for stray ink to land in the bitmap and
        // be seen.
        BitmapContext bitmap({w + 20, h + 20}, 2);
        TextStyle style;
        style.font = c.font;
        style.lineBreakMode = c.mode;
        style.numberOfLines = c.lines;
        const Size drawn = bitmap.context().drawText(c.text, {origin, c.constraint}, style);
        EXPECT_EQ(measured, drawn);
        // The bounds start inside out, so the first inked pixel sets all four, and maxX stays -1
        // if nothing was drawn.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (int y = 0; y < bitmap.pixelHeight(); ++y)
            for (int x = 0; x < bitmap.pixelWidth(); ++x)
                if (bitmap.pixelAt(x, y).a > 40) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                    maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << c.text;
        // Device pixels at scale 2 back to points.
        EXPECT_GE(minX / 2.0, origin.x - 0.5);
        // Half a point is one device pixel here, the slack allowed for soft glyph edges.
        EXPECT_GE(minY / 2.0, origin.y - 0.5);
        // Pixel maxX covers the span up to maxX + 1, so the ink's right edge is one past its
        // index.
        EXPECT_LE((maxX + 1) / 2.0, origin.x + measured.width + 0.5);
        EXPECT_LE((maxY + 1) / 2.0, origin.y + measured.height + 0.5);
        EXPECT_GT((maxX + 1 - minX) / 2.0, measured.width * 0.85);
        // Height gets a looser share than width, since a line's height includes space above and
        // below the glyphs.
        EXPECT_GT((maxY + 1 - minY) / 2.0, measured.height * 0.6);
    }
}

}  // namespace
}  // namespace gfx
