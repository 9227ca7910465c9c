/*
 * Draws shapes, gradients, shadows and text into off-screen bitmaps and checks the result pixel by
 * pixel. Drawing calls take points while pixelAt takes device pixels, so at scale 2 a point
 * coordinate is doubled before it is probed. The tests make their own bitmaps and share only the
 * colour constants. The two tests of kept shadows work by comparison instead: they draw one shadow
 * twice, clear the bitmap, draw a variant and hold it against a reference whose shadow is made
 * another way or at another place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <numbers>

#include "platform/gfx/BitmapContext.h"

namespace gfx {
namespace {

constexpr Color kRed = Color::rgb(1, 0, 0);
constexpr Color kBlue = Color::rgb(0, 0, 1);
const Rgba8 kRed8{255, 0, 0, 255};
const Rgba8 kBlue8{0, 0, 255, 255};
// What an undrawn pixel of a non-opaque bitmap reads back as; an opaque bitmap starts as black
// with alpha 255 instead.
const Rgba8 kNone{};

TEST(GraphicsContextTest, RectCoversExactlyItsDevicePixelsAtScale2)
{
    BitmapContext bitmap({40, 40}, 2);
    ASSERT_EQ(80, bitmap.pixelWidth());
    bitmap.context().fillRect({{10, 10}, {20, 5}}, kRed);
    // Points 10 to 30 across and 10 to 15 down become pixels 20 to 59 and 20 to 29. The probes
    // take the first and last pixel inside, then the nearest ones past the left, right and lower
    // edges.
    EXPECT_EQ(kRed8, bitmap.pixelAt(20, 20));
    EXPECT_EQ(kRed8, bitmap.pixelAt(59, 29));
    EXPECT_EQ(kNone, bitmap.pixelAt(19, 20));
    EXPECT_EQ(kNone, bitmap.pixelAt(60, 20));
    EXPECT_EQ(kNone, bitmap.pixelAt(20, 30));
}

TEST(GraphicsContextTest, TransformsClipsAndStateStack)
{
    BitmapContext bitmap({40, 40}, 2);
    GraphicsContext& g = bitmap.context();
    g.save();
    g.translate(20, 0);
    g.clipToRect({{0, 0}, {10, 10}});
    g.fillRect({{0, 0}, {40, 40}}, kRed);  // only the clipped 10×10 square at x 20…30
    g.restore();
    g.fillRect({{0, 30}, {5, 5}}, kBlue);  // the clip and translation are gone
    // The moved clip spans pixels 40 to 59 across and 0 to 19 down, so only the first of these
    // four probes lies inside it.
    EXPECT_EQ(kRed8, bitmap.pixelAt(41, 1));
    EXPECT_EQ(kNone, bitmap.pixelAt(61, 1));
    EXPECT_EQ(kNone, bitmap.pixelAt(39, 1));
    EXPECT_EQ(kNone, bitmap.pixelAt(41, 21));
    EXPECT_EQ(kBlue8, bitmap.pixelAt(1, 61));

    // A quarter turn about the origin sends +x to +y.
    BitmapContext turned({40, 40}, 1);
    turned.context().rotate(std::numbers::pi / 2);
    // The turn maps (x, y) to (-y, x), so this rect lands at x 0 to 5 and y 10 to 20. Its negative
    // y is what brings it onto the bitmap.
    turned.context().fillRect({{10, -5}, {10, 5}}, kRed);
    EXPECT_EQ(kRed8, turned.pixelAt(2, 15));
    EXPECT_EQ(kNone, turned.pixelAt(15, 2));

    // Restoring more than was saved is ignored.
    g.restore();
    g.fillRect({{30, 30}, {2, 2}}, kRed);
    EXPECT_EQ(kRed8, bitmap.pixelAt(61, 61));
}

TEST(GraphicsContextTest, RoundedCornersAreCut)
{
    BitmapContext bitmap({40, 40}, 2);
    bitmap.context().fillRoundedRect({{0, 0}, {40, 40}}, 10, kRed);
    EXPECT_EQ(kNone, bitmap.pixelAt(0, 0));
    // The radius of 10 points cuts 20 pixels from each end of a side, so the middle of the top
    // edge is still filled right up to the border.
    EXPECT_EQ(kRed8, bitmap.pixelAt(40, 0));
    EXPECT_EQ(kRed8, bitmap.pixelAt(40, 40));

    BitmapContext clipped({40, 40}, 2);
    clipped.context().clipToRoundedRect({{0, 0}, {40, 40}}, 10);
    clipped.context().fillRect({{0, 0}, {40, 40}}, kBlue);
    EXPECT_EQ(kNone, clipped.pixelAt(79, 79));
    EXPECT_EQ(kBlue8, clipped.pixelAt(40, 79));
}

TEST(GraphicsContextTest, AlphaAndTransparencyLayers)
{
    BitmapContext bitmap({30, 10}, 1);
    GraphicsContext& g = bitmap.context();
    g.setAlpha(0.5);
    g.fillRect({{0, 0}, {10, 10}}, kRed);
    EXPECT_NEAR(128, bitmap.pixelAt(5, 5).a, 1);
    // Full alpha comes back here so that the layer's 0.5 is the only fading in the values checked
    // below.
    g.setAlpha(1);

    // Two overlapping squares in a half-transparent layer fade as one: the overlap is no darker.
    g.beginTransparencyLayer(0.5);
    g.fillRect({{10, 0}, {10, 10}}, kBlue);
    g.fillRect({{15, 0}, {10, 10}}, kBlue);
    g.endTransparencyLayer();
    // Column 12 is under one square and column 17 under both. Faded one by one, the overlap would
    // reach 1 - 0.5 × 0.5 = 0.75, an alpha of about 191 instead of 128.
    EXPECT_NEAR(128, bitmap.pixelAt(12, 5).a, 1);
    EXPECT_NEAR(128, bitmap.pixelAt(17, 5).a, 1);
    // Blue stays at 255 while alpha is about 128: pixelAt gives the colour without alpha
    // multiplied into it.
    EXPECT_EQ(255, bitmap.pixelAt(17, 5).b);
}

TEST(GraphicsContextTest, ShadowFallsAtTheOffsetAndIsBlurred)
{
    BitmapContext bitmap({60, 60}, 1);
    GraphicsContext& g = bitmap.context();
    // With no blur the shadow is the square moved down by 10, rows 20 to 39. The square itself
    // hides the upper half, which leaves rows 30 to 39 to be seen.
    g.setShadow({{0, 10}, 0, Color::rgb(0, 0, 0, 1)});
    g.fillRect({{10, 10}, {20, 20}}, kRed);
    EXPECT_EQ(kRed8, bitmap.pixelAt(15, 15));
    EXPECT_EQ((Rgba8{0, 0, 0, 255}), bitmap.pixelAt(15, 35));  // the hard shadow below the square
    EXPECT_EQ(kNone, bitmap.pixelAt(15, 41));
    g.clearShadow();
    g.fillRect({{40, 10}, {10, 10}}, kRed);
    // A shadow still set would have covered rows 20 to 29 below this second square.
    EXPECT_EQ(kNone, bitmap.pixelAt(45, 25));

    BitmapContext soft({60, 60}, 2);
    soft.context().setShadow({{0, 0}, 6, Color::rgb(0, 0, 0, 1)});
    soft.context().fillRect({{20, 20}, {20, 20}}, kRed);
    // Just outside the square the shadow fades out instead of ending at an edge.
    const int near = soft.pixelAt(60, 38).a, far = soft.pixelAt(60, 30).a;
    // The square's top edge is at pixel row 40, so row 38 is just outside it and row 30 is ten
    // pixels away, both at the middle of its width.
    EXPECT_GT(near, 10);
    EXPECT_LT(near, 255);
    EXPECT_LT(far, near);
}

// A blurred shadow drawn again where it was is not blurred again; a rect of another size, corner,
// colour or place drawn there after it still casts its own shadow, the one its outline drawn as a
// path casts (a path's shadow is blurred every time).
TEST(GraphicsContextTest, KeptShadowsMatchTheirOwnRectOnly)
{
    struct Shadowed {
        Rect rect;
        double radius;
        Color color;
    };
    const Shadowed first{{{20, 20}, {20, 12}}, 0, kRed};
    // The first case repeats the same rect, where a kept shadow may be used. Each later one
    // changes a single property, so a failing case number names the property that was overlooked.
    // The shift of 0.25 points is half a device pixel at scale 2, which a comparison of whole
    // pixels could miss.
    const std::vector<Shadowed> others = {
        first,
        {{{20, 20}, {24, 12}}, 0, kRed},
        {{{20, 20}, {20, 12}}, 4, kRed},
        {{{20, 20}, {20, 12}}, 0, Color::rgb(1, 0, 0, 0.5)},
        {{{20.25, 20}, {20, 12}}, 0, kRed},
    };
    const Shadow shadow{{0, 3}, 3, Color::rgb(0, 0, 0, 0.8)};
    auto draw = [&](BitmapContext& bitmap, const Shadowed& s) {
        bitmap.context().setShadow(shadow);
        if (s.radius > 0)
            bitmap.context().fillRoundedRect(s.rect, s.radius, s.color);
        else
            bitmap.context().fillRect(s.rect, s.color);
    };
    for (size_t i = 0; i < others.size(); ++i) {
        const Shadowed& s = others[i];
        BitmapContext outline({60, 50}, 2), kept({60, 50}, 2);
        GraphicsContext& g = outline.context();
        g.setShadow(shadow);
        const double x0 = s.rect.minX(), y0 = s.rect.minY(), x1 = s.rect.maxX(), y1 = s.rect.maxY(), r = s.radius;
        constexpr double pi = 3.14159265358979323846;
        g.beginPath();
        if (r > 0) {
            // Four quarter arcs run clockwise from the top right corner. The straight sides are
            // not added, so the outline relies on addArc joining each arc to the end of the one
            // before.
            g.addArc({x1 - r, y0 + r}, r, -pi / 2, 0, true);
            g.addArc({x1 - r, y1 - r}, r, 0, pi / 2, true);
            g.addArc({x0 + r, y1 - r}, r, pi / 2, pi, true);
            g.addArc({x0 + r, y0 + r}, r, pi, 3 * pi / 2, true);
        } else {
            g.moveTo({x0, y0});
            g.lineTo({x1, y0});
            g.lineTo({x1, y1});
            g.lineTo({x0, y1});
        }
        g.closePath();
        g.fillPath(s.color);
        // The first draw makes the shadow and the second repeats it in place. Clearing then wipes
        // the pixels, so that only the last draw is compared.
        draw(kept, first);
        draw(kept, first);
        kept.clear();
        draw(kept, s);
        // PNG is lossless, so comparing the encoded bytes compares whole bitmaps, faint shadow
        // edges included.
        EXPECT_EQ(outline.encodePNG(), kept.encodePNG()) << "case " << i;
    }
}

TEST(GraphicsContextTest, LinesPathsEllipsesAndGradients)
{
    BitmapContext bitmap({40, 40}, 1);
    GraphicsContext& g = bitmap.context();
    // A width of 2 centred on y 5 covers exactly rows 4 and 5, so the probed pixel has full colour
    // with no soft edge.
    g.strokeLine({0, 5}, {40, 5}, kRed, 2);
    EXPECT_EQ(kRed8, bitmap.pixelAt(20, 5));
    EXPECT_EQ(kNone, bitmap.pixelAt(20, 8));

    g.beginPath();
    g.moveTo({0, 10});
    g.lineTo({20, 10});
    g.lineTo({0, 30});
    g.closePath();
    g.fillPath(kBlue);
    EXPECT_EQ(kBlue8, bitmap.pixelAt(3, 13));
    EXPECT_EQ(kNone, bitmap.pixelAt(18, 28));

    // A clockwise quarter from 0 to π/2 sweeps the lower right quarter on screen.
    BitmapContext pie({40, 40}, 1);
    // Both rounds use the same centre and angles. Turning the other way sweeps the remaining three
    // quarters, so the two probes swap colours.
    for (bool clockwise : {true, false}) {
        pie.clear();
        pie.context().beginPath();
        // Starting at the centre makes the closed path a pie slice; the arc alone would close
        // along its chord.
        pie.context().moveTo({20, 20});
        pie.context().addArc({20, 20}, 15, 0, std::numbers::pi / 2, clockwise);
        pie.context().closePath();
        pie.context().fillPath(kRed);
        EXPECT_EQ(clockwise ? kRed8 : kNone, pie.pixelAt(27, 27));
        EXPECT_EQ(clockwise ? kNone : kRed8, pie.pixelAt(13, 13));
    }

    g.fillEllipse({{20, 20}, {20, 20}}, kRed);
    EXPECT_EQ(kRed8, bitmap.pixelAt(30, 30));
    // This pixel is inside the bounding box but about 12 from the centre at (30, 30), beyond the
    // radius of 10.
    EXPECT_EQ(kNone, bitmap.pixelAt(21, 21));

    BitmapContext gradient({100, 10}, 1);
    const GradientStop stops[] = {{0, Color::white(0)}, {1, Color::white(1)}};
    gradient.context().fillLinearGradient({{0, 0}, {100, 10}}, {0, 0}, {100, 0}, stops);
    EXPECT_LT(gradient.pixelAt(5, 5).r, 20);
    // The middle of pixel 50 is 50.5 % along the ramp, and 0.505 × 255 is about 129, within the
    // tolerance.
    EXPECT_NEAR(128, gradient.pixelAt(50, 5).r, 4);
    EXPECT_GT(gradient.pixelAt(95, 5).r, 235);
}

TEST(GraphicsContextTest, TextIsDrawnInItsColourAlignedAndWithShadow)
{
    BitmapContext bitmap({100, 20}, 2);
    TextStyle style;
    style.font = FontSpec::system(15);
    style.color = kBlue;
    style.alignment = TextAlignment::Right;
    style.shadow = {{0, 1}, 0, Color::rgb(1, 0, 0)};
    const Size size = bitmap.context().drawText("中", {{0, 0}, {100, 20}}, style);
    // The size returned is that of the text, not of the 100×20 rect: one ideograph is 15 wide, and
    // the line is 1.2 × 15 = 18 tall.
    EXPECT_EQ((Size{15, 18}), size);
    int blue = 0, red = 0, leftInk = 0;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const Rgba8 p = bitmap.pixelAt(x, y);
            // Faint edge pixels are skipped, since blending makes their colour unfit to be counted
            // as text or shadow.
            if (p.a < 200)
                continue;
            if (p.b > 200 && p.r < 50)
                ++blue;
            if (p.r > 200 && p.b < 50)
                ++red;
            if (x < 170)
                ++leftInk;  // right-aligned: nothing left of 85 points
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(red, 5);
    EXPECT_EQ(0, leftInk);
}

// A caption's blurred shadow drawn again where it was is not blurred again; text that differs in
// what it says, where it lies, its alignment or its alpha casts its own. Each is checked against
// the same text drawn whole device pixels to the right, whose shadow is made afresh.
TEST(GraphicsContextTest, KeptTextShadowsMatchTheirOwnTextOnly)
{
    struct Caption {
        std::string text;
        Rect rect;
        TextAlignment alignment;
        double alpha;
    };
    const Caption first{"首页", {{10, 10}, {60, 14}}, TextAlignment::Center, 1};
    // As with the rects, the first case is an exact repeat and the others each change one thing:
    // the words, a half-pixel shift, the alignment or the alpha.
    const std::vector<Caption> others = {
        first,
        {"商铺", first.rect, TextAlignment::Center, 1},
        {first.text, {{10.25, 10}, {60, 14}}, TextAlignment::Center, 1},
        {first.text, first.rect, TextAlignment::Left, 1},
        {first.text, first.rect, TextAlignment::Center, 0.5},
    };
    auto draw = [](BitmapContext& bitmap, const Caption& c) {
        TextStyle style;
        style.font = FontSpec::system(11);
        style.color = Color::rgb(1, 1, 1, c.alpha);
        style.alignment = c.alignment;
        style.shadow = {{0, 1}, 1.5, Color::rgb(0, 0, 0, 0.5)};
        bitmap.context().drawText(c.text, c.rect, style);
    };
    for (size_t i = 0; i < others.size(); ++i) {
        BitmapContext kept({80, 40}, 2), moved({80, 40}, 2);
        draw(kept, first);
        draw(kept, first);
        kept.clear();
        draw(kept, others[i]);
        // A place no caption was drawn at before, so that its shadow is surely made afresh.
        const int shift = static_cast<int>(i) + 1;
        // Half a point is one device pixel at scale 2. Moving by whole pixels keeps the glyph
        // edges and blur identical, so the two bitmaps can be compared column by column with an
        // offset of shift.
        moved.context().translate(shift / 2.0, 0);
        draw(moved, others[i]);
        int differing = 0, ink = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x + shift < 160; ++x) {
                differing += kept.pixelAt(x, y) != moved.pixelAt(x + shift, y);
                ink += kept.pixelAt(x, y).a > 0;
            }
        EXPECT_EQ(differing, 0) << "case " << i;
        // Two blank bitmaps would also show no difference, so enough ink must be there for the
        // comparison to mean something.
        EXPECT_GT(ink, 100) << "case " << i;
    }
}

TEST(GraphicsContextTest, BitmapClearsAndEncodesItsPixels)
{
    BitmapContext bitmap({10, 10}, 2);
    bitmap.context().fillRect({{0, 0}, {10, 10}}, kRed);
    // The image is taken before the clear and must keep its red pixels afterwards, so it cannot
    // merely refer to the bitmap's live contents. Its size is in points, 10×10, although it holds
    // 20×20 pixels.
    const Image shot = bitmap.makeImage();
    bitmap.clear();
    EXPECT_EQ(kNone, bitmap.pixelAt(5, 5));
    EXPECT_EQ(kRed8, shot.pixelAt(5, 5));
    EXPECT_EQ((Size{10, 10}), shot.size());

    BitmapContext opaque({4, 4}, 1, true);
    EXPECT_EQ((Rgba8{0, 0, 0, 255}), opaque.pixelAt(1, 1));
    // Encoding and decoding again must preserve the opaque black, alpha included.
    const Image decoded = Image::fromData(opaque.encodePNG());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ((Rgba8{0, 0, 0, 255}), decoded.pixelAt(1, 1));
}

}  // namespace
}  // namespace gfx
