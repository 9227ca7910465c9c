/*
 * Cuts URLs and query strings with plain text searches; queryPairsOfURL isolates the query and
 * leaves the pairs to queryPairs.
 */
#include "platform/services/ServiceURL.h"

#include "platform/foundation/Text.h"

namespace serviceURL {

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string scheme(std::string_view url)
{
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return {};
    return asciiLower(std::string(url.substr(0, colon)));
}

std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& piece : text::split(query, "&")) {
        if (piece.empty())
            continue;
        auto equals = piece.find('=');
        // Only the first "=" separates, so "a=b=c" gives "a" and "b=c". Without one, substr takes
        // the whole piece as the name, and "flag" gives "flag" with an empty value.
        out.emplace_back(text::percentDecode(piece.substr(0, equals)),
                         equals == std::string::npos ? std::string() : text::percentDecode(piece.substr(equals + 1)));
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> queryPairsOfURL(std::string_view url)
{
    auto mark = url.find('?');
    if (mark == std::string_view::npos)
        return {};
    std::string_view query = url.substr(mark + 1);
    // With no "#", find gives npos and substr keeps the whole query.
    query = query.substr(0, query.find('#'));
    return queryPairs(query);
}

}  // namespace serviceURL
