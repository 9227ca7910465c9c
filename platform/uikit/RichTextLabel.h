#pragma once
// A label for simple mark-up: <font size=… color=…> (sizes in points, colours by
// name such as red, gray and orange, or #RRGGBB), <b>, <br> and <p>. It draws the
// runs with their own sizes and colours, wrapping at its width, and gives back
// the plain text: line breaks for <br>, the paragraph replacement for each
// paragraph tag, every other tag removed, "&lt;" and "&gt;" turned into "<" and
// ">". An unclosed element runs to the end of the text; a "<" that does not open
// a tag stays as it is.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIView.h"

#include <string>
#include <vector>

class RichTextLabel : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    // One stretch of text in one look.
    struct Run {
        std::string text;
        UIFont font;
        UIColor color;
        friend bool operator==(const Run&, const Run&) = default;
    };

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    // The text without mark-up.
    const std::string& plainText() const { return m_plain; }
    const std::vector<Run>& runs() const { return m_runs; }

    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment)
    {
        m_alignment = alignment;
        setNeedsDisplay();
    }
    // What a <p> or </p> becomes in the plain text ("\n" unless set).
    const std::string& paragraphReplacement() const { return m_paragraphReplacement; }
    void setParagraphReplacement(const std::string& replacement);

    // The size the text needs within the label's width.
    CGSize optimumSize();
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    // Reads a colour value of the mark-up; clear when it names no colour.
    static UIColor colorFromMarkup(const std::string& value);

private:
    struct Placed {
        std::string text;
        size_t run;
        CGRect rect;
    };
    void parse();
    std::vector<Placed> layout(double width, double* height);

    std::string m_text, m_plain;
    std::vector<Run> m_runs;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    std::string m_paragraphReplacement = "\n";
};
