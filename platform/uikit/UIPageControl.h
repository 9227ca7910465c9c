#pragma once
// A row of page dots. A tap right of the current dot moves one page on, left of
// it one page back, and sends value-changed; setting the page from code sends
// nothing. The current page stays within the number of pages.

#include "platform/uikit/UIControl.h"

class UIPageControl : public UIControl {
public:
    void initWithFrame(CGRect frame) override;

    long numberOfPages() const { return m_pages; }
    void setNumberOfPages(long pages);
    long currentPage() const { return m_current; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides)
    {
        m_hidesForSinglePage = hides;
        setNeedsDisplay();
    }
    const UIColor& pageIndicatorTintColor() const { return m_dotColor; }
    void setPageIndicatorTintColor(const UIColor& color)
    {
        m_dotColor = color;
        setNeedsDisplay();
    }
    const UIColor& currentPageIndicatorTintColor() const { return m_currentColor; }
    void setCurrentPageIndicatorTintColor(const UIColor& color)
    {
        m_currentColor = color;
        setNeedsDisplay();
    }

    virtual CGSize sizeForNumberOfPages(long pages) const;
    // The dot of page i, in the control's bounds.
    virtual CGRect rectForDotAtIndex(long index) const;

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;

protected:
    virtual double dotDiameter() const { return kDotDiameter; }
    virtual double dotSpacing() const { return kDotSpacing; }
    bool shouldDraw() const { return !(m_hidesForSinglePage && m_pages <= 1) && m_pages > 0; }

private:
    long m_pages = 0;
    long m_current = 0;
    bool m_hidesForSinglePage = false;
    UIColor m_dotColor = UIColor::colorWithWhite_alpha(1, 0.3);
    UIColor m_currentColor = UIColor::whiteColor();
};
