#pragma once
// A scrolling, multi-line text input. Editing works as in UITextField: the
// delegate is offered every typed change as a replacement of a UTF-16 range
// (textView:shouldChangeTextInRange:replacementText:, "\n" for the return key),
// then hears textViewDidChange:. Setting `text` from code tells nobody. The
// content size follows the text's height within the width.

#include "platform/uikit/NSRange.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UITextInputTraits.h"

#include <memory>
#include <string>

class UITextView;

inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

struct UITextViewDelegate : UIScrollViewDelegate {
    virtual bool textViewShouldBeginEditing(UITextView*) { return true; }
    virtual void textViewDidBeginEditing(UITextView*) { }
    virtual bool textViewShouldEndEditing(UITextView*) { return true; }
    virtual void textViewDidEndEditing(UITextView*) { }
    virtual bool textView_shouldChangeTextInRange_replacementText(UITextView*, NSRange range, const std::string& text)
    {
        (void)range;
        (void)text;
        return true;
    }
    virtual void textViewDidChange(UITextView*) { }
    virtual void textViewDidChangeSelection(UITextView*) { }
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    void initWithFrame(CGRect frame) override;

    const std::string& text() const { return m_text; }
    virtual void setText(const std::string& text);
    const UIFont& font() const { return m_font; }
    virtual void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color)
    {
        m_textColor = color;
        setNeedsDisplay();
    }
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment)
    {
        m_alignment = alignment;
        setNeedsDisplay();
    }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    UIEdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { m_indicatorInsets = insets; }

    std::shared_ptr<UITextViewDelegate> delegate() const { return m_textDelegate.lock(); }
    // The same object is also the scroll delegate.
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate);

    bool isEditing() const { return m_editing; }
    NSRange selectedRange() const { return m_selection; }
    void setSelectedRange(NSRange range);

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // UIKeyInput
    bool hasText() const override { return !m_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    // The text's size laid out in the view's width less the text margins.
    CGSize textSize() const;
    // Space between the content's edges and the text.
    static constexpr double kTextMargin = 8;

protected:
    void boundsSizeDidChange(CGSize oldSize) override;
    // Re-measures the text and sets the content size.
    void updateContentSize();

private:
    bool replace(NSRange range, const std::string& replacement);

    std::string m_text;
    UIFont m_font = UIFont::systemFontOfSize(12);
    UIColor m_textColor = UIColor::blackColor();
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    bool m_editable = true;
    UIEdgeInsets m_indicatorInsets;
    std::weak_ptr<UITextViewDelegate> m_textDelegate;
    bool m_editing = false;
    NSRange m_selection;
};

// A text view that shows a grey placeholder while its text is empty.
class UIPlaceHolderTextView : public UITextView {
public:
    void initWithFrame(CGRect frame) override;
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder)
    {
        m_placeholder = placeholder;
        setNeedsDisplay();
    }
    const UIColor& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const UIColor& color)
    {
        m_placeholderColor = color;
        setNeedsDisplay();
    }
    // Whether the placeholder shows now.
    bool showsPlaceholder() const { return text().empty() && !m_placeholder.empty(); }
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

private:
    std::string m_placeholder;
    UIColor m_placeholderColor = UIColor::lightGrayColor();
};
