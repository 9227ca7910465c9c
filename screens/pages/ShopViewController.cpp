/*
 * Gives the live shop page the plain family's look while leaving its behaviour in
 * ShopViewController_Shop. The bar and the contact rows are built here, but their buttons call the
 * base class's handlers. Requests lose their version arguments before the base class sends them.
 * Table rows follow m_selectedSegment: products are drawn here, other segments go to the base
 * class, and a chosen row opens an item page from the same m_dataSource.
 */
#include "screens/pages/ShopViewController.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/pages/DetailViewController.h"
#include "ui/HomepageCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

std::string recordText(const Value& record, const char* key) { return ListThumbnailCell::recordText(record, key); }

CGRect movedDown(CGRect frame, double by)
{
    frame.origin.y += by;
    return frame;
}

// Shifts the view through its centre, so its size stays as it was.
void moveCentre(UIView& view, double dx, double dy)
{
    CGPoint c = view.center();
    view.setCenter(CGPointMake(c.x + dx, c.y + dy));
}

}  // namespace

void ShopViewController::setNavigationItem()
{
    auto self = selfAs<ShopViewController_Shop>();
    navigationItem()->setTitle(localized("商铺详情"));
    setBackItem();

    auto shareImage = themedImageNamed("商铺-分享@2x");
    // The 12 and 0 stand in for a missing picture; the zero height is then caught below, before it
    // would be divided by.
    const double w = shareImage ? shareImage->size().width : 12;
    const double h = shareImage ? shareImage->size().height : 0;
    auto right = alloc<UIView>();
    right->initWithFrame(CGRectMake(0, 0, 2 * w + 12, 44));
    right->setBackgroundColor(UIColor::clearColor());
    m_shareButton = themedImageButton("商铺-分享@2x", "商铺-分享-选中@2x");
    // Scaled to a height of 32 with the picture's proportions kept: a picture of 48 by 64 gives a
    // button 24 wide.
    m_shareButton->setFrame(CGRectMake(0, 6, h > 0 ? 32 * w / h : 0, 32));
    m_shareButton->setTag(kShareButtonTag);
    m_shareButton->addTarget_action_forControlEvents(self, &ShopViewController_Shop::share,
                                                     UIControlEventTouchUpInside);
    right->addSubview(m_shareButton);
    m_favorateButton = themedImageButton("商铺-收藏@2x", "商铺-收藏-选中@2x");
    // Read after the share button has its frame, since the second button copies its size and
    // stands 6 to its right. For a picture of 32 by 32 the buttons cover 0 to 32 and 38 to 70 in a
    // view 76 wide.
    const CGRect share = m_shareButton->frame();
    m_favorateButton->setFrame(
        CGRectMake(share.origin.x + share.size.width + 6, share.origin.y, share.size.width, share.size.height));
    m_favorateButton->setTag(kFavorateButtonTag);
    m_favorateButton->addTarget_action_forControlEvents(self, &ShopViewController_Shop::favorate,
                                                        UIControlEventTouchUpInside);
    right->addSubview(m_favorateButton);
    // Kept in a member so that favouriteAlreadyKept can disable it later.
    m_rightItem = alloc<UIBarButtonItem>();
    m_rightItem->initWithCustomView(right);
    navigationItem()->setRightBarButtonItem(m_rightItem);
}

void ShopViewController::buildHeader()
{
    auto self = selfAs<ShopViewController_Shop>();
    // The cell serves as a fixed header placed directly in the page's view, not as a table row,
    // hence the empty reuse identifier and no selection style.
    m_shopCell = alloc<ShopCell>();
    m_shopCell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "");
    m_shopCell->setFrame(CGRectMake(0, 0, 320, kPlainHeaderHeight));
    m_shopCell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    view()->addSubview(m_shopCell);

    auto name = m_shopCell->lName();
    name->setFont(UIFont::systemFontOfSize(17));
    // Must come before the contact rows are laid out: they take their position from this label's
    // frame and so move with it.
    moveCentre(*name, 4, 2.5);
    name->setText(recordText(m_shop, "name"));
    auto logo = m_shopCell->ivLogo();
    // The default goes in first, so a shop without a logo address still shows a picture.
    logo->setImage(UIImage::imageNamed(ShopCell::kDefaultLogo));
    moveCentre(*logo, 0, 16);
    const std::string logoUrl = recordText(m_shop, "logoImageUrl");
    if (!logoUrl.empty())
        m_shopCell->setImageUrl(logoUrl);
    auto badge = m_shopCell->ivAuthenticated();
    // Saved before showMemberLevel and put back after it, so the call cannot change the badge's
    // place or size. The shift by 16 has to follow the restore, or it would be undone.
    const CGRect badgeFrame = badge->frame();
    m_shopCell->showMemberLevel(std::to_string(value::intValue(objectForKey_inDictionary("levelid", m_shop))));
    badge->setFrame(badgeFrame);  // the builder's size stays
    moveCentre(*badge, 0, 16);
    // Done before the contact rows are added, so a row's own tag cannot be matched and the row
    // removed.
    for (int tag : {1, 2})
        if (auto v = m_shopCell->viewWithTag(tag))
            v->removeFromSuperview();

    struct Row {
        int tag;
        const char* background;
        const char* icon;
        std::string caption;
    };
    const Row rows[] = {
        {kAddressTag, "商铺-按钮-上@2x", "商铺-地址@2x", "地       址：" + recordText(m_shop, "address")},
        {kPhoneTag, "商铺-按钮-中@2x", "商铺-电话@2x", "联系电话：" + recordText(m_shop, "phone")},
        {kSiteTag, "商铺-按钮-中@2x", "商铺-友情链接@2x", "友情链接：" + recordText(m_shop, "site_url")},
    };
    // The address row's picture sets the size of all three rows.
    CGRect row = CGRectZero;
    // The address row must stay first: it sets `row`, and the others are placed one row height
    // below the previous one. With the name at y 20, 20 high, and a picture 40 high, the rows
    // start at y 50, 90 and 130.
    for (const Row& r : rows) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        auto picture = themedImageNamed(r.background);
        button->setBackgroundImage_forState(picture, UIControlStateNormal);
        if (r.tag == kAddressTag) {
            const CGRect n = name->frame();
            // Without a picture the size is 0 by 0, and the two later rows inherit it.
            const CGSize size = picture ? picture->size() : CGSizeMake(0, 0);
            row = CGRectMake(n.origin.x, n.origin.y + n.size.height + 10, size.width, size.height);
        } else {
            row = movedDown(row, row.size.height);
        }
        button->setFrame(row);
        button->setTag(r.tag);
        button->addTarget_action_forControlEvents(self, &ShopViewController_Shop::buttonClickedInContactView,
                                                  UIControlEventTouchUpInside);
        m_shopCell->addSubview(button);
        // The icon and caption are added after the button and lie over it. UIKit's image views and
        // labels take no touches by default, so a tap on them still reaches the button.
        auto icon = alloc<UIImageView>();
        // The icon is 12 by 16: its right edge ends 7 points inside the row (19 - 12), and taking
        // 8 from the middle centres it vertically.
        icon->initWithFrame(
            CGRectMake(row.origin.x + row.size.width - 13 - 6, row.origin.y + row.size.height / 2 - 8, 12, 16));
        icon->setImage(themedImageNamed(r.icon));
        m_shopCell->addSubview(icon);
        auto caption = alloc<UILabel>();
        caption->initWithFrame(CGRectMake(row.origin.x + 7, row.origin.y, row.size.width - 20, row.size.height));
        caption->setBackgroundColor(UIColor::clearColor());
        caption->setFont(UIFont::systemFontOfSize(13));
        caption->setText(r.caption);
        m_shopCell->addSubview(caption);
    }
}

void ShopViewController::sendToPortal(const PortalRequest& request)
{
    // The qualified name calls the base class's version; without it this method would call itself
    // without end.
    ShopViewController_Shop::sendToPortal(plain_family::withoutVersion(request));
}

std::shared_ptr<UITableViewCell> ShopViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    if (m_selectedSegment != kProducts)
        return ShopViewController_Shop::tableView_cellForRowAtIndexPath(tableView, indexPath);
    const std::size_t row = std::size_t(indexPath.row);
    // A row past the end of the list is drawn from an empty record instead of reading outside
    // m_dataSource.
    return plain_family::productRow(*tableView, row < m_dataSource.size() ? m_dataSource[row] : Value::object());
}

std::optional<double> ShopViewController::tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                                            const NSIndexPath& indexPath)
{
    if (m_selectedSegment != kProducts)
        return ShopViewController_Shop::tableView_heightForRowAtIndexPath(tableView, indexPath);
    // The height productRow's cells are meant for; the two have to change together.
    return 80;
}

void ShopViewController::openItemAtRow(long row)
{
    // Keeps the m_dataSource[row] access below in range; a row that is no longer in the list opens
    // nothing.
    if (row < 0 || std::size_t(row) >= m_dataSource.size())
        return;
    setHidesBottomBarWhenPushed(true);
    auto item = alloc<DetailViewController>();
    // Any segment other than products is opened as a demand.
    item->initWithType_detail(m_selectedSegment == kProducts ? DetailTypeProduct : DetailTypeDemand, m_dataSource[row]);
    if (auto nav = navigationController())
        nav->pushViewController_animated(item, true);
}

void ShopViewController::favouriteAlreadyKept()
{
    // Null until setNavigationItem has run, so an earlier call does nothing.
    if (m_rightItem)
        m_rightItem->setEnabled(false);
}
