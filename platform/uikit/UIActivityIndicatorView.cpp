/*
 * Draws a wheel of twelve spokes that fade with their distance behind a lead spoke. No angle or
 * timer is kept: drawRect works out the lead from the main loop's clock, while starting and
 * stopping only flip m_animating, the hidden flag and the need to redraw.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <cmath>
#include <numbers>

CGSize UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle style)
{
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

// Hidden at first because the wheel begins stopped and hides when stopped by default.
void UIActivityIndicatorView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setHidden(true);
}

void UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style)
{
    initWithFrame({{0, 0}, sizeForStyle(style)});
    setActivityIndicatorViewStyle(style);
}

// Also resets the colour, so a colour of one's own must be set after the style.
void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style)
{
    m_style = style;
    m_color = style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor();
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While spinning the choice is only stored; stopAnimating applies it.
    if (!m_animating)
        setHidden(hides);
}

void UIActivityIndicatorView::startAnimating()
{
    m_animating = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) { return sizeForStyle(m_style); }

void UIActivityIndicatorView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double radius = std::min(b.size.width, b.size.height) / 2;
    double cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
    double lineWidth = std::max(2.0, radius / 4.5);
    // Twelve steps a second: at 2.5 s the count is 30, so spoke 6, at the bottom, leads. When
    // stopped, spoke 0 at the top does.
    int lead = m_animating ? int(std::floor(RunLoop::main().now() * 12)) % 12 : 0;
    for (int i = 0; i < 12; ++i) {
        double angle = 2 * std::numbers::pi * i / 12 - std::numbers::pi / 2;
        // Steps since spoke i led; adding 12 keeps it from going negative. Lead 2 and spoke 5 give
        // 9, an opacity factor of 1 - 9/14, about 0.36. The oldest, 11, still keeps about 0.21.
        int age = (lead - i + 12) % 12;
        UIColor c = m_color.colorWithAlphaComponent(m_color.alpha() * (1 - age / 14.0));
        gfx::Point from{cx + std::cos(angle) * radius * 0.5, cy + std::sin(angle) * radius * 0.5};
        gfx::Point to{cx + std::cos(angle) * (radius - lineWidth / 2), cy + std::sin(angle) * (radius - lineWidth / 2)};
        ctx->strokeLine(from, to, toGfx(c), lineWidth);
    }
}

bool UIActivityIndicatorView::addDrawingState(DrawingState& state) const
{
    // While it spins, the bright spoke follows the clock.
    if (m_animating)
        return false;
    state.add(bounds()).add(m_color);
    return true;
}
