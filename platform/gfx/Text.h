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

#include <cstdint>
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

}  // namespace gfx
