/*
 * Lays out a two-half tile, picture beside caption, and passes each tap to its owner. The owner is
 * held weakly and gets back the type and index it stored on the tile, so those must be set before
 * a tap can be told apart from another tile's.
 */
#include "screens/home/LinkerView.h"
#include "screens/home/TileButton.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "ui/ThemedImage.h"

void LinkerView::initWithFrame_wSide(CGRect frame, long wSide)
{
    UIView::initWithFrame(frame);
    const double w = frame.size.width, h = frame.size.height;
    // Any value other than 1 counts as 0. For a tile 140 wide, 1 gives a picture at x 0 and a
    // caption at x 73, while 0 gives x 70 and x 3.
    const double side = wSide == 1 ? 1 : 0;

    m_imageView = alloc<KXImageView>();
    m_imageView->initWithFrame(CGRectMake((1 - side) * w / 2, 0, w / 2, h));
    addSubview(m_imageView);

    // Without the themed picture the mark gets a zero size.
    auto mark = themedImageNamed("商铺-会员等级-钻石-2-0@2x");
    const CGSize markSize = mark ? mark->size() : CGSizeMake(0, 0);
    m_ivAuthenticated = alloc<UIImageView>();
    m_ivAuthenticated->initWithImage(mark);
    m_ivAuthenticated->setFrame(CGRectMake(m_imageView->frame().origin.x + 4, 0, markSize.width, markSize.height));
    m_ivAuthenticated->setAlpha(0);
    addSubview(m_ivAuthenticated);

    m_label = alloc<UILabel>();
    m_label->initWithFrame(CGRectMake(side * w / 2 + 3, 0, w / 2 - 6, h));
    m_label->setBackgroundColor(UIColor::clearColor());
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setText(kPlaceholderCaption);
    m_label->setTextAlignment(NSTextAlignment::Left);
    m_label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    m_label->setNumberOfLines(0);
    m_label->setFont(UIFont::fontWithName_size("Helvetica-Bold", 12.5));
    addSubview(m_label);

    // Added last, so it lies over the picture, mark and caption.
    m_button = addCoveringButton(*this, &LinkerView::touchBtn);
}

void LinkerView::touchBtn(UIButton*)
{
    if (auto delegate = m_delegate.lock())
        delegate->LinkerViewWithType_didSelectItemAtIndex(m_type, m_index);
}
