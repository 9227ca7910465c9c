#pragma once
// An on/off switch. A tap flips it and sends value-changed; setOn from code sends nothing.

#include "platform/uikit/UIControl.h"

class UISwitch : public UIControl {
public:
    // A frame without a size gets the switch's own 79×27.
    void initWithFrame(CGRect frame) override;

    bool isOn() const { return m_on; }
    void setOn(bool on)
    {
        m_on = on;
        setNeedsDisplay();
    }
    void setOn_animated(bool on, bool animated);
    const UIColor& onTintColor() const { return m_onTint; }
    void setOnTintColor(const UIColor& color)
    {
        m_onTint = color;
        setNeedsDisplay();
    }

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

private:
    bool m_on = false;
    UIColor m_onTint = UIColor::colorWithRed_green_blue_alpha(0, 0.5, 0.95, 1);
};
