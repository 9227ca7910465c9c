/*
 * Builds a sheet of stacked buttons, slides it up inside an alert window of its own and reports
 * taps to a weakly held delegate. Button views are rebuilt from m_buttonTitles, so one index
 * serves the titles, the views and the delegate. layoutHeight both places the subviews and
 * measures them, for showInView as well as for layoutSubviews. m_window doubles as the shown flag:
 * presenting sets it, dismissing empties it, and both return early when it already stands as
 * wanted.
 */
#include "platform/uikit/UIActionSheet.h"

#include "platform/foundation/MainThread.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIAlertWindow.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIScreen.h"

namespace {
constexpr double kSheetMargin = 20;
constexpr double kGap = 8;
}  // namespace

void UIActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
    const std::string& title, std::weak_ptr<UIActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
    const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles)
{
    // The height starts at 0; layoutHeight settles it once the title and buttons are known.
    initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen().bounds().size.width, 0));
    setBackgroundColor(UIColor::clearColor());
    m_title = title;
    m_titleLabel = alloc<UILabel>();
    m_titleLabel->initWithFrame(CGRectZero);
    m_titleLabel->setText(title);
    m_titleLabel->setFont(UIFont::systemFontOfSize(13));
    m_titleLabel->setTextColor(UIColor::whiteColor());
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setTextAlignment(NSTextAlignment::Center);
    // Zero lines sets no limit, so a long title wraps and layoutHeight gives it the room it asks
    // for.
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    addSubview(m_titleLabel);
    m_delegate = std::move(delegate);
    // The order of these calls fixes the indices: a destructive title, two others and a cancel
    // title get 0, 1, 2 and 3. A button left out keeps its index at -1, which matches no button.
    if (!destructiveButtonTitle.empty())
        m_destructiveIndex = addButtonWithTitle(destructiveButtonTitle);
    for (auto& t : otherButtonTitles)
        addButtonWithTitle(t);
    if (!cancelButtonTitle.empty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
}

// Appends, so existing indices stay valid; a button added after set-up therefore comes after the
// cancel button.
long UIActionSheet::addButtonWithTitle(const std::string& title)
{
    m_buttonTitles.push_back(title);
    rebuildButtons();
    return long(m_buttonTitles.size()) - 1;
}

// Takes any index: one out of range, such as the -1 of a missing cancel button, gives an empty
// string.
std::string UIActionSheet::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[size_t(index)];
}

// Skips the two special buttons wherever they are: with the destructive button at 0 the answer is
// 1. Gives -1 when there are no others.
long UIActionSheet::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex && i != m_destructiveIndex)
            return i;
    return -1;
}

void UIActionSheet::rebuildButtons()
{
    // The view tree holds the old buttons too; without this they would stay on the sheet beside
    // their replacements.
    for (auto& b : m_buttons)
        b->removeFromSuperview();
    m_buttons.clear();
    // The sheet owns its buttons and they own their handlers, so a strong reference here would
    // keep the sheet alive for good.
    std::weak_ptr<UIActionSheet> weak = selfAs<UIActionSheet>();
    for (size_t i = 0; i < m_buttonTitles.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle_forState(m_buttonTitles[i], UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(19));
        long index = long(i);
        button->addHandler_forControlEvents(
            [weak, index](UIControl*) {
                if (auto sheet = weak.lock())
                    sheet->clickButtonAtIndex(index);
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        m_buttons.push_back(button);
    }
    // Title colours wait for layout, because initWithTitle stores the special indices only after
    // addButtonWithTitle has returned.
    setNeedsLayout();
}

// Places the title and buttons from the top down and returns the height they need. With bounds 320
// wide, no title, one destructive and one cancel button: the width is 280, the first button sits
// at y 10, the cancel button at 10 + 52 + 8 = 70, and the result is 122 + 10 = 132.
double UIActionSheet::layoutHeight()
{
    double width = bounds().size.width - 2 * kSheetMargin;
    double y = kSheetMargin / 2;
    if (!m_title.empty()) {
        CGSize s = m_titleLabel->sizeThatFits({width, 0});
        m_titleLabel->setFrame({{kSheetMargin, y}, {width, s.height}});
        y += s.height + kGap;
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        bool cancel = long(i) == m_cancelIndex;
        // The cancel button stands apart from the others.
        if (cancel && i > 0)
            y += kGap;
        // White text goes with the darker fills that drawRect gives these two buttons, black with
        // the near-white fill of the rest.
        UIColor titleColor = long(i) == m_destructiveIndex || cancel ? UIColor::whiteColor() : UIColor::blackColor();
        m_buttons[i]->setTitleColor_forState(titleColor, UIControlStateNormal);
        m_buttons[i]->setFrame({{kSheetMargin, y}, {width, kButtonHeight}});
        y += kButtonHeight + kGap;
    }
    return y + kSheetMargin / 2;
}

void UIActionSheet::layoutSubviews()
{
    double height = layoutHeight();
    CGRect f = frame();
    if (f.size.height != height)
        setFrame({f.origin, {f.size.width, height}});
}

void UIActionSheet::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    ctx->fillRect(toGfx(bounds()), gfx::Color::rgb(0.1, 0.1, 0.12, 0.9));
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        gfx::Color fill = gfx::Color::white(0.95);
        // Tested first, so the destructive fill wins if setCancelButtonIndex names the same
        // button.
        if (long(i) == m_destructiveIndex)
            fill = gfx::Color::rgb(0.85, 0.15, 0.12);
        else if (long(i) == m_cancelIndex)
            fill = gfx::Color::white(0.25);
        ctx->fillRoundedRect(toGfx(m_buttons[i]->frame()), 8, fill);
    }
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>&)
{
    assertMainThread();
    if (m_window)
        return;
    // Keeps the sheet alive through the delegate call, which may drop the caller's last reference.
    auto self = selfAs<UIActionSheet>();
    // Comes before measuring, so buttons the delegate adds here are counted in the height.
    if (auto d = delegate())
        d->willPresentActionSheet(this);
    CGRect screen = UIScreen::mainScreen().bounds();
    double height = layoutHeight();
    // Starts just below the screen: a sheet 132 high on a screen 480 high moves from y 480 to y
    // 348.
    setFrame({{0, screen.size.height}, {screen.size.width, height}});
    m_window = UIAlertWindow::present(self);
    UIView::animateWithDuration_animations(kAnimationDuration, [&] {
        setFrame({{0, screen.size.height - height}, {screen.size.width, height}});
    });
}

// Reports the click before dismissing. If the delegate dismisses the sheet itself, the call below
// finds no window and will-dismiss and did-dismiss are not sent twice.
void UIActionSheet::clickButtonAtIndex(long index)
{
    auto self = selfAs<UIActionSheet>();
    if (auto d = delegate())
        d->actionSheet_clickedButtonAtIndex(this, index);
    dismissWithClickedButtonIndex_animated(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex_animated(long index, bool)
{
    if (!m_window)
        return;
    auto self = selfAs<UIActionSheet>();
    if (auto d = delegate())
        d->actionSheet_willDismissWithButtonIndex(this, index);
    // Emptied before the window goes, so isVisible is already false at did-dismiss and the
    // delegate may show the sheet again from there.
    auto window = std::move(m_window);
    window->dismiss();
    // Looked up afresh, since the earlier call may have replaced or released the delegate.
    if (auto d = delegate())
        d->actionSheet_didDismissWithButtonIndex(this, index);
}

std::vector<std::shared_ptr<UIActionSheet>> UIActionSheet::visibleActionSheets()
{
    return UIAlertWindow::presentedContents<UIActionSheet>();
}

// Records what drawRect reads: the bounds, both special indices and the button frames. Anything
// new that drawRect depends on belongs here too.
bool UIActionSheet::addDrawingState(DrawingState& state) const
{
    // The buttons' fills lie under the buttons, where the buttons are placed now.
    state.add(bounds()).add(m_destructiveIndex).add(m_cancelIndex).add(m_buttons.size());
    for (const auto& button : m_buttons)
        state.add(button->frame());
    return true;
}
