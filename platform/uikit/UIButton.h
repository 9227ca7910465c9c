#pragma once
// Buttons: per-state title, title colour, title shadow colour, image and background
// image. A state without its own value shows the normal state's. Custom buttons
// draw only what they are given; system (rounded-rect) buttons draw a white rounded
// box with a blue title.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

enum class UIButtonType {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5
};
inline constexpr UIButtonType UIButtonTypeSystem = UIButtonType::RoundedRect;

class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    // The toolkit's own titled buttons (bar items, back and delete buttons): a title on a
    // rounded fill, optionally bordered, as wide as the title within the limits, `height` high.
    static std::shared_ptr<UIButton> titledButton(const std::string& title, const UIFont& font, const UIColor& fill,
                                                  bool bordered, UIEdgeInsets insets, double minWidth, double maxWidth,
                                                  double height);
    void initWithFrame(CGRect frame) override;

    UIButtonType buttonType() const { return m_type; }

    void setTitle_forState(const std::string& title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor_forState(const UIColor& color, unsigned state);
    std::optional<UIColor> titleColorForState(unsigned state) const;
    void setTitleShadowColor_forState(const UIColor& color, unsigned state);
    std::optional<UIColor> titleShadowColorForState(unsigned state) const;
    void setImage_forState(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setBackgroundImage_forState(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;

    // What the current state shows.
    std::string currentTitle() const;
    UIColor currentTitleColor() const;
    std::shared_ptr<UIImage> currentImage() const;
    std::shared_ptr<UIImage> currentBackgroundImage() const;

    std::shared_ptr<UILabel> titleLabel();
    std::shared_ptr<UIImageView> imageView();

    UIEdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(UIEdgeInsets insets)
    {
        m_contentInsets = insets;
        setNeedsLayout();
    }
    UIEdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(UIEdgeInsets insets)
    {
        m_titleInsets = insets;
        setNeedsLayout();
    }
    UIEdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(UIEdgeInsets insets)
    {
        m_imageInsets = insets;
        setNeedsLayout();
    }
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImageWhenHighlighted = adjusts; }
    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    void setShowsTouchWhenHighlighted(bool shows) { m_showsTouch = shows; }

    // The background image's size, or image and title side by side plus the content insets.
    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    // Within its bounds.
    double drawingReach() const override { return 0; }
    bool addDrawingState(DrawingState& state) const override;

protected:
    void stateDidChange() override;

private:
    template <class V> static const V* lookup(const std::map<unsigned, V>& table, unsigned state);
    void updateContent();

    UIButtonType m_type = UIButtonType::Custom;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, UIColor> m_titleColors;
    std::map<unsigned, UIColor> m_shadowColors;
    std::map<unsigned, std::shared_ptr<UIImage>> m_images;
    std::map<unsigned, std::shared_ptr<UIImage>> m_backgrounds;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    UIEdgeInsets m_contentInsets, m_titleInsets, m_imageInsets;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_showsTouch = false;
};
