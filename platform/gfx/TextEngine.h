#pragma once
// The pango set-up shared by measuring and drawing (internal to the drawing layer).
// Pango's font map is not safe to use from two threads at once. The engine keeps a few font maps,
// each with its own lock, and each size of a face is loaded and used in one of them; every use goes
// through TextEngine::withLayout, which holds that map's lock for the duration of the callback.
// Loading a size costs milliseconds: with a map each, sizes load side by side.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"

namespace gfx {

// Text laid out by the shared rules (see Text.h), ready to measure or draw.
struct LaidOutText {
    struct Line {
        PangoLayoutLine* line = nullptr;  // owned by one of the engine's layouts
        double x = 0;  // logical left edge of the line, relative to its layout
        double width = 0;  // logical width in points
    };
    std::vector<Line> lines;
    FontMetrics metrics;
    Size size;  // measured size: whole points, width within the constraint
    bool clips = false;  // a line is wider than the constraint and must be cut at its edge
    int missingGlyphs = 0;  // characters of the shown lines that no visible face has (drawn as boxes)
};

// A face of the font file `path` (face `index` of a collection) that FreeType reads through
// reads of the file rather than a mapping of all of it; null when no face can be made of the file.
// The face comes in a FreeType library of its own, which FT_Done_FreeType ends with the face.
FT_Face openFaceByReads(const char* path, int index);

// The font configuration at `path`, parsed and its fonts built; null when it cannot be loaded.
// `byName`: a configuration that accepts only whole file names ("*/NotoSans-Regular.ttf") and
// rejects every other file has those names looked up here rather than matched by fontconfig;
// `lookedUp` (when given) is told whether it was.
FcConfig* loadFontConfiguration(const std::string& path, bool byName = true, bool* lookedUp = nullptr);

class TextEngine {
public:
    static TextEngine& shared();

    // Lays the text out (or takes the same text laid out by an earlier call) and hands it to `use`
    // under the lock of the font map that holds the font's size. The last texts laid out are kept,
    // so that a label drawn frame after frame is shaped once.
    void withLayout(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode, int numberOfLines,
                    const std::function<void(const LaidOutText&)>& use);
    // Lays the text out to load the font's size ahead of its first use, once nobody else is waiting
    // for its font map: a warm-up that kept the map would make the layouts it is meant to speed up
    // wait for sizes they may never ask for.
    void warmUp(std::string_view text, const FontSpec& font);
    // Everything a layout depends on, as one key (for caches of laid-out text and its sizes).
    static std::string layoutKey(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode,
                                 int numberOfLines);
    // How many laid-out texts each font map keeps: a screen's labels, with room to spare.
    static constexpr size_t kKeptLayouts = 160;
    // How many font maps: as many as sizes a launch loads at once (Font.cpp's warm-up). Each map
    // reads the faces' tables and keeps the sizes of its own: the second map costs about 3 MB of
    // resident memory after the first screens, and a third gained nothing at launch.
    static constexpr int kFontMaps = 2;

    // Draws laid-out lines into `cr` (current source) inside `r` with the alignment; the caller holds
    // the layout's callback, so its font map's lock is held.
    static void showLines(cairo_t* cr, const LaidOutText& text, const Rect& r, TextAlignment alignment);
    // Counts the missing glyphs of text that is drawn (missingGlyphsDrawn() in Text.h).
    static void noteDrawn(const LaidOutText& text);
    static std::uint64_t missingGlyphsDrawn();

    // The font configuration in use: TRADEPORTAL_FONTS_CONF, else the client's own.
    static std::string configurationPath();
    // What a text's measures depend on besides the text, its font and the rules here (see
    // keptMeasures() in Text.h): the program's file, the font configuration's file and the folders it
    // reads fonts from, and the versions of the libraries that lay text out. Reads no font.
    static std::string measuresFingerprint();

    bool configured() const { return m_configured; }
    std::string resolvedFamily(const FontSpec& font);
    std::vector<std::string> drawnFamilies(std::string_view text, const FontSpec& font);

private:
    TextEngine();
    PangoFontDescription* describe(const FontSpec& font) const;

    struct KeptLayouts;
    // One font map and what is kept of it, under its own lock.
    struct FontMap {
        std::mutex mutex;
        PangoFontMap* fontMap = nullptr;  // made at its first use
        PangoContext* context = nullptr;
        KeptLayouts* kept = nullptr;
        // Calls of withLayout under way, counted from before they ask for the lock; it falls to
        // zero under the lock, and noneWanted then wakes a warm-up waiting to go on.
        std::atomic<int> wanted{0};
        std::condition_variable noneWanted;
    };
    // The map that holds the font's size (the one where it was first used); its lock is not taken.
    FontMap& mapFor(const FontSpec& font);
    // Makes the map's pango objects on its first use; under the map's lock.
    void open(FontMap& map) const;

    bool m_configured = false;
    std::array<FontMap, kFontMaps> m_maps;
    // Which map each size of a face went to, in the order they were first used: each new size goes
    // to the next map in turn, so the sizes a launch loads at once land in different maps.
    std::mutex m_placesMutex;
    std::vector<std::pair<std::pair<double, bool>, int>> m_places;
};

}  // namespace gfx
