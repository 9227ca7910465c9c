#pragma once
// NSMutableString(ReplacingOccurencesOfString): cutting and patching texts in
// place. Every operation changes the given text and returns nothing. Markers are
// matched literally and case-sensitively; the first occurrence is the leftmost.
// Indices count UTF-16 units, as the platform's texts do.

#include <cstddef>
#include <string>
#include <string_view>

namespace ReplacingOccurencesOfString {

// While the text holds `search`, replaces its leftmost occurrence and looks
// again, so a replacement that forms `search` anew with its neighbours is
// replaced too ("&amp;amp;" -> "&"). `replacement` must not contain `search`.
// An empty `search` changes nothing. Runs in time linear in the text: after a
// replacement the search resumes just before it instead of at the start.
void replaceOccurrencesOfString_withString(std::string& text, std::string_view search, std::string_view replacement);
void deleteOccurencesOfString(std::string& text, std::string_view search);

void remainAfterString(std::string& text, std::string_view marker);
void remainBeforeString(std::string& text, std::string_view marker);
void remainFromString(std::string& text, std::string_view marker);
void remainToString(std::string& text, std::string_view marker);
void deleteToString(std::string& text, std::string_view marker);
void deleteFromString(std::string& text, std::string_view marker);
void deleteBeforeString(std::string& text, std::string_view marker);
void deleteAfterString(std::string& text, std::string_view marker);

void deleteCharactersFromIndex(std::string& text, std::size_t index);
void remainCharactersToIndex(std::string& text, std::size_t index);

// Every occurrence of the marker, in one pass; inserted texts are not searched.
void insertString_afterOccurencesOfString(std::string& text, std::string_view inserted, std::string_view marker);
void insertString_beforeOccurencesOfString(std::string& text, std::string_view inserted, std::string_view marker);

}  // namespace ReplacingOccurencesOfString
