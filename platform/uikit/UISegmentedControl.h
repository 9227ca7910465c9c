#pragma once
// A row of segments, one of which is selected. A tap on another segment selects
// it and sends value-changed (a momentary control sends it for every tap and keeps
// nothing selected); setting the selection from code sends nothing.

#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr long UISegmentedControlNoSegment = -1;
enum class UISegmentedControlStyle { Plain = 0, Bordered = 1, Bar = 2, Bezeled = 3 };

class UISegmentedControl : public UIControl {
public:
    void initWithFrame(CGRect frame) override;
    // Sized 44 points high and 60 points per segment unless a frame is set afterwards.
    void initWithItems(const std::vector<std::string>& items);

    long numberOfSegments() const { return long(m_titles.size()); }
    std::string titleForSegmentAtIndex(long index) const;
    void setTitle_forSegmentAtIndex(const std::string& title, long index);
    void insertSegmentWithTitle_atIndex_animated(const std::string& title, long index, bool animated);
    void removeSegmentAtIndex_animated(long index, bool animated);
    void removeAllSegments();
    void setEnabled_forSegmentAtIndex(bool enabled, long index);
    bool isEnabledForSegmentAtIndex(long index) const;

    long selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(long index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    UISegmentedControlStyle segmentedControlStyle() const { return m_style; }
    void setSegmentedControlStyle(UISegmentedControlStyle style)
    {
        m_style = style;
        setNeedsDisplay();
    }
    const UIColor& tintColor() const { return m_tint; }
    void setTintColor(const UIColor& color)
    {
        m_tint = color;
        setNeedsDisplay();
    }

    void setBackgroundImage_forState_barMetrics(std::shared_ptr<UIImage> image, unsigned state, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImageForState_barMetrics(unsigned state, UIBarMetrics metrics) const;
    void setTitleColor_forState(const UIColor& color, unsigned state)
    {
        m_titleColors[state] = color;
        setNeedsDisplay();
    }
    void setTitleFont(const UIFont& font)
    {
        m_font = font;
        setNeedsDisplay();
    }

    // The segment under x (in the control's bounds), or -1.
    long segmentAtX(double x) const;
    CGRect rectForSegmentAtIndex(long index) const;

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

private:
    std::vector<std::string> m_titles;
    std::vector<bool> m_enabled;
    long m_selected = UISegmentedControlNoSegment;
    bool m_momentary = false;
    UISegmentedControlStyle m_style = UISegmentedControlStyle::Plain;
    UIColor m_tint;
    UIFont m_font = UIFont::boldSystemFontOfSize(13);
    std::map<unsigned, std::shared_ptr<UIImage>> m_backgrounds;
    std::map<unsigned, UIColor> m_titleColors;
};
