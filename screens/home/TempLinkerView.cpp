/*
 * Lays out a home tile once, in one of three ways picked by wType, and forwards its taps. Each
 * layout method places an icon or logo first and then puts the caption at a position measured from
 * it or from the tile's bounds. The wType and index given at init only choose the layout and are
 * not stored: a tap reports m_type and m_index, which stay 0 until the owner sets them.
 */
#include "screens/home/TempLinkerView.h"
#include "screens/home/TileButton.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace {

// The icon of a shortcut tile in the left half, centred in it (the large and the wide tiles).
CGRect iconInLeftHalf(CGSize tile, CGSize icon)
{
    // A 150 by 72 tile with a 30 by 30 icon gives x = (75 - 30) / 2 = 22.5 and y = (72 - 30) / 2 =
    // 21.
    return CGRectMake((tile.width / 2 - icon.width) / 2, (tile.height - icon.height) / 2, icon.width, icon.height);
}

// The icon of a small tile: centred, 10 points above the middle, with the caption under it.
CGRect iconAboveMiddle(CGSize tile, CGSize icon)
{
    // A 72 by 72 tile with a 30 by 30 icon gives x = 21 and y = 21 - 10 = 11; layoutShortcut then
    // puts the caption at 11 + 30 + 5 = 46.
    return CGRectMake((tile.width - icon.width) / 2, (tile.height - icon.height) / 2 - 10, icon.width, icon.height);
}

}  // namespace

void TempLinkerView::initWithFrame_wType_index(CGRect frame, long wType, long index)
{
    // Comes before the layouts, since they take all their measures from bounds().
    UIView::initWithFrame(frame);
    switch (wType) {
    case kShortcut: layoutShortcut(index); break;
    case kIcon: layoutIcon(index); break;
    case kShop: layoutShop(index); break;
    default: return;  // an unknown layout: an empty view that takes no taps
    }
    m_button = addCoveringButton(*this, &TempLinkerView::touchBtn);
}

void TempLinkerView::touchBtn(UIButton*)
{
    if (auto delegate = m_delegate.lock())
        delegate->TempLinkerViewWithType_didSelectItemAtIndex(m_type, m_index);
}

// Returns the halved size so that the caller can place a caption below the icon. A missing picture
// counts as 0 by 0, and m_ivAuthenticated is set even then, so the layouts can read its frame
// right after this call.
CGSize TempLinkerView::addIcon(const char* name, CGRect (*place)(CGSize tile, CGSize icon))
{
    auto image = UIImage::imageNamed(name);
    // The tiles show their icons at half the picture's size.
    const CGSize icon = image ? CGSizeMake(image->size().width / 2, image->size().height / 2) : CGSizeMake(0, 0);
    m_ivAuthenticated = alloc<UIImageView>();
    m_ivAuthenticated->initWithImage(image);
    m_ivAuthenticated->setFrame(place(bounds().size, icon));
    addSubview(m_ivAuthenticated);
    return icon;
}

std::shared_ptr<UILabel> TempLinkerView::addCaption(CGRect frame, const UIColor& color, NSTextAlignment alignment,
                                                    NSLineBreakMode lineBreak, int lines)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::fontWithName_size("Helvetica-Bold", 12.5));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setLineBreakMode(lineBreak);
    label->setNumberOfLines(lines);
    addSubview(label);
    return label;
}

// Index 1 and 2 are the small tiles with a centred caption under the icon. Zero and below give the
// large tile, 3 and above the wide one, both with the caption to the right of the icon and level
// with its top.
void TempLinkerView::layoutShortcut(long index)
{
    const double w = bounds().size.width;
    if (index == 1 || index == 2) {
        const CGSize icon = addIcon(index == 1 ? "图标-2@2x.png" : "图标-3@2x.png", iconAboveMiddle);
        const double y = m_ivAuthenticated->frame().origin.y;
        m_label = addCaption(CGRectMake(5, y + icon.height + 5, w - 10, 20), UIColor::whiteColor(),
                             NSTextAlignment::Center, NSLineBreakMode::ByTruncatingTail, 0);
        return;
    }
    const bool large = index <= 0;
    addIcon(large ? "图标-1@2x.png" : "图标-4@2x.png", iconInLeftHalf);
    const double y = m_ivAuthenticated->frame().origin.y;
    // The large tile has no line limit (0) within its 40 points; the wide one stops at two lines
    // in 30.
    m_label = addCaption(CGRectMake(w / 2, y, w / 2 - 10, large ? 40 : 30), UIColor::whiteColor(),
                         NSTextAlignment::Left, NSLineBreakMode::ByWordWrapping, large ? 0 : 2);
}

void TempLinkerView::layoutIcon(long index)
{
    // Index 2 and any number not listed here get the last icon.
    const char* name = index == 0 ? "图标-2@2x.png"
        : index == 1              ? "图标-4@2x.png"
        : index == 3              ? "图标-3@2x.png"
                                  : "图标-1@2x.png";
    addIcon(name, iconInLeftHalf);
    const double w = bounds().size.width;
    const double y = m_ivAuthenticated->frame().origin.y;
    m_label = addCaption(CGRectMake(w / 2, y, w / 2 - 10, 30), UIColor::whiteColor(), NSTextAlignment::Left,
                         NSLineBreakMode::ByWordWrapping, 2);
}

void TempLinkerView::layoutShop(long index)
{
    const double w = bounds().size.width, h = bounds().size.height;
    // From index 3 on the logo takes the left half only: in a 150-point tile it is 75 wide and the
    // caption starts at x = 75.
    const bool wide = index >= 3;
    m_imageView = alloc<KXImageView>();
    m_imageView->initWithFrame(CGRectMake(0, 0, wide ? w / 2 : w, h));
    addSubview(m_imageView);

    auto mark = UIImage::imageNamed("商铺-会员等级-钻石-2-0@2x");
    m_iMark = alloc<UIImageView>();
    m_iMark->initWithFrame(CGRectMake(4, 0, mark ? mark->size().width / 2 : 0, mark ? mark->size().height / 2 : 0));
    addSubview(m_iMark);

    if (wide) {
        // The caption beside the logo, without the band.
        const double y = m_imageView->frame().origin.y;
        m_label = addCaption(CGRectMake(w / 2, y, w / 2, 40), UIColor::lightGrayColor(), NSTextAlignment::Left,
                             NSLineBreakMode::ByWordWrapping, 0);
        return;
    }
    // Until the owner shows it for the shop's level.
    m_iMark->setAlpha(0);
    // The band is a label without text that carries only the background pattern. It is added
    // before m_label so that the caption lies over it; both take the bottom 24 points, the caption
    // inset by 5 on each side.
    auto band = addCaption(CGRectMake(0, h - 24, w, 24), UIColor::clearColor(), NSTextAlignment::Left,
                           NSLineBreakMode::ByTruncatingTail, 1);
    band->setBackgroundColor(UIColor::colorWithPatternImage(UIImage::imageNamed("文字下面的透明底色@2x.png")));
    m_label = addCaption(CGRectMake(5, h - 24, w - 10, 24), UIColor::whiteColor(), NSTextAlignment::Left,
                         NSLineBreakMode::ByTruncatingTail, 1);
}
