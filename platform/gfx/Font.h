#pragma once
// Fonts as the drawing layer sees them. Every face the system asks for (the system font, the bold
// system font, "Helvetica-Bold", "Arial-Bold" …) is drawn with Noto Sans CJK, pinned through the
// project's own fontconfig file (platform/gfx/fonts.conf), so measured sizes do not change from
// machine to machine and Chinese text always has glyphs. Characters that face lacks (other
// scripts, symbols, emoji) fall back to a fixed set of Noto faces named in the same file.
// TRADEPORTAL_FONTS_CONF names another configuration file where the source tree's is not at hand.

#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct FontSpec {
    std::string name;  // "" is the system font; otherwise the name the system gives, e.g. "Helvetica-Bold"
    double size = 17;  // points
    bool bold = false;

    static FontSpec system(double size) { return {"", size, false}; }
    static FontSpec boldSystem(double size) { return {"", size, true}; }
    // A named font: bold when its face name says so ("Helvetica-Bold", "Arial-BoldMT", "…-Medium").
    static FontSpec named(std::string_view name, double size);

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Line metrics in points, as the text engine lays lines out: each line is lineHeight tall and its
// baseline sits ascender below the line's top. ascender + descender == lineHeight.
struct FontMetrics {
    double pointSize = 0;
    double ascender = 0;
    double descender = 0;  // positive, below the baseline
    double lineHeight = 0;
    double capHeight = 0;
};

FontMetrics fontMetrics(const FontSpec& font);

// Loads the project's fontconfig file and sets up the text engine. Safe to call from any thread and
// more than once; every measuring and drawing call does it on first use. Returns false (and text
// falls back to the machine's default fonts) when the configuration cannot be loaded.
bool initializeFonts();

// Sets up the text engine and loads the faces, at the sizes screens use most, that the first text
// measured would otherwise wait for. For a thread of its own while a launch does its other work;
// measuring meanwhile on other threads is safe (it waits for what is being loaded).
void warmUpText();

// The family every font resolves to, for tests and diagnostics ("Noto Sans CJK SC").
std::string resolvedFamily(const FontSpec& font);

// The families `text` is drawn with, in the order they first appear ("中文 abc 😀" gives
// "Noto Sans CJK SC", "Noto Color Emoji"), for tests and diagnostics.
std::vector<std::string> drawnFamilies(std::string_view text, const FontSpec& font);

}  // namespace gfx
