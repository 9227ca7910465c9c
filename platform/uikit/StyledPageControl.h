/*
 * Declares a page control whose look is a set of stored values: style, colours, pictures, diameter
 * and gap. Each setter stores its value and asks for a redraw, so they can be called in any order.
 * Size and gap reach the base class through the two protected overrides.
 */
#pragma once
// Page dots with a chosen look: plain dots in two colours, stroked circles,
// pressed dots, numbered dots, or thumb images (one picture for the pages, one
// for the current page). Paging works as in UIPageControl.

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIPageControl.h"

#include <memory>

// PressedDots is painted just like Default: filled dots in the two core colours.
enum class PageControlStyle { Default = 0, StrokedCircle = 1, PressedDots = 2, WithPageNumber = 3, ThumbImage = 4 };

class StyledPageControl : public UIPageControl {
public:
    PageControlStyle pageControlStyle() const { return m_style; }
    void setPageControlStyle(PageControlStyle style)
    {
        m_style = style;
        setNeedsDisplay();
    }
    const UIColor& coreNormalColor() const { return m_coreNormal; }
    void setCoreNormalColor(const UIColor& color)
    {
        m_coreNormal = color;
        setNeedsDisplay();
    }
    // Also fills the current page's dot in the stroked circle style; the normal core colour is not
    // used there.
    const UIColor& coreSelectedColor() const { return m_coreSelected; }
    void setCoreSelectedColor(const UIColor& color)
    {
        m_coreSelected = color;
        setNeedsDisplay();
    }
    // The two stroke colours matter in the StrokedCircle style alone.
    const UIColor& strokeNormalColor() const { return m_strokeNormal; }
    void setStrokeNormalColor(const UIColor& color)
    {
        m_strokeNormal = color;
        setNeedsDisplay();
    }
    const UIColor& strokeSelectedColor() const { return m_strokeSelected; }
    void setStrokeSelectedColor(const UIColor& color)
    {
        m_strokeSelected = color;
        setNeedsDisplay();
    }
    std::shared_ptr<UIImage> thumbImage() const { return m_thumb; }
    // The picture is shared, not copied. It also sets the dot size in the thumb style, so the dots
    // may move when it changes.
    void setThumbImage(std::shared_ptr<UIImage> image)
    {
        m_thumb = std::move(image);
        setNeedsDisplay();
    }
    std::shared_ptr<UIImage> selectedThumbImage() const { return m_selectedThumb; }
    void setSelectedThumbImage(std::shared_ptr<UIImage> image)
    {
        m_selectedThumb = std::move(image);
        setNeedsDisplay();
    }
    double diameter() const { return m_diameter; }
    // Has no effect in the ThumbImage style once a normal picture is set, because the picture
    // widths take over.
    void setDiameter(double diameter)
    {
        m_diameter = diameter;
        setNeedsDisplay();
    }
    double gapWidth() const { return m_gap; }
    void setGapWidth(double gap)
    {
        m_gap = gap;
        setNeedsDisplay();
    }

    // The picture page i shows in the thumb-image style (the selected one for the current page).
    std::shared_ptr<UIImage> thumbImageForIndex(long index) const;

    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

protected:
    double dotDiameter() const override;
    double dotSpacing() const override { return m_gap; }

private:
    PageControlStyle m_style = PageControlStyle::Default;
    // On the white scale 1 is white, so the current page's 0.6 is the darker grey and stands out
    // from the others at 0.8.
    UIColor m_coreNormal = UIColor::colorWithWhite_alpha(0.8, 1);
    UIColor m_coreSelected = UIColor::colorWithWhite_alpha(0.6, 1);
    UIColor m_strokeNormal = UIColor::colorWithWhite_alpha(0.8, 1);
    UIColor m_strokeSelected = UIColor::colorWithWhite_alpha(0.6, 1);
    std::shared_ptr<UIImage> m_thumb, m_selectedThumb;
    double m_diameter = 8;
    double m_gap = 10;
};
