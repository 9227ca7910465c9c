/*
 * Wraps an inner text view and keeps the outer view's height matched to the text. The inner view
 * reports edits to the adapter, which passes them on to the outer delegate and has the height
 * measured again. Text, font and line-limit changes lead to refreshHeight too, which clamps the
 * height, switches scrolling and tells the delegate. initWithFrame must run first, since the other
 * methods use the inner view unchecked.
 */
#include "platform/uikit/GrowingTextView.h"

#include <algorithm>
#include <cmath>

class GrowingTextView::Adapter : public UITextViewDelegate {
public:
    explicit Adapter(GrowingTextView* owner) : m_owner(owner) { }
    bool textViewShouldBeginEditing(UITextView*) override
    {
        auto d = m_owner->delegate();
        // With no delegate, editing is allowed.
        return !d || d->growingTextViewShouldBeginEditing(m_owner);
    }
    void textViewDidBeginEditing(UITextView*) override
    {
        if (auto d = m_owner->delegate())
            d->growingTextViewDidBeginEditing(m_owner);
    }
    bool textViewShouldEndEditing(UITextView*) override
    {
        auto d = m_owner->delegate();
        return !d || d->growingTextViewShouldEndEditing(m_owner);
    }
    void textViewDidEndEditing(UITextView*) override
    {
        if (auto d = m_owner->delegate())
            d->growingTextViewDidEndEditing(m_owner);
    }
    bool textView_shouldChangeTextInRange_replacementText(UITextView*, NSRange range, const std::string& text) override
    {
        auto d = m_owner->delegate();
        // A lone line break is put to the return-key question first. A no rejects it at once; a
        // yes still leaves the general change question to be asked.
        if (text == "\n" && d && !d->growingTextViewShouldReturn(m_owner))
            return false;
        return !d || d->growingTextView_shouldChangeTextInRange_replacementText(m_owner, range, text);
    }
    void textViewDidChange(UITextView*) override
    {
        // Resizes first, so the delegate hears of the change with the new height already in place.
        m_owner->refreshHeight();
        if (auto d = m_owner->delegate())
            d->growingTextViewDidChange(m_owner);
    }

private:
    // The view owns the adapter, so it never outlives the view.
    GrowingTextView* m_owner;
};

void GrowingTextView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    m_textView = alloc<UIPlaceHolderTextView>();
    m_textView->initWithFrame({{0, 0}, frame.size});
    m_textView->setFont(UIFont::systemFontOfSize(13));
    m_textView->setScrollEnabled(false);
    m_adapter = std::make_shared<Adapter>(this);
    m_textView->setDelegate(std::static_pointer_cast<UITextViewDelegate>(m_adapter));
    addSubview(m_textView);
    setNeedsLayout();
}

void GrowingTextView::setText(const std::string& text)
{
    m_textView->setText(text);
    refreshHeight();
}

void GrowingTextView::setFont(const UIFont& font)
{
    m_textView->setFont(font);
    refreshHeight();
}

void GrowingTextView::setContentInset(UIEdgeInsets inset)
{
    m_inset = inset;
    setNeedsLayout();
    layoutIfNeeded();
}

void GrowingTextView::setMinNumberOfLines(int lines)
{
    m_minLines = std::max(1, lines);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines)
{
    m_maxLines = std::max(1, lines);
    refreshHeight();
}

double GrowingTextView::heightForLines(int lines) const
{
    double line = UIStringDrawing::sizeWithFont("X", m_textView->font()).height;
    return std::ceil(line * lines + 2 * UITextView::kTextMargin + m_inset.top + m_inset.bottom);
}

void GrowingTextView::refreshHeight()
{
    double textHeight = m_textView->textSize().height + 2 * UITextView::kTextMargin + m_inset.top + m_inset.bottom;
    double minHeight = heightForLines(m_minLines);
    // Raising the maximum to the minimum keeps the clamp bounds in order: a minimum of 5 and a
    // maximum of 3 give a fixed 5 lines.
    double maxHeight = heightForLines(std::max(m_minLines, m_maxLines));
    double height = std::clamp(std::ceil(textHeight), minHeight, maxHeight);
    // Set before the early return, because text can pass the maximum while the height stays the
    // same.
    m_textView->setScrollEnabled(textHeight > maxHeight);
    CGRect f = frame();
    if (height == f.size.height)
        return;
    // Holds the view through the delegate calls, which might drop the last other reference to it.
    auto self = selfAs<GrowingTextView>();
    if (auto d = delegate())
        d->growingTextView_willChangeHeight(this, height);
    setFrame({f.origin, {f.size.width, height}});
    layoutIfNeeded();
    if (auto d = delegate())
        d->growingTextView_didChangeHeight(this, height);
}

void GrowingTextView::layoutSubviews()
{
    CGRect b = bounds();
    // Insets wider than the view give a zero size, not a negative one.
    m_textView->setFrame({{m_inset.left, m_inset.top},
                          {std::max(0.0, b.size.width - m_inset.left - m_inset.right),
                           std::max(0.0, b.size.height - m_inset.top - m_inset.bottom)}});
}
