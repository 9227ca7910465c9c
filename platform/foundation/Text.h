#pragma once
// Texts are UTF-8 std::string. Where the client counts characters (limits of
// 140, cutting at an index, "the length of the text"), it counts UTF-16 code
// units, as the phone platform does: a character outside the basic plane
// (an emoji, a rare CJK ideograph) counts 2. These helpers convert between
// such indices and byte offsets.
//
// An index that falls between the two halves of a character outside the basic
// plane moves back to that character's start, so a cut never splits one
// (UTF-8 cannot hold half a character). Indices past the end are clamped.
// Bytes that are not valid UTF-8 count as one unit each.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// ---- UTF-16 counting ----------------------------------------------------------
std::size_t utf16Length(std::string_view s);
// Byte offset of the UTF-16 index (see the rounding rule above).
std::size_t utf16ToByteOffset(std::string_view s, std::size_t utf16Index);
// UTF-16 index of a byte offset (a byte inside a character counts as its start).
std::size_t byteOffsetToUtf16(std::string_view s, std::size_t byteOffset);
// `length` UTF-16 units from `start` (npos: to the end).
std::string utf16Substring(std::string_view s, std::size_t start, std::size_t length = npos);
// The first `count` UTF-16 units: "substringToIndex:", "deleteCharactersFromIndex:"
// and the 140-character limits.
std::string utf16Prefix(std::string_view s, std::size_t count);
// Conversions for code that works on units (shuffles, text input). Lone
// surrogates and invalid bytes become U+FFFD.
std::u16string toUtf16(std::string_view s);
std::string fromUtf16(std::u16string_view s);
// Code points of a text; invalid bytes become U+FFFD.
std::u32string toCodePoints(std::string_view s);
void appendUtf8(std::string& out, char32_t c);
bool isValidUtf8(std::string_view bytes);

// ---- white space ----------------------------------------------------------------
// White space and line breaks: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWhitespaceOrNewline(char32_t c);
std::string_view trimLeft(std::string_view s);
std::string_view trimRight(std::string_view s);
// Removes white space and line breaks at both ends.
std::string trim(std::string_view s);

// ---- searching --------------------------------------------------------------------
// Case-sensitive; byte offset of the first occurrence at or after `from`, or
// npos. An empty needle is never found (as "rangeOfString:" answers).
std::size_t find(std::string_view haystack, std::string_view needle, std::size_t from = 0);
bool contains(std::string_view haystack, std::string_view needle);
// Case-insensitive over ASCII, Latin-1, Greek, Cyrillic and full-width letters.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);
bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);
// As "componentsSeparatedByString:": "" gives [""], adjacent separators give
// empty parts, an empty separator gives [s].
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// Replaces every occurrence in one pass from the start (replacements are not
// searched again). An empty search text changes nothing.
std::string replaceAll(std::string_view s, std::string_view search, std::string_view replacement);

// ---- encodings ------------------------------------------------------------------------
// Percent-encodes one URL component in UTF-8: everything except the unreserved
// characters A–Z a–z 0–9 - . _ ~ becomes %XX (upper-case hexadecimal).
std::string percentEncodeComponent(std::string_view s);
// Decodes %XX sequences ("+" stays as it is); a broken sequence stays literal.
std::string percentDecode(std::string_view s);
// Base64 with padding and no line breaks.
std::string base64Encode(std::string_view bytes);
// Accepts line breaks and white space anywhere and missing padding; nothing
// for any other character or an impossible length.
std::optional<std::string> base64Decode(std::string_view textBase64);

}  // namespace text
