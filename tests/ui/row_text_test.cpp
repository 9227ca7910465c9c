// What one list row shows of a text that grows it: the first lines and characters, marked "…"
// when cut, never half a character.
#include "ui/RowText.h"

#include <gtest/gtest.h>

namespace {

// Numbers its lines from 1 and puts a break between them; linesOf(2) is "第1行\n第2行". Without a
// trailing break, linesOf(n) + "…" puts the mark straight after the last character shown.
std::string linesOf(int count, bool trailingBreak = false)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "第" + std::to_string(i) + "行" + (i < count || trailingBreak ? "\n" : "");
    return out;
}

TEST(RowText, ARowShowsTheFirstLinesAndCharactersOfItsText)
{
    // Both limits come from the header, so the cases below follow when either one changes.
    const int n = row_text::kMaxLines;
    const std::size_t limit = row_text::kMaxCharacters;
    struct Case {
        const char* name;
        std::string text, shown;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"one line", "好茶，回甘明显", "好茶，回甘明显"},
        {"as many lines as a row shows", linesOf(n), linesOf(n)},
        {"one line more", linesOf(n + 1), linesOf(n) + "…"},
        {"5,000 lines", linesOf(5000, true), linesOf(n) + "…"},
        {"as many characters as a row takes", std::string(limit, 'x'), std::string(limit, 'x')},
        {"one character more", std::string(limit + 1, 'x'), std::string(limit, 'x') + "…"},
        // An emoji counts two units; a cut between its halves leaves it out whole.
        {"a cut inside a character", std::string(limit - 1, 'x') + "🍵", std::string(limit - 1, 'x') + "…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row_text::excerpt(c.text), c.shown) << c.name;
}

TEST(RowText, TheHeightStopsAtTheRowsLines)
{
    const UIFont font = UIFont::systemFontOfSize(15);
    const double line = row_text::height("一", font, 300, NSLineBreakMode::ByWordWrapping);
    const double most = row_text::height(linesOf(row_text::kMaxLines), font, 300, NSLineBreakMode::ByWordWrapping);
    // One line's height times the line count may exceed the real height by up to one point.
    EXPECT_GE(most, line * row_text::kMaxLines - 1);
    EXPECT_EQ(row_text::height(linesOf(5000), font, 300, NSLineBreakMode::ByWordWrapping), most);
    // 100,000 characters without a break: wrapping alone makes the lines here, and the height must
    // stop at the same value.
    std::string huge;
    for (int i = 0; i < 50000; ++i)
        huge += "回甘";
    EXPECT_EQ(row_text::height(huge, font, 300, NSLineBreakMode::ByWordWrapping), most);
    // A run without spaces offers no word boundary, so this case wraps by character and must reach
    // the same limit.
    EXPECT_EQ(row_text::height(std::string(3000, 'x'), font, 300, NSLineBreakMode::ByCharWrapping), most);
}

}  // namespace
