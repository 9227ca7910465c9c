/*
 * Keeps a button's titles, colours and images in tables keyed by control state and shows the
 * entries for the current state in a label and an image view. The setters here and every state
 * change lead to updateContent(), which fills those two subviews and asks for layout and drawing.
 * layoutSubviews() then places them, while drawRect() paints the button's own background.
 */
#include "platform/uikit/UIButton.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/DrawingState.h"

#include <algorithm>
#include <cmath>

namespace {
const UIColor kSystemBlue = UIColor::colorWithRed_green_blue_alpha(50 / 255.0, 79 / 255.0, 133 / 255.0, 1);
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    auto b = alloc<UIButton>();
    // The type goes in before initWithFrame(), which picks the default colours and the label's
    // font from it.
    b->m_type = type;
    b->initWithFrame(CGRectZero);
    return b;
}

// The width is the title's plus the insets, held between the two limits, and the height is taken
// as given. With insets of 8 on the left and right and limits of 50 and 1000, a title 30 wide
// needs 46 and gets 50, while one 60 wide gets 76.
std::shared_ptr<UIButton> UIButton::titledButton(const std::string& title, const UIFont& font, const UIColor& fill,
                                                 bool bordered, UIEdgeInsets insets, double minWidth, double maxWidth,
                                                 double height)
{
    auto button = buttonWithType(UIButtonType::Custom);
    button->setTitle_forState(title, UIControlStateNormal);
    button->titleLabel()->setFont(font);
    button->setContentEdgeInsets(insets);
    button->setBackgroundColor(fill);
    button->layer().setCornerRadius(5);
    if (bordered) {
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(UIColor::colorWithWhite_alpha(0, 0.4));
    }
    CGSize size = button->sizeThatFits(CGSizeZero);
    // std::clamp is undefined when its upper bound is below its lower one, so a maxWidth smaller
    // than minWidth is raised to minWidth.
    button->setFrame({{0, 0}, {std::clamp(size.width, minWidth, std::max(minWidth, maxWidth)), height}});
    return button;
}

void UIButton::initWithFrame(CGRect frame)
{
    UIControl::initWithFrame(frame);
    setOpaque(false);
    if (m_type == UIButtonType::Custom) {
        m_titleColors[UIControlStateNormal] = UIColor::whiteColor();
        m_shadowColors[UIControlStateNormal] = UIColor::colorWithWhite_alpha(0, 0.5);
    } else {
        m_titleColors[UIControlStateNormal] = kSystemBlue;
        m_titleColors[UIControlStateHighlighted] = UIColor::whiteColor();
    }
    // Both subviews have to exist before updateContent(), which does nothing while either is
    // missing.
    titleLabel();
    imageView();
    updateContent();
}

// Tries the exact state, then selected if that bit is set, then normal, and gives null when none
// has an entry. With entries for normal and selected only, highlighted plus selected finds the
// selected one and highlighted alone finds the normal one. The result points into the table, so
// callers copy the value out.
template <class V> const V* UIButton::lookup(const std::map<unsigned, V>& table, unsigned state)
{
    auto it = table.find(state);
    if (it != table.end())
        return &it->second;
    // A highlighted selected button falls back on the selected look before the normal one.
    if ((state & UIControlStateSelected) && (it = table.find(UIControlStateSelected)) != table.end())
        return &it->second;
    it = table.find(UIControlStateNormal);
    return it != table.end() ? &it->second : nullptr;
}

void UIButton::setTitle_forState(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    updateContent();
}

std::optional<std::string> UIButton::titleForState(unsigned state) const
{
    auto* v = lookup(m_titles, state);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

void UIButton::setTitleColor_forState(const UIColor& color, unsigned state)
{
    m_titleColors[state] = color;
    updateContent();
}

std::optional<UIColor> UIButton::titleColorForState(unsigned state) const
{
    auto* v = lookup(m_titleColors, state);
    return v ? std::optional<UIColor>(*v) : std::nullopt;
}

void UIButton::setTitleShadowColor_forState(const UIColor& color, unsigned state)
{
    m_shadowColors[state] = color;
    updateContent();
}

std::optional<UIColor> UIButton::titleShadowColorForState(unsigned state) const
{
    auto* v = lookup(m_shadowColors, state);
    return v ? std::optional<UIColor>(*v) : std::nullopt;
}

void UIButton::setImage_forState(std::shared_ptr<UIImage> image, unsigned state)
{
    // A null image is stored as an entry too, so lookup() finds it and that state shows no image
    // instead of falling back to the normal one.
    m_images[state] = std::move(image);
    updateContent();
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const
{
    auto* v = lookup(m_images, state);
    return v ? *v : nullptr;
}

void UIButton::setBackgroundImage_forState(std::shared_ptr<UIImage> image, unsigned state)
{
    m_backgrounds[state] = std::move(image);
    updateContent();
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const
{
    auto* v = lookup(m_backgrounds, state);
    return v ? *v : nullptr;
}

std::string UIButton::currentTitle() const { return titleForState(state()).value_or(""); }

UIColor UIButton::currentTitleColor() const { return titleColorForState(state()).value_or(UIColor::whiteColor()); }

std::shared_ptr<UIImage> UIButton::currentImage() const { return imageForState(state()); }

std::shared_ptr<UIImage> UIButton::currentBackgroundImage() const { return backgroundImageForState(state()); }

std::shared_ptr<UILabel> UIButton::titleLabel()
{
    // Made on the first call and kept, so the font follows the type the button has at that moment.
    if (!m_titleLabel) {
        m_titleLabel = alloc<UILabel>();
        m_titleLabel->initWithFrame(CGRectZero);
        m_titleLabel->setBackgroundColor(UIColor::clearColor());
        m_titleLabel->setFont(m_type == UIButtonType::Custom ? UIFont::systemFontOfSize(15)
                                                             : UIFont::boldSystemFontOfSize(15));
        m_titleLabel->setTextAlignment(NSTextAlignment::Center);
        m_titleLabel->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
        m_titleLabel->setShadowOffset(CGSizeZero);
        addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

std::shared_ptr<UIImageView> UIButton::imageView()
{
    if (!m_imageView) {
        m_imageView = alloc<UIImageView>();
        m_imageView->initWithFrame(CGRectZero);
        m_imageView->setContentMode(UIViewContentMode::Center);
        // Index 0 puts the image beneath the title, although initWithFrame() creates the label
        // first.
        insertSubview_atIndex(m_imageView, 0);
    }
    return m_imageView;
}

void UIButton::stateDidChange() { updateContent(); }

void UIButton::updateContent()
{
    // Values set before the subviews exist stay in their tables until a later call can show them.
    if (!m_titleLabel || !m_imageView)
        return;
    m_titleLabel->setText(currentTitle());
    m_titleLabel->setTextColor(currentTitleColor());
    // With no entry for this state or a fallback, the label keeps the shadow colour it already
    // has.
    if (auto shadow = titleShadowColorForState(state()))
        m_titleLabel->setShadowColor(*shadow);
    m_titleLabel->setHidden(currentTitle().empty());
    m_imageView->setImage(currentImage());
    m_imageView->setHidden(!currentImage());
    setNeedsLayout();
    setNeedsDisplay();
}

// Ignores the size passed in. Image and title widths add up while the taller one sets the height,
// then the content insets are added, and a background image acts as a minimum. An image of 20 by
// 20 and a title of 40 by 18 with 8 left and right need 76 by 20; a background of 100 by 30 raises
// that to 100 by 30.
CGSize UIButton::sizeThatFits(CGSize)
{
    CGSize content{0, 0};
    if (auto image = currentImage()) {
        content.width += image->size().width;
        content.height = std::max(content.height, image->size().height);
    }
    std::string title = currentTitle();
    if (!title.empty()) {
        CGSize t = UIStringDrawing::sizeWithFont(title, titleLabel()->font());
        content.width += t.width;
        content.height = std::max(content.height, t.height);
    }
    content.width += m_contentInsets.left + m_contentInsets.right;
    content.height += m_contentInsets.top + m_contentInsets.bottom;
    if (auto background = currentBackgroundImage()) {
        content.width = std::max(content.width, background->size().width);
        content.height = std::max(content.height, background->size().height);
    }
    return content;
}

void UIButton::layoutSubviews()
{
    CGRect box = UIEdgeInsetsInsetRect(bounds(), m_contentInsets);
    auto image = currentImage();
    CGSize imageSize = image ? image->size() : CGSizeZero;
    std::string title = currentTitle();
    CGSize titleSize = title.empty() ? CGSizeZero : UIStringDrawing::sizeWithFont(title, m_titleLabel->font());
    // The image keeps its full width and the title gets what is left, never less than zero. In a
    // box 60 wide with an image of 20, a title of 70 is cut to 40 and the label truncates it.
    titleSize.width = std::min(titleSize.width, std::max(0.0, box.size.width - imageSize.width));
    double total = imageSize.width + titleSize.width;
    double x = box.origin.x;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignment::Left: break;
    case UIControlContentHorizontalAlignment::Right: x += box.size.width - total; break;
    // Rounding down keeps the shift to whole points: a box of 101 and content of 60 give 20, not
    // 20.5.
    default: x += std::floor((box.size.width - total) / 2); break;
    }
    auto yFor = [&](double h) {
        switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignment::Top: return box.origin.y;
        case UIControlContentVerticalAlignment::Bottom: return box.origin.y + box.size.height - h;
        default: return box.origin.y + std::floor((box.size.height - h) / 2);
        }
    };
    // The image and title insets apply after both are placed, so changing one does not move the
    // other.
    m_imageView->setFrame(UIEdgeInsetsInsetRect({{x, yFor(imageSize.height)}, imageSize}, m_imageInsets));
    m_titleLabel->setFrame(
        UIEdgeInsetsInsetRect({{x + imageSize.width, yFor(titleSize.height)}, titleSize}, m_titleInsets));
}

void UIButton::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    if (auto background = currentBackgroundImage()) {
        ctx->drawImage(background->image(), toGfx(b));
    } else if (m_type == UIButtonType::RoundedRect) {
        auto fill = isHighlighted() ? gfx::Color::rgb(0.2, 0.45, 0.9) : gfx::Color::white(1);
        // Half a point of inset keeps the one-point stroke, which straddles the edge, inside the
        // bounds.
        ctx->fillRoundedRect(toGfx(CGRectInset(b, 0.5, 0.5)), 8, fill);
        ctx->strokeRoundedRect(toGfx(CGRectInset(b, 0.5, 0.5)), 8, gfx::Color::white(0.6), 1);
    }
    // The insets leave a 22 by 22 disc in the middle: bounds of 44 by 30 lose 11 at each side and
    // 4 at top and bottom.
    if (m_type == UIButtonType::DetailDisclosure) {
        // A blue disc with a white chevron.
        CGRect disc = CGRectInset(b, (b.size.width - 22) / 2, (b.size.height - 22) / 2);
        ctx->fillEllipse(toGfx(disc),
                         isHighlighted() ? gfx::Color::rgb(0.1, 0.3, 0.7) : gfx::Color::rgb(0.14, 0.44, 0.86));
        ctx->beginPath();
        ctx->moveTo({CGRectGetMidX(disc) - 2, CGRectGetMidY(disc) - 5});
        ctx->lineTo({CGRectGetMidX(disc) + 3, CGRectGetMidY(disc)});
        ctx->lineTo({CGRectGetMidX(disc) - 2, CGRectGetMidY(disc) + 5});
        ctx->strokePath(gfx::Color::white(1), 2.5);
    }
    // The shade stands in for a pressed look, so it is left out when the current state has a
    // background different from the normal one. The comparison is of pointers, and the last test
    // rules out two nulls being equal.
    if (isHighlighted() && m_type == UIButtonType::Custom && m_adjustsImageWhenHighlighted &&
        (currentBackgroundImage() == backgroundImageForState(UIControlStateNormal)) && currentBackgroundImage())
        ctx->fillRect(toGfx(b), gfx::Color::white(0, 0.3));
}

bool UIButton::addDrawingState(DrawingState& state) const
{
    // The title and image are subviews that count their own; the button draws only its
    // background and the shade over it while pressed.
    state.add(bounds()).add(m_type).add(isHighlighted()).add(m_adjustsImageWhenHighlighted);
    // The normal background counts as well, because drawRect() compares the current one with it to
    // decide on the shade. Anything new that drawRect() reads has to be added here too.
    state.add(currentBackgroundImage()).add(backgroundImageForState(UIControlStateNormal));
    return true;
}
