#pragma once
// The text of a list row that grows with its text (an inbox message, a comment). One row shows at
// most kMaxLines lines of it: a message of 100,000 characters or of 5,000 line breaks then takes
// no more room than any long one, and every other row of the list stays in reach. Only what the
// row shows is cut; the record, and the offline copy made from it, keep the whole text.
// Also what a row makes of a server's description: its entities decoded as the pages decode them.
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
// A description (an item's, a news item's summary) as a row shows it: the portal writes HTML
// entities into these texts ("&ldquo;"), and a row decodes them exactly as the item and shop
// pages decode the same text, so a row and its page read alike. Nothing else is changed.
std::string decodedDescription(std::string text);

}  // namespace row_text
