/*
 * Builds a shop row in one of two looks and fills it from a shop record. Either initialiser
 * creates the same six subviews with its own geometry, and one of them must have run before a show
 * function is called, because those write to the views without checking for null. Texts, the
 * member mark and the default logo are set at once, and the shop's own picture is then requested
 * by address through setImageUrl. Rows are reused, so what a show function leaves unset stays from
 * the row's last shop.
 */
#include "ui/ShopCell.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/UITableView.h"
#include "ui/ProductCell.h"
#include "ui/ThemedImage.h"

void ShopCell::initWithStyleForShop_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    // The base initialiser is named explicitly, since the virtual one of this class would build
    // the plain look's views as well.
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    setCardBackgrounds();

    m_ivLogo = makeImageView(CGRectMake(4, 4, 77, 57), UIImage::imageNamed(kDefaultLogo));
    addSubview(m_ivLogo);
    m_ivAuthenticated = makeImageView(CGRectMake(10, 4, 14, 28.5), nullptr);
    addSubview(m_ivAuthenticated);

    // The logo ends at 4 + 77 = 81, so the texts start at 91. They stack downwards from the name:
    // name 5 to 25, telephone 26 to 40, address 41 to 55, all above the logo's lower edge at 61.
    const double x = CGRectGetMaxX(m_ivLogo->frame()) + 10;
    m_lName = makeLabel(CGRectMake(x, 5, 220, 20), UIFont::systemFontOfSize(13), UIColor::blackColor());
    addSubview(m_lName);
    // Shares the name's origin and is added after it, so once a screen gives it a height it lies
    // over the name unless it is moved too.
    m_distance = makeLabel(CGRectMake(x, 5, 220, 0), UIFont::systemFontOfSize(10), UIColor::whiteColor());
    m_distance->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_distance);
    m_lPhone = makeLabel(CGRectMake(x, CGRectGetMaxY(m_lName->frame()) + 1, m_lName->frame().size.width, 14),
                         UIFont::systemFontOfSize(10), UIColor::lightGrayColor());
    addSubview(m_lPhone);
    m_lAddress = makeLabel(CGRectMake(x, CGRectGetMaxY(m_lPhone->frame()) + 1, m_lName->frame().size.width, 14),
                           UIFont::systemFontOfSize(10), UIColor::lightGrayColor());
    addSubview(m_lAddress);
}

std::shared_ptr<ShopCell> ShopCell::dequeuePlainRow(UITableView& table)
{
    // The cast gives null both when the table has no spare row and when the spare row is of
    // another class; either way a new row is built below.
    if (auto cell = std::dynamic_pointer_cast<ShopCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier)))
        return cell;
    auto cell = alloc<ShopCell>();
    cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, kReuseIdentifier);
    auto arrow = alloc<UIImageView>();
    arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
    // Set only on a new row, because a reused one still carries its arrow.
    cell->setAccessoryView(arrow);
    return cell;
}

void ShopCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    prepareThumbnailLoading();
    setPlainBackgrounds(themedImageNamed("推荐商铺背景@2x"), themedImageNamed("推荐商铺背景-被选中@2x"), kPlainHeight);

    m_ivLogo = makeImageView(CGRectMake(19, 10, 75, 75), themedImageNamed(kDefaultLogo));
    // Without clipping, the 8-point corner radius would round the border but leave the picture's
    // corners square.
    m_ivLogo->setClipsToBounds(true);
    CALayer& layer = m_ivLogo->layer();
    layer.setBorderWidth(1);
    layer.setBorderColor(UIColor::lightGrayColor());
    layer.setCornerRadius(8);
    layer.setShadowOffset({0, 1});
    layer.setShadowOpacity(0.5);
    layer.setShadowColor(UIColor::lightGrayColor());
    addSubview(m_ivLogo);

    CGRect logo = m_ivLogo->frame();
    m_ivAuthenticated = makeImageView(CGRectMake(logo.origin.x - 2, logo.origin.y + 7, 0, 0),
                                      themedImageNamed("商铺-会员等级-钻石-2-0@2x"));
    // Hidden until showMemberLevel decides, so a row that has not been filled shows no mark.
    m_ivAuthenticated->setAlpha(0);
    addSubview(m_ivAuthenticated);

    const double x = CGRectGetMaxX(logo) + 10;
    // The width is 320 - 19 - 75 - 25 = 201. Starting at 104, the name ends at 305, 15 points
    // short of a 320-point row. The telephone and address take the same width.
    m_lName = makeLabel(CGRectMake(x, logo.origin.y + 2, 320 - logo.origin.x - logo.size.width - 25, 22),
                        UIFont::systemFontOfSize(19), UIColor::blackColor());
    addSubview(m_lName);
    m_distance = makeLabel(CGRectMake(x, logo.origin.y + 2, m_lName->frame().size.width, 0),
                           UIFont::systemFontOfSize(10), UIColor::whiteColor());
    m_distance->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_distance);
    m_lPhone = makeLabel(CGRectMake(x, CGRectGetMaxY(m_lName->frame()) + 9, m_lName->frame().size.width, 18),
                         UIFont::systemFontOfSize(13), UIColor::lightGrayColor());
    addSubview(m_lPhone);
    CGRect phone = m_lPhone->frame();
    m_lAddress = makeLabel(CGRectMake(x, CGRectGetMaxY(phone) + 4, phone.size.width, phone.size.height),
                           m_lPhone->font(), UIColor::lightGrayColor());
    addSubview(m_lAddress);
    setBackgroundColor(UIColor::clearColor());
}

// The comparison is on exact text, so "1", "2", an empty level and any unknown value all give the
// silver picture.
std::string ShopCell::memberLevelImageName(const std::string& level)
{
    if (level == "4")
        return "商铺-会员等级-钻石-2-0@2x";
    if (level == "3")
        return "商铺-会员等级-黄金-2-0@2x";
    return "商铺-会员等级-白银-2-0@2x";
}

void ShopCell::showMemberLevel(const std::string& level)
{
    m_ivAuthenticated->setImage(themedImageNamed(memberLevelImageName(level)));
    // Written for both cases, because a reused row may have been hidden by its last shop. Only the
    // exact text "1" hides the mark; an empty level shows silver.
    m_ivAuthenticated->setAlpha(level == "1" ? 0 : 1);
}

void ShopCell::showSearchResult(const Value& shop)
{
    m_lName->setText(recordText(shop, "name"));
    m_lPhone->setText(recordText(shop, "phone"));
    showMemberLevel(recordText(shop, "levelid"));
    m_ivLogo->setImage(UIImage::imageNamed(kDefaultLogo));
    const std::string urls = recordText(shop, "imageUrls");
    logging::debug("%@", urls);
    // Given even when there is none: a reused row then drops the late picture of its last record.
    setImageUrl(ProductCell::firstImageUrl(urls));
}

void ShopCell::showRecord(const Value& shop)
{
    setBackgroundColor(UIColor::clearColor());
    m_lName->setText(recordText(shop, "name"));
    m_lPhone->setText(recordText(shop, "phone"));
    m_lAddress->setText(recordText(shop, "address"));
    showMemberLevel(recordText(shop, "levelid"));
    // The default goes in before the address is handed over, so the last shop's logo does not stay
    // in a reused row and a picture set by the request is not overwritten.
    m_ivLogo->setImage(UIImage::imageNamed(kDefaultLogo));
    std::string url = recordText(shop, "logoImageUrl");
    if (!url.empty())
        setImageUrl(url);
}
