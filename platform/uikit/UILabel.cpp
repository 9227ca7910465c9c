/*
 * Draws one string in a single style, centred vertically in the view. Setters store a value and
 * ask for a redraw, and those that change the measure also drop the cached one. drawRect and
 * drawingReach both place the text through textRectForBounds_limitedToNumberOfLines, so the reach
 * reported matches what is painted.
 */
#include "platform/uikit/UILabel.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Text.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>

void UILabel::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    // Before version 7 a label is opaque white until told otherwise.
    if (UIDevice::currentDevice().systemVersionFloat() < 7)
        setBackgroundColor(UIColor::whiteColor());
}

void UILabel::setText(const std::string& text)
{
    // Setting the same text again keeps the cached measure and asks for no redraw.
    if (text == m_text)
        return;
    m_text = text;
    m_measured = {};
    setNeedsDisplay();
}

void UILabel::setFont(const UIFont& font)
{
    m_font = font;
    m_measured = {};
    setNeedsDisplay();
}

void UILabel::setTextColor(const UIColor& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

CGSize UILabel::sizeThatFits(CGSize size)
{
    if (m_text.empty())
        return {0, 0};
    // A one-line label ignores the offered width and reports its full natural width, so callers
    // must clamp it themselves.
    double width = m_lines == 1 || size.width <= 0 ? gfx::kUnconstrained : size.width;
    auto s = gfx::measureText(m_text, m_font.fontSpec(), {width, gfx::kUnconstrained},
                              static_cast<gfx::LineBreakMode>(m_lineBreakMode), m_lines);
    return {s.width, s.height};
}

CGRect UILabel::textRectForBounds_limitedToNumberOfLines(CGRect bounds, int numberOfLines) const
{
    // The cache key is the size and the line count, so resizing or changing the number of lines
    // needs no explicit reset. The origin is left out because it is applied afterwards. The
    // initial width of -1 matches no ordinary bounds, which forces the first measure.
    if (m_measured.width != bounds.size.width || m_measured.height != bounds.size.height ||
        m_measured.lines != numberOfLines) {
        auto s = gfx::measureText(m_text, m_font.fontSpec(), {bounds.size.width, bounds.size.height},
                                  static_cast<gfx::LineBreakMode>(m_lineBreakMode), numberOfLines);
        m_measured = {bounds.size.width, bounds.size.height, numberOfLines, {s.width, s.height}};
    }
    const CGSize s = m_measured.size;
    CGRect r{bounds.origin, {std::min(s.width, bounds.size.width), s.height}};
    // In bounds 44 high, text 21 high starts floor(23 / 2) = 11 down. Text measured taller than
    // the bounds gets a negative offset and starts above them.
    r.origin.y += std::floor((bounds.size.height - s.height) / 2);
    return r;
}

void UILabel::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || m_text.empty())
        return;
    gfx::TextStyle style;
    style.font = m_font.fontSpec();
    const UIColor& c = m_highlighted ? m_highlightedTextColor : m_textColor;
    // A disabled label keeps its colour but fades: an opaque one is drawn at alpha 0.44.
    double alpha = m_enabled ? c.alpha() : c.alpha() * 0.44;
    style.color = gfx::Color::rgb(c.red(), c.green(), c.blue(), alpha);
    style.alignment = static_cast<gfx::TextAlignment>(m_alignment);
    style.lineBreakMode = static_cast<gfx::LineBreakMode>(m_lineBreakMode);
    style.numberOfLines = m_lines;
    if (m_shadowColor) {
        const UIColor& s = *m_shadowColor;
        style.shadow.color = gfx::Color::rgb(s.red(), s.green(), s.blue(), s.alpha());
        style.shadow.offset = {m_shadowOffset.width, m_shadowOffset.height};
    }
    CGRect b = bounds();
    CGRect textRect = textRectForBounds_limitedToNumberOfLines(b, m_lines);
    // Alignment works across the whole width; only the vertical placement comes from the measure.
    ctx->drawText(
        m_text,
        toGfx({{b.origin.x, textRect.origin.y}, {b.size.width, b.size.height - (textRect.origin.y - b.origin.y)}}),
        style);
}

double UILabel::drawingReach() const
{
    // The measured text where drawRect puts it, widened for the ink of letters that stands past
    // their advance (italics, accents) and for the shadow.
    const CGRect b = bounds();
    const CGRect text = textRectForBounds_limitedToNumberOfLines(b, m_lines);
    // For bounds 20 high and text measured 31 high, the text starts at -6 and ends at 25, so it
    // stands out 6 above and 5 below. The larger, 6, counts; kInkReach makes it 12, and a (0, -1)
    // shadow 13.
    double past = std::max({0.0, CGRectGetMinY(b) - CGRectGetMinY(text), CGRectGetMaxY(text) - CGRectGetMaxY(b),
                            CGRectGetMinX(b) - CGRectGetMinX(text), CGRectGetMaxX(text) - CGRectGetMaxX(b)});
    if (m_shadowColor)
        past += std::max(std::fabs(m_shadowOffset.width), std::fabs(m_shadowOffset.height));
    return past + kInkReach;
}

bool UILabel::addDrawingState(DrawingState& state) const
{
    // Both colours, whichever shows: the labels built on this one draw with the text colour
    // even while highlighted.
    state.add(bounds()).add(std::string_view(m_text)).add(m_font).add(m_textColor).add(m_highlightedTextColor);
    state.add(m_highlighted).add(m_enabled).add(m_alignment).add(m_lines).add(m_lineBreakMode);
    // The offset counts only with a colour, since drawRect ignores it otherwise. Anything new that
    // drawRect reads belongs in this state too.
    state.add(m_shadowColor.has_value());
    if (m_shadowColor)
        state.add(*m_shadowColor).add(m_shadowOffset);
    return true;
}
