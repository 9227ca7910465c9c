#pragma once
// A text label. It draws its text vertically centred in its bounds with the drawing
// layer's engine (the same one that measures it); it takes no touches by default.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIView.h"

#include <optional>
#include <string>

class UILabel : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color);
    const UIColor& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const UIColor& color)
    {
        m_highlightedTextColor = color;
        setNeedsDisplay();
    }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        setNeedsDisplay();
    }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled)
    {
        m_enabled = enabled;
        setNeedsDisplay();
    }
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment)
    {
        m_alignment = alignment;
        setNeedsDisplay();
    }
    // 0 means as many lines as fit.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines)
    {
        m_lines = lines;
        setNeedsDisplay();
    }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode)
    {
        m_lineBreakMode = mode;
        m_measured = {};
        setNeedsDisplay();
    }
    // No shadow until a colour is set; the offset defaults to (0, -1).
    const std::optional<UIColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const UIColor& color)
    {
        m_shadowColor = color;
        setNeedsDisplay();
    }
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset)
    {
        m_shadowOffset = offset;
        setNeedsDisplay();
    }
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { m_adjusts = adjusts; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size; }

    // The text's size within `size` by the label's lines and break mode (0 width: unconstrained).
    CGSize sizeThatFits(CGSize size) override;
    // Where the text is drawn inside `bounds`: its measured size, vertically centred.
    CGRect textRectForBounds_limitedToNumberOfLines(CGRect bounds, int numberOfLines) const;
    void drawRect(CGRect rect) override;
    double drawingReach() const override;
    // How far the ink of letters may stand past the lines measured for them (points).
    static constexpr double kInkReach = 6;
    bool addDrawingState(DrawingState& state) const override;

private:
    std::string m_text;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    UIColor m_highlightedTextColor = UIColor::whiteColor();
    bool m_highlighted = false;
    bool m_enabled = true;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    int m_lines = 1;
    NSLineBreakMode m_lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    std::optional<UIColor> m_shadowColor;
    CGSize m_shadowOffset{0, -1};
    bool m_adjusts = false;
    double m_minimumFontSize = 0;
    // The last measure of the text in textRectForBounds: a label is drawn frame after frame at the
    // same size, and measuring again meant building and looking up the text's whole key each time.
    // Forgotten when the text, font or break mode changes.
    struct Measured {
        double width = -1, height = -1;
        int lines = 0;
        CGSize size;
    };
    mutable Measured m_measured;
};
