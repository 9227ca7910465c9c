/*
 * Builds a product row in one of two looks and fills it from a record. A row gets one of the two
 * init methods, and the show methods then work on either look, testing for the parts that only the
 * plain one has. Both show methods write the texts and the default picture first and then ask for
 * the record's own picture, if it has one.
 */
#include "ui/ProductCell.h"

#include "data/NSObjectAdditions.h"
#include "platform/uikit/UIScreen.h"
#include "ui/RowText.h"

void ProductCell::initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle style,
                                                          const std::string& reuseIdentifier)
{
    // The base class is called directly, because this class's own override would build the plain
    // look as well.
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    setCardBackgrounds();

    m_ivLogo = makeImageView(CGRectMake(4, 4, 77, 57), UIImage::imageNamed("148x148"));
    m_imageView = makeImageView(m_ivLogo->frame(), UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
    addSubview(m_imageView);

    // The texts start 10 points right of the picture: 4 + 77 + 10 = 91. Below, each line hangs 1
    // point under the one before, at 5, 26 and 41.
    const double x = CGRectGetMaxX(m_ivLogo->frame()) + 10;
    m_lTitle = makeLabel(CGRectMake(x, 5, 220, 20), UIFont::systemFontOfSize(13), UIColor::blackColor());
    addSubview(m_lTitle);
    m_lSubtitle = makeLabel(CGRectMake(x, CGRectGetMaxY(m_lTitle->frame()) + 1, m_lTitle->frame().size.width, 14),
                            UIFont::systemFontOfSize(10), UIColor::lightGrayColor());
    addSubview(m_lSubtitle);
    m_lRMB = makeLabel(CGRectMake(x, CGRectGetMaxY(m_lSubtitle->frame()) + 1, 15, 14), UIFont::systemFontOfSize(10),
                       UIColor::lightGrayColor());
    m_lRMB->setText("¥");
    addSubview(m_lRMB);
    // Begins where the currency sign ends: 91 + 15 = 106.
    m_lPrice = makeLabel(
        CGRectMake(m_lSubtitle->frame().origin.x + m_lRMB->frame().size.width, m_lRMB->frame().origin.y, 150, 14),
        UIFont::fontWithName_size("Helvetica-Bold", 11), UIColor::colorWithRed_green_blue_alpha(243.0 / 255, 0, 0, 1));
    m_lPrice->setOpaque(true);
    addSubview(m_lPrice);
}

void ProductCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto look = buildPlainItemLook(style, reuseIdentifier, kPlainHeight);
    m_ivMark = look.mark;
    m_imageView = look.thumbnail;

    m_lTitle = makeLabel(CGRectMake(98, 8, 200, 22), UIFont::systemFontOfSize(16), UIColor::blackColor());
    addSubview(m_lTitle);
    m_lSubtitle = makeLabel(CGRectMake(98, CGRectGetMaxY(m_lTitle->frame()) + 1, 200, 20), UIFont::systemFontOfSize(12),
                            UIColor::lightGrayColor());
    addSubview(m_lSubtitle);
    // The title ends at 30 and the subtitle runs from 31 to 51, so the bottom line of icons and
    // numbers lies at 53.
    const double y = CGRectGetMaxY(m_lSubtitle->frame()) + 2;
    // No size is given here; the price label starts 2 points after the right edge that the icon's
    // frame has once it is made.
    auto priceIcon = makeImageView(CGRectMake(m_lTitle->frame().origin.x, y, 0, 0), UIImage::imageNamed("价格"));
    addSubview(priceIcon);
    m_lPrice = makeLabel(CGRectMake(CGRectGetMaxX(priceIcon->frame()) + 2, y, 93, 17.5), UIFont::systemFontOfSize(12),
                         UIColor::lightGrayColor());
    addSubview(m_lPrice);
    auto favouriteIcon =
        makeImageView(CGRectMake(CGRectGetMaxX(m_lPrice->frame()) - 8, y, 0, 0), UIImage::imageNamed("收藏"));
    addSubview(favouriteIcon);
    // Takes its font and colour from the price label, which must therefore exist already.
    m_lCountOfFavorater = makeLabel(CGRectMake(CGRectGetMaxX(favouriteIcon->frame()) + 2, y, 100, 17.5),
                                    m_lPrice->font(), m_lPrice->textColor());
    addSubview(m_lCountOfFavorater);
}

// Walks the parts from left to right: for ",,a,b" the first two are empty and "a" is returned. The
// part is handed back untrimmed, with any spaces around it.
std::string ProductCell::firstImageUrl(const std::string& imageUrls)
{
    size_t start = 0;
    while (start <= imageUrls.size()) {
        size_t comma = imageUrls.find(',', start);
        // The last part has no comma after it, so the end of the text stands in. The start then
        // moves past the end and the loop stops, also for an empty text.
        if (comma == std::string::npos)
            comma = imageUrls.size();
        // A part of only white space is as empty as no part: " ,http://…" shows its picture.
        if (comma > start && !NSObjectAdditions::isEmpty(Value(imageUrls.substr(start, comma - start))))
            return imageUrls.substr(start, comma - start);
        start = comma + 1;
    }
    return {};
}

void ProductCell::showTexts(const Value& item)
{
    setBackgroundColor(UIColor::clearColor());
    m_lTitle->setText(recordText(item, "name"));
    m_lSubtitle->setText(row_text::decodedDescription(recordText(item, "description")));
    m_lPrice->setText(recordText(item, "price"));
    // The card look builds neither: its rows show no favourite count and no mark.
    if (m_lCountOfFavorater)
        m_lCountOfFavorater->setText(recordText(item, "countOfFavorater"));
    // A null image clears the mark that a reused row may still carry from its previous item.
    if (m_ivMark)
        m_ivMark->setImage(recordText(item, "recommended") == "1" ? UIImage::imageNamed("推荐@2x") : nullptr);
    // Resets the picture of a reused row; it stays when the record has no URL.
    m_imageView->setImage(UIImage::imageNamed(ListCellPictures::kDefaultThumbnail));
}

void ProductCell::showRecord(const Value& item)
{
    showTexts(item);
    std::string url = firstImageUrl(recordText(item, "imageUrls"));
    if (!url.empty())
        setImageUrl(url);
}

void ProductCell::showShopPageRecord(const Value& item)
{
    showTexts(item);
    // The chosen field is taken whole, not split at commas, and an empty "video_img" does not fall
    // back to "picture".
    std::string url = recordText(item, recordText(item, "media_type") == "2" ? "video_img" : "picture");
    if (!url.empty())
        setImageUrl(url);
}
