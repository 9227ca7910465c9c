#pragma once
// What a controller shows in the navigation bar while it is on top: a title (or a
// title view) and left and right bar button items. Changes show at once in the bar
// that displays the item.

#include "platform/uikit/UIBarButtonItem.h"

#include <memory>
#include <string>

class UINavigationBar;
class UIView;

class UINavigationItem : public std::enable_shared_from_this<UINavigationItem> {
public:
    void initWithTitle(const std::string& title) { m_title = title; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    std::shared_ptr<UIView> titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setLeftBarButtonItem_animated(std::shared_ptr<UIBarButtonItem> item, bool) { setLeftBarButtonItem(item); }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    void setRightBarButtonItem_animated(std::shared_ptr<UIBarButtonItem> item, bool) { setRightBarButtonItem(item); }
    // The item the next screen's back button copies its title from.
    std::shared_ptr<UIBarButtonItem> backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);
    void setHidesBackButton_animated(bool hides, bool) { setHidesBackButton(hides); }

    // The bar showing this item (set by the bar).
    void setNavigationBarInternal(std::weak_ptr<UINavigationBar> bar) { m_bar = std::move(bar); }

private:
    void changed();

    std::string m_title;
    std::shared_ptr<UIView> m_titleView;
    std::shared_ptr<UIBarButtonItem> m_left, m_right, m_back;
    bool m_hidesBackButton = false;
    std::weak_ptr<UINavigationBar> m_bar;
};
