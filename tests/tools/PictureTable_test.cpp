// The picture table's reading and naming rules, the painter's shapes, and the source scanner.
#include "platform/gfx/Text.h"
#include "tests/tools/SourcePictureNames.h"
#include "tools/picturegen/PicturePainter.h"
#include "tools/picturegen/PictureTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

using namespace picturegen;

namespace {

PictureTable read(const std::string& text)
{
    std::istringstream in(text);
    return readPictureTable(in);
}

}  // namespace

TEST(PictureNaming, FileScaleAndTwinFollowTheLookupName)
{
    struct Case {
        const char* name;
        const char* file;
        double scale;
        std::optional<std::string> twin;
    };
    const Case cases[] = {
        {"返回2.0@2x", "返回2.0@2x.png", 2, std::nullopt},
        {"Default@2x.png", "Default@2x.png", 2, std::nullopt},
        {"Shop分类栏 背景@2x", "Shop分类栏 背景@2x.png", 2, std::nullopt},
        {"资讯头条.png", "资讯头条.png", 1, "资讯头条@2x.png"},
        {"148x148", "148x148.png", 1, "148x148@2x.png"},
        {"win-2x", "win-2x.png", 1, "win-2x@2x.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileNameFor(c.name), c.file);
        EXPECT_EQ(scaleFor(c.name), c.scale);
        EXPECT_EQ(retinaFileNameFor(c.name), c.twin);
    }
}

TEST(PictureTable, ReadsRowsAndSkipsComments)
{
    auto table = read("# comment\n\n"
                      "返回2.0@2x\t50\t30\tback\t#9E1B20\t-\t#FFFFFF\t返回\n"
                      "win-6@2x\t141.5\t69.5\tround\t#00000080\t-\t-\t一\\n二\r\n");
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    ASSERT_EQ(table.pictures.size(), 2u);
    const auto& back = table.pictures[0];
    EXPECT_EQ(back.name, "返回2.0@2x");
    EXPECT_EQ(back.width, 50);
    EXPECT_EQ(back.height, 30);
    EXPECT_EQ(back.shape, "back");
    ASSERT_TRUE(back.fill);
    // Channels are fractions of 255: 9E is 158, so red is about 0.62.
    EXPECT_NEAR(back.fill->red, 0x9E / 255.0, 1e-9);
    EXPECT_FALSE(back.accent);
    EXPECT_EQ(back.caption, "返回");
    EXPECT_EQ(back.line, 3);
    const auto& tile = table.pictures[1];
    EXPECT_EQ(tile.width, 141.5);
    EXPECT_NEAR(tile.fill->alpha, 0x80 / 255.0, 1e-9);
    // The row holds a backslash and an n as two characters, which the reader turns into a line
    // break; the carriage return ending the row must not reach the caption.
    EXPECT_EQ(tile.caption, "一\n二");
}

// Each row has only the fault named beside it and must give exactly one error and no picture.
TEST(PictureTable, RejectsRowsItCannotDraw)
{
    const char* rows[] = {
        "a\t10\t10\tround\t-\t-\t-",  // seven columns
        "a\t0\t10\tround\t-\t-\t-\t-",  // no width
        "a\t10\tx\tround\t-\t-\t-\t-",  // height not a number
        "a\t10\t10\tsquiggle\t-\t-\t-\t-",  // unknown shape
        "a\t10\t10\tround\t#12\t-\t-\t-",  // short colour
        "a\t10\t10\tround\t-\t#GG0000\t-\t-",  // not hex
        "../a\t10\t10\tround\t-\t-\t-\t-",  // leaves the bundle folder
        "\t10\t10\tround\t-\t-\t-\t-",  // no name
        ".png\t10\t10\tround\t-\t-\t-\t-",  // no stem
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        auto table = read(std::string(row) + "\n");
        EXPECT_EQ(table.errors.size(), 1u);
        EXPECT_TRUE(table.pictures.empty());
    }
    // Two names that land on one file.
    auto table = read("a@2x\t10\t10\tround\t-\t-\t-\t-\na@2x.png\t10\t10\tround\t-\t-\t-\t-\n");
    ASSERT_EQ(table.errors.size(), 1u);
    EXPECT_NE(table.errors[0].find("line 2"), std::string::npos);
}

// No colours are set, so each shape has to draw with colours of its own.
TEST(PicturePainter, EveryShapeDrawsInsideItsSize)
{
    // The list is written by hand: a shape added to the painter is covered only once its name is
    // added here.
    const char* shapes[] = {
        "fill",         "vgrad",   "round",    "pill",     "frame",        "field-top",     "field-mid",
        "field-bottom", "line",    "rule-gap", "dash",     "chevron-left", "chevron-right", "tri-up",
        "tri-down",     "notch",   "dot",      "ring",     "glow",         "badge",         "check",
        "box-on",       "box-off", "box-part", "radio-on", "radio-off",    "photo",         "avatar",
        "cross",        "play",    "search",   "back",     "bubble-left",  "bubble-right",  "launch",
        "glyph",        "disc",    "char",     "tab",      "tile",         "ribbon",        "win-tl",
        "win-tr",       "win-bl",  "win-br",   "win-tc",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        ASSERT_TRUE(isKnownShape(shape));
        PictureSpec spec;
        spec.name = "x@2x";
        spec.width = 41.5;
        spec.height = 30;
        spec.shape = shape;
        spec.caption = "商铺\n铺";
        auto bitmap = paintPicture(spec, 2);
        // At scale 2, 41.5 × 30 points are exactly 83 × 60 pixels, so nothing is rounded here.
        EXPECT_EQ(bitmap.pixelWidth(), 83);
        EXPECT_EQ(bitmap.pixelHeight(), 60);
        int painted = 0;
        for (int y = 0; y < bitmap.pixelHeight(); ++y)
            for (int x = 0; x < bitmap.pixelWidth(); ++x)
                painted += bitmap.pixelAt(x, y).a > 0;
        EXPECT_GT(painted, 20);
    }
    EXPECT_FALSE(isKnownShape("squiggle"));
}

// The log-in form's divider leaves its middle open for the caption "微博共享" the form lays over it
// (14-point text, 56 points wide): drawn at both ends, nothing under the caption.
TEST(PicturePainter, TheCaptionedDividerLeavesItsMiddleOpen)
{
    PictureSpec spec;
    spec.name = "会员-线@2x";
    spec.width = 300;
    spec.height = 1;
    spec.shape = "rule-gap";
    auto bitmap = paintPicture(spec, 2);
    // These four points must be nearly opaque, so the gap has to lie between 100 and 200.
    for (double x : {2.0, 100.0, 200.0, 298.0})
        EXPECT_GT(bitmap.pixelAt(int(x * 2), 1).a, 200) << x;
    // A 56-point caption centred at 150 covers 122 to 178; the samples run from 120 to 180, which
    // leaves 2 points to spare on each side.
    for (double x = 150 - 30; x <= 150 + 30; x += 5)
        EXPECT_EQ(bitmap.pixelAt(int(x * 2), 1).a, 0) << x;
}

// A cell of the plain home grid carries its name where the grid's invisible caption lies (top or
// bottom, left, right or centred) and its symbol in the rest of the card.
TEST(PicturePainter, GridCellsCarryTheirNameAndSymbol)
{
    struct Case {
        const char* shape;
        double width, height;
        gfx::Rect name;  // where the name's ink lies (points)
        gfx::Rect nothing;  // the other end of the caption band: card colour only
        gfx::Rect symbol;  // the symbol's place
    } cases[] = {
        {"win-br", 141.5, 141.5, {{70, 107}, {63, 28}}, {{8, 107}, {55, 28}}, {{30, 20}, {80, 70}}},
        {"win-bl", 141.5, 141.5, {{8, 107}, {63, 28}}, {{78, 107}, {55, 28}}, {{30, 20}, {80, 70}}},
        {"win-tr", 141.5, 141.5, {{70, 6}, {63, 28}}, {{8, 6}, {55, 28}}, {{30, 50}, {80, 70}}},
        {"win-tl", 141.5, 69.5, {{8, 4}, {63, 20}}, {{78, 4}, {55, 20}}, {{40, 28}, {60, 35}}},
        {"win-tc", 69.5, 69.5, {{15, 4}, {40, 20}}, {{0, 4}, {10, 20}}, {{15, 28}, {40, 35}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        PictureSpec spec;
        spec.name = "win@2x";
        spec.width = c.width;
        spec.height = c.height;
        spec.shape = c.shape;
        // In bytes this is about 61, 156, 217: only blue passes 200, so bare card in this colour
        // never counts as white below.
        spec.fill = gfx::Color::rgb(0.24, 0.61, 0.85);
        spec.caption = "商铺\n⌂";
        // The counter is compared with its earlier reading, not with zero, since boxes drawn
        // before this case may already be in it. Without this check a box could pass for the ink
        // of a name or symbol.
        const auto boxes = gfx::missingGlyphsDrawn();
        auto bitmap = paintPicture(spec, 2);
        EXPECT_EQ(gfx::missingGlyphsDrawn(), boxes);
        // Counts near-white pixels in a rectangle given in points, doubled for scale 2: the name
        // of "win-br" is looked for in columns 140 to 265 and rows 214 to 269.
        const auto whitePixels = [&](gfx::Rect r) {
            int n = 0;
            for (int y = int(r.origin.y * 2); y < int((r.origin.y + r.size.height) * 2); ++y)
                for (int x = int(r.origin.x * 2); x < int((r.origin.x + r.size.width) * 2); ++x) {
                    const auto p = bitmap.pixelAt(x, y);
                    n += p.r > 200 && p.g > 200 && p.b > 200;
                }
            return n;
        };
        // A single white pixel at the other end of the band fails the case, which is what tells
        // "win-br" from "win-bl".
        EXPECT_GT(whitePixels(c.name), 60);
        EXPECT_EQ(whitePixels(c.nothing), 0);
        EXPECT_GT(whitePixels(c.symbol), 60);
    }
}

TEST(PicturePainter, FlatFillKeepsItsColourAndSeparator)
{
    // For "fill" the sixth column colours the separator along the bottom edge. At scale 1 a height
    // of 10 gives rows 0 to 9, so row 4 shows the fill and row 9 the separator.
    auto table = read("row\t20\t10\tfill\t#FF0000\t#0000FF\t-\t-\n");
    ASSERT_EQ(table.pictures.size(), 1u);
    auto bitmap = paintPicture(table.pictures[0], 1);
    auto middle = bitmap.pixelAt(10, 4);
    EXPECT_EQ(middle.r, 255);
    EXPECT_EQ(middle.b, 0);
    auto bottom = bitmap.pixelAt(10, 9);
    EXPECT_EQ(bottom.b, 255);
    EXPECT_EQ(bottom.r, 0);
}

TEST(SourcePictureNames, FindsLiteralNamesOfLookups)
{
    // This text is only cut into tokens, so it need not compile. "148x148" and "底框" carry neither
    // ".png" nor "@2x" and are found only through their constants, while "win", "recommended" and
    // "picture" are arguments of other calls and must stay out.
    const std::string code = R"cpp(
#include "ui/Foo@2x.h"
namespace { constexpr const char* kLogo = "148x148"; const char kFrame[] = "底框"; }
void f(bool tall, Record r) {
    a = UIImage::imageNamed("资讯单元格背景");
    b = themedImageNamed(tall ? "Default-568h@2x" : "Default@2x.png");
    c = UIImage::imageNamed(kLogo);
    d = UIImage::imageNamed(Pictures::kFrame);
    e = stretchable("MessageEntryBackground.png", 13, 22);
    m_arrayImageName = {"首页-首页-默认.png", "首页"};
    // imageNamed("commented out")
    /* themedImageNamed("also commented") */
    g = themedImageNamed(format("%@-%d@2x", "win", 1));
    h = setImage(text(r, "recommended") == "1" ? UIImage::imageNamed("推荐@2x") : nullptr);
    i = themedImageNamed(value(r, "picture"));
    j = loader->setImageUrl("http://127.0.0.1/a.png");
    k = path + ".png";
}
)cpp";
    std::vector<std::string> found;
    for (const auto& n : pictureNamesInText(code, "x.cpp"))
        found.push_back(n.name);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::string> expected = {
        "148x148", "Default-568h@2x", "Default@2x.png", "MessageEntryBackground.png", "底框",
        "推荐@2x", "资讯单元格背景",  "首页",           "首页-首页-默认.png"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}
