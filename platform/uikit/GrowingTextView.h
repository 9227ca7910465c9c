#pragma once
// A text input that grows with its text between a minimum and a maximum number of
// lines (the comment bar's field). Before its height changes it tells the
// delegate growingTextView:willChangeHeight: with the new height, so the owner
// can move itself (the comment bar keeps its bottom edge and grows upwards);
// beyond the maximum the inner text view scrolls. The inner text view sits inside
// the content inset and is reachable for styling.

#include "platform/uikit/UITextView.h"

#include <memory>
#include <string>

class GrowingTextView;

struct GrowingTextViewDelegate {
    virtual ~GrowingTextViewDelegate() = default;
    virtual bool growingTextViewShouldBeginEditing(GrowingTextView*) { return true; }
    virtual void growingTextViewDidBeginEditing(GrowingTextView*) { }
    virtual bool growingTextViewShouldEndEditing(GrowingTextView*) { return true; }
    virtual void growingTextViewDidEndEditing(GrowingTextView*) { }
    virtual bool growingTextView_shouldChangeTextInRange_replacementText(GrowingTextView*, NSRange range,
                                                                         const std::string& text)
    {
        (void)range;
        (void)text;
        return true;
    }
    virtual void growingTextViewDidChange(GrowingTextView*) { }
    virtual void growingTextView_willChangeHeight(GrowingTextView*, double height) { (void)height; }
    virtual void growingTextView_didChangeHeight(GrowingTextView*, double height) { (void)height; }
    // Answering no keeps the return key from inserting a line break.
    virtual bool growingTextViewShouldReturn(GrowingTextView*) { return true; }
};

class GrowingTextView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIPlaceHolderTextView> internalTextView() const { return m_textView; }
    const std::string& text() const { return m_textView->text(); }
    void setText(const std::string& text);
    const UIFont& font() const { return m_textView->font(); }
    void setFont(const UIFont& font);
    const std::string& placeholder() const { return m_textView->placeholder(); }
    void setPlaceholder(const std::string& placeholder) { m_textView->setPlaceholder(placeholder); }
    const UIColor& placeholderColor() const { return m_textView->placeholderColor(); }
    void setPlaceholderColor(const UIColor& color) { m_textView->setPlaceholderColor(color); }
    UIEdgeInsets contentInset() const { return m_inset; }
    void setContentInset(UIEdgeInsets inset);
    int minNumberOfLines() const { return m_minLines; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return m_maxLines; }
    void setMaxNumberOfLines(int lines);
    UIReturnKeyType returnKeyType() const { return m_textView->returnKeyType(); }
    void setReturnKeyType(UIReturnKeyType type) { m_textView->setReturnKeyType(type); }

    std::shared_ptr<GrowingTextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<GrowingTextViewDelegate> delegate) { m_delegate = std::move(delegate); }

    bool becomeFirstResponder() override { return m_textView->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_textView->resignFirstResponder(); }
    bool isFirstResponder() const { return m_textView->isFirstResponder(); }

    // The height the view takes for `lines` lines of its font, insets included.
    double heightForLines(int lines) const;
    // Re-measures the text and grows or shrinks (the delegate hears will-change first).
    void refreshHeight();

    void layoutSubviews() override;

private:
    class Adapter;
    friend class Adapter;

    std::shared_ptr<UIPlaceHolderTextView> m_textView;
    std::shared_ptr<Adapter> m_adapter;
    std::weak_ptr<GrowingTextViewDelegate> m_delegate;
    UIEdgeInsets m_inset;
    int m_minLines = 1;
    int m_maxLines = 3;
};
