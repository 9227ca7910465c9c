/*
 * Paints the page dots in the chosen style and reports what that picture depends on. drawRect asks
 * the base class for the page count, the current page and each dot's rectangle, while dotDiameter
 * gives this class's dot size. In the thumb style the size comes from the pictures and the stored
 * diameter is a fallback.
 */
#include "platform/uikit/StyledPageControl.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>

std::shared_ptr<UIImage> StyledPageControl::thumbImageForIndex(long index) const
{
    if (index == currentPage() && m_selectedThumb)
        return m_selectedThumb;
    // Without a selected picture the current page shows the normal one. The result can be null,
    // and drawRect then leaves that page blank.
    return m_thumb;
}

double StyledPageControl::dotDiameter() const
{
    // The larger width counts: pictures 10 and 14 wide give 14.
    if (m_style == PageControlStyle::ThumbImage && m_thumb)
        return std::max(m_thumb->size().width, m_selectedThumb ? m_selectedThumb->size().width : 0.0);
    return m_diameter;
}

void StyledPageControl::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !shouldDraw())
        return;
    for (long i = 0; i < numberOfPages(); ++i) {
        CGRect r = rectForDotAtIndex(i);
        bool current = i == currentPage();
        switch (m_style) {
        case PageControlStyle::ThumbImage:
            if (auto image = thumbImageForIndex(i)) {
                CGSize s = image->size();
                ctx->drawImage(image->image(),
                               toGfx(CGRect{{CGRectGetMidX(r) - s.width / 2, CGRectGetMidY(r) - s.height / 2}, s}));
            }
            break;
        case PageControlStyle::StrokedCircle:
            // Insetting by half the line width keeps the 1-point ring inside the dot's rectangle.
            ctx->strokeRoundedRect(toGfx(CGRectInset(r, 0.5, 0.5)), r.size.width / 2,
                                   toGfx(current ? m_strokeSelected : m_strokeNormal), 1);
            if (current)
                ctx->fillEllipse(toGfx(r), toGfx(m_coreSelected));
            break;
        case PageControlStyle::WithPageNumber:
        case PageControlStyle::PressedDots:
        case PageControlStyle::Default:
            ctx->fillEllipse(toGfx(r), toGfx(current ? m_coreSelected : m_coreNormal));
            // Pages count from 0, so the first shows "1". An 8-point dot gets a 5.6-point font.
            if (m_style == PageControlStyle::WithPageNumber && current)
                drawTextLine(*ctx, std::to_string(i + 1), r, UIFont::systemFontOfSize(r.size.height * 0.7),
                             UIColor::whiteColor());
            break;
        }
    }
}

bool StyledPageControl::addDrawingState(DrawingState& state) const
{
    // The base class goes first, and its refusal is passed on before any style values are added.
    if (!UIPageControl::addDrawingState(state))
        return false;
    state.add(m_style).add(m_coreNormal).add(m_coreSelected).add(m_strokeNormal).add(m_strokeSelected);
    state.add(m_thumb).add(m_selectedThumb).add(m_diameter).add(m_gap);
    return true;
}
