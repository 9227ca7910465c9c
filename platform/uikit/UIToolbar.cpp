/*
 * Lays out button items from left to right and paints the gradient behind them. Setting the items
 * replaces the old subviews with the new items' views and lays them out at once. Those views sit
 * in a list parallel to the items; layout pairs the two by index, so they must keep the same
 * length and order.
 */
#include "platform/uikit/UIToolbar.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <array>

void UIToolbar::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    // Nothing is filled behind the gradient, so a translucent bar lets the views beneath show
    // through.
    setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<UIBarButtonItem> UIToolbar::flexibleSpaceItem()
{
    auto space = alloc<UIToolbarFlexibleSpace>();
    space->initWithFrame(CGRectZero);
    space->setUserInteractionEnabled(false);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(space);
    return item;
}

bool UIToolbar::isFlexibleSpace(const UIBarButtonItem& item)
{
    // The type of the custom view is the only mark of a flexible space; an item without a custom
    // view gives a null cast and so false.
    return dynamic_cast<UIToolbarFlexibleSpace*>(item.customView().get()) != nullptr;
}

void UIToolbar::setBarStyle(UIBarStyle style)
{
    m_style = style;
    // Choosing another style later leaves the flag on until setTranslucent clears it.
    if (style == UIBarStyle::BlackTranslucent)
        m_translucent = true;
    setNeedsDisplay();
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    // A view that has meanwhile moved to another parent is left there.
    for (auto& v : m_itemViews)
        if (v->superview().get() == this)
            v->removeFromSuperview();
    m_items = std::move(items);
    m_itemViews.clear();
    for (auto& item : m_items) {
        auto v = item->view();
        m_itemViews.push_back(v);
        addSubview(v);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UIToolbar::setItems_animated(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool)
{
    setItems(std::move(items));
}

void UIToolbar::layoutSubviews()
{
    CGSize size = bounds().size;
    double fixed = 0;
    int flexible = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (isFlexibleSpace(*m_items[i]))
            ++flexible;
        else
            fixed += m_itemViews[i]->frame().size.width;
    }
    double gaps = m_items.empty() ? 0 : kSpacing * double(m_items.size() - 1);
    // In a bar 320 wide with one flexible space and a 60 wide item, spare is 320 - 12 - 60 - 10 =
    // 238. The space starts at 6 and the item at 254, ending 6 short of the edge. When the items
    // do not fit, spare is 0 and they run past the right edge.
    double spare = std::max(0.0, size.width - 2 * kMargin - fixed - gaps);
    double x = kMargin;
    for (size_t i = 0; i < m_items.size(); ++i) {
        auto& v = m_itemViews[i];
        CGRect f = v->frame();
        if (isFlexibleSpace(*m_items[i]))
            f = {{x, 0}, {flexible ? spare / flexible : 0, size.height}};
        else
            f.origin = {x, std::floor((size.height - f.size.height) / 2)};
        v->setFrame(f);
        x += f.size.width + kSpacing;
    }
}

void UIToolbar::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double alpha = m_translucent ? 0.7 : 1;
    std::array<gfx::GradientStop, 2> stops;
    if (m_style == UIBarStyle::Default && m_tint.isClear()) {
        stops = {gfx::GradientStop{0, gfx::Color::rgb(0.69, 0.74, 0.80, alpha)},
                 gfx::GradientStop{1, gfx::Color::rgb(0.43, 0.52, 0.63, alpha)}};
    } else if (m_style == UIBarStyle::Default) {
        // Both stops are equal, so a tinted bar is one flat colour; the black styles ignore the
        // tint.
        stops = {gfx::GradientStop{0, toGfx(m_tint.colorWithAlphaComponent(alpha))},
                 gfx::GradientStop{1, toGfx(m_tint.colorWithAlphaComponent(alpha))}};
    } else {
        stops = {gfx::GradientStop{0, gfx::Color::white(0.25, alpha)},
                 gfx::GradientStop{1, gfx::Color::white(0, alpha)}};
    }
    ctx->fillLinearGradient(toGfx(b), {0, 0}, {0, b.size.height}, stops);
}

bool UIToolbar::addDrawingState(DrawingState& state) const
{
    // The items are subviews; the bar draws only its gradient.
    state.add(bounds()).add(m_style).add(m_translucent).add(m_tint);
    return true;
}
