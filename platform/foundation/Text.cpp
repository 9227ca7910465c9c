/*
 * Walks UTF-8 text one code point at a time to count, cut, trim and fold it, and converts it to
 * and from UTF-16, percent-encoding and Base64. The counting and trimming functions step with
 * decodeAt, which always moves at least one byte on and turns bad input into U+FFFD, so they agree
 * on where characters start and their loops end. find, split and replaceAll compare raw bytes and
 * need no decoding. Nothing is kept between calls; the functions that return a string_view point
 * into the caller's text, which must outlive the result.
 */
#include "platform/foundation/Text.h"

#include <openssl/evp.h>
#include <simdjson.h>

namespace text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`; returns the number of bytes it takes (at
// least 1). Invalid or overlong sequences decode as one byte of U+FFFD.
std::size_t decodeAt(std::string_view s, std::size_t i, char32_t& out)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        out = c;
        return 1;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    // The lead byte gives the length and the top bits of the code point; `min` is the smallest
    // value that really needs that length. A stray continuation byte (80 to BF) or a lead of F8
    // and above matches no pattern and counts as one bad byte.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        out = kReplacement;
        return 1;
    }
    // A sequence cut off by the end of the text uses up only its lead byte, so the next call looks
    // at the following byte afresh: E2 82 alone gives two U+FFFD.
    if (i + n > s.size()) {
        out = kReplacement;
        return 1;
    }
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            out = kReplacement;
            return 1;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects what the bit patterns alone let through: C0 80 decodes to 0, below its minimum of
    // 0x80, and ED A0 80 decodes to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out = kReplacement;
        return 1;
    }
    out = cp;
    return n;
}

// Maps one code point to one code point by fixed offsets, so folding never changes a text's
// length. The two exclusions are the multiplication sign (0xD7) and an unassigned Greek position
// (0x3A2); 0x400 to 0x40F lie 80 below their small letters, not 32.
char32_t foldCase(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0x80)
        return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 32;
    return c;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::size_t utf16Length(std::string_view s)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        i += decodeAt(s, i, cp);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::size_t utf16ToByteOffset(std::string_view s, std::size_t utf16Index)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t n = decodeAt(s, i, cp);
        std::size_t w = cp >= 0x10000 ? 2 : 1;
        // Stops at the character that would run past the index, which gives the rounding down. In
        // "a", U+1F600, "b", index 2 falls inside the emoji: 1 + 2 > 2, so the answer is byte 1;
        // index 3 gives byte 5.
        if (units + w > utf16Index)
            return i;
        units += w;
        i += n;
    }
    return s.size();
}

std::size_t byteOffsetToUtf16(std::string_view s, std::size_t byteOffset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n = decodeAt(s, i, cp);
        // A character counts only once its last byte lies before the offset. With a four-byte
        // character at byte 1, offset 3 stops here (1 + 4 > 3) and offset 5 counts it.
        if (i + n > byteOffset)
            break;
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string utf16Substring(std::string_view s, std::size_t start, std::size_t length)
{
    std::size_t from = utf16ToByteOffset(s, start);
    if (length == npos)
        return std::string(s.substr(from));
    // A sum that wraps round is taken as "to the end". Both ends round down separately, so the
    // result may differ from `length`: in "a", U+1F600, "b", start 1 with length 1 gives "", while
    // start 2 with length 1 gives the whole emoji.
    std::size_t end = utf16ToByteOffset(s, start + length < start ? npos : start + length);
    return std::string(s.substr(from, end - from));
}

std::string utf16Prefix(std::string_view s, std::size_t count)
{
    return std::string(s.substr(0, utf16ToByteOffset(s, count)));
}

std::u16string toUtf16(std::string_view s)
{
    std::u16string out;
    // The byte count is enough room, since no character takes more UTF-16 units than UTF-8 bytes.
    out.reserve(s.size());
    for (char32_t cp : toCodePoints(s)) {
        if (cp >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten: U+1F600
            // becomes 0xF600, then D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c)
{
    // Replacing these values first means that only valid UTF-8 is ever appended, whatever the
    // caller passes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string fromUtf16(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Undoes the split in toUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment steps over the second half, which would otherwise be written again
            // as U+FFFD.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

std::u32string toCodePoints(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        i += decodeAt(s, i, cp);
        out += cp;
    }
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    // Whole answers of the portal pass here (a megabyte and more): the SIMD check reads them at
    // memory speed, with the same rule as decodeAt (no overlong forms, surrogates or code points
    // past U+10FFFF).
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

bool isWhitespaceOrNewline(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t n = decodeAt(s, i, cp);
        // An invalid byte decodes as U+FFFD, which is not white space, so it ends the trim and is
        // kept.
        if (!isWhitespaceOrNewline(cp))
            break;
        i += n;
    }
    return s.substr(i);
}

// Scans forward over the whole text, because decodeAt can only read a character from its first
// byte. `end` stays 0 when there is nothing but white space, which gives an empty view.
std::string_view trimRight(std::string_view s)
{
    std::size_t end = 0;  // end of the last character that is not white space
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n = decodeAt(s, i, cp);
        i += n;
        if (!isWhitespaceOrNewline(cp))
            end = i;
    }
    return s.substr(0, end);
}

std::string trim(std::string_view s) { return std::string(trimRight(trimLeft(s))); }

std::size_t find(std::string_view haystack, std::string_view needle, std::size_t from)
{
    // The standard find would report an empty needle as found at `from`, so it is turned away
    // first; contains therefore answers false for "".
    if (needle.empty() || from > haystack.size())
        return npos;
    auto pos = haystack.find(needle, from);
    return pos == std::string_view::npos ? npos : pos;
}

bool contains(std::string_view haystack, std::string_view needle) { return find(haystack, needle) != npos; }

bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return false;
    // Works on code points so that letters of more than one byte fold as a whole. Invalid bytes
    // all become U+FFFD here, so two different ones match each other.
    std::u32string h = toCodePoints(haystack);
    std::u32string n = toCodePoints(needle);
    for (auto& c : h)
        c = foldCase(c);
    for (auto& c : n)
        c = foldCase(c);
    return h.find(n) != std::u32string::npos;
}

// substr shortens the piece when the text is too short, so a longer prefix simply compares
// unequal. An empty prefix matches every text, unlike an empty needle in contains.
bool hasPrefix(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool hasSuffix(std::string_view s, std::string_view suffix)
{
    // The size test must come first: without it the subtraction would wrap round and substr would
    // throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view s, std::string_view separator)
{
    if (separator.empty())
        return {std::string(s)};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(separator, start);
        // The rest after the last separator is always added, even when empty, so there is one part
        // more than there are separators: "a,,b," gives "a", "", "b" and "".
        if (pos == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return std::string(s);
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(search, start);
        if (pos == std::string_view::npos)
            break;
        out += s.substr(start, pos - start);
        out += replacement;
        // Moves past the whole match, so matches never overlap: replacing "aa" with "b" in "aaa"
        // gives "ba".
        start = pos + search.size();
    }
    out += s.substr(start);
    return out;
}

std::string percentEncodeComponent(std::string_view s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    // The bytes must be unsigned: a negative char would make `c >> 4` a negative index into the
    // digits. A letter of two bytes becomes two escapes, so U+00E9 gives %C3%A9.
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end stays as it is. Decoded output
        // is not read again: "%2541" gives "%41". The result may hold any bytes, valid UTF-8 or
        // not.
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    // Four characters for every three bytes begun: 4 bytes need 8. The zero byte that
    // EVP_EncodeBlock adds after its output falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view textBase64)
{
    std::string clean;
    clean.reserve(textBase64.size());
    for (char c : textBase64) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        clean += c;
    }
    // Padding may only end the text.
    std::size_t firstPad = clean.find('=');
    if (firstPad != std::string::npos && clean.find_first_not_of('=', firstPad) != std::string::npos)
        return std::nullopt;
    std::size_t padding = firstPad == std::string::npos ? 0 : clean.size() - firstPad;
    if (padding > 2)
        return std::nullopt;
    // One character left over carries only six bits, too few for a byte.
    if (clean.size() % 4 == 1)
        return std::nullopt;
    while (clean.size() % 4 != 0) {
        clean += '=';
        ++padding;
    }
    if (clean.empty())
        return std::string();
    std::string out(clean.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace text
