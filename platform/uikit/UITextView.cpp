/*
 * Runs a scrolling, multi-line text input and a variant that draws a placeholder. A change of
 * text, font or width measures the wrapped text again into the scroll view's content size, whose
 * width drawRect also wraps to. While m_editing is set, typing and deleting go through replace,
 * where the delegate can refuse them. The variant draws after the base class and adds to its
 * drawing state.
 */
#include "platform/uikit/UITextView.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIKeyboard.h"

#include <algorithm>

void UITextView::initWithFrame(CGRect frame)
{
    UIScrollView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(true);
    updateContentSize();
}

// One object serves as text delegate and, by conversion, as scroll view delegate, so both are set
// together. An expired pointer locks to null and leaves the scroll view with none.
void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> delegate)
{
    m_textDelegate = delegate;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
}

void UITextView::setText(const std::string& text)
{
    m_text = text;
    m_selection = {text::utf16Length(m_text), 0};
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setFont(const UIFont& font)
{
    m_font = font;
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

// The range is clamped before it is compared, so a request that ends up at the present selection
// tells nobody. The delegate hears of a change only while editing.
void UITextView::setSelectedRange(NSRange range)
{
    range = clampRangeToText(m_text, range);
    if (range == m_selection)
        return;
    m_selection = range;
    auto self = selfAs<UITextView>();
    if (auto d = delegate(); d && m_editing)
        d->textViewDidChangeSelection(this);
}

// Measures at the width drawRect wraps to; if the two differed, the content height would not fit
// the drawn lines. "ab\n" is measured as "ab\n ", so that its second line counts.
CGSize UITextView::textSize() const
{
    double width = std::max(0.0, bounds().size.width - 2 * kTextMargin);
    // An empty text (or one ending in a line break) still has a line for the caret.
    std::string measured = m_text.empty() || m_text.back() == '\n' ? m_text + " " : m_text;
    return UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(measured, m_font, {width, CGFLOAT_MAX_SIZE},
                                                                         NSLineBreakMode::ByWordWrapping);
}

void UITextView::updateContentSize() { setContentSize({bounds().size.width, textSize().height + 2 * kTextMargin}); }

void UITextView::boundsSizeDidChange(CGSize oldSize)
{
    UIScrollView::boundsSizeDidChange(oldSize);
    // Only a new width changes the wrapping, so a change of height alone is skipped unless the
    // content height is still zero.
    if (oldSize.width != bounds().size.width || contentSize().height == 0)
        updateContentSize();
}

bool UITextView::canBecomeFirstResponder() const { return m_editable && window() != nullptr; }

bool UITextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto self = selfAs<UITextView>();
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(this))
        return false;
    auto& keyboard = UIKeyboard::sharedKeyboard();
    if (!keyboard.takeFirstResponder([this] { return UIScrollView::becomeFirstResponder(); }))
        return false;
    m_editing = true;
    if (auto d = delegate())
        d->textViewDidBeginEditing(this);
    // The delegate may have resigned the view in its did-begin call, so the keyboard is told only
    // if focus still holds.
    if (isFirstResponder())
        keyboard.inputDidBeginEditing(*this);
    return true;
}

bool UITextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto self = selfAs<UITextView>();
    if (auto d = delegate(); d && !d->textViewShouldEndEditing(this))
        return false;
    UIScrollView::resignFirstResponder();
    m_editing = false;
    if (auto d = delegate())
        d->textViewDidEndEditing(this);
    UIKeyboard::sharedKeyboard().inputDidEndEditing();
    return true;
}

// Text, caret, content size and offset are settled before the delegate, and then the notification,
// report the change, so their handlers see the finished edit.
bool UITextView::replace(NSRange range, const std::string& replacement)
{
    auto self = selfAs<UITextView>();
    if (auto d = delegate(); d && !d->textView_shouldChangeTextInRange_replacementText(this, range, replacement))
        return false;
    m_text = stringByReplacingCharactersInRange_withString(m_text, range, replacement);
    m_selection = {std::min(range.location + text::utf16Length(replacement), text::utf16Length(m_text)), 0};
    // Sizing comes before scrolling, so that the furthest offset is taken from the new content. If
    // that offset lies below the minimum, the max picks the minimum.
    updateContentSize();
    // Keep the caret (at the end, where typing usually happens) in sight.
    if (m_selection.location == text::utf16Length(m_text))
        setContentOffset({contentOffset().x, std::max(minimumContentOffset().y, maximumContentOffset().y)});
    setNeedsDisplay();
    if (auto d = delegate())
        d->textViewDidChange(this);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(UITextViewTextDidChangeNotification,
                                                                               this);
    return true;
}

// A line break goes in like other text; there is no return-key step here.
void UITextView::insertText(const std::string& typed)
{
    if (m_editing)
        replace(m_selection, typed);
}

void UITextView::deleteBackward()
{
    if (!m_editing)
        return;
    NSRange range = rangeForDeleteBackward(m_text, m_selection);
    if (range.length > 0)
        replace(range, "");
}

void UITextView::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto self = selfAs<UITextView>();
    UIScrollView::touchesEnded_withEvent(touches, event);
    if (!isDragging() && m_editable)
        becomeFirstResponder();
}

void UITextView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || m_text.empty())
        return;
    gfx::TextStyle style;
    style.font = m_font.fontSpec();
    style.color = toGfx(m_textColor);
    // The cast holds only while both alignment enums number their cases alike.
    style.alignment = static_cast<gfx::TextAlignment>(m_alignment);
    style.lineBreakMode = gfx::LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    CGSize size = contentSize();
    ctx->drawText(m_text,
                  {{kTextMargin, kTextMargin}, {std::max(0.0, size.width - 2 * kTextMargin), gfx::kUnconstrained}},
                  style);
}

void UIPlaceHolderTextView::initWithFrame(CGRect frame) { UITextView::initWithFrame(frame); }

// The base class draws nothing for an empty text, so the placeholder is drawn here, after it. Its
// height is not measured into the content size.
void UIPlaceHolderTextView::drawRect(CGRect rect)
{
    UITextView::drawRect(rect);
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !showsPlaceholder())
        return;
    gfx::TextStyle style;
    style.font = font().fontSpec();
    style.color = toGfx(m_placeholderColor);
    style.alignment = static_cast<gfx::TextAlignment>(textAlignment());
    style.lineBreakMode = gfx::LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    double width = std::max(0.0, bounds().size.width - 2 * kTextMargin);
    ctx->drawText(placeholder(), {{kTextMargin, kTextMargin}, {width, gfx::kUnconstrained}}, style);
}

bool UITextView::addDrawingState(DrawingState& state) const
{
    // The text lies in content coordinates, as wide as the content; the scroll offset moves it as
    // the bounds' origin, which the renderer counts.
    state.add(std::string_view(m_text)).add(m_font).add(m_textColor).add(m_alignment).add(contentSize().width);
    return true;
}

// The placeholder counts only while it shows, so changing a hidden one leaves the state as it was.
// The bounds are added because it wraps to their width, not to the content's.
bool UIPlaceHolderTextView::addDrawingState(DrawingState& state) const
{
    if (!UITextView::addDrawingState(state))
        return false;
    state.add(showsPlaceholder());
    if (showsPlaceholder())
        state.add(bounds()).add(std::string_view(m_placeholder)).add(m_placeholderColor);
    return true;
}
