/*
 * Shows one wheel of rows per component and turns taps and drags into selections. Row counts are
 * fetched from the data source on first use and cached in m_rows beside m_selected, so methods
 * that index these go through ensureLoaded() first. Titles, widths and heights are not cached but
 * asked of the delegate each time. A finger's choice ends in userSelect(), which alone informs the
 * delegate.
 */
#include "platform/uikit/UIPickerView.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>
#include <cmath>

void UIPickerView::initWithFrame(CGRect frame)
{
    // The default size applies only if both sides are zero.
    if (frame.size.width == 0 && frame.size.height == 0)
        frame.size = {320, 216};
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // The new source is not asked here but at the next use that needs counts. Changing the
    // delegate needs no such reset, since nothing of it is cached.
    m_loaded = false;
    setNeedsDisplay();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate)
{
    m_delegate = std::move(delegate);
    setNeedsDisplay();
}

void UIPickerView::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before the source is called, so a source that queries the picker from its callbacks does
    // not start the load again.
    m_loaded = true;
    auto source = dataSource();
    long count = source ? std::max(0L, source->numberOfComponentsInPickerView(this)) : 0;
    m_rows.assign(size_t(count), 0);
    // Unlike the row counts, existing selections survive; new components start at -1, which
    // loadComponent() turns into row 0 if there are rows.
    m_selected.resize(size_t(count), -1);
    for (long c = 0; c < count; ++c)
        loadComponent(c);
}

void UIPickerView::loadComponent(long component)
{
    auto source = dataSource();
    long rows = source ? std::max(0L, source->pickerView_numberOfRowsInComponent(this, component)) : 0;
    auto c = size_t(component);
    m_rows[c] = rows;
    long& selected = m_selected[c];
    // Without rows the clamp's upper bound would be -1, below its lower one. Otherwise a selection
    // of 7 becomes 4 when only 5 rows remain.
    if (rows == 0)
        selected = -1;
    else
        selected = std::clamp(selected, 0L, rows - 1);
}

long UIPickerView::numberOfComponents()
{
    ensureLoaded();
    return long(m_rows.size());
}

long UIPickerView::numberOfRowsInComponent(long component)
{
    ensureLoaded();
    if (component < 0 || component >= long(m_rows.size()))
        return 0;
    return m_rows[size_t(component)];
}

CGSize UIPickerView::rowSizeForComponent(long component)
{
    long count = numberOfComponents();
    auto d = delegate();
    double width = 0;
    // Without a width from the delegate the components share what the margins leave: two in a
    // width of 320 get (320 - 18) / 2 = 151 each.
    if (auto w = d ? d->pickerView_widthForComponent(this, component) : std::nullopt)
        width = *w;
    else if (count > 0)
        width = (bounds().size.width - 2 * kMargin) / double(count);
    double height = kDefaultRowHeight;
    if (auto h = d ? d->pickerView_rowHeightForComponent(this, component) : std::nullopt)
        height = *h;
    return {width, height};
}

void UIPickerView::reloadAllComponents()
{
    m_loaded = false;
    ensureLoaded();
    setNeedsDisplay();
}

void UIPickerView::reloadComponent(long component)
{
    // Renews the rows of one component; once loaded, a changed number of components is noticed
    // only by reloadAllComponents().
    ensureLoaded();
    if (component < 0 || component >= long(m_rows.size()))
        return;
    loadComponent(component);
    setNeedsDisplay();
}

long UIPickerView::selectedRowInComponent(long component)
{
    ensureLoaded();
    if (component < 0 || component >= long(m_selected.size()))
        return -1;
    return m_selected[size_t(component)];
}

void UIPickerView::selectRow_inComponent_animated(long row, long component, bool)
{
    ensureLoaded();
    if (component < 0 || component >= long(m_rows.size()))
        return;
    long rows = m_rows[size_t(component)];
    m_selected[size_t(component)] = rows == 0 ? -1 : std::clamp(row, 0L, rows - 1);
    setNeedsDisplay();
}

std::string UIPickerView::selectedTitleInComponent(long component)
{
    long row = selectedRowInComponent(component);
    auto d = delegate();
    if (row < 0 || !d)
        return {};
    return d->pickerView_titleForRow_forComponent(this, row, component).value_or("");
}

double UIPickerView::componentX(long component)
{
    double total = 0;
    for (long c = 0; c < numberOfComponents(); ++c)
        total += rowSizeForComponent(c).width;
    // Two wheels of 100 in a width of 320 start at 60. Wheels wider than the view start at the
    // margin and run off the right side.
    double x = std::max(kMargin, (bounds().size.width - total) / 2);
    for (long c = 0; c < component; ++c)
        x += rowSizeForComponent(c).width;
    return x;
}

long UIPickerView::componentAtX(double x)
{
    for (long c = 0; c < numberOfComponents(); ++c) {
        double left = componentX(c);
        // The right edge is excluded, so a shared border belongs to the wheel on its right.
        if (x >= left && x < left + rowSizeForComponent(c).width)
            return c;
    }
    return -1;
}

void UIPickerView::userSelect(long component, long row)
{
    // Gives 0 for a component out of range as well, which keeps the indexing below within bounds.
    long rows = numberOfRowsInComponent(component);
    if (rows == 0)
        return;
    row = std::clamp(row, 0L, rows - 1);
    // Landing on the row already selected is not reported.
    if (row == m_selected[size_t(component)])
        return;
    // Stored before the delegate hears of it, so a query from the callback returns the new row.
    m_selected[size_t(component)] = row;
    setNeedsDisplay();
    auto self = selfAs<UIPickerView>();
    if (auto d = delegate())
        d->pickerView_didSelectRow_inComponent(this, row, component);
}

void UIPickerView::touchesBegan_withEvent(const UITouchSet& touches, UIEvent*)
{
    if (auto t = touches.anyObject()) {
        m_touchStart = t->locationInView(this);
        m_touching = true;
    }
}

void UIPickerView::touchesEnded_withEvent(const UITouchSet& touches, UIEvent*)
{
    auto t = touches.anyObject();
    if (!t || !m_touching)
        return;
    m_touching = false;
    CGPoint end = t->locationInView(this);
    // The wheel is the one where the touch began, even if the finger drifts sideways over another.
    long component = componentAtX(m_touchStart.x);
    if (component < 0)
        return;
    double rowHeight = rowSizeForComponent(component).height;
    if (rowHeight <= 0)
        return;
    long selected = std::max(0L, selectedRowInComponent(component));
    double dy = end.y - m_touchStart.y;
    long row;
    // With a height of 216 and rows of 44, a tap at y 150 is 42 below the middle, rounds to 1 and
    // picks the next row. A drag up by 90 rounds to -2 rows and moves the selection on by 2, since
    // the rows follow the finger.
    if (std::fabs(dy) < kDragThreshold)
        row = selected + long(std::lround((end.y - CGRectGetMidY(bounds())) / rowHeight));
    else
        row = selected - long(std::lround(dy / rowHeight));
    userSelect(component, row);
}

void UIPickerView::touchesCancelled_withEvent(const UITouchSet&, UIEvent*) { m_touching = false; }

void UIPickerView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double midY = CGRectGetMidY(b);
    auto d = delegate();
    for (long c = 0; c < numberOfComponents(); ++c) {
        CGSize row = rowSizeForComponent(c);
        double x = componentX(c);
        long selected = selectedRowInComponent(c);
        // The height test also guards the division that follows.
        if (selected < 0 || !d || row.height <= 0)
            continue;
        // Rows that can be in view on each side of the middle: 216 / 2 / 44 = 2.45, rounded up to
        // 3 so that partly visible rows are drawn.
        long reach = long(std::ceil(b.size.height / 2 / row.height));
        for (long r = std::max(0L, selected - reach); r <= std::min(m_rows[size_t(c)] - 1, selected + reach); ++r) {
            // The selected row is centred: with the middle at 108 it starts at 86 and the next one
            // at 130.
            double y = midY - row.height / 2 + double(r - selected) * row.height;
            auto title = d->pickerView_titleForRow_forComponent(this, r, c);
            if (!title)
                continue;
            UIColor color = r == selected ? UIColor::blackColor() : UIColor::colorWithWhite_alpha(0, 0.45);
            drawTextLine(*ctx, *title, {{x + 4, y}, {row.width - 8, row.height}}, UIFont::boldSystemFontOfSize(20),
                         color);
        }
    }
    // Drawn after the titles with a mostly transparent fill, so they show through. The first
    // component's row height sets the band for all wheels.
    if (m_showsIndicator) {
        double h = numberOfComponents() > 0 ? rowSizeForComponent(0).height : kDefaultRowHeight;
        CGRect band{{0, midY - h / 2}, {b.size.width, h}};
        ctx->fillRect(toGfx(band), gfx::Color::rgb(0.55, 0.62, 0.85, 0.25));
        ctx->strokeRect(toGfx(band), gfx::Color::white(0.6), 1);
    }
}

bool UIPickerView::addDrawingState(DrawingState& state) const
{
    // The titles and widths are asked of the delegate on every draw and may change without the
    // picker hearing of it.
    (void)state;
    return false;
}
