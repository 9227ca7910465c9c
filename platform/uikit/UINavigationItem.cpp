/*
 * Stores what a controller contributes to the bar, and has each setter report to the bar that
 * displays it.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UINavigationBar.h"

void UINavigationItem::changed()
{
    // The field is already written, so the bar reads the new value. An item on no bar, or whose
    // bar is gone, just keeps it.
    if (auto bar = m_bar.lock())
        bar->itemDidChange(this);
}

void UINavigationItem::setTitle(const std::string& title)
{
    m_title = title;
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    m_titleView = std::move(view);
    changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_left = std::move(item);
    changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_right = std::move(item);
    changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_back = std::move(item);
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    changed();
}
