/*
 * Draws a label's text with an optional shadow and an optional linear gradient. The shadow pass
 * comes first; then the text is drawn either once in the plain colour or once per band, clipped to
 * that band and coloured by sampling the gradient at its middle. The digest takes in the same
 * effect settings, so changing one makes the label count as changed.
 */
#include "platform/uikit/EffectsLabel.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>

// Projects the point onto the line from start to end. With the default points and a label 40 high,
// dx is 0, dy is 40 and length is 1600, so y = 10 gives 10 * 40 / 1600 = 0.25, a quarter of the
// way.
UIColor EffectsLabel::textColorAtPoint(CGPoint p) const
{
    if (!m_gradientStart && !m_gradientEnd)
        return textColor();
    // With just one end set, the text colour serves as the other.
    UIColor a = m_gradientStart.value_or(textColor());
    UIColor b = m_gradientEnd.value_or(textColor());
    CGSize size = bounds().size;
    double dx = (m_endPoint.x - m_startPoint.x) * size.width;
    double dy = (m_endPoint.y - m_startPoint.y) * size.height;
    double length = dx * dx + dy * dy;
    // Stays 0, the start colour, when both points coincide or the label has no extent along the
    // line; this avoids dividing by zero.
    double t = 0;
    if (length > 0)
        t = ((p.x - m_startPoint.x * size.width) * dx + (p.y - m_startPoint.y * size.height) * dy) / length;
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return UIColor::colorWithRed_green_blue_alpha(mix(a.red(), b.red()), mix(a.green(), b.green()),
                                                  mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

void EffectsLabel::drawRect(CGRect rect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || text().empty())
        return;
    gfx::TextStyle style;
    style.font = font().fontSpec();
    style.alignment = static_cast<gfx::TextAlignment>(textAlignment());
    style.lineBreakMode = static_cast<gfx::LineBreakMode>(lineBreakMode());
    style.numberOfLines = numberOfLines();
    CGRect b = bounds();
    CGRect textRect = textRectForBounds_limitedToNumberOfLines(b, numberOfLines());
    // From the top of the text down to the label's bottom edge: a label 40 high with its text at
    // 12 leaves 28.
    gfx::Rect where{{b.origin.x, textRect.origin.y}, {b.size.width, b.size.height - (textRect.origin.y - b.origin.y)}};
    if (shadowColor()) {
        // The shadow first, in one piece, so the gradient bands do not cut it.
        gfx::TextStyle solid = style;
        solid.color = toGfx(*shadowColor());
        solid.shadow.color = solid.color;
        solid.shadow.blur = m_shadowBlur;
        ctx->save();
        ctx->translate(shadowOffset().width, shadowOffset().height);
        ctx->drawText(text(), where, solid);
        ctx->restore();
    }
    if (!m_gradientStart && !m_gradientEnd) {
        style.color = toGfx(textColor());
        ctx->drawText(text(), where, style);
        return;
    }
    double top = textRect.origin.y, height = textRect.size.height;
    for (int i = 0; i < kGradientBands; ++i) {
        double y0 = top + height * i / kGradientBands;
        double y1 = top + height * (i + 1) / kGradientBands;
        style.color = toGfx(textColorAtPoint({CGRectGetMidX(b), (y0 + y1) / 2}));
        // Clips accumulate by intersection, so without the save and restore the second band would
        // already have nothing left to draw in.
        ctx->save();
        ctx->clipToRect({{b.origin.x, y0}, {b.size.width, y1 - y0}});
        // The whole text goes into the same rectangle each time, which keeps the glyphs aligned
        // across bands.
        ctx->drawText(text(), where, style);
        ctx->restore();
    }
    (void)rect;
}

bool EffectsLabel::addDrawingState(DrawingState& state) const
{
    if (!UILabel::addDrawingState(state))
        return false;
    state.add(m_shadowBlur).add(m_startPoint).add(m_endPoint);
    // Whether a colour is set goes in before its value, so a lone start colour and an equal lone
    // end colour add different sequences.
    for (const auto* colour : {&m_gradientStart, &m_gradientEnd}) {
        state.add(colour->has_value());
        if (*colour)
            state.add(**colour);
    }
    return true;
}
