/*
 * Builds a shop tile from fixed coordinates and passes its taps on. The background keeps its
 * picture's own size, the logo view is 72.5 by 52 and the name starts at 52.5, so a larger frame
 * widens the tap area but moves no picture or text.
 */
#include "screens/home/Temp1ShopView.h"
#include "screens/home/TileButton.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

void Temp1ShopView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    auto background = UIImage::imageNamed("商铺logo-默认");
    auto backgroundView = alloc<UIImageView>();
    backgroundView->initWithImage(background);
    const CGSize size = background ? background->size() : CGSizeMake(0, 0);
    backgroundView->setFrame(CGRectMake(0, 0, size.width, size.height));
    addSubview(backgroundView);

    m_shopImgView = alloc<KXImageView>();
    m_shopImgView->initWithFrame(CGRectMake(0, 0, 72.5, 52));
    m_shopImgView->imageView()->setImage(UIImage::imageNamed(kLogoBackground));
    addSubview(m_shopImgView);

    // Drawn at half its size: a 40 by 30 picture takes 20 by 15. Without the picture the view is
    // still made, with zero size.
    auto mark = UIImage::imageNamed("商铺-会员等级-钻石-2-0@2x");
    m_iMark = alloc<UIImageView>();
    m_iMark->initWithFrame(CGRectMake(4, 0, mark ? mark->size().width / 2 : 0, mark ? mark->size().height / 2 : 0));
    m_shopImgView->addSubview(m_iMark);

    m_lTitle = alloc<UILabel>();
    m_lTitle->initWithFrame(CGRectMake(0, 52.5, 72.5, 20));
    m_lTitle->setFont(UIFont::systemFontOfSize(12));
    m_lTitle->setTextAlignment(NSTextAlignment::Center);
    m_lTitle->setBackgroundColor(UIColor::clearColor());
    m_lTitle->setTextColor(UIColor::whiteColor());
    addSubview(m_lTitle);

    m_button = addCoveringButton(*this, &Temp1ShopView::touchBtn);
}

// Once the weakly held delegate is gone a tap does nothing.
void Temp1ShopView::touchBtn(UIButton*)
{
    if (auto delegate = m_delegate.lock())
        delegate->TempShopDidSelectItem(m_index);
}
