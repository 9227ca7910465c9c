/*
 * Builds the rows of the category tabs in four variants, card or plain, each with or without the
 * parts for children. Every initializer runs buildCard first, which sets the backgrounds, the
 * picture and the labels; the two for categories with children then call addChildrenParts, which
 * needs the picture in place. In the other two variants the arrows, the frame and the grid stay
 * null, so users of the cell test those getters before touching them.
 */
#include "screens/catalogue/CategoryCell.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ThemedImage.h"

void CategoryCell::buildCard(UITableViewCellStyle style, const std::string& reuseIdentifier, bool plain)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    if (plain)
        setPlainBackgrounds(themedImageNamed("推荐商铺背景@2x"), themedImageNamed("推荐商铺背景-被选中@2x"),
                            kPlainRowHeight);
    else
        // A selected row looks like an unselected one; only the up arrow tells them apart.
        setCardBackgrounds(true);

    // The card picture ends at 4 + 57 = 61, the full card row height; the plain one spans 19 to
    // 76, which centres it in 95 points.
    m_imageView =
        makeImageView(CGRectMake(4, plain ? 19 : 4, 77, 57), UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
    addSubview(m_imageView);
    // The labels start at 4 + 77 + 10 = 91, the same x that the plain row with children sets by
    // hand.
    m_labels = addLabelStack(CGRectGetMaxX(m_imageView->frame()) + 10);
}

void CategoryCell::initWithStyleForShop_reuseIdentifierNoSubView(UITableViewCellStyle style,
                                                                 const std::string& reuseIdentifier)
{
    buildCard(style, reuseIdentifier);
}

void CategoryCell::initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    buildCard(style, reuseIdentifier);
    const double W = UIScreen::mainScreen().bounds().size.width;
    const CGRect picture = m_imageView->frame();
    // The grid starts at 4 + 57 = 61, just below a closed card row; its height of 100 lasts only
    // until showGrid sets the real one.
    addChildrenParts(25, CGRectMake(picture.origin.x, CGRectGetMaxY(picture), W - 8, 100));
}

void CategoryCell::initWithStyle_reuseIdentifierNoSubView(UITableViewCellStyle style,
                                                          const std::string& reuseIdentifier)
{
    buildCard(style, reuseIdentifier, true);
    // The texts lie as on the card, beside the lower picture.
}

void CategoryCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    buildCard(style, reuseIdentifier, true);
    m_labels.title->setFrame(CGRectMake(91, 20, 200, 22));
    m_labels.subtitle->setFrame(CGRectMake(91, 47, 200, 20));
    m_labels.date->setFrame(CGRectMake(91, 68, 200, 17.5));
    const double W = UIScreen::mainScreen().bounds().size.width;
    addChildrenParts(35, CGRectMake(0, 80, W, 100));
}

void CategoryCell::addChildrenParts(double arrowY, CGRect gridFrame)
{
    const double W = UIScreen::mainScreen().bounds().size.width;
    // Keeps the arrow's right edge 14 points from the screen's: a 10-point picture on a 320-point
    // screen starts at 296. A picture that cannot be loaded gives an empty view instead of a null
    // access.
    auto arrowAt = [W, arrowY](const char* name) {
        auto picture = UIImage::imageNamed(name);
        const CGSize size = picture ? picture->size() : CGSizeMake(0, 0);
        return makeImageView(CGRectMake(W - 14 - size.width, arrowY, size.width, size.height), picture);
    };
    m_downArrow = arrowAt("向下箭头_红色.png");
    addSubview(m_downArrow);
    // Lying in the selected background, this arrow appears and goes with the row's selection; the
    // member keeps it reachable for the fades.
    m_selelctaccessoryView = arrowAt("向上箭头_灰色.png");
    if (auto selected = selectedBackgroundView())
        selected->addSubview(m_selelctaccessoryView);

    m_level3CategoryView = alloc<Level3CategoryCell>();
    m_level3CategoryView->initWithFrame(gridFrame);
    addSubview(m_level3CategoryView);

    // The frame is a border with a clear middle; it lies under the picture, the texts and the grid
    // so that they stay what is seen and tapped there.
    m_selelctFrameView = makeImageView(CGRectMake(4, 4, W - 8, 57), nullptr);
    m_selelctFrameView->setAlpha(0);
    insertSubview_belowSubview(m_selelctFrameView, m_imageView);
}
