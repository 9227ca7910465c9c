/*
 * Tests the in-place text edits: repeated replacement, cuts at a marker or an index, and insertion
 * around a marker. Repeated replacement is checked three ways, by fixed cases, by agreement with a
 * plain reference loop on random texts, and by a long cascade.
 */
#include "data/ReplacingOccurencesOfString.h"

#include <gtest/gtest.h>

#include <random>

using namespace ReplacingOccurencesOfString;

namespace {

// The rule as written: replace the leftmost occurrence, search again from the start.
std::string naiveRepeatingReplace(std::string text, const std::string& search, const std::string& replacement)
{
    // An empty search is found at position 0 every time, so the loop below would never end.
    if (search.empty())
        return text;
    // Starting again from the front finds matches that a replacement has just formed: "&amp;amp;"
    // becomes "&amp;" and then "&".
    for (std::size_t p; (p = text.find(search)) != std::string::npos;)
        text.replace(p, search.size(), replacement);
    return text;
}

}  // namespace

TEST(RepeatingReplacement, Cases)
{
    // The cases include matches formed by joining: taking "null" out of "nunullll" leaves "null",
    // which goes as well.
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"&amp;amp;", "&amp;", "&", "&"},
        {"a&amp;amp;amp;b&amp;lt;", "&amp;", "&", "a&b&lt;"},
        {"{\"a\":,\"b\":}", ":,", ":\\\"\\\",", "{\"a\":\\\"\\\",\"b\":}"},
        {"nullnull", "null", "", ""},
        {"nunullll", "null", "", ""},
        {"Nullarbor", "null", "", "Nullarbor"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"aaa", "aa", "a", "a"},
        {"中文&gt;中文", "&gt;", ">", "中文>中文"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        replaceOccurrencesOfString_withString(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.search;
    }
}

TEST(RepeatingReplacement, MatchesSearchingFromTheStartOnRandomTexts)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    const std::pair<std::string, std::string> pairs[] = {
        {"&amp;", "&"}, {"ab", "a"}, {"aba", "b"}, {"aa", "ba"}, {"ab", "bb"}, {"abc", "cab"}, {"a", ""}, {"ba", "abb"},
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Lengths run from 0 to 23, so the empty text is covered. The small alphabet below is made
        // of letters from the searches, which makes whole and partial matches frequent.
        int length = rng() % 24;
        for (int i = 0; i < length; ++i)
            text += "ab&mpc;"[rng() % 7];
        for (const auto& [search, replacement] : pairs) {
            if (replacement.find(search) != std::string::npos)
                continue;
            // "aa"->"ba" and friends can grow without end only if the
            // replacement holds the search; these do not.
            std::string fast = text;
            // Each pair works on its own copy, so both methods start from the same text.
            replaceOccurrencesOfString_withString(fast, search, replacement);
            ASSERT_EQ(fast, naiveRepeatingReplace(text, search, replacement)) << text << " " << search;
        }
    }
}

TEST(RepeatingReplacement, IsLinearOnLongCascades)
{
    // 200,000 nested "&amp;" collapse in one pass; searching from the start
    // after each of them would take minutes.
    std::string text = "&";
    for (int i = 0; i < 200000; ++i)
        text += "amp;";
    replaceOccurrencesOfString_withString(text, "&amp;", "&");
    EXPECT_EQ(text, "&");
}

TEST(MarkerCuts, Cases)
{
    using Op = void (*)(std::string&, std::string_view);
    // To and From count the marker as part of the piece they name, while Before and After leave it
    // out: on "x<p>y", deleteToString gives "y" but deleteBeforeString gives "<p>y". The first
    // marker decides, and a text without one stays as it was.
    struct Case {
        Op op;
        const char* text;
        const char* marker;
        const char* expected;
    };
    const Case cases[] = {
        {remainAfterString, "a|b|c", "|", "b|c"},     {remainBeforeString, "a|b|c", "|", "a"},
        {remainFromString, "a|b|c", "|", "|b|c"},     {remainToString, "a|b|c", "|", "a|"},
        {remainToString, "abc|", "|", "abc|"},  // marker at the end: unchanged, logged
        {deleteToString, "x<p>y", "<p>", "y"},        {deleteFromString, "x<p>y", "<p>", "x"},
        {deleteBeforeString, "x<p>y", "<p>", "<p>y"}, {deleteAfterString, "x<p>y", "<p>", "x<p>"},
        {remainAfterString, "abc", "|", "abc"},       {remainBeforeString, "中文|x", "|", "中文"},
        {remainBeforeString, "|x", "|", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        c.op(text, c.marker);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.marker;
    }
}

TEST(IndexCuts, CountUtf16UnitsAndIgnoreOutOfRange)
{
    std::string text = "ab😀c";  // the emoji counts two units
    // The text has five units, numbered 0 to 4, so index 5 is out of range and nothing is cut.
    deleteCharactersFromIndex(text, 5);
    EXPECT_EQ(text, "ab😀c");
    // The emoji takes units 2 and 3, so index 4 is the "c".
    deleteCharactersFromIndex(text, 4);
    EXPECT_EQ(text, "ab😀");
    deleteCharactersFromIndex(text, 0);
    EXPECT_EQ(text, "");
    // In an empty text even index 0 is out of range.
    deleteCharactersFromIndex(text, 0);
    EXPECT_EQ(text, "");

    std::string other = "abcdef";
    // The character at the index goes too: index 1 drops "a" and "b".
    remainCharactersToIndex(other, 1);
    EXPECT_EQ(other, "cdef");
    remainCharactersToIndex(other, 4);
    EXPECT_EQ(other, "cdef");
}

TEST(InsertAroundMarker, InsertedTextsAreNotSearchedAgain)
{
    std::string text = "aa";
    // The inserted text comes before the marker in the arguments: "b" goes after each "a".
    insertString_afterOccurencesOfString(text, "b", "a");
    EXPECT_EQ(text, "abab");
    text = "aa";
    // The inserted text equals the marker here. Searching it again would never end; each original
    // "a" gets one insertion, making four.
    insertString_beforeOccurencesOfString(text, "a", "a");
    EXPECT_EQ(text, "aaaa");
    text = "xyz";
    insertString_beforeOccurencesOfString(text, "-", "q");
    EXPECT_EQ(text, "xyz");
}
