#pragma once
// The one pango set-up shared by measuring and drawing (internal to the drawing layer).
// Pango's font map is not safe to use from two threads at once, so every use goes through
// TextEngine::withLayout, which holds the engine's lock for the duration of the callback.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    // under the engine's lock. The last texts laid out are kept, so that a label drawn frame after
    // frame is shaped once.
    void withLayout(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode, int numberOfLines,
                    const std::function<void(const LaidOutText&)>& use);
    // Lays the text out to load the font's size ahead of its first use, once nobody else is waiting
    // for the engine: a warm-up that kept the engine would make the layouts it is meant to speed
    // up wait for sizes they may never ask for.
    void warmUp(std::string_view text, const FontSpec& font);
    // Everything a layout depends on, as one key (for caches of laid-out text and its sizes).
    static std::string layoutKey(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode,
                                 int numberOfLines);
    // How many laid-out texts are kept: a screen's labels, with room to spare.
    static constexpr size_t kKeptLayouts = 160;

    // Draws laid-out lines into `cr` (current source) inside `r` with the alignment; the caller holds
    // the layout's callback, so the engine lock is held.
    static void showLines(cairo_t* cr, const LaidOutText& text, const Rect& r, TextAlignment alignment);
    // Counts the missing glyphs of text that is drawn (missingGlyphsDrawn() in Text.h).
    static void noteDrawn(const LaidOutText& text);
    static std::uint64_t missingGlyphsDrawn();

    bool configured() const { return m_configured; }
    std::string resolvedFamily(const FontSpec& font);
    std::vector<std::string> drawnFamilies(std::string_view text, const FontSpec& font);

private:
    TextEngine();
    PangoFontDescription* describe(const FontSpec& font) const;

    struct KeptLayouts;

    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
    bool m_configured = false;
    KeptLayouts* m_kept = nullptr;  // under the engine's lock
    // Calls of withLayout under way, counted from before they ask for the lock; it falls to zero
    // under the lock, and m_noneWanted then wakes a warm-up waiting to go on.
    std::atomic<int> m_wanted{0};
    std::condition_variable m_noneWanted;
};

}  // namespace gfx
