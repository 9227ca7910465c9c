#pragma once
// A one-line text input. A tap (or becomeFirstResponder) starts editing when the
// delegate allows it; the keyboard then types into it. Every typed insertion or
// deletion is first offered to the delegate as a replacement of a UTF-16 range
// (textField:shouldChangeCharactersInRange:replacementString:); an accepted
// change updates the text, sends the editing-changed event and posts
// UITextFieldTextDidChangeNotification. Setting `text` from code does neither.
// The return key asks textFieldShouldReturn:, then sends editing-did-end-on-exit;
// the field stays first responder unless the delegate resigns it.

#include "platform/uikit/NSRange.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UITextInputTraits.h"

#include <memory>
#include <string>

class UITextField;

inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

enum class UITextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class UITextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

struct UITextFieldDelegate {
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) { }
    virtual bool textFieldShouldEndEditing(UITextField*) { return true; }
    virtual void textFieldDidEndEditing(UITextField*) { }
    // `range` counts UTF-16 units of the current text.
    virtual bool textField_shouldChangeCharactersInRange_replacementString(UITextField*, NSRange range,
                                                                           const std::string& string)
    {
        (void)range;
        (void)string;
        return true;
    }
    virtual bool textFieldShouldClear(UITextField*) { return true; }
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    void initWithFrame(CGRect frame) override;

    const std::string& text() const { return m_text; }
    // Puts the caret at the end; tells nobody.
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder)
    {
        m_placeholder = placeholder;
        setNeedsDisplay();
    }
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font)
    {
        m_font = font;
        setNeedsDisplay();
    }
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
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style)
    {
        m_borderStyle = style;
        setNeedsDisplay();
    }
    std::shared_ptr<UIImage> background() const { return m_background; }
    void setBackground(std::shared_ptr<UIImage> image)
    {
        m_background = std::move(image);
        setNeedsDisplay();
    }
    UITextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(UITextFieldViewMode mode) { m_clearButtonMode = mode; }
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBegin = clears; }
    // Views inside the field's left and right ends (an icon, a button).
    std::shared_ptr<UIView> leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(UITextFieldViewMode mode)
    {
        m_leftViewMode = mode;
        setNeedsLayout();
    }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    bool isEditing() const { return m_editing; }
    // The selection (or caret, length 0) in UTF-16 units; typing replaces it.
    NSRange selectedRange() const { return m_selection; }
    void setSelectedRange(NSRange range);

    // The clear button's action: asks textFieldShouldClear:, then empties the text
    // as one edit (editing-changed is sent).
    void clearText();

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // UIKeyInput
    bool hasText() const override { return !m_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setSecureTextEntry(bool secure) override;

    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    // Where text is drawn inside the bounds (left view and border taken off).
    CGRect textRectForBounds(CGRect bounds) const;
    // What is shown for the text: the text itself, or a dot per character for secure entry.
    std::string displayedText() const;
    // The dots of secure entry: their width and the distance from one to the next (points).
    static constexpr double kSecretDot = 6, kSecretDotPitch = 9;

private:
    // Offers the edit to the delegate; applies it when allowed. True when applied.
    bool replace(NSRange range, const std::string& replacement);

    std::string m_text;
    std::string m_placeholder;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    UITextBorderStyle m_borderStyle = UITextBorderStyle::None;
    std::shared_ptr<UIImage> m_background;
    UITextFieldViewMode m_clearButtonMode = UITextFieldViewMode::Never;
    bool m_clearsOnBegin = false;
    std::shared_ptr<UIView> m_leftView;
    UITextFieldViewMode m_leftViewMode = UITextFieldViewMode::Never;
    std::weak_ptr<UITextFieldDelegate> m_delegate;
    bool m_editing = false;
    NSRange m_selection;
};
