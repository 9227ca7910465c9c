/*
 * Lays out a list row by hand around one wide button and passes its taps on. Both init methods end
 * in build, which makes the subviews once and places them relative to the button and the row
 * height; setNewable and setAccessoryView later change only the mark and the accessory slot. A tap
 * travels from the button through buttonClicked to the weakly held delegate. One of the init
 * methods has to run before those setters, because they work on views that build creates.
 */
#include "screens/member/MoreCell.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UISwitch.h"
#include "ui/ThemedImage.h"

void MoreCell::initWithHeight_style_reuseIdentifier(double height, UITableViewCellStyle style,
                                                    const std::string& reuseIdentifier)
{
    build(height, style, reuseIdentifier, "更多-按钮@2x", "更多-按钮-被选中@2x");
}

void MoreCell::initWithHeightForShop_style_reuseIdentifier(double height, UITableViewCellStyle style,
                                                           const std::string& reuseIdentifier)
{
    build(height, style, reuseIdentifier, "更多-按钮2.0@2x", "更多-按钮-被选中2.0@2x");
}

void MoreCell::build(double h, UITableViewCellStyle style, const std::string& reuseIdentifier, const char* normal,
                     const char* highlighted)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_height = h;

    auto normalImage = themedImageNamed(normal);
    // The offset comes from the picture's own height while the frame is always 44 high: h = 54
    // with a picture 44 high puts the button at y = 5.
    const double b = normalImage ? normalImage->size().height : 0;
    m_button = UIButton::buttonWithType(UIButtonType::Custom);
    m_button->setFrame(CGRectMake(10, (h - b) / 2, 300, 44));
    m_button->setBackgroundImage_forState(normalImage, UIControlStateNormal);
    m_button->setBackgroundImage_forState(themedImageNamed(highlighted), UIControlStateHighlighted);
    m_button->addTarget_action_forControlEvents(selfAs<MoreCell>(), &MoreCell::buttonClicked,
                                                UIControlEventTouchUpInside);
    addSubview(m_button);

    const CGRect button = m_button->frame();
    m_ivIcon = alloc<UIImageView>();
    // With the button at x = 10 and h = 54 the icon sits at (20, 14.5); the title then starts at
    // 20 + 25 + 10 = 55.
    m_ivIcon->initWithFrame(CGRectMake(button.origin.x + 10, (h - 25) / 2, 25, 25));
    m_ivIcon->setBackgroundColor(UIColor::clearColor());
    addSubview(m_ivIcon);

    const CGRect icon = m_ivIcon->frame();
    m_lTitle = alloc<UILabel>();
    m_lTitle->initWithFrame(CGRectMake(CGRectGetMaxX(icon) + 10, icon.origin.y, 220, icon.size.height));
    m_lTitle->setBackgroundColor(UIColor::clearColor());
    addSubview(m_lTitle);

    auto mark = themedImageNamed("new@2x");
    const CGSize markSize = mark ? mark->size() : CGSizeMake(0, 0);
    m_ivNew = alloc<UIImageView>();
    m_ivNew->initWithImage(mark);
    // The button's right edge is 310, so the mark ends at 265 whatever its width, which leaves
    // room for the accessory.
    m_ivNew->setFrame(CGRectMake(CGRectGetMaxX(button) - 45 - markSize.width, (h - markSize.height) / 2, markSize.width,
                                 markSize.height));
    // Hidden to agree with m_newable, which starts false; setNewable skips equal values and would
    // not hide it by itself.
    m_ivNew->setAlpha(0);
    addSubview(m_ivNew);

    // An empty placeholder fills the slot until setAccessoryView replaces it.
    m_accessory = alloc<UIView>();
    m_accessory->initWithFrame(CGRectZero);
    m_accessory->setCenter(CGPointMake(CGRectGetMaxX(button) - 24, h / 2));
    addSubview(m_accessory);
}

void MoreCell::setNewable(bool newable)
{
    if (newable == m_newable)
        return;
    m_newable = newable;
    m_ivNew->setAlpha(newable ? 1 : 0);
}

void MoreCell::setAccessoryView(std::shared_ptr<UIView> v)
{
    if (v == m_accessory)
        return;
    const double right = m_button ? CGRectGetMaxX(m_button->frame()) : 0;
    if (v) {
        const CGSize size = v->frame().size;
        if (std::dynamic_pointer_cast<UIImageView>(v)) {
            // Gives the button its touches back in case a switch held the slot before.
            m_button->setUserInteractionEnabled(true);
            // For a picture 10 wide the centre is 310 - 24 = 286, so it starts at x = 281.
            v->setFrame(
                CGRectMake(right - 24 - size.width / 2, m_height / 2 - size.height / 2, size.width, size.height));
        } else if (std::dynamic_pointer_cast<UISwitch>(v)) {
            m_button->setUserInteractionEnabled(false);
            // The switch's right edge falls at 310 - 10 = 300 for any width.
            v->setFrame(CGRectMake(right - 10 - size.width, m_height / 2 - size.height / 2, size.width, size.height));
        } else {
            v->setFrame(CGRectZero);
        }
    }
    if (m_accessory)
        m_accessory->removeFromSuperview();
    // A null view is accepted and leaves the slot empty.
    m_accessory = std::move(v);
    if (m_accessory)
        addSubview(m_accessory);
}

void MoreCell::buttonClicked(UIButton*)
{
    if (!m_indexPath)
        return;
    if (auto d = delegate())
        d->buttonClickedInMoreCell(this);
}
