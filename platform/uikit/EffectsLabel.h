#pragma once
// A label with richer effects: a blurred shadow and a vertical (or any linear)
// colour gradient across its text, from gradientStartColor at gradientStartPoint
// to gradientEndColor at gradientEndPoint (unit coordinates of the label). Without
// gradient colours it draws like a plain label with the blurred shadow.

#include "platform/uikit/UILabel.h"

#include <optional>

class EffectsLabel : public UILabel {
public:
    double shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(double blur)
    {
        m_shadowBlur = blur;
        setNeedsDisplay();
    }
    const std::optional<UIColor>& gradientStartColor() const { return m_gradientStart; }
    void setGradientStartColor(const UIColor& color)
    {
        m_gradientStart = color;
        setNeedsDisplay();
    }
    const std::optional<UIColor>& gradientEndColor() const { return m_gradientEnd; }
    void setGradientEndColor(const UIColor& color)
    {
        m_gradientEnd = color;
        setNeedsDisplay();
    }
    CGPoint gradientStartPoint() const { return m_startPoint; }
    void setGradientStartPoint(CGPoint point)
    {
        m_startPoint = point;
        setNeedsDisplay();
    }
    CGPoint gradientEndPoint() const { return m_endPoint; }
    void setGradientEndPoint(CGPoint point)
    {
        m_endPoint = point;
        setNeedsDisplay();
    }

    // The text colour at a point of the label (the gradient's, or the text colour).
    UIColor textColorAtPoint(CGPoint point) const;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    // The gradient is drawn in this many horizontal bands.
    static constexpr int kGradientBands = 12;

private:
    double m_shadowBlur = 0;
    std::optional<UIColor> m_gradientStart, m_gradientEnd;
    CGPoint m_startPoint{0.5, 0};
    CGPoint m_endPoint{0.5, 1};
};
