/*
 * Runs a one-line text input from focus to drawing. Gaining first responder sets m_editing,
 * without which insertText and deleteBackward do nothing; both then go through replace, where the
 * delegate can refuse the edit. Setting the text from code and clearing it go past replace. Each
 * path that changes m_text also resets m_selection, which counts UTF-16 units of that text. Layout
 * decides whether the left view shows, and drawing takes its room off the text's rectangle.
 */
#include "platform/uikit/UITextField.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIKeyboard.h"

#include <algorithm>

void UITextField::initWithFrame(CGRect frame)
{
    UIControl::initWithFrame(frame);
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
}

// The caret counts UTF-16 units, not bytes: after "a😀", five bytes long, it stands at 3. It is
// measured from the new text, so the assignment comes first.
void UITextField::setText(const std::string& text)
{
    m_text = text;
    m_selection = {text::utf16Length(m_text), 0};
    setNeedsDisplay();
}

void UITextField::setSelectedRange(NSRange range)
{
    range = clampRangeToText(m_text, range);
    m_selection = range;
}

void UITextField::setLeftView(std::shared_ptr<UIView> view)
{
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void UITextField::setSecureTextEntry(bool secure)
{
    UIKeyInput::setSecureTextEntry(secure);
    setNeedsDisplay();
}

bool UITextField::canBecomeFirstResponder() const
{
    // A field off screen has no keyboard to type with.
    return isEnabled() && window() != nullptr;
}

// The delegate is asked first, then focus is taken, and only then is m_editing set and anyone
// told. A refusal at either of the first two steps returns before this method touches the text or
// the selection.
bool UITextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto self = selfAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(this))
        return false;
    auto& keyboard = UIKeyboard::sharedKeyboard();
    if (!keyboard.takeFirstResponder([this] { return UIControl::becomeFirstResponder(); }))
        return false;
    m_editing = true;
    // Clearing goes through setText, so neither the editing-changed event nor the notification is
    // sent for it.
    if (m_clearsOnBegin && !m_text.empty())
        setText("");
    m_selection = {text::utf16Length(m_text), 0};
    if (auto d = delegate())
        d->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    setNeedsDisplay();
    // The delegate or an action may have resigned the field by now, so focus is checked again
    // before the keyboard is told. The result is true either way.
    if (isFirstResponder())
        keyboard.inputDidBeginEditing(*this);
    return true;
}

// A refusal by the delegate keeps both focus and m_editing. Otherwise m_editing is cleared before
// the delegate and the actions are told, so isEditing() is already false in their handlers.
bool UITextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto self = selfAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(this))
        return false;
    UIControl::resignFirstResponder();
    m_editing = false;
    if (auto d = delegate())
        d->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    setNeedsDisplay();
    UIKeyboard::sharedKeyboard().inputDidEndEditing();
    return true;
}

// The delegate is asked while the old text is still in place; the event and the notification go
// out once the new text and caret are set. Replacing {1, 3} of "hello" with "ey" gives "heyo" and
// a caret at 1 + 2 = 3.
bool UITextField::replace(NSRange range, const std::string& replacement)
{
    auto self = selfAs<UITextField>();
    if (auto d = delegate();
        d && !d->textField_shouldChangeCharactersInRange_replacementString(this, range, replacement))
        return false;
    m_text = stringByReplacingCharactersInRange_withString(m_text, range, replacement);
    m_selection = {std::min(range.location + text::utf16Length(replacement), text::utf16Length(m_text)), 0};
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(UITextFieldTextDidChangeNotification,
                                                                               this);
    return true;
}

void UITextField::insertText(const std::string& typed)
{
    if (!m_editing)
        return;
    // Only a lone line break counts as the return key, and it leaves the text alone.
    if (typed == "\n") {
        auto self = selfAs<UITextField>();
        auto d = delegate();
        if (!d || d->textFieldShouldReturn(this))
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        return;
    }
    // A field is one line: line breaks in a committed phrase become nothing.
    replace(m_selection, text::replaceAll(typed, "\n", ""));
}

void UITextField::deleteBackward()
{
    if (!m_editing)
        return;
    NSRange range = rangeForDeleteBackward(m_text, m_selection);
    if (range.length == 0)
        return;
    replace(range, "");
}

// Works without m_editing. The delegate is asked even when the text is already empty, but then
// nothing is sent. The edit bypasses replace, so the delegate gets no character-range question.
void UITextField::clearText()
{
    auto self = selfAs<UITextField>();
    if (auto d = delegate(); d && !d->textFieldShouldClear(this))
        return;
    if (m_text.empty())
        return;
    m_text.clear();
    m_selection = {};
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(UITextFieldTextDidChangeNotification,
                                                                               this);
}

void UITextField::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto self = selfAs<UITextField>();
    auto touch = touches.anyObject();
    // Tested before the base class handles the touch, so nothing that handling sets off can change
    // the answer.
    bool inside = touch && pointInside_withEvent(touch->locationInView(this), event);
    UIControl::touchesEnded_withEvent(touches, event);
    if (inside && isEnabled())
        becomeFirstResponder();
}

void UITextField::layoutSubviews()
{
    if (!m_leftView)
        return;
    bool shown = m_leftViewMode == UITextFieldViewMode::Always ||
        (m_leftViewMode == UITextFieldViewMode::WhileEditing && m_editing) ||
        (m_leftViewMode == UITextFieldViewMode::UnlessEditing && !m_editing);
    m_leftView->setHidden(!shown);
    CGRect f = m_leftView->frame();
    // The view keeps its size and is centred on whole points: 31 high in a field of 44, it sits at
    // floor(6.5) = 6.
    f.origin = {0, std::floor((bounds().size.height - f.size.height) / 2)};
    m_leftView->setFrame(f);
}

// The left edge is the larger of the border inset and a visible left view's width, not their sum.
// In a rounded field 200 wide, a 30-point view leaves 200 - 30 - 7 = 163 for text; hidden, it
// leaves 186. The hidden flag is set in layoutSubviews, so the answer follows the last layout.
CGRect UITextField::textRectForBounds(CGRect b) const
{
    double inset = m_borderStyle == UITextBorderStyle::None ? 0 : 7;
    double left = inset;
    if (m_leftView && !m_leftView->isHidden())
        left = std::max(left, m_leftView->frame().size.width);
    return {{b.origin.x + left, b.origin.y}, {std::max(0.0, b.size.width - left - inset), b.size.height}};
}

std::string UITextField::displayedText() const
{
    if (!isSecureTextEntry())
        return m_text;
    std::string dots;
    for (size_t i = 0, n = text::toCodePoints(m_text).size(); i < n; ++i)
        dots += "●";
    return dots;
}

void UITextField::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    switch (m_borderStyle) {
    case UITextBorderStyle::None: break;
    case UITextBorderStyle::Line: ctx->strokeRect(toGfx(CGRectInset(b, 0.5, 0.5)), gfx::Color::white(0), 1); break;
    case UITextBorderStyle::Bezel:
        ctx->fillRect(toGfx(b), gfx::Color::white(1));
        ctx->strokeRect(toGfx(CGRectInset(b, 0.5, 0.5)), gfx::Color::white(0.45), 1);
        break;
    case UITextBorderStyle::RoundedRect:
        ctx->fillRoundedRect(toGfx(b), 6, gfx::Color::white(1));
        ctx->strokeRoundedRect(toGfx(CGRectInset(b, 0.5, 0.5)), 6, gfx::Color::white(0.7), 1);
        break;
    }
    if (m_background)
        ctx->drawImage(m_background->image(), toGfx(b));
    CGRect r = textRectForBounds(b);
    if (m_text.empty()) {
        drawTextLine(*ctx, m_placeholder, r, m_font, UIColor::colorWithWhite_alpha(0.7, 1), m_alignment);
    } else if (isSecureTextEntry()) {
        // A secret shows as a row of dots as a phone draws them: round, kSecretDot points across,
        // with space between them, centred on the line; those that do not fit are not drawn.
        const std::size_t count = text::toCodePoints(m_text).size();
        // The first dot needs its own width and each further one a pitch: in 50 points, (50 - 6) /
        // 9 + 1 = 5.9 gives 5 dots, which take 6 + 4 * 9 = 42. Centred, they start (50 - 42) / 2 =
        // 4 points in.
        const std::size_t fits = std::size_t(std::max(0.0, (r.size.width - kSecretDot) / kSecretDotPitch + 1));
        const std::size_t shown = std::min(count, fits);
        const double width = shown ? kSecretDot + double(shown - 1) * kSecretDotPitch : 0;
        double x = r.origin.x;
        if (m_alignment == NSTextAlignment::Center)
            x += (r.size.width - width) / 2;
        else if (m_alignment == NSTextAlignment::Right)
            x += r.size.width - width;
        const double y = CGRectGetMidY(r) - kSecretDot / 2;
        const gfx::Color colour = toGfx(m_textColor);
        for (std::size_t i = 0; i < shown; ++i)
            ctx->fillEllipse(toGfx(CGRectMake(x + double(i) * kSecretDotPitch, y, kSecretDot, kSecretDot)), colour);
    } else {
        drawTextLine(*ctx, m_text, r, m_font, m_textColor, m_alignment);
    }
}

// Follows what drawRect reads, so a newly drawn property belongs here too. As only dots stand for
// a secret, changing "abc" to "xyz" adds the same state.
bool UITextField::addDrawingState(DrawingState& state) const
{
    // No caret or selection is drawn, so editing shows only through the text. A secret text adds
    // only the dots it shows.
    state.add(bounds()).add(m_borderStyle).add(m_background).add(textRectForBounds(bounds()));
    state.add(m_font).add(m_alignment).add(m_text.empty());
    if (m_text.empty())
        state.add(std::string_view(m_placeholder));
    else if (isSecureTextEntry())
        state.add(std::string_view(displayedText())).add(m_textColor);
    else
        state.add(std::string_view(m_text)).add(m_textColor);
    return true;
}
