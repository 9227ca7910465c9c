#pragma once
// Text measuring. Drawing (GraphicsContext::drawText) lays text out with exactly the same engine and
// rules, so a label sized by these functions shows all of what was measured.
//
// Layout rules, shared by measuring and drawing:
// - Lines wrap at the constrained width: by words (a word wider than a line is broken between
//   characters) in every mode except CharacterWrap, which breaks between any characters.
//   Chinese text breaks between ideographs in every mode.
// - The number of lines is limited by numberOfLines (0: no limit) and by how many whole lines fit in
//   the constrained height (at least one line is always laid out).
// - When text is left over, the last line shows it by the mode: TruncateHead/Middle/Tail put "…" at
//   the start, middle or end of that line; Clip draws the rest of the text unwrapped on a single line
//   and cuts it at the edge; WordWrap and CharacterWrap simply stop.
// - Explicit line breaks ("\n") start a new line.
// Results are in points, rounded up to whole points; the width never exceeds the constraint.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

namespace gfx {

// Same values and order as the toolkit's line-break modes.
enum class LineBreakMode {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// Same values and order as the toolkit's text alignment.
enum class TextAlignment {
    Left = 0,
    Center = 1,
    Right = 2,
};

struct TextStyle {
    FontSpec font;
    Color color = Color::rgb(0, 0, 0);
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    int numberOfLines = 1;  // 0: as many as fit
    Shadow shadow;  // drawn under the text when its colour is not clear
};

// A dimension that does not constrain (the toolkit's CGFLOAT_MAX).
inline constexpr double kUnconstrained = 1e7;

// sizeWithFont:constrainedToSize:lineBreakMode: (and numberOfLines for labels).
Size measureText(std::string_view text, const FontSpec& font, Size constraint,
                 LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);

// sizeWithFont: — never wrapped; only explicit line breaks start new lines.
Size measureText(std::string_view text, const FontSpec& font);

// sizeWithFont:forWidth:lineBreakMode: — a single line within a width.
Size measureTextForWidth(std::string_view text, const FontSpec& font, double width, LineBreakMode mode);

// How many characters of the text none of the fonts at hand can draw: each would show as a
// missing-glyph box.
int missingGlyphCount(std::string_view text, const FontSpec& font);

// How many characters drawText has drawn, since the program started, that no face has: pango draws
// each as a box holding its code. The hosts report it; tests and tours require it to stay 0.
std::uint64_t missingGlyphsDrawn();

// Measures kept from one run to the next. A launch measures the same texts as the launch before it,
// and measuring the first text of each size waits for the fonts to load (tens of milliseconds):
// with the last run's measures the first screens are laid out without that wait, while the fonts
// load for the drawing that comes later. The measures are bytes the caller stores; they count only
// for the same program, the same font configuration, the same folders of fonts and the same text
// libraries (TextEngine's fingerprint), since a change of any of them can change a measure.
//
// This run's measures as bytes: those asked for in this run, in the order first asked for, then
// those taken from the last run and not asked for, up to kKeptMeasures in all. A run that ended
// early thus keeps what the runs before it measured beside what it measured itself.
std::string keptMeasures();
// Takes the measures of `bytes` (written by keptMeasures) into the measures at hand, and returns how
// many it took: none when they are of another fingerprint, or damaged in any part.
std::size_t takeKeptMeasures(std::string_view bytes);
// At most this many measures are kept, each of a text and its font in at most kKeptKeyBytes bytes:
// a launch asks for a few hundred.
inline constexpr std::size_t kKeptMeasures = 1024;
inline constexpr std::size_t kKeptKeyBytes = 1024;

}  // namespace gfx
