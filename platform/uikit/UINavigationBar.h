#pragma once
// The bar at the top of a navigation controller: the top item's title (or title
// view) in the middle, its left and right items (or a back button) at the sides,
// over a background image set per bar or for all bars through appearance().

#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIImage;
class UILabel;
class UIButton;
class UINavigationItem;

// The platform's text attributes dictionary, as the fields it holds.
struct UITextAttributes {
    std::optional<UIColor> textColor;
    std::optional<UIColor> textShadowColor;
    std::optional<CGSize> textShadowOffset;
    std::optional<UIFont> font;
};

class UINavigationBar : public UIView {
public:
    // Looks shared by every bar that does not set its own (the appearance proxy).
    struct Appearance {
        std::shared_ptr<UIImage> backgroundImage;  // default metrics
        std::optional<UITextAttributes> titleTextAttributes;
        void setBackgroundImage_forBarMetrics(std::shared_ptr<UIImage> image, UIBarMetrics metrics)
        {
            if (metrics == UIBarMetrics::Default)
                backgroundImage = std::move(image);
        }
        void setTitleTextAttributes(const UITextAttributes& attributes) { titleTextAttributes = attributes; }
    };
    static Appearance& appearance();

    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    void setBackgroundImage_forBarMetrics(std::shared_ptr<UIImage> image, UIBarMetrics metrics);
    // Own attributes, else the appearance's; they stay until changed again.
    UITextAttributes titleTextAttributes() const;
    void setTitleTextAttributes(const UITextAttributes& attributes);
    const UIColor& tintColor() const { return m_tintColor; }
    void setTintColor(const UIColor& color) { m_tintColor = color; }
    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style) { m_barStyle = style; }

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return m_items; }
    std::shared_ptr<UINavigationItem> topItem() const { return m_items.empty() ? nullptr : m_items.back(); }
    std::shared_ptr<UINavigationItem> backItem() const
    {
        return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
    }
    void pushNavigationItem_animated(std::shared_ptr<UINavigationItem> item, bool animated);
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated);
    void setItems_animated(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated);

    // What the bar's own back button does (the navigation controller pops).
    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

    // The views currently shown for the top item (null where there is none).
    std::shared_ptr<UIView> shownTitleView() const { return m_shownTitle; }
    std::shared_ptr<UIView> shownLeftView() const { return m_shownLeft; }
    std::shared_ptr<UIView> shownRightView() const { return m_shownRight; }

    // The top item changed one of its parts.
    void itemDidChange(UINavigationItem* item);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    // Its gradient or picture fills its bounds and no more.
    double drawingReach() const override { return 0; }
    bool addDrawingState(DrawingState& state) const override;
    // The background picture, over the whole bar, when it has one.
    std::optional<std::pair<gfx::Image, gfx::Rect>> drawnPicture() const override;

    static constexpr double kHeight = 44;
    static constexpr double kSideMargin = 5;

private:
    void rebuild();

    std::vector<std::shared_ptr<UINavigationItem>> m_items;
    std::shared_ptr<UIImage> m_backgroundImage;
    std::optional<UITextAttributes> m_titleAttributes;
    UIColor m_tintColor;
    UIBarStyle m_barStyle = UIBarStyle::Default;
    std::function<void()> m_backAction;
    std::shared_ptr<UIView> m_shownTitle, m_shownLeft, m_shownRight;
    std::shared_ptr<UILabel> m_titleLabel;
};
