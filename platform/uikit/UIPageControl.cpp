/*
 * Draws a centred row of dots and turns a tap into a step of one page. Drawing and tap handling
 * both use rectForDotAtIndex(), so a subclass with other dot sizes or spacing changes them
 * together.
 */
#include "platform/uikit/UIPageControl.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>

void UIPageControl::initWithFrame(CGRect frame)
{
    UIControl::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
}

void UIPageControl::setNumberOfPages(long pages)
{
    m_pages = std::max(0L, pages);
    // Dropping from 5 pages to 3 moves current page 4 to 2. The inner max keeps the upper bound at
    // 0 when there are no pages.
    m_current = std::clamp(m_current, 0L, std::max(0L, m_pages - 1));
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(long page)
{
    // Set the number of pages first: while it is 0, any page given here becomes 0.
    m_current = std::clamp(page, 0L, std::max(0L, m_pages - 1));
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(long pages) const
{
    if (pages <= 0)
        return {0, 36};
    // There is one gap fewer than dots: 3 pages take 3 * 7 + 2 * 9 = 39 points.
    return {double(pages) * dotDiameter() + double(pages - 1) * dotSpacing(), 36};
}

CGRect UIPageControl::rectForDotAtIndex(long index) const
{
    CGRect b = bounds();
    CGSize all = sizeForNumberOfPages(m_pages);
    double d = dotDiameter();
    // In a width of 100, three dots start at round(30.5) = 31, then 47 and 63.
    double x = std::round((b.size.width - all.width) / 2) + double(index) * (d + dotSpacing());
    return {{x, std::round((b.size.height - d) / 2)}, {d, d}};
}

void UIPageControl::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto self = selfAs<UIPageControl>();
    auto touch = touches.anyObject();
    CGPoint p = touch ? touch->locationInView(this) : CGPoint{};
    bool inside = touch && pointInside_withEvent(p, event);
    UIControl::touchesEnded_withEvent(touches, event);
    if (!inside || !isEnabled() || m_pages <= 1)
        return;
    CGRect dot = rectForDotAtIndex(m_current);
    long page = p.x < CGRectGetMidX(dot) ? m_current - 1 : m_current + 1;
    page = std::clamp(page, 0L, m_pages - 1);
    // A tap past either end changes nothing and sends nothing.
    if (page == m_current)
        return;
    m_current = page;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIPageControl::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !shouldDraw())
        return;
    for (long i = 0; i < m_pages; ++i)
        ctx->fillEllipse(toGfx(rectForDotAtIndex(i)), toGfx(i == m_current ? m_currentColor : m_dotColor));
}

bool UIPageControl::addDrawingState(DrawingState& state) const
{
    // The dots' size and spacing through the calls a styled control answers with its own.
    state.add(bounds()).add(m_pages).add(m_current).add(m_hidesForSinglePage).add(m_dotColor).add(m_currentColor);
    state.add(dotDiameter()).add(dotSpacing());
    return true;
}
