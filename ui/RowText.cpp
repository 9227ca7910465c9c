/*
 * Prepares the text of list rows, with height measuring the same excerpt that a row shows, so the
 * measured and the displayed text agree.
 */
#include "ui/RowText.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/Text.h"

namespace row_text {

std::string decodedDescription(std::string text)
{
    NSObjectAdditions::transferHtmlString(text);
    return text;
}

std::string excerpt(const std::string& text)
{
    std::size_t end = text.size();
    std::size_t breaks = 0;
    // The cut falls at the eighth line break, so ten lines become the first eight, without a
    // trailing break.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (++breaks == kMaxLines) {
            end = at;
            break;
        }
    std::string shown = text.substr(0, end);
    if (text::utf16Length(shown) > kMaxCharacters)
        shown = text::utf16Prefix(shown, kMaxCharacters);
    // Either cut makes the string shorter in bytes, so one comparison detects both.
    return shown.size() < text.size() ? shown + "…" : shown;
}

double height(const std::string& text, const UIFont& font, double width, NSLineBreakMode mode)
{
    // The measure lays out as many whole lines as the height holds.
    const double lines = UIStringDrawing::sizeWithFont(" ", font).height * kMaxLines;
    return UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(excerpt(text), font, CGSizeMake(width, lines),
                                                                         mode)
        .height;
}

}  // namespace row_text
