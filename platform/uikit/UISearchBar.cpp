/*
 * Builds a search bar from a text field, a cancel button, a scope control and two background
 * views, and turns their events into calls on the bar's delegate and observer. Editing events come
 * in through FieldDelegate, while text changes, scope changes and cancel taps come in through
 * control handlers. Where an event goes to both listeners, the delegate hears it before the
 * observer. Showing the scope bar or the cancel button stores a flag and runs layout, and
 * layoutSubviews() adds, places or removes those views. initWithFrame() must run first, because it
 * creates the views the other methods use.
 */
#include "platform/uikit/UISearchBar.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

// Translates the field's delegate calls into the bar's own, passing the bar as sender. Without a
// bar delegate, beginning, ending and changing text are all allowed.
class UISearchBar::FieldDelegate : public UITextFieldDelegate {
public:
    explicit FieldDelegate(UISearchBar* bar) : m_bar(bar) { }
    bool textFieldShouldBeginEditing(UITextField*) override
    {
        auto d = m_bar->delegate();
        return !d || d->searchBarShouldBeginEditing(m_bar);
    }
    void textFieldDidBeginEditing(UITextField*) override
    {
        if (auto d = m_bar->delegate())
            d->searchBarTextDidBeginEditing(m_bar);
        if (auto o = m_bar->m_observer.lock())
            o->searchBarDidBeginEditing(m_bar);
    }
    bool textFieldShouldEndEditing(UITextField*) override
    {
        auto d = m_bar->delegate();
        return !d || d->searchBarShouldEndEditing(m_bar);
    }
    void textFieldDidEndEditing(UITextField*) override
    {
        // Only the delegate is told that editing ended; the observer hears of the beginning alone.
        if (auto d = m_bar->delegate())
            d->searchBarTextDidEndEditing(m_bar);
    }
    bool textField_shouldChangeCharactersInRange_replacementString(UITextField*, NSRange range,
                                                                   const std::string& text) override
    {
        auto d = m_bar->delegate();
        return !d || d->searchBar_shouldChangeTextInRange_replacementText(m_bar, range, text);
    }
    bool textFieldShouldReturn(UITextField*) override
    {
        if (auto d = m_bar->delegate())
            d->searchBarSearchButtonClicked(m_bar);
        return true;
    }

private:
    // The bar owns this object, so it never outlives the bar.
    UISearchBar* m_bar;
};

void UISearchBar::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    // Added before the field so that it lies beneath it.
    m_background = alloc<UISearchBarBackground>();
    m_background->initWithFrame(CGRectZero);
    m_background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(m_background);

    // The scope views and the cancel button are created here but not added; layoutSubviews() puts
    // them in when they are to show.
    m_scopeBackground = alloc<UISearchBarBackground>();
    m_scopeBackground->initWithFrame(CGRectZero);

    m_scopeBar = alloc<UISegmentedControl>();
    m_scopeBar->initWithItems({});
    m_scopeBar->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
    // The handlers hold the bar weakly because the bar owns the controls that keep them; a strong
    // pointer would form a cycle. selfAs() also needs the bar to be owned by a shared_ptr already,
    // so this method can't be called from a constructor.
    std::weak_ptr<UISearchBar> weak = selfAs<UISearchBar>();
    m_scopeBar->addHandler_forControlEvents(
        [weak](UIControl*) {
            if (auto bar = weak.lock())
                bar->scopeChanged();
        },
        UIControlEventValueChanged);

    m_field = alloc<UISearchBarTextField>();
    m_field->initWithFrame(CGRectZero);
    m_field->setBorderStyle(UITextBorderStyle::RoundedRect);
    m_field->setReturnKeyType(UIReturnKeyType::Search);
    m_field->setFont(UIFont::systemFontOfSize(14));
    m_fieldDelegate = std::make_shared<FieldDelegate>(this);
    m_field->setDelegate(m_fieldDelegate);
    m_field->addHandler_forControlEvents(
        [weak](UIControl*) {
            if (auto bar = weak.lock())
                bar->fieldChanged();
        },
        UIControlEventEditingChanged);
    addSubview(m_field);

    m_cancel = UIButton::buttonWithType(UIButtonType::Custom);
    m_cancel->setTitle_forState("取消", UIControlStateNormal);
    m_cancel->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    m_cancel->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    m_cancel->addHandler_forControlEvents(
        [weak](UIControl*) {
            if (auto bar = weak.lock())
                bar->cancelTapped();
        },
        UIControlEventTouchUpInside);
    setNeedsLayout();
}

void UISearchBar::setText(const std::string& text)
{
    m_field->setText(text);
    // Only the observer is told here; the delegate's text-change call is sent from fieldChanged().
    if (auto o = m_observer.lock())
        o->searchBarTextDidChange(this);
}

void UISearchBar::fieldChanged()
{
    // Keeps the bar alive to the end of the method even if the delegate drops its last other
    // reference, since m_observer is read afterwards. scopeChanged() and cancelTapped() do the
    // same.
    auto self = selfAs<UISearchBar>();
    if (auto d = delegate())
        d->searchBar_textDidChange(this, m_field->text());
    if (auto o = m_observer.lock())
        o->searchBarTextDidChange(this);
}

void UISearchBar::setBackgroundImage(std::shared_ptr<UIImage> image)
{
    m_background->setImage(std::move(image));
    // drawRect() paints only while there is no picture, so setting or clearing one changes what
    // the bar itself must draw.
    setNeedsDisplay();
}

void UISearchBar::setBackgroundImage_forBarPosition_barMetrics(std::shared_ptr<UIImage> image, UIBarPosition,
                                                               UIBarMetrics)
{
    // One picture serves every position and metrics value; both arguments are ignored.
    setBackgroundImage(std::move(image));
}

void UISearchBar::setScopeBarBackgroundImage(std::shared_ptr<UIImage> image)
{
    m_scopeBackground->setImage(std::move(image));
}

void UISearchBar::setSearchFieldBackgroundImage_forState(std::shared_ptr<UIImage> image, unsigned state)
{
    // Pictures for all states are remembered, but only the normal one reaches the field. A null
    // normal picture brings the rounded border back.
    m_fieldBackgrounds[state] = image;
    if (state == UIControlStateNormal) {
        m_field->setBackground(image);
        m_field->setBorderStyle(image ? UITextBorderStyle::None : UITextBorderStyle::RoundedRect);
    }
}

std::shared_ptr<UIImage> UISearchBar::searchFieldBackgroundImageForState(unsigned state) const
{
    auto it = m_fieldBackgrounds.find(state);
    // A state that was never set gives null; there is no fallback to the normal picture.
    return it == m_fieldBackgrounds.end() ? nullptr : it->second;
}

void UISearchBar::setScopeButtonTitles(const std::vector<std::string>& titles)
{
    m_scopeTitles = titles;
    rebuildScopeBar();
}

void UISearchBar::rebuildScopeBar()
{
    m_scopeBar->removeAllSegments();
    for (size_t i = 0; i < m_scopeTitles.size(); ++i)
        m_scopeBar->insertSegmentWithTitle_atIndex_animated(m_scopeTitles[i], long(i), false);
    // A selection past the end of the new titles falls back to the first: index 2 with two titles
    // left becomes 0. Neither delegate nor observer is told.
    if (m_selectedScope >= long(m_scopeTitles.size()))
        m_selectedScope = 0;
    m_scopeBar->setSelectedSegmentIndex(m_scopeTitles.empty() ? UISegmentedControlNoSegment : m_selectedScope);
    setNeedsLayout();
}

void UISearchBar::setSelectedScopeButtonIndex(long index)
{
    // Stored before the control is changed, so that if the control reports the change,
    // scopeChanged() finds the same index and stays silent.
    m_selectedScope = index;
    m_scopeBar->setSelectedSegmentIndex(index);
}

void UISearchBar::scopeChanged()
{
    long index = m_scopeBar->selectedSegmentIndex();
    // A negative index means no segment is selected, and an unchanged one is not news; neither is
    // reported.
    if (index < 0 || index == m_selectedScope)
        return;
    m_selectedScope = index;
    auto self = selfAs<UISearchBar>();
    if (auto d = delegate())
        d->searchBar_selectedScopeButtonIndexDidChange(this, index);
    if (auto o = m_observer.lock())
        o->searchBarScopeDidChange(this);
}

void UISearchBar::setShowsScopeBar(bool shows)
{
    m_showsScopeBar = shows;
    setNeedsLayout();
    // Lays out at once, so the views and frames are up to date when the setter returns.
    layoutIfNeeded();
}

// The animation flag is ignored: the button appears or goes in one step.
void UISearchBar::setShowsCancelButton_animated(bool shows, bool)
{
    m_showsCancel = shows;
    setNeedsLayout();
    layoutIfNeeded();
}

void UISearchBar::cancelTapped()
{
    auto self = selfAs<UISearchBar>();
    if (auto d = delegate())
        d->searchBarCancelButtonClicked(this);
    if (auto o = m_observer.lock())
        o->searchBarCancelled(this);
}

// The field takes the role, so this call does not record the bar itself as first responder.
bool UISearchBar::becomeFirstResponder() { return m_field->becomeFirstResponder(); }

bool UISearchBar::resignFirstResponder() { return m_field->resignFirstResponder(); }

void UISearchBar::layoutSubviews()
{
    CGSize size = bounds().size;
    // The search row takes at most kRowHeight; in a taller bar the space below it is left for the
    // scope row.
    double rowHeight = std::min(kRowHeight, size.height);
    m_background->setFrame({{0, 0}, {size.width, rowHeight}});
    // The right edge available to the field. At width 320 it is 314, giving a field 308 wide; with
    // the cancel button, which spans 254 to 314, it drops to 248 and the field is 242 wide,
    // leaving a gap of 6.
    double right = size.width - 6;
    if (m_showsCancel) {
        if (m_cancel->superview().get() != this)
            addSubview(m_cancel);
        m_cancel->setFrame({{size.width - 6 - 60, (rowHeight - 30) / 2}, {60, 30}});
        right -= 66;
    } else if (m_cancel->superview()) {
        m_cancel->removeFromSuperview();
    }
    // In a very narrow bar the width stops at 0 instead of going negative.
    m_field->setFrame({{6, (rowHeight - 30) / 2}, {std::max(0.0, right - 6), 30}});

    // The flag alone is not enough: without titles the scope row stays hidden. Layout does not
    // change the bar's own height, so whoever sizes the bar has to allow for the second row.
    bool scope = m_showsScopeBar && !m_scopeTitles.empty();
    if (scope) {
        // The scope bar's background lies right above the bar's, under everything else.
        if (m_scopeBackground->superview().get() != this)
            insertSubview_aboveSubview(m_scopeBackground, m_background);
        if (m_scopeBar->superview().get() != this)
            insertSubview_aboveSubview(m_scopeBar, m_scopeBackground);
        m_scopeBackground->setFrame({{0, rowHeight}, {size.width, kRowHeight}});
        m_scopeBar->setFrame({{6, rowHeight + 7}, {size.width - 12, 30}});
    } else {
        if (m_scopeBackground->superview().get() == this)
            m_scopeBackground->removeFromSuperview();
        if (m_scopeBar->superview().get() == this)
            m_scopeBar->removeFromSuperview();
    }
}

void UISearchBar::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !m_background->superview() || m_background->image() || m_background->isHidden())
        return;
    // Without a picture the bar draws its standard gradient behind the field row.
    CGRect row = m_background->frame();
    // The bar tint wins over the general tint, and a clear colour counts as unset. Either one
    // fills the row flat; the gradient is used only when both are clear.
    UIColor tint = !m_barTint.isClear() ? m_barTint : m_tint;
    if (!tint.isClear()) {
        ctx->fillRect(toGfx(row), toGfx(tint));
        return;
    }
    gfx::GradientStop stops[] = {{0, gfx::Color::rgb(0.69, 0.74, 0.80)}, {1, gfx::Color::rgb(0.43, 0.52, 0.63)}};
    ctx->fillLinearGradient(toGfx(row), {0, 0}, {0, row.size.height}, stops);
}

// Gathers the inputs drawRect() depends on. Anything new that drawRect() reads has to be added
// here too, or a change to it would not alter the state.
bool UISearchBar::addDrawingState(DrawingState& state) const
{
    // The bar paints behind its background view's row, and only while that view shows no picture.
    state.add(m_background->superview() != nullptr).add(m_background->isHidden()).add(m_background->image());
    state.add(m_background->frame()).add(m_barTint).add(m_tint);
    return true;
}
