/*
 * Lays out a title, a message and buttons in a box of fixed width, shows it in an alert window and
 * reports its course to a weakly held delegate. Button views are rebuilt from m_buttonTitles, so a
 * title, its view and the index the delegate hears agree. Layout runs in two steps: contentHeight
 * places the labels and gives the y where the buttons begin, then layoutSubviews places those and
 * recentres the box if its height changed. A set m_window means the alert is shown.
 */
#include "platform/uikit/UIAlertView.h"

#include "platform/foundation/MainThread.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIAlertWindow.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIScreen.h"

namespace {
std::shared_ptr<UILabel> makeAlertLabel(const UIFont& font)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    // No limit on lines: a long text wraps and contentHeight makes room for it.
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    return label;
}
constexpr double kMargin = 12;
}  // namespace

void UIAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& title, const std::string& message, std::weak_ptr<UIAlertViewDelegate> delegate,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
{
    // Only the width is fixed here; layoutSubviews finds the height and the position.
    initWithFrame(CGRectMake(0, 0, kWidth, 0));
    setBackgroundColor(UIColor::clearColor());
    m_titleLabel = makeAlertLabel(UIFont::boldSystemFontOfSize(17));
    m_messageLabel = makeAlertLabel(UIFont::systemFontOfSize(15));
    addSubview(m_titleLabel);
    addSubview(m_messageLabel);
    // The setters write into the labels, so both labels must have been made first.
    setTitle(title);
    setMessage(message);
    m_delegate = std::move(delegate);
    // Added first, so the cancel button takes index 0 and the others follow from 1. Without it
    // m_cancelIndex stays -1 and the others start at 0.
    if (!cancelButtonTitle.empty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
    for (auto& t : otherButtonTitles)
        addButtonWithTitle(t);
}

void UIAlertView::setTitle(const std::string& title)
{
    m_title = title;
    m_titleLabel->setText(title);
    setNeedsLayout();
}

void UIAlertView::setMessage(const std::string& message)
{
    m_message = message;
    m_messageLabel->setText(message);
    setNeedsLayout();
}

// Appends and returns the new index; earlier buttons keep theirs, though their views are all made
// anew.
long UIAlertView::addButtonWithTitle(const std::string& title)
{
    m_buttonTitles.push_back(title);
    rebuildButtons();
    return long(m_buttonTitles.size()) - 1;
}

// An index out of range gives an empty string, so the -1 of a missing cancel button may be passed.
std::string UIAlertView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[size_t(index)];
}

// Gives 1 when the cancel button is at 0, 0 when there is none, and -1 when no other button
// exists.
long UIAlertView::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex)
            return i;
    return -1;
}

void UIAlertView::rebuildButtons()
{
    for (auto& b : m_buttons)
        b->removeFromSuperview();
    m_buttons.clear();
    // A handler lives in a button the alert owns; a strong reference would close a circle and the
    // alert would never be freed.
    std::weak_ptr<UIAlertView> weak = selfAs<UIAlertView>();
    for (size_t i = 0; i < m_buttonTitles.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle_forState(m_buttonTitles[i], UIControlStateNormal);
        button->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
        button->setTag(long(i) == m_cancelIndex ? 1 : 2);
        long index = long(i);
        button->addHandler_forControlEvents(
            [weak, index](UIControl*) {
                if (auto alert = weak.lock())
                    alert->clickButtonAtIndex(index);
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        m_buttons.push_back(button);
    }
    setNeedsLayout();
}

// Places the labels and returns the y below them. An empty text takes neither height nor margin: a
// title 20 high with no message gives 12 + 20 + 12 = 44.
double UIAlertView::contentHeight()
{
    double width = kWidth - 2 * kMargin;
    double y = kMargin;
    for (auto& label : {m_titleLabel, m_messageLabel}) {
        if (label->text().empty())
            continue;
        CGSize s = label->sizeThatFits({width, 0});
        label->setFrame({{kMargin, y}, {width, s.height}});
        y += s.height + kMargin;
    }
    return y;
}

void UIAlertView::layoutSubviews()
{
    double y = contentHeight();
    double width = kWidth - 2 * kMargin;
    // Exactly two buttons share a row in index order. The inner width is 284 - 24 = 260, so each
    // is (260 - 12) / 2 = 124 wide, at x 12 and x 148.
    if (m_buttons.size() == 2) {
        double w = (width - kMargin) / 2;
        for (size_t i = 0; i < 2; ++i)
            m_buttons[i]->setFrame({{kMargin + double(i) * (w + kMargin), y}, {w, kButtonHeight}});
        y += kButtonHeight + kMargin;
    } else {
        // Stacked, with the cancel button at the bottom.
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (long(i) == m_cancelIndex)
                continue;
            m_buttons[i]->setFrame({{kMargin, y}, {width, kButtonHeight}});
            y += kButtonHeight + 8;
        }
        // setCancelButtonIndex takes any number, so the index is checked before it is used on the
        // vector.
        if (m_cancelIndex >= 0 && m_cancelIndex < numberOfButtons()) {
            m_buttons[size_t(m_cancelIndex)]->setFrame({{kMargin, y}, {width, kButtonHeight}});
            y += kButtonHeight + 8;
        }
        // The last button has already added a gap of 8; this brings the space below it up to
        // kMargin.
        y += kMargin - 8;
    }
    CGRect f = frame();
    // Moves the box only when its height changes. On a 320 by 480 screen a height of 156 puts it
    // at 18, 162; rounding keeps it on whole points.
    if (f.size.height != y) {
        CGRect screen = UIScreen::mainScreen().bounds();
        setFrame(
            {{std::round((screen.size.width - kWidth) / 2), std::round((screen.size.height - y) / 2)}, {kWidth, y}});
    }
}

void UIAlertView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    ctx->fillRoundedRect(toGfx(bounds()), 10, gfx::Color::rgb(0.05, 0.12, 0.32, 0.88));
    // Half of the 2-wide stroke falls outside its path, so the inset of 1 keeps the border within
    // the bounds.
    ctx->strokeRoundedRect(toGfx(CGRectInset(bounds(), 1, 1)), 10, gfx::Color::white(1, 0.9), 2);
    for (auto& b : m_buttons) {
        bool cancel = b->tag() == 1;
        ctx->fillRoundedRect(toGfx(b->frame()), 6, cancel ? gfx::Color::white(1, 0.15) : gfx::Color::white(1, 0.3));
    }
}

void UIAlertView::show()
{
    assertMainThread();
    if (m_window)
        return;
    // Holds the alert through the delegate calls, which may release the caller's reference.
    auto self = selfAs<UIAlertView>();
    // Told before layout, so a title, message or button changed here is still measured.
    if (auto d = delegate())
        d->willPresentAlertView(this);
    setNeedsLayout();
    // Forces the layout now, so the box has its size and place before the window appears.
    layoutIfNeeded();
    m_window = UIAlertWindow::present(self);
    if (auto d = delegate())
        d->didPresentAlertView(this);
}

// The click is reported while the alert is still up. If the delegate dismisses it there, the
// second dismissal returns at once.
void UIAlertView::clickButtonAtIndex(long index)
{
    auto self = selfAs<UIAlertView>();
    if (auto d = delegate())
        d->alertView_clickedButtonAtIndex(this, index);
    dismissWithClickedButtonIndex_animated(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex_animated(long index, bool)
{
    if (!m_window)
        return;
    auto self = selfAs<UIAlertView>();
    if (auto d = delegate())
        d->alertView_willDismissWithButtonIndex(this, index);
    // Once this is emptied isVisible is false, so the delegate may show the same alert again at
    // did-dismiss.
    auto window = std::move(m_window);
    window->dismiss();
    if (auto d = delegate())
        d->alertView_didDismissWithButtonIndex(this, index);
}

// Matches by dynamic type: subclasses of UIAlertView are included and action sheets left out.
std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlertViews()
{
    return UIAlertWindow::presentedContents<UIAlertView>();
}

bool UIAlertView::addDrawingState(DrawingState& state) const
{
    // The buttons' fills lie under the buttons, where the buttons are placed now; the cancel
    // button is told by its tag.
    state.add(bounds()).add(m_buttons.size());
    for (const auto& button : m_buttons)
        state.add(button->tag() == 1).add(button->frame());
    return true;
}
