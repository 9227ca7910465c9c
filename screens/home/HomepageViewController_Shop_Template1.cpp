/*
 * Restyles the inherited screen and adds a row of tappable products to the footer. viewDidLoad
 * lets the base class build the views and then moves them. A menu reload asks for adverts, hot
 * products and news; the hot product reply is stored and starts the shop request, whose reply
 * leads to reloadButtonView. That method draws shops and products together, so both lists must be
 * in place by then. Tiles and buttons carry only an index, and a tap looks the record up in the
 * current list.
 */
#include "screens/home/HomepageViewController_Shop_Template1.h"

#include "data/PortalOperations.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "screens/pages/DetailViewController_Shop.h"

namespace {

// A row of two tiles takes 61 points; the header holds the top pager above them, the footer the
// shop row, the hot products and the bottom pager.
constexpr double kTemplate1HeaderBase = 131, kTemplate1FooterBase = 127, kTemplate1TileRowHeight = 61;
// Sizes the table of frames and bounds the loop in reloadTopView, so a longer shortcut list cannot
// index past the last frame.
constexpr std::size_t kShortcutTilesShown = 4;

struct IconTileSpec {
    CGRect frame;
    double red, green, blue;
};
const IconTileSpec kIconTiles[kShortcutTilesShown] = {
    {{{6, 141}, {152, 57}}, 246, 90, 64},
    {{{162, 141}, {152, 57}}, 109, 200, 254},
    {{{6, 200}, {152, 57}}, 76, 184, 195},
    {{{162, 200}, {152, 57}}, 251, 190, 7},
};

// Shared by the pagers, tiles and pictures. Masking is what makes the radius cut off subviews and
// images; without it only the view's own background would look rounded.
void roundCorners(UIView& view)
{
    view.layer().setMasksToBounds(true);
    view.layer().setCornerRadius(6);
    view.layer().setBorderWidth(0);
}

}  // namespace

void HomepageViewController_Shop_Template1::viewDidLoad()
{
    // The base class must run first: it creates the pagers and the footer that the lines below
    // move.
    HomepageViewController_Shop_Template2::viewDidLoad();
    const double w = UIScreen::mainScreen().bounds().size.width;
    m_flowViewTop->setFrame(CGRectMake(9, 9, w - 18, 122));
    m_tableFootView->setFrame(CGRectMake(0, 9, w, 251));
    m_flowView->setFrame(CGRectMake(9, 146, w - 18, 49));
    roundCorners(*m_flowViewTop);
    roundCorners(*m_flowView);
    // Handing the footer over again makes the table take up the new height, since it reads the
    // size of a footer when it is set.
    m_tableView->setTableFooterView(m_tableFootView);
}

ListSearch::Rules HomepageViewController_Shop_Template1::searchRules() const
{
    // Starts from the inherited rules, so whatever else they hold stays as it is and only the row
    // height differs.
    ListSearch::Rules rules = HomepageViewController_Shop_Template2::searchRules();
    rules.resultRowHeight = 66;
    return rules;
}

// ---- D, E, F. menus and the hot products before the recommended shops --------------------------

void HomepageViewController_Shop_Template1::reloadMenus()
{
    ++m_menuReloads;
    // Must come before the news request, which takes its menu id from the list filled here.
    takeMenus();
    sendAdvertisementsRequest();
    sendForHotShopRequest();
    sendNewsesRequestThatIsMore(false);
}

void HomepageViewController_Shop_Template1::sendForHotShopRequest()
{
    PortalOperations::send(*dataCenter(), PortalOperations::gqlistRecommended());
}

void HomepageViewController_Shop_Template1::otherReplyArrived(const std::string& operate, const Value&,
                                                              const Value& msg)
{
    if (operate != "gqlist")
        return;
    // A message that is not a list empties the hot products, so old ones are not drawn beside new
    // shops.
    m_dataSourceForHotProduct = msg.is_array() ? msg : Value::array();
    // Sent even when the product list is empty, because the shop reply is what redraws the footer.
    sendShopRequestThatIsMore_recommended(false, true);
}

// ---- H. shortcut tiles ---------------------------------------------------------------------------

void HomepageViewController_Shop_Template1::reloadTopView()
{
    const std::size_t n = countOf(m_dataSourceForShortcuts);
    CGRect frame = m_tableHeadView->frame();
    // The integer division rounds an odd count up to a full row: five shortcuts give (5 + 1) / 2 =
    // 3 rows, so 3 * 61 + 131 = 314 points.
    frame.size.height = double((n + 1) / 2) * kTemplate1TileRowHeight + kTemplate1HeaderBase;
    m_tableHeadView->setFrame(frame);

    // The null caption makes this a plain removal of the old tiles, with no label or lines added.
    rebuildTiles(m_shortcutTiles, m_headerDecor, m_tableHeadView, nullptr, 0, 0);
    auto self = std::static_pointer_cast<TempLinkerOtherDelegate>(selfAs<HomepageViewController_Shop_Template1>());
    for (std::size_t i = 0; i < n && i < kShortcutTilesShown; ++i) {
        const IconTileSpec& spec = kIconTiles[i];
        auto tile = alloc<TempLinkerView>();
        tile->initWithFrame_wType_index(spec.frame, TempLinkerView::kIcon, long(i));
        tile->setBackgroundColor(
            UIColor::colorWithRed_green_blue_alpha(spec.red / 254, spec.green / 254, spec.blue / 254, 1.0));
        roundCorners(*tile);
        tile->setDelegate(self);
        tile->setType(TempLinkerView::kIcon);
        tile->setIndex(long(i));
        tile->label()->setText(recordText(m_dataSourceForShortcuts[i], "title"));
        m_tableHeadView->addSubview(tile);
        m_shortcutTiles.push_back(tile);
    }
    // Set again after the frame change, so that the table lays its rows out below the new height.
    m_tableView->setTableHeaderView(m_tableHeadView);
}

// ---- I. the footer: shop tiles, hot products, bottom pager ------------------------------------------

void HomepageViewController_Shop_Template1::reloadButtonView()
{
    const std::size_t n = countOf(m_dataSourceForRecommendedShops);
    const std::size_t m = countOf(m_dataSourceForHotProduct);
    const double v = view()->frame().size.width - 8;

    CGRect frame = m_tableFootView->frame();
    frame.origin.y -= 20;
    frame.size.height = double((n + 1) / 2) * kTemplate1TileRowHeight + kTemplate1FooterBase;
    m_tableFootView->setFrame(frame);
    // With hot products the pager sits at 194, below their names, which end at 92.5 + 73 + 5 + 16
    // = 186.5. Without them it moves up to 84, just under the shop tiles, which end at 10 + 73 =
    // 83.
    if (n > 0)
        m_flowView->setFrame(m > 0 ? CGRectMake(4, 194, v, 49) : CGRectMake(6, 84, v - 4, 49));

    // Nothing outlives the lists it indexes.
    for (auto& t : m_temp1ShopTiles)
        t->removeFromSuperview();
    for (auto& b : m_hotButtons)
        b->removeFromSuperview();
    for (auto& h : m_hotViews)
        h->removeFromSuperview();
    m_temp1ShopTiles.clear();
    m_hotButtons.clear();
    m_hotViews.clear();

    auto self = selfAs<HomepageViewController_Shop_Template1>();
    for (std::size_t i = 0; i < n; ++i) {
        const Value& shop = m_dataSourceForRecommendedShops[i];
        auto tile = alloc<Temp1ShopView>();
        // The step of 76.5 leaves 4 points between tiles 72.5 wide, so the tiles start at 9, 85.5,
        // 162 and so on.
        tile->initWithFrame(CGRectMake(9 + 76.5 * double(i), 10, 72.5, 73));
        roundCorners(*tile);
        tile->setIndex(long(i));
        tile->setDelegate(std::static_pointer_cast<TempShopViewDelegate>(self));
        tile->shopImgView()->setImageUrl(recordText(shop, "logoImageUrl"));
        tile->lTitle()->setText(recordText(shop, "name"));
        tile->iMark()->setImage(levelMark(shop));
        tile->iMark()->setAlpha(levelOf(shop) > 0 ? 1.0 : 0.0);
        m_tableFootView->addSubview(tile);
        m_temp1ShopTiles.push_back(tile);
    }

    for (std::size_t i = 0; i < m && i < kHotProductsShown; ++i) {
        const Value& product = m_dataSourceForHotProduct[i];
        // Picture and button share this frame. The three places start at 9, 111 and 213, and the
        // last ends at 311.
        const CGRect place = CGRectMake(9 + 102 * double(i), 92.5, 98, 73);
        auto picture = alloc<KXImageView>();
        picture->initWithFrame(place);
        roundCorners(*picture);
        // The background goes in first, so a product without a picture address still shows
        // something.
        picture->imageView()->setImage(UIImage::imageNamed(Temp1ShopView::kLogoBackground));
        const std::string url = recordText(product, "picture");
        if (!url.empty())
            picture->setImageUrl(url);
        m_tableFootView->addSubview(picture);
        m_hotViews.push_back(picture);

        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(place);
        // The tag carries the list index to hotProductBtnClick: the third product gets 1302.
        button->setTag(kHotProductTag + int(i));
        button->setBackgroundColor(UIColor::clearColor());
        button->addTarget_action_forControlEvents(self, &HomepageViewController_Shop_Template1::hotProductBtnClick,
                                                  UIControlEventTouchUpInside);
        // Added after the picture, so the clear button lies on top of it and receives the touches.
        m_tableFootView->addSubview(button);
        m_hotButtons.push_back(button);

        auto name = alloc<UILabel>();
        name->initWithFrame(CGRectMake(place.origin.x, place.origin.y + place.size.height + 5, 98, 16));
        name->setFont(UIFont::systemFontOfSize(14));
        name->setText(recordText(product, "name"));
        name->setTextColor(UIColor::colorWithRed_green_blue_alpha(0.2, 0.2, 0.2, 1));
        name->setTextAlignment(NSTextAlignment::Center);
        name->setBackgroundColor(UIColor::clearColor());
        m_tableFootView->addSubview(name);
        m_hotViews.push_back(name);
    }
    m_tableView->setTableFooterView(m_tableFootView);
}

// ---- M. taps ---------------------------------------------------------------------------------------

void HomepageViewController_Shop_Template1::TempLinkerViewWithType_didSelectItemAtIndex(long type, long index)
{
    // The header tiles here are of type kIcon, which the base class version does not handle, so
    // both shortcut types are accepted. Other types count as shops.
    if (type == TempLinkerView::kShortcut || type == TempLinkerView::kIcon)
        followShortcut(index);
    else
        openRecommendedShop(index);
}

void HomepageViewController_Shop_Template1::TempShopDidSelectItem(long index) { openRecommendedShop(index); }

void HomepageViewController_Shop_Template1::hotProductBtnClick(UIButton* sender)
{
    // A missing sender becomes -1 and is turned away by the range check, as is a tag whose product
    // is no longer in the list; tag 1302 gives index 2.
    const long index = sender ? long(sender->tag()) - kHotProductTag : -1;
    if (index < 0 || std::size_t(index) >= countOf(m_dataSourceForHotProduct))
        return;
    openItem(DetailTypeProduct, m_dataSourceForHotProduct[index]);
}
