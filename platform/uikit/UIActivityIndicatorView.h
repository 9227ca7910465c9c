#pragma once
// The spinning wheel: twelve spokes whose brightest spoke turns once a second
// while animating (read from the main loop's clock when drawn). It hides when
// stopped unless told otherwise.

#include "platform/uikit/UIView.h"

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    // The frame takes the style's size: 37×37 for the large wheel, 20×20 otherwise.
    void initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style);
    void initWithFrame(CGRect frame) override;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    const UIColor& color() const { return m_color; }
    void setColor(const UIColor& color)
    {
        m_color = color;
        setNeedsDisplay();
    }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    CGSize sizeThatFits(CGSize size) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static CGSize sizeForStyle(UIActivityIndicatorViewStyle style);

private:
    UIActivityIndicatorViewStyle m_style = UIActivityIndicatorViewStyle::White;
    UIColor m_color = UIColor::whiteColor();
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};
