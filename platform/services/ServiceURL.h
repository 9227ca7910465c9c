#pragma once
// Small readings of URLs the services share: the scheme in lower case and the
// query's name/value pairs, each component percent-decoded after splitting, so
// an encoded "&" or "=" stays inside its value.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serviceURL {

std::string asciiLower(std::string text);
// The scheme before the first ":" in lower case; empty when there is none.
std::string scheme(std::string_view url);
// "a=1&b=%26" → {{"a","1"},{"b","&"}}; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view query);
// The pairs of the query after the URL's first "?" (before any "#").
std::vector<std::pair<std::string, std::string>> queryPairsOfURL(std::string_view url);

}  // namespace serviceURL
