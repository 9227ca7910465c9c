#pragma once
// The text of a list row that grows with its text (an inbox message, a comment). One row shows at
// most kMaxLines lines of it: a message of 100,000 characters or of 5,000 line breaks then takes
// no more room than any long one, and every other row of the list stays in reach. Only what the
// row shows is cut; the record, and the offline copy made from it, keep the whole text.
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIStringDrawing.h"

#include <cstddef>
#include <string>

namespace row_text {

inline constexpr int kMaxLines = 8;
// More characters than kMaxLines lines of the narrowest letters can hold at the rows' widths.
inline constexpr std::size_t kMaxCharacters = 1000;

// What a row shows of `text`: its first kMaxLines lines and at most kMaxCharacters characters,
// with "…" after a cut; a shorter text as it is.
std::string excerpt(const std::string& text);
// The height of the excerpt of `text` wrapped within `width` by `mode`, at most kMaxLines lines
// of `font`.
double height(const std::string& text, const UIFont& font, double width, NSLineBreakMode mode);

}  // namespace row_text
