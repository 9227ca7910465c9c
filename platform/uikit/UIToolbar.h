#pragma once
// A bar of button items laid out from left to right (the keyboard's accessory bar
// with a flexible space and a Done item, the picker's bar). Flexible spaces share
// whatever width the other items leave.

#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

// The view of a flexible-space item: takes no touches and draws nothing.
class UIToolbarFlexibleSpace : public UIView { };

class UIToolbar : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    // An item that only takes up the width left over (UIBarButtonSystemItemFlexibleSpace).
    static std::shared_ptr<UIBarButtonItem> flexibleSpaceItem();
    static bool isFlexibleSpace(const UIBarButtonItem& item);

    UIBarStyle barStyle() const { return m_style; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent)
    {
        m_translucent = translucent;
        setNeedsDisplay();
    }
    const UIColor& tintColor() const { return m_tint; }
    void setTintColor(const UIColor& color)
    {
        m_tint = color;
        setNeedsDisplay();
    }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    void setItems_animated(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kMargin = 6;
    static constexpr double kSpacing = 10;

private:
    UIBarStyle m_style = UIBarStyle::Default;
    bool m_translucent = false;
    UIColor m_tint;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    std::vector<std::shared_ptr<UIView>> m_itemViews;
};
