/*
 * Checks the text helpers, which keep strings as UTF-8 but count and cut them in UTF-16 units,
 * where a character past U+FFFF takes two. One mixed sample string runs through the length,
 * cutting and conversion tests, so its offsets can be compared between them. The other tests cover
 * trimming, searching and splitting, percent and Base64 encoding, and UTF-8 validity, mostly at
 * the edges: empty input, cut-off sequences and malformed bytes.
 */
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

namespace {

// "a😀b中" : a (1 unit), 😀 (2 units, 4 bytes), b (1), 中 (1, 3 bytes)
const std::string kMixed = "a\xF0\x9F\x98\x80"
                           "b\xE4\xB8\xAD";

TEST(TextUtf16, LengthCountsAstralCharactersTwice)
{
    EXPECT_EQ(text::utf16Length(""), 0u);
    EXPECT_EQ(text::utf16Length("abc"), 3u);
    EXPECT_EQ(text::utf16Length("中文"), 2u);
    // 1 + 2 + 1 + 1 units, although the string has 9 bytes and 4 characters.
    EXPECT_EQ(text::utf16Length(kMixed), 5u);
    EXPECT_EQ(text::utf16Length("\xF0\xA0\x80\x80"), 2u);  // CJK extension B ideograph
    EXPECT_EQ(text::utf16Length("\xff"), 1u);  // a stray byte counts once
}

TEST(TextUtf16, IndexOperations)
{
    struct Case {
        std::size_t start, length;
        std::string expected;
    };
    // Units of the sample: a is 0, the emoji 1 and 2, b 3, 中 4. A start or an end that falls
    // between the emoji's halves moves back to unit 1. So {1, 1} ends at 2, moves to 1 and is
    // empty, while {2, 1} starts at 1 and ends at 3. An end past the text is cut to its length,
    // and a start past it gives an empty text.
    const Case cases[] = {
        {0, 1, "a"},
        {1, 2, "\xF0\x9F\x98\x80"},
        {0, 3, "a\xF0\x9F\x98\x80"},
        {3, 2, "b\xE4\xB8\xAD"},
        {2, 1, "\xF0\x9F\x98\x80"},  // starting on the second half: the whole character
        {1, 1, ""},  // half a character is never cut out
        {2, 2,
         "\xF0\x9F\x98\x80"
         "b"},  // inside the pair: moves back to its start
        {4, 100, "\xE4\xB8\xAD"},
        {9, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::utf16Substring(kMixed, c.start, c.length), c.expected) << c.start << "," << c.length;
    EXPECT_EQ(text::utf16Substring(kMixed, 3), "b\xE4\xB8\xAD");
    EXPECT_EQ(text::utf16Prefix(kMixed, 2), "a");  // the emoji is not split
    EXPECT_EQ(text::utf16Prefix(kMixed, 3), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(text::utf16Prefix(kMixed, 100), kMixed);
    // Three units are the a (1 byte) and the emoji (4 bytes), hence byte 5; the next line goes the
    // other way.
    EXPECT_EQ(text::utf16ToByteOffset(kMixed, 3), 5u);
    EXPECT_EQ(text::byteOffsetToUtf16(kMixed, 5), 3u);
    EXPECT_EQ(text::byteOffsetToUtf16(kMixed, kMixed.size()), 5u);
}

TEST(TextUtf16, LimitOf140KeepsWholeCharacters)
{
    std::string s;
    for (int i = 0; i < 139; ++i)
        s += "字";
    s += "\xF0\x9F\x98\x80";  // units 139 and 140
    EXPECT_EQ(text::utf16Length(s), 141u);
    // The limit falls between the two halves of the emoji, so the whole character goes and 139
    // units remain, one below the limit.
    std::string cut = text::utf16Prefix(s, 140);
    EXPECT_EQ(text::utf16Length(cut), 139u);
    EXPECT_TRUE(text::isValidUtf8(cut));
}

TEST(TextUtf16, ConversionsRoundTrip)
{
    std::u16string units = text::toUtf16(kMixed);
    ASSERT_EQ(units.size(), 5u);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0xDE00);
    EXPECT_EQ(text::fromUtf16(units), kMixed);
    // A lone surrogate (after a shuffle of units) becomes U+FFFD, never invalid UTF-8.
    std::u16string lone = {u'a', 0xDE00, 0xD83D};
    // The halves stand in the wrong order, low before high, so they form no pair and each becomes
    // its own U+FFFD.
    EXPECT_EQ(text::fromUtf16(lone), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextTrim, WhiteSpaceAndLineBreaksIncludingUnicodeSpaces)
{
    // Only the ends are trimmed: the space inside \"a b\" stays, and a text of nothing but spaces
    // becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\r\v\fx\n", "x"},
        {"\xE3\x80\x80中文\xE3\x80\x80", "中文"},  // ideographic space
        {"\xC2\xA0x\xE2\x80\xA8", "x"},  // no-break space, line separator
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(text::trim(in), out);
}

TEST(TextSearch, FindContainsPrefixSplit)
{
    EXPECT_EQ(text::find("abcabc", "c"), 2u);
    // The search starts at 3, but the result still counts from the beginning of the text.
    EXPECT_EQ(text::find("abcabc", "c", 3), 5u);
    EXPECT_EQ(text::find("abc", "C"), text::npos);
    // An empty search text is not found, unlike with std::string::find, which would return 0.
    // contains() follows the same rule.
    EXPECT_EQ(text::find("abc", ""), text::npos);
    EXPECT_TRUE(text::contains("供应信息", "应信"));
    EXPECT_FALSE(text::contains("abc", ""));
    EXPECT_TRUE(text::containsIgnoringCase("Hello World", "wORLD"));
    // Case is ignored beyond ASCII too, for accented and full-width letters.
    EXPECT_TRUE(text::containsIgnoringCase("ÄRGER", "ärg"));
    EXPECT_TRUE(text::containsIgnoringCase("ＡＢＣ", "ｂ"));
    EXPECT_TRUE(text::containsIgnoringCase("茶叶 Tea", "tea"));
    EXPECT_FALSE(text::containsIgnoringCase("abc", "abd"));
    EXPECT_TRUE(text::hasPrefix("http://x", "http://"));
    EXPECT_FALSE(text::hasPrefix("ht", "http"));
    EXPECT_TRUE(text::hasSuffix("a.png", ".png"));

    using V = std::vector<std::string>;
    // Empty pieces are kept, so n separators give n + 1 pieces. An empty text therefore gives one
    // empty piece and not an empty list.
    EXPECT_EQ(text::split("a,b,,c", ","), (V{"a", "b", "", "c"}));
    EXPECT_EQ(text::split("", ","), (V{""}));
    EXPECT_EQ(text::split(",", ","), (V{"", ""}));
    EXPECT_EQ(text::split("a::b", "::"), (V{"a", "b"}));
    // An empty separator splits nothing; the text comes back as the only piece.
    EXPECT_EQ(text::split("ab", ""), (V{"ab"}));
    EXPECT_EQ(text::join(V{"a", "b"}, "/"), "a/b");
    // Inserted text is not searched again: three letters become six, where a fresh search from the
    // start would find no end.
    EXPECT_EQ(text::replaceAll("aaa", "a", "aa"), "aaaaaa");
}

TEST(TextEncoding, PercentEncodingOfOneComponent)
{
    // A space becomes %20 and not \"+\", and the characters that divide a URL are encoded, so a
    // value cannot break out of its component.
    EXPECT_EQ(text::percentEncodeComponent("a b&c=d/e?f"), "a%20b%26c%3Dd%2Fe%3Ff");
    EXPECT_EQ(text::percentEncodeComponent("中"), "%E4%B8%AD");
    EXPECT_EQ(text::percentEncodeComponent("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(text::percentEncodeComponent("+%"), "%2B%25");
    // Decoding leaves \"+\" alone and passes an incomplete escape such as \"%2\" through
    // unchanged.
    EXPECT_EQ(text::percentDecode("%E4%B8%AD+%2"), "中+%2");
}

TEST(TextEncoding, Base64)
{
    // The plain texts run from 0 to 4 bytes to cover each amount of padding. The one with a zero
    // byte needs its length given, or the string would end at that byte; 00 FF splits into the
    // six-bit values 0, 15 and 60, which are A, P and 8.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string("\0\xff", 2), "AP8="},
        {"中文", "5Lit5paH"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(text::base64Encode(plain), encoded);
        EXPECT_EQ(text::base64Decode(encoded).value(), plain);
    }
    EXPECT_EQ(text::base64Decode("Zm9v\nYg==\r\n").value(), "foob");  // line breaks as in key texts
    EXPECT_EQ(text::base64Decode("Zm9vYg").value(), "foob");  // padding missing
    EXPECT_FALSE(text::base64Decode("Zm9v!").has_value());
    // Padding is accepted only at the end.
    EXPECT_FALSE(text::base64Decode("Zm=9v").has_value());
    // A single character carries six bits, too few for one byte.
    EXPECT_FALSE(text::base64Decode("Z").has_value());
}

TEST(TextEncoding, Utf8Validity)
{
    EXPECT_TRUE(text::isValidUtf8(kMixed));
    // A lead byte that announces a second byte, with nothing after it.
    EXPECT_FALSE(text::isValidUtf8("\xC3"));
    EXPECT_FALSE(text::isValidUtf8("\xC0\xAF"));  // overlong "/"
    EXPECT_FALSE(text::isValidUtf8("\xED\xA0\x80"));  // encoded surrogate
    EXPECT_FALSE(text::isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_TRUE(text::isValidUtf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
    // A zero byte is valid UTF-8, so the check must go by the string's size and not stop there.
    EXPECT_TRUE(text::isValidUtf8(std::string("a\0b", 3)));
    // One stray continuation byte between long runs of ASCII: the check must not pass over it when
    // it moves quickly through plain text.
    EXPECT_FALSE(text::isValidUtf8(std::string(100, 'a') + "\x80" + std::string(100, 'b')));
}

}  // namespace
