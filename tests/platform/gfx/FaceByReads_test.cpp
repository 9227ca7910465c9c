// The faces every text is drawn with first are read through reads of their font files (in small
// blocks, for FreeType's reads of a few bytes) instead of FreeType's mapping of the whole file.
// Whatever a glyph's place in the file, the face read so gives the outlines the mapped face gives;
// a file that is no font, or is cut short, gives no face and leaves nothing open behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

namespace gfx {
namespace {

namespace fs = std::filesystem;

struct FaceFile {
    std::string path;
    int index = 0;
};

// The faces of the family every text asks for first, as the drawing layer's configuration holds
// them, and whether each carries a face of its own for cairo to draw with.
std::vector<std::pair<FaceFile, bool>> mainFaces()
{
    std::vector<std::pair<FaceFile, bool>> faces;
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        bool main = false;
        for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
            main = main || std::string(reinterpret_cast<const char*>(family)) == "Noto Sans CJK SC";
        if (!main || FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        FT_Face own = nullptr;
        faces.push_back({{reinterpret_cast<const char*>(file), index},
                         FcPatternGetFTFace(fonts->fonts[i], FC_FT_FACE, 0, &own) == FcResultMatch && own});
    }
    return faces;
}

void expectSameOutline(FT_Face read, FT_Face mapped, FT_UInt glyph)
{
    SCOPED_TRACE("glyph " + std::to_string(glyph));
    ASSERT_EQ(FT_Load_Glyph(read, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(FT_Load_Glyph(mapped, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& a = read->glyph->outline;
    const FT_Outline& b = mapped->glyph->outline;
    EXPECT_EQ(read->glyph->advance.x, mapped->glyph->advance.x);
    ASSERT_EQ(a.n_points, b.n_points);
    ASSERT_EQ(a.n_contours, b.n_contours);
    for (int p = 0; p < a.n_points; ++p) {
        EXPECT_EQ(a.points[p].x, b.points[p].x);
        EXPECT_EQ(a.points[p].y, b.points[p].y);
        EXPECT_EQ(a.tags[p], b.tags[p]);
    }
    for (int c = 0; c < a.n_contours; ++c)
        EXPECT_EQ(a.contours[c], b.contours[c]);
}

TEST(FaceByReadsTest, TheMainFacesAreReadThroughReadsAndGiveTheMappedFacesGlyphs)
{
    ASSERT_TRUE(initializeFonts());
    const auto faces = mainFaces();
    ASSERT_EQ(faces.size(), 2u) << "the regular and the bold face";
    for (const auto& [file, drawnFromOwnFace] : faces) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(drawnFromOwnFace);
        FT_Face read = openFaceByReads(file.path.c_str(), file.index);
        ASSERT_NE(read, nullptr);
        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face mapped = nullptr;
        ASSERT_EQ(FT_New_Face(library, file.path.c_str(), file.index, &mapped), 0);
        ASSERT_EQ(read->num_glyphs, mapped->num_glyphs);
        EXPECT_STREQ(read->family_name, mapped->family_name);
        EXPECT_STREQ(read->style_name, mapped->style_name);
        // Glyphs from all over the file, the last one (whose outline ends at the end of the
        // outlines) and the characters a screen draws first, through the character map.
        std::vector<FT_UInt> glyphs;
        for (FT_Long g = 1; g < read->num_glyphs; g += 97)
            glyphs.push_back(FT_UInt(g));
        glyphs.push_back(FT_UInt(read->num_glyphs - 1));
        for (char32_t c : std::u32string(U"首页商铺供求 Shop 0123456789 ¥"))
            glyphs.push_back(FT_Get_Char_Index(read, c));
        for (FT_UInt g : glyphs)
            expectSameOutline(read, mapped, g);
        FT_Done_FreeType(read->glyph->library);
        FT_Done_FreeType(library);
    }
}

TEST(FaceByReadsTest, AFileThatIsNoWholeFontGivesNoFace)
{
    ASSERT_TRUE(initializeFonts());
    const auto faces = mainFaces();
    ASSERT_FALSE(faces.empty());
    const fs::path folder = fs::temp_directory_path() / ("face-by-reads-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path whole = faces.front().first.path;
    const auto size = fs::file_size(whole);
    ASSERT_GT(size, 1u << 20);
    // The first bytes of the collection (none: an empty file), or a text.
    struct Case {
        const char* label;
        std::uintmax_t keep;
        const char* text;
    } cases[] = {
        {"an empty file", 0, nullptr},
        {"a text", 0, "not a font at all\n"},
        {"the collection's header and table directories only", 64 * 1024, nullptr},
        {"the collection cut before its last tables", size - 600 * 1024, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = folder / "face.ttc";
        fs::remove(path);
        if (c.text) {
            std::ofstream(path) << c.text;
        } else {
            fs::copy_file(whole, path);
            fs::resize_file(path, c.keep);
        }
        FT_Face face = openFaceByReads(path.c_str(), faces.front().first.index);
        EXPECT_EQ(face, nullptr);
        if (face)
            FT_Done_FreeType(face->glyph->library);
    }
    EXPECT_EQ(openFaceByReads((folder / "missing.ttc").c_str(), 0), nullptr);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace gfx
