/*
 * Cuts and measures UTF-8 text by ranges counted in UTF-16 units, turning units into byte offsets
 * before it touches the string.
 */
#include "platform/uikit/NSRange.h"

#include "platform/foundation/Text.h"

#include <algorithm>

std::string stringByReplacingCharactersInRange_withString(std::string_view text, NSRange range,
                                                          std::string_view replacement)
{
    std::size_t units = text::utf16Length(text);
    std::size_t start = std::min(range.location, units);
    // The length is cut to what is left before it is added, so a huge length cannot wrap the sum
    // round.
    std::size_t end = std::min(start + std::min(range.length, units - start), units);
    std::size_t from = text::utf16ToByteOffset(text, start);
    std::size_t to = text::utf16ToByteOffset(text, end);
    std::string out;
    out.reserve(text.size() - (to - from) + replacement.size());
    out.append(text.substr(0, from));
    out.append(replacement);
    out.append(text.substr(to));
    return out;
}

NSRange rangeOfCharacterBefore(std::string_view text, std::size_t index)
{
    std::size_t end = text::utf16ToByteOffset(text, index);
    if (end == 0)
        return {text::byteOffsetToUtf16(text, 0), 0};
    std::size_t start = end - 1;
    // Bytes of the form 10xxxxxx continue a character, so this walks back to its first byte: 3
    // steps for a four-byte emoji, whose range then has length 2.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::size_t from = text::byteOffsetToUtf16(text, start);
    std::size_t to = text::byteOffsetToUtf16(text, end);
    return {from, to - from};
}

NSRange clampRangeToText(std::string_view text, NSRange range)
{
    std::size_t units = text::utf16Length(text);
    range.location = std::min(range.location, units);
    // Needs the location clamped first, or the subtraction would wrap. In a text of 5 units, {7,
    // 3} becomes {5, 0}.
    range.length = std::min(range.length, units - range.location);
    return range;
}

NSRange rangeForDeleteBackward(std::string_view text, NSRange selection)
{
    return selection.length > 0 ? selection : rangeOfCharacterBefore(text, selection.location);
}
