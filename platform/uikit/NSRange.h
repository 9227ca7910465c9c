#pragma once
// Ranges of text in UTF-16 code units, as the platform counts characters: a
// Chinese character counts 1, an emoji outside the basic plane counts 2. Text
// input hands its delegates such ranges; the texts themselves stay UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(-1);

inline NSRange NSMakeRange(std::size_t location, std::size_t length) { return {location, length}; }
inline std::size_t NSMaxRange(NSRange range) { return range.location + range.length; }

// stringByReplacingCharactersInRange:withString: on UTF-16 units. A range that
// reaches past the end is clamped to it; an index inside a surrogate pair moves
// to the character's start, so a character is never split.
std::string stringByReplacingCharactersInRange_withString(std::string_view text, NSRange range,
                                                          std::string_view replacement);

// The range of the character just before the UTF-16 `index` (2 units for a
// character outside the basic plane): what the delete key removes. Length 0 at
// the start.
NSRange rangeOfCharacterBefore(std::string_view text, std::size_t index);

// `range` cut to the text's UTF-16 length.
NSRange clampRangeToText(std::string_view text, NSRange range);
// What the delete key removes with `selection`: the selection itself, or the
// character before the caret.
NSRange rangeForDeleteBackward(std::string_view text, NSRange selection);
