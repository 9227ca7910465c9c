/*
 * Lays out a data source's item views as a grid in a scroll view, filling rows from left to right,
 * and reports taps to the delegate. Setting a new source runs reloadData, which clears the view,
 * resets the layout fields, asks the source for background, count and options, and then builds one
 * cell per item. Taps return through buttonClicked, which finds the item by the button's tag.
 */
#include "ui/JiuGonggeView.h"

#include "platform/uikit/Geometry.h"

void JiuGonggeView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    resetFields();
    // Must be an object, as reloadData stores options in it by key. resetFields leaves it alone,
    // so an option given once still holds in a later reload that does not mention it.
    m_options = Value::object();
}

void JiuGonggeView::resetFields()
{
    m_numberOfItems = 0;
    m_paddingX = m_paddingY = m_paddingX4Inner = m_paddingY4Inner = 0;
    m_distanceX = m_distanceY = 0;
    m_countPerRow = 1;
    m_scrollable = true;
    m_pagable = false;
}

void JiuGonggeView::setDataSource(const std::shared_ptr<JiuGonggeViewDataSource>& dataSource)
{
    // Setting the current source again does nothing; call reloadData to refresh. The expired test
    // lets null through when the old source is gone, since both pointers are then null, and the
    // reload clears its cells.
    if (dataSource.get() == m_dataSource.lock().get() && !m_dataSource.expired())
        return;
    m_dataSource = dataSource;
    reloadData();
}

void JiuGonggeView::readOptions()
{
    // A missing or null option gives no value, and the field keeps its default from resetFields.
    auto text = [this](const char* key) -> std::optional<Value> {
        auto it = m_options.find(key);
        if (it == m_options.end() || it->is_null())
            return std::nullopt;
        return *it;
    };
    if (auto edge = text(JiuGonggeViewOptionsEdgeForScrollView)) {
        const UIEdgeInsets insets =
            UIEdgeInsetsFromString(edge->is_string() ? edge->get<std::string>() : std::string());
        // Opposite insets are averaged, so the scroll view stays centred: left 10 and right 20
        // give 15 on both sides.
        m_paddingX = (insets.left + insets.right) / 2;
        m_paddingY = (insets.top + insets.bottom) / 2;
    }
    if (auto v = text(JiuGonggeViewOptionsPagable))
        m_pagable = value::intValue(*v) != 0;
    if (auto v = text(JiuGonggeViewOptionsScrollViewScrollable))
        m_scrollable = value::intValue(*v) != 0;
    if (auto v = text(JiuGonggeViewOptionsDistanceX))
        m_distanceX = value::doubleValue(*v);
    if (auto v = text(JiuGonggeViewOptionsDistanceY))
        m_distanceY = value::doubleValue(*v);
    if (auto v = text(JiuGonggeViewOptionsCountPerRow))
        m_countPerRow = value::intValue(*v);
    if (auto v = text(JiuGonggeViewOptionsPaddingXInner))
        m_paddingX4Inner = value::doubleValue(*v);
    if (auto v = text(JiuGonggeViewOptionsPaddingYInner))
        m_paddingY4Inner = value::doubleValue(*v);
    // NOTE: a row count below one would divide the width by zero or lay cells out backwards;
    // such an option counts as one cell per row.
    if (m_countPerRow < 1)
        m_countPerRow = 1;
}

void JiuGonggeView::reloadData()
{
    // Walks a copy, because removing a subview changes the list itself.
    for (auto& subview : std::vector<std::shared_ptr<UIView>>(subviews()))
        subview->removeFromSuperview();
    m_scrollView.reset();
    resetFields();
    auto source = dataSource();
    if (!source)
        return;
    if (auto background = source->backgroundViewInJiuGonggeView(this)) {
        background->setFrame(bounds());
        addSubview(background);
    }
    m_numberOfItems = source->numberOfItemsInJiuGonggeView(this);
    // Without items the background stays and there is no scroll view.
    if (m_numberOfItems < 1)
        return;
    if (auto options = source->optionsForJiuGonggeView(this); options && options->is_object())
        for (auto it = options->begin(); it != options->end(); ++it)
            m_options[it.key()] = it.value();
    readOptions();

    const CGRect b = bounds();
    m_scrollView = alloc<UIScrollView>();
    m_scrollView->initWithFrame(
        CGRectMake(m_paddingX, m_paddingY, b.size.width - 2 * m_paddingX, b.size.height - 2 * m_paddingY));
    m_scrollView->setBounces(m_scrollable);
    m_scrollView->setScrollEnabled(m_scrollable);
    m_scrollView->setAlwaysBounceHorizontal(false);
    m_scrollView->setAlwaysBounceVertical(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    addSubview(m_scrollView);

    const double width = m_scrollView->frame().size.width;
    // What is left after the inner padding and the gaps is shared out: width 300, inner padding 5,
    // distance 10 and 3 per row give (300 - 10 - 20) / 3 = 90.
    const double w = (width - 2 * m_paddingX4Inner - m_distanceX * double(m_countPerRow - 1)) / double(m_countPerRow);
    double bottom = 0;
    auto self = selfAs<JiuGonggeView>();
    for (long i = 0; i < m_numberOfItems; ++i) {
        auto item = source->jiuGonggeView_viewForItemAtIndex(this, i);
        if (!item)
            return;
        const CGSize own = item->frame().size;
        // NOTE: an item view without width has no aspect to keep; it fills a square cell.
        const double scale = own.width > 0 ? w / own.width : 1;
        if (own.width > 0)
            zoomView_withScale(item.get(), scale);
        // The height follows the item's own proportions: 100 by 80 at w 90 gives 72. The row's y
        // below uses this h too, so rows line up when the items share one proportion.
        const double h = own.width > 0 ? w * own.height / own.width : w;
        const long column = i % m_countPerRow;
        const long row = i / m_countPerRow;
        auto cell = alloc<UIView>();
        // With w 90, h 72, distances 10, inner paddings 5 and 3 per row, item 4 is in column 1 of
        // row 1, at x 105 and y 87.
        cell->initWithFrame(CGRectMake(m_paddingX4Inner + double(column) * (w + m_distanceX),
                                       m_paddingY4Inner + double(row) * (h + m_distanceY), w, h));
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setClipsToBounds(true);
        // The zoom scaled the item's origin along with its size; this moves it to the cell's
        // corner.
        item->setFrame(cell->bounds());
        cell->addSubview(item);
        const std::optional<bool> triggerrable = source->jiuGonggeView_triggerrableForItemAtIndex(this, i);
        // No answer from the source counts as yes. The button is added after the item and covers
        // it, so touches go to the button and not to controls inside the item.
        if (triggerrable.value_or(true)) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setTag(int(i));
            button->setFrame(cell->bounds());
            button->setBackgroundColor(UIColor::clearColor());
            button->addTarget_action_forControlEvents(self, &JiuGonggeView::buttonClicked, UIControlEventTouchUpInside);
            cell->addSubview(button);
        }
        m_scrollView->addSubview(cell);
        bottom = CGRectGetMaxY(cell->frame());
    }
    // The last cell's bottom sets the height: for the 5 items of that example, 87 + 72 + 5 = 164.
    m_scrollView->setContentSize(CGSizeMake(width, bottom + m_paddingY4Inner));
}

void JiuGonggeView::zoomView_withScale(UIView* view, double scale)
{
    if (!view)
        return;
    const CGRect f = view->frame();
    view->setFrame(CGRectMake(f.origin.x * scale, f.origin.y * scale, f.size.width * scale, f.size.height * scale));
    // Subview frames are relative to their parent, so the same scale serves at each depth. Frames
    // alone change; a label's font keeps its size.
    for (auto& subview : view->subviews())
        zoomView_withScale(subview.get(), scale);
}

void JiuGonggeView::buttonClicked(UIButton* sender)
{
    // The tag is the item index that reloadData gave the button. Without a delegate the tap is
    // dropped.
    if (auto d = delegate(); d && sender)
        d->jiuGonggeView_didSelectItemAtIndex(this, sender->tag());
}
