#include "data/ReplacingOccurencesOfString.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <algorithm>

namespace ReplacingOccurencesOfString {

void replaceOccurrencesOfString_withString(std::string& text, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return;
    const std::string_view in(text);
    std::size_t i = in.find(search);
    if (i == std::string_view::npos)
        return;

    // `out` never holds the search text. After a replacement the last
    // |search|-1 characters of `out` are taken back and re-read with the
    // replacement ("pending"), which is where a new occurrence can start; the
    // leftmost occurrence is therefore always the one replaced, as when the
    // whole text is searched again from the start.
    const std::size_t keep = search.size() - 1;
    std::string out;
    out.reserve(text.size() + (replacement.size() > search.size() ? replacement.size() * 16 : 0));
    out.append(in.substr(0, i));
    i += search.size();
    std::string pending;
    auto takeBack = [&] {
        std::size_t back = std::min(keep, out.size());
        pending.assign(out, out.size() - back, back);
        out.resize(out.size() - back);
        pending.append(replacement);
    };
    takeBack();
    std::string window;
    while (true) {
        if (!pending.empty()) {
            window.assign(pending);
            window.append(in.substr(i, keep));
            std::size_t q = window.find(search);
            if (q != std::string::npos && q < pending.size()) {
                out.append(window, 0, q);
                std::size_t end = q + search.size();
                // What follows the match in the pending text still waits to be read.
                std::string rest = end < pending.size() ? pending.substr(end) : std::string();
                if (end > pending.size())
                    i += end - pending.size();
                takeBack();
                pending.append(rest);
                continue;
            }
            out.append(pending);
            pending.clear();
        }
        std::size_t p = in.find(search, i);
        if (p == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, p - i));
        i = p + search.size();
        takeBack();
    }
    text.swap(out);
}

void deleteOccurencesOfString(std::string& text, std::string_view search)
{
    replaceOccurrencesOfString_withString(text, search, {});
}

void remainAfterString(std::string& text, std::string_view marker)
{
    std::size_t p = text.find(marker);
    if (p != std::string::npos)
        text.erase(0, p + marker.size());
}

void remainBeforeString(std::string& text, std::string_view marker)
{
    // The marker's position is inside the text, so the cut at its index never
    // runs out of range: cut at its byte offset without counting units.
    std::size_t p = text.find(marker);
    if (p != std::string::npos)
        text.erase(p);
}

void remainFromString(std::string& text, std::string_view marker)
{
    std::size_t p = text.find(marker);
    if (p != std::string::npos)
        text.erase(0, p);
}

void remainToString(std::string& text, std::string_view marker)
{
    std::size_t p = text.find(marker);
    if (p == std::string::npos)
        return;
    std::size_t end = p + marker.size();
    if (end >= text.size()) {
        // As deleteCharactersFromIndex: a marker that ends the text leaves it
        // as it is, and the out-of-range cut is logged.
        deleteCharactersFromIndex(text, text::utf16Length(text));
        return;
    }
    text.erase(end);
}

void deleteToString(std::string& text, std::string_view marker) { remainAfterString(text, marker); }
void deleteFromString(std::string& text, std::string_view marker) { remainBeforeString(text, marker); }
void deleteBeforeString(std::string& text, std::string_view marker) { remainFromString(text, marker); }
void deleteAfterString(std::string& text, std::string_view marker) { remainToString(text, marker); }

void deleteCharactersFromIndex(std::string& text, std::size_t index)
{
    const std::size_t units = text::utf16Length(text);
    if (index >= units) {
        logging::write(LogLevel::Debug,
                       "[NSMutableString(Replacing...) deleteCharactersFromIndex:" + std::to_string(index) +
                           "]超范围截取[0..." + std::to_string(units) + "]！");
        return;
    }
    text.erase(text::utf16ToByteOffset(text, index));
}

void remainCharactersToIndex(std::string& text, std::size_t index)
{
    const std::size_t units = text::utf16Length(text);
    if (index >= units) {
        logging::write(LogLevel::Debug,
                       "[NSMutableString(Replacing...) remainCharactersToIndex:" + std::to_string(index) +
                           "]超范围截取[0..." + std::to_string(units) + "]！");
        return;
    }
    text.erase(0, text::utf16ToByteOffset(text, index + 1));
}

namespace {

void replaceAllOnce(std::string& text, std::string_view marker, const std::string& joined)
{
    if (marker.empty())
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (std::size_t p; (p = text.find(marker, i)) != std::string::npos; i = p + marker.size()) {
        out.append(text, i, p - i);
        out.append(joined);
    }
    if (i == 0)
        return;
    out.append(text, i, std::string::npos);
    text.swap(out);
}

}  // namespace

void insertString_afterOccurencesOfString(std::string& text, std::string_view inserted, std::string_view marker)
{
    replaceAllOnce(text, marker, std::string(marker) + std::string(inserted));
}

void insertString_beforeOccurencesOfString(std::string& text, std::string_view inserted, std::string_view marker)
{
    replaceAllOnce(text, marker, std::string(inserted) + std::string(marker));
}

}  // namespace ReplacingOccurencesOfString
