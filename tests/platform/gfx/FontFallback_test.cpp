// Every character a user can type or a server can send is drawn with a real glyph: Noto Sans CJK
// first, then the fixed fallback faces of fonts.conf. pango marks a character that no visible face
// has as an unknown glyph (drawn as a box with its code); the drawing layer counts those.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

// Draws `text` and answers how many of its characters were drawn as boxes.
std::uint64_t boxesDrawing(const std::string& text, const FontSpec& font = FontSpec::system(15))
{
    BitmapContext bitmap({320, 40}, 2);
    TextStyle style;
    style.font = font;
    style.numberOfLines = 0;
    const std::uint64_t before = missingGlyphsDrawn();
    bitmap.context().drawText(text, {{0, 0}, {kUnconstrained, kUnconstrained}}, style);
    return missingGlyphsDrawn() - before;
}

TEST(FontFallbackTest, EveryScriptAndSymbolIsDrawnWithARealGlyph)
{
    ASSERT_TRUE(initializeFonts());
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> families;  // the faces it is drawn with, in order
    } cases[] = {
        {"Chinese stays on the CJK face", "供求信息 商铺 123 abc", {"Noto Sans CJK SC"}},
        {"Arabic", "مرحبا بالعالم", {"Noto Sans Arabic"}},
        {"Hebrew", "שלום עולם", {"Noto Sans Hebrew"}},
        {"emoji, with skin tone, ZWJ family, flag and presentation selector",
         "😀👍🏽👨‍👩‍👧🇨🇳❤️",
         {"Noto Color Emoji"}},
        {"Chinese with emoji", "好茶😀", {"Noto Sans CJK SC", "Noto Color Emoji"}},
        {"Thai", "สวัสดี", {"Noto Sans Thai"}},
        {"Devanagari", "नमस्ते", {"Noto Sans Devanagari"}},
        {"Cyrillic, Greek (its accented letters from Noto Sans), Japanese, Korean",
         "Привет Ελλάδα かな 한국어",
         {"Noto Sans CJK SC", "Noto Sans"}},
        {"keyboard and currency symbols", "⌫⇧⏎ ¥€₹", {"Noto Sans Symbols2", "Noto Sans CJK SC", "Noto Sans"}},
        {"Tibetan (a serif-only script)", "བོད་ཡིག", {"Noto Serif Tibetan"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const FontSpec& font : {FontSpec::system(15), FontSpec::boldSystem(17)}) {
            EXPECT_EQ(boxesDrawing(c.text, font), 0u);
            EXPECT_EQ(drawnFamilies(c.text, font), c.families);
        }
    }
}

// The faces the client may draw with are the chosen files and nothing else, whatever other Noto
// packages put beside them in the same folders: no monospaced face (fonts-noto-mono, nor the
// monospaced faces inside the CJK collection), no UI or Display variant (fonts-noto-ui-core,
// fonts-noto-core's own Display), only upright regular and bold. Each of those could take
// characters from the faces the text is meant to be drawn with.
TEST(FontFallbackTest, OnlyTheChosenFacesAreVisible)
{
    ASSERT_TRUE(initializeFonts());
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    ASSERT_NE(fonts, nullptr);
    ASSERT_GT(fonts->nfont, 0);
    std::vector<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* face = fonts->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        ASSERT_EQ(FcPatternGetString(face, FC_FILE, 0, &file), FcResultMatch);
        ASSERT_EQ(FcPatternGetString(face, FC_FAMILY, 0, &family), FcResultMatch);
        const std::string name = reinterpret_cast<const char*>(family);
        SCOPED_TRACE(reinterpret_cast<const char*>(file));
        // (Spacing says nothing here: the emoji face and Noto Sans SignWriting count as monospaced.)
        int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        EXPECT_EQ(slant, FC_SLANT_ROMAN) << name;
        EXPECT_TRUE(weight == FC_WEIGHT_REGULAR || weight == FC_WEIGHT_BOLD) << name << " weighs " << weight;
        for (const char* variant : {"Mono", " UI", "Display"})
            EXPECT_EQ(name.find(variant), std::string::npos) << name;
        families.push_back(name);
    }
    for (const char* needed : {"Noto Sans CJK SC", "Noto Sans", "Noto Sans Arabic", "Noto Sans Symbols2",
                               "Noto Serif Tibetan", "Noto Color Emoji"})
        EXPECT_NE(std::find(families.begin(), families.end(), needed), families.end()) << needed;
}

// The fonts a configuration makes visible, in order: file, face index and family of each.
std::vector<std::string> fontsOf(const std::string& path, bool byName, bool* lookedUp = nullptr)
{
    std::vector<std::string> fonts;
    FcConfig* config = loadFontConfiguration(path, byName, lookedUp);
    if (config == nullptr)
        return fonts;
    FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0;
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        fonts.push_back(std::string(file ? reinterpret_cast<const char*>(file) : "?") + "#" + std::to_string(index) +
                        " " + (family ? reinterpret_cast<const char*>(family) : "?"));
    }
    FcConfigDestroy(config);
    return fonts;
}

// The client's configuration accepts files by whole name, and the drawing layer looks the names up
// instead of having fontconfig match each against every file. The fonts visible are fontconfig's
// own selection, in its order; a configuration whose selection is not of that kind is left to
// fontconfig and gives its selection too.
TEST(FontFallbackTest, FilesSelectedByNameAreFontconfigsOwnSelection)
{
    std::ifstream in(TP_TEST_FONTS_CONF);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string client = read.str();
    ASSERT_NE(client.find("<glob>*</glob>"), std::string::npos);
    auto replaced = [&client](std::string_view what, std::string_view with) {
        std::string text = client;
        const std::size_t at = text.find(what);
        return at == std::string::npos ? std::string() : text.replace(at, what.size(), with);
    };
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tp-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::string text;
        std::size_t atLeast;
        bool lookedUp;  // the names are looked up rather than left to fontconfig
    } cases[] = {
        {"the client's", client, 150, true},
        {"a pattern among the names", replaced("<glob>*/NotoSans-Bold.ttf</glob>", "<glob>*/NotoSans-B*.ttf</glob>"),
         150, false},
        {"no file rejected", replaced("<glob>*</glob>", ""), 300, false},
        {"two selections",
         replaced("</selectfont>",
                  "</selectfont><selectfont><acceptfont><glob>*/NotoMusic-"
                  "Regular.ttf</glob></acceptfont></selectfont>"),
         150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        const std::string path = (folder / "fonts.conf").string();
        std::ofstream(path, std::ios::trunc) << c.text;
        bool lookedUp = !c.lookedUp;
        const auto byName = fontsOf(path, true, &lookedUp);
        EXPECT_EQ(lookedUp, c.lookedUp);
        EXPECT_GE(byName.size(), c.atLeast);
        EXPECT_EQ(byName, fontsOf(path, false));
    }
    std::filesystem::remove_all(folder);
}

// Each size of a face lives in one of the engine's font maps, taken in turn: a text is drawn with
// the same faces in every map, at either weight.
TEST(FontFallbackTest, EveryFontMapDrawsWithTheSameFaces)
{
    const std::string text = "中文 abc مرحبا שלום 😀";
    // The two right-to-left runs stand side by side, so a line shows the Hebrew one first.
    const std::vector<std::string> expected{"Noto Sans CJK SC", "Noto Sans Hebrew", "Noto Sans Arabic",
                                            "Noto Color Emoji"};
    for (bool bold : {false, true})
        for (int i = 0; i < 2 * TextEngine::kFontMaps; ++i) {
            const FontSpec font{"", 61.0 + i, bold};
            SCOPED_TRACE(font.size);
            SCOPED_TRACE(bold);
            EXPECT_EQ(expected, drawnFamilies(text, font));
        }
}

// The count can go up: a private-use character and an unassigned one have no face anywhere.
TEST(FontFallbackTest, CharactersWithoutAnyFaceAreCountedAsBoxes)
{
    EXPECT_EQ(boxesDrawing("评论\xEE\x80\x80 \xCD\xB8"), 2u);
    // Measuring alone draws nothing.
    const std::uint64_t before = missingGlyphsDrawn();
    measureText("\xEE\x80\x80", FontSpec::system(15));
    EXPECT_EQ(missingGlyphsDrawn(), before);
}

// Every run of a line sits on one baseline: Arabic, Hebrew or an emoji after Chinese stands where
// it stands after a Latin letter.
TEST(FontFallbackTest, RunsOfEveryScriptShareOneBaseline)
{
    const auto inkRows = [](const std::string& first, const std::string& run) {
        BitmapContext bitmap({200, 40}, 2);
        TextStyle style;
        style.font = FontSpec::system(20);
        bitmap.context().drawText(first + run, {{0, 5}, {kUnconstrained, kUnconstrained}}, style);
        // Only the columns right of the first character and its space: the second run's ink.
        const int from = int(std::ceil(measureText(first, style.font).width * 2));
        int top = 1 << 30, bottom = -1;
        for (int y = 0; y < bitmap.pixelHeight(); ++y)
            for (int x = from; x < bitmap.pixelWidth(); ++x)
                if (bitmap.pixelAt(x, y).a > 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::pair{top, bottom};
    };
    for (const char* run : {"مرحبا", "שלום", "😀"}) {
        SCOPED_TRACE(run);
        const auto afterChinese = inkRows("中 ", run), afterLatin = inkRows("a ", run);
        ASSERT_GE(afterLatin.second, 0);
        EXPECT_NEAR(afterChinese.first, afterLatin.first, 1);
        EXPECT_NEAR(afterChinese.second, afterLatin.second, 1);
    }
}

// Emoji are colour pictures, not outlines in the text colour.
TEST(FontFallbackTest, EmojiAreDrawnInColour)
{
    BitmapContext bitmap({40, 40}, 2, true);
    bitmap.context().fillRect({{0, 0}, {40, 40}}, Color::rgb(1, 1, 1));
    TextStyle style;
    style.font = FontSpec::system(30);
    style.color = Color::rgb(0, 0, 0);
    bitmap.context().drawText("😀", {{2, 2}, {kUnconstrained, kUnconstrained}}, style);
    int yellow = 0;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            const Rgba8 p = bitmap.pixelAt(x, y);
            if (p.r > 200 && p.g > 150 && p.b < 100)
                ++yellow;
        }
    // The face is drawn about 30 points wide at scale 2: most of its disc is yellow.
    EXPECT_GT(yellow, 1000);
}

}  // namespace
}  // namespace gfx
