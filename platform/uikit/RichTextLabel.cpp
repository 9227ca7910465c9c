/*
 * Turns a small mark-up language into styled runs and sets them in lines. parse walks the source
 * text once with a stack of styles and fills m_runs and m_plain; it runs again whenever the text,
 * base font, base colour or paragraph replacement changes, since the runs hold finished fonts and
 * colours. layout cuts the runs into pieces that wrap as a whole and gives each a rectangle. Both
 * optimumSize and drawRect call layout afresh, so measuring and drawing follow the same line
 * breaks and no positions are cached.
 */
#include "platform/uikit/RichTextLabel.h"

#include "platform/foundation/Text.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

std::string lower(std::string s)
{
    // The cast matters because std::tolower is undefined for negative values, which the bytes of
    // non-ASCII UTF-8 text can be where char is signed.
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Attributes of a tag body such as `font size=12.5 color="red"`.
std::map<std::string, std::string> attributes(const std::string& body)
{
    // Starts at the first blank after the tag name, so a body without one gives an empty map. The
    // example above yields size → 12.5 and color → red. Names are lowercased and values kept as
    // written; a repeated name keeps its last value.
    std::map<std::string, std::string> out;
    size_t i = body.find_first_of(" \t\n");
    while (i != std::string::npos && i < body.size()) {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
        size_t nameEnd = i;
        while (nameEnd < body.size() && body[nameEnd] != '=' &&
               !std::isspace(static_cast<unsigned char>(body[nameEnd])))
            ++nameEnd;
        std::string name = lower(body.substr(i, nameEnd - i));
        i = nameEnd;
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
        std::string value;
        // Blanks around the equals sign are accepted. A name without one is stored with an empty
        // value.
        if (i < body.size() && body[i] == '=') {
            ++i;
            while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
                ++i;
            if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
                char quote = body[i++];
                // A quoted value may contain blanks. If the closing quote is missing, the value
                // takes the rest of the body and the loop ends.
                size_t end = body.find(quote, i);
                value = body.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? body.size() : end + 1;
            } else {
                size_t end = i;
                while (end < body.size() && !std::isspace(static_cast<unsigned char>(body[end])))
                    ++end;
                value = body.substr(i, end - i);
                i = end;
            }
        }
        if (!name.empty())
            out[name] = value;
    }
    return out;
}

// Runs on text already separated from its tags, so "&lt;b&gt;" comes out as the visible characters
// "<b>" and does not start bold text. Other entities are left as they are.
std::string decodeAngles(std::string_view s) { return text::replaceAll(text::replaceAll(s, "&lt;", "<"), "&gt;", ">"); }

}  // namespace

UIColor RichTextLabel::colorFromMarkup(const std::string& raw)
{
    std::string value = lower(text::trim(raw));
    static const std::map<std::string, UIColor> named = {
        {"red", UIColor::redColor()},
        {"gray", UIColor::grayColor()},
        {"grey", UIColor::grayColor()},
        {"orange", UIColor::orangeColor()},
        {"black", UIColor::blackColor()},
        {"white", UIColor::whiteColor()},
        {"blue", UIColor::blueColor()},
        {"green", UIColor::greenColor()},
        {"yellow", UIColor::yellowColor()},
        {"darkgray", UIColor::darkGrayColor()},
        {"lightgray", UIColor::lightGrayColor()},
    };
    if (auto it = named.find(value); it != named.end())
        return it->second;
    // For "#FF8000" the shifts give 255, 128 and 0, hence red 1, green about 0.5 and blue 0. The
    // end pointer has to reach the terminator, so a value such as "#12G456" is turned down.
    if (value.size() == 7 && value[0] == '#') {
        char* end = nullptr;
        long rgb = std::strtol(value.c_str() + 1, &end, 16);
        if (end && *end == '\0')
            return UIColor::colorWithRed_green_blue_alpha(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                                          (rgb & 0xFF) / 255.0, 1);
    }
    // Clear stands for "no such colour". parse tests for it and keeps the surrounding colour, so
    // an unknown name does not make text invisible.
    return UIColor::clearColor();
}

void RichTextLabel::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

void RichTextLabel::setText(const std::string& text)
{
    m_text = text;
    parse();
}

void RichTextLabel::setFont(const UIFont& font)
{
    m_font = font;
    // Sizes and bold fonts inside the runs derive from the base font, so they have to be worked
    // out again from m_text.
    parse();
}

void RichTextLabel::setTextColor(const UIColor& color)
{
    m_textColor = color;
    parse();
}

void RichTextLabel::setParagraphReplacement(const std::string& replacement)
{
    m_paragraphReplacement = replacement;
    parse();
}

// Rebuilds the runs and the plain text from m_text. Unknown tags vanish but their content stays,
// in the style around them.
void RichTextLabel::parse()
{
    m_runs.clear();
    m_plain.clear();
    struct Style {
        UIFont font;
        UIColor color;
        bool isFont;
    };
    // The bottom entry is the label's own look. It is never popped, so stack.back() is valid even
    // after surplus closing tags.
    std::vector<Style> stack{{m_font, m_textColor, false}};
    auto append = [&](std::string piece) {
        if (piece.empty())
            return;
        m_plain += piece;
        const Style& s = stack.back();
        // Neighbouring pieces of equal look join into one run: "a<i>b</i>" gives a single run
        // "ab", because the i tag changes nothing. Joined text is also wrapped as one, as layout
        // does not build pieces across runs.
        if (!m_runs.empty() && m_runs.back().font == s.font && m_runs.back().color == s.color)
            m_runs.back().text += piece;
        else
            m_runs.push_back({std::move(piece), s.font, s.color});
    };
    const std::string& t = m_text;
    size_t i = 0;
    std::string pending;
    while (i < t.size()) {
        size_t open = t.find('<', i);
        if (open == std::string::npos) {
            pending += t.substr(i);
            break;
        }
        size_t close = t.find('>', open);
        // A tag needs a closing ">" somewhere after it and a letter or slash right after the "<".
        // In "1 < 2<br>" the first "<" is followed by a blank, so it goes into pending as text and
        // the scan resumes behind it.
        bool isTag = close != std::string::npos && open + 1 < t.size() &&
            (std::isalpha(static_cast<unsigned char>(t[open + 1])) || t[open + 1] == '/');
        if (!isTag) {
            pending += t.substr(i, open + 1 - i);
            i = open + 1;
            continue;
        }
        pending += t.substr(i, open - i);
        // Text before the tag is flushed first, so that it gets the style in force before the tag
        // changes the stack.
        append(decodeAngles(pending));
        pending.clear();
        std::string body = t.substr(open + 1, close - open - 1);
        bool closing = !body.empty() && body[0] == '/';
        if (closing)
            body.erase(0, 1);
        // Dropping the trailing slash makes "<br/>" and "<br>" the same name, and keeps the slash
        // out of an unquoted last attribute value.
        if (!body.empty() && body.back() == '/')
            body.pop_back();
        size_t nameEnd = body.find_first_of(" \t\n");
        std::string name = lower(body.substr(0, nameEnd));
        if (name == "br") {
            append("\n");
        } else if (name == "p") {
            append(m_paragraphReplacement);
        } else if (name == "font" || name == "b") {
            if (closing) {
                // Either closing tag pops the innermost style, whichever of the two elements
                // pushed it.
                if (stack.size() > 1)
                    stack.pop_back();
            } else {
                // Begins as a copy of the enclosing style, so nested elements add up: bold inside
                // a size 20 font is bold at 20 points.
                Style s = stack.back();
                if (name == "b") {
                    s.font = UIFont::boldSystemFontOfSize(s.font.pointSize());
                } else {
                    auto attrs = attributes(body);
                    if (auto it = attrs.find("size"); it != attrs.end()) {
                        // atof gives 0 for text that is not a number, and the test then keeps the
                        // inherited size.
                        double size = std::atof(it->second.c_str());
                        if (size > 0)
                            s.font = s.font.fontWithSize(size);
                    }
                    if (auto it = attrs.find("color"); it != attrs.end()) {
                        UIColor c = colorFromMarkup(it->second);
                        if (!c.isClear())
                            s.color = c;
                    }
                }
                // Pushed even when no attribute was usable, so that the matching closing tag has
                // an entry of its own to pop.
                stack.push_back(s);
            }
        }
        i = close + 1;
    }
    append(decodeAngles(pending));
    setNeedsDisplay();
}

// Places pieces from left to right and returns them with the index of their run; the total height
// goes to heightOut unless that is null. The indices hold until the next parse.
std::vector<RichTextLabel::Placed> RichTextLabel::layout(double width, double* heightOut)
{
    std::vector<Placed> placed;
    double x = 0, y = 0, lineHeight = 0;
    size_t lineStart = 0;
    // Ends the line made of the pieces from lineStart on. Their final positions are set here,
    // since the alignment shift and the line height are known only once the line is full.
    auto finishLine = [&] {
        double lineWidth = x;
        // With a width of 100 and a line of 61, centring shifts by floor(19.5) = 19. The line
        // width includes a trailing space. A line wider than the label gives a negative shift,
        // which is raised to 0 below so that its start stays visible.
        double shift = m_alignment == NSTextAlignment::Center ? std::floor((width - lineWidth) / 2)
            : m_alignment == NSTextAlignment::Right           ? width - lineWidth
                                                              : 0;
        for (size_t k = lineStart; k < placed.size(); ++k) {
            placed[k].rect.origin.x += std::max(0.0, shift);
            // Runs of a line share its baseline: smaller text sits lower.
            placed[k].rect.origin.y = y + lineHeight - placed[k].rect.size.height;
        }
        lineStart = placed.size();
        y += lineHeight;
        x = 0;
        lineHeight = 0;
    };
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const Run& run = m_runs[r];
        auto spec = run.font.fontSpec();
        double runLineHeight = gfx::measureText("X", spec).height;
        // Pieces that wrap as a whole: a Latin word with its trailing space, or one other character.
        std::u32string points = text::toCodePoints(run.text);
        size_t k = 0;
        while (k < points.size()) {
            if (points[k] == U'\n') {
                // Gives an empty line the height of its font, so two breaks in a row leave a
                // visible gap.
                lineHeight = std::max(lineHeight, runLineHeight);
                finishLine();
                ++k;
                continue;
            }
            // "Hi 你好" becomes the pieces "Hi ", "你" and "好". Lines can therefore break between any
            // two Chinese characters, but not inside a run of ASCII letters, digits and signs.
            size_t end = k + 1;
            if (points[k] < 0x80 && points[k] != U' ')
                while (end < points.size() && points[end] < 0x80 && points[end] != U' ' && points[end] != U'\n')
                    ++end;
            if (end < points.size() && points[end] == U' ')
                ++end;
            std::string piece;
            for (size_t m = k; m < end; ++m)
                text::appendUtf8(piece, points[m]);
            double w = gfx::measureText(piece, spec).width;
            // At x 80 in a width of 100, a piece of 30 moves to the next line. A piece too wide
            // for a whole line stays where it is when x is 0, which avoids an empty line before
            // it. A width of 0 turns wrapping off.
            if (x > 0 && x + w > width && width > 0)
                finishLine();
            placed.push_back({piece, r, {{x, y}, {w, runLineHeight}}});
            x += w;
            lineHeight = std::max(lineHeight, runLineHeight);
            k = end;
        }
    }
    // Closes the last line if it holds anything. Text that ends in a line break gets no extra
    // empty line.
    if (x > 0 || lineStart < placed.size())
        finishLine();
    if (heightOut)
        *heightOut = y;
    return placed;
}

CGSize RichTextLabel::optimumSize()
{
    double height = 0;
    double width = bounds().size.width;
    auto placed = layout(width, &height);
    double used = 0;
    for (auto& p : placed)
        used = std::max(used, CGRectGetMaxX(p.rect));
    // A label with a width keeps it, even if the lines are shorter; without one, the longest
    // unwrapped line sets the width. Rounding up keeps fractions from being cut off.
    return {std::ceil(width > 0 ? width : used), std::ceil(height)};
}

void RichTextLabel::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    for (auto& p : layout(bounds().size.width, nullptr)) {
        const Run& run = m_runs[p.run];
        gfx::TextStyle style;
        style.font = run.font.fontSpec();
        style.color = toGfx(run.color);
        style.lineBreakMode = gfx::LineBreakMode::Clip;
        // The rectangle is one point wider than the measured text, so that clipping does not fall
        // exactly on the edge of the last character.
        ctx->drawText(p.text, toGfx(CGRect{p.rect.origin, {p.rect.size.width + 1, p.rect.size.height}}), style);
    }
}

bool RichTextLabel::addDrawingState(DrawingState& state) const
{
    // The runs hold all the mark-up leaves: text, font and colour of each stretch.
    state.add(bounds()).add(m_alignment).add(m_runs.size());
    for (const Run& run : m_runs)
        state.add(std::string_view(run.text)).add(run.font).add(run.color);
    return true;
}
