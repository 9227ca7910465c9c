/*
 * Builds a page from one shop record: a header with contact rows, a bar of three segments, and
 * below it either a scrolling introduction with pictures or a table of the shop's products or
 * demands. initWithShop must come before the view loads, because viewDidLoad reads the record, the
 * pictures and the starting segment it sets. Choosing a list segment empties m_dataSource and
 * sends a request through sendToPortal; the reply comes back to the data centre callbacks, which
 * fill m_dataSource and reload the table. m_selectedSegment decides what is asked for, which kind
 * of row is drawn and what a tapped row opens, while m_segmentChoice ties each list reply to the
 * choice that asked for it. Favourite requests take the same way out and back, told apart by their
 * operation name.
 */
#include "screens/pages/ShopViewController_Shop.h"

#include "app/CalendarClock.h"
#include "app/AppDelegate.h"
#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/MarqueeLabel.h"
#include "platform/uikit/RichTextLabel.h"
#include "platform/uikit/StyledPageControl.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ItemPictures.h"
#include "screens/pages/MemberGate.h"
#include "screens/pages/PageBar.h"
#include "screens/pages/ShareSheet.h"
#include "screens/pages/ShareText.h"
#include "screens/pages/PagedRows.h"
#include "screens/pages/SubjectType.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/KXImageView.h"
#include "ui/MapViewController.h"
#include "ui/ProductCell.h"
#include "ui/RowText.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

// The caller key that ties a list reply to the segment choice it was asked under.
constexpr const char* kSegmentChoiceKey = "segmentChoice";
// The picture pager is this high; the page control is 22 points high and is placed against its
// lower edge, at y = 190 - 22 = 168.
constexpr double kShopPagerHeight = 190;
// photoBrowser_photoAtIndex passes this to the cache as the directory to read saved pictures from.
constexpr int kShopImageCacheFolder = 4;

using NSObjectAdditions::textOf;

// Looks up one field and turns it into text. Callers test the result with empty() to choose a
// fallback or a different alert.
std::string fieldText(const Value& record, std::string_view key)
{
    return textOf(objectForKey_inDictionary(key, record));
}

std::shared_ptr<UILabel> contactLabel(CGRect frame)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(11));
    return label;
}

// The delegate is held weakly, so an open alert does not keep the page alive. Passing {} gives an
// alert whose buttons report to nobody, which plain notices need: the page's alert handler takes
// button 1 of any alert that is not the install alert as a wish to call the shop.
void showAlert(const std::string& message, std::weak_ptr<UIAlertViewDelegate> delegate, const std::string& cancel,
               const std::vector<std::string>& others)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", message, std::move(delegate), cancel,
                                                                              others);
    alert->show();
}

}  // namespace

// The table and the pager call back into this page, so both are cut off here; a view that someone
// else still holds then has no page to call once this one is gone.
ShopViewController_Shop::~ShopViewController_Shop()
{
    cutTableLoose();
    if (m_flowView) {
        m_flowView->setDataSource({});
        m_flowView->setDelegate({});
    }
}

void ShopViewController_Shop::initWithShop(const Value& shop)
{
    init();
    m_shop = shop;
    // Only an object has keys to list, so a record of another kind skips the log loop.
    if (shop.is_object())
        for (auto it = shop.begin(); it != shop.end(); ++it)
            logging::debug("shop.key[%@]value[%@]", it.key(), it.value());
    // No segment counts as chosen yet. Otherwise the first selection, made at the end of
    // viewDidLoad, would look like a repeat tap and be ignored, leaving the page without its
    // introduction.
    m_selectedSegment = kNoSegment;
    m_page = 1;
    m_dataSource = Value::array();
    // The pager, the page control and the photo browser all count and index this one list, so a
    // page number in one is valid in the others.
    m_pictures = picturesOfRecord(shop);
    for (const auto& picture : m_pictures)
        logging::debug("%@", picture);
}

// ---- the bar --------------------------------------------------------------------------------------

void ShopViewController_Shop::setNavigationItem()
{
    auto self = selfAs<ShopViewController_Shop>();
    // The share and favourite buttons sit in the bar's title view, against its right margin.
    const PageBar bar = makePageBar(self, &ShopViewController_Shop::back, kBackButtonTag, localized("商 铺"));
    m_backButton = bar.backButton;

    m_shareButton = themedImageButton("分享2.0@2x", "分享-选中2.0@2x");
    CGRect share = m_shareButton->frame();
    // Two button widths are left free at the right: this one's and the favourite button's. In a
    // bar 300 wide with pictures 40 wide, share starts at 300 - 80 = 220 and favourite at 300 - 40
    // = 260, so they touch. This relies on both pictures having the same width.
    share.origin = CGPointMake(bar.width - 2 * share.size.width, 0);
    m_shareButton->setFrame(share);
    m_shareButton->setTag(kShareButtonTag);
    m_shareButton->addTarget_action_forControlEvents(self, &ShopViewController_Shop::share,
                                                     UIControlEventTouchUpInside);
    bar.titleView->addSubview(m_shareButton);

    m_favorateButton = themedImageButton("收藏2.0@2x", "收藏-选中2.0@2x");
    CGRect favourite = m_favorateButton->frame();
    favourite.origin = CGPointMake(bar.width - favourite.size.width, 0);
    m_favorateButton->setFrame(favourite);
    m_favorateButton->setTag(kFavorateButtonTag);
    m_favorateButton->addTarget_action_forControlEvents(self, &ShopViewController_Shop::favorate,
                                                        UIControlEventTouchUpInside);
    bar.titleView->addSubview(m_favorateButton);
}

void ShopViewController_Shop::setBackItem()
{
    // Makes just the back button; the title view, share and favourite buttons belong to
    // setNavigationItem.
    m_backButton =
        makePageBackButton(selfAs<ShopViewController_Shop>(), &ShopViewController_Shop::back, kBackButtonTag);
}

// ---- building ----------------------------------------------------------------------------------------

void ShopViewController_Shop::viewDidLoad()
{
    // The order matters: the segment bar must exist before the table is placed, because its height
    // comes from its picture, and the table must exist before the introduction, which copies its
    // frame. The first selection comes last since it touches all of them.
    KXViewController::viewDidLoad();
    setNavigationItem();
    buildHeader();
    buildSegmentBar();

    auto self = selfAs<ShopViewController_Shop>();
    const double V = view()->frame().size.height;
    const double h = m_segmentedControl->frame().size.height;
    // The table starts under the header and segment bar and ends 44 points above the view's
    // bottom, whatever those two measure. With V = 460, h = 36 and a header of 123, it starts at
    // 159 and is 460 - 44 - 36 - 123 = 257 high, ending at 416.
    m_tableView = makeListTable(CGRectMake(0, headerHeight() + h, 320, V - 44 - h - headerHeight()), self);
    m_tableView->setAlpha(0);
    view()->addSubview(m_tableView);

    // The introduction covers the same area as the table, so changing segments swaps one for the
    // other in place.
    CGRect introduction = m_tableView->frame();
    introduction.size.width = view()->frame().size.width;
    buildIntroduction(introduction);

    // Acts as a tap on the first segment, the introduction, so opening the page sends no list
    // request.
    if (auto first = std::dynamic_pointer_cast<UIButton>(m_segmentedControl->viewWithTag(1)))
        segmentedControlSelected(first.get());
}

// Uses the shop list's cell as a plain view, not as a row of a table: its own subviews are moved
// and filled here, and the contact rows are added on top. A derived page that overrides this
// should keep headerHeight in step, since everything below is placed by that height.
void ShopViewController_Shop::buildHeader()
{
    auto self = selfAs<ShopViewController_Shop>();
    m_shopCell = alloc<ShopCell>();
    m_shopCell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, "");
    m_shopCell->setBackgroundColor(UIColor::whiteColor());
    m_shopCell->setFrame(CGRectMake(0, 0, 320, kHeaderHeight));
    m_shopCell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    view()->addSubview(m_shopCell);

    auto name = m_shopCell->lName();
    name->setFont(UIFont::fontWithName_size("Helvetica-Bold", 15));
    name->setFrame(CGRectMake(98, 10, 180, 20));
    name->setText(fieldText(m_shop, "name"));

    auto logo = m_shopCell->ivLogo();
    logo->setFrame(CGRectMake(12.5, 12.5, 77, 57));
    // The default logo goes in first, so a shop without a logo address still shows a picture.
    logo->setImage(UIImage::imageNamed(ShopCell::kDefaultLogo));
    const std::string logoUrl = fieldText(m_shop, "logoImageUrl");
    if (!logoUrl.empty())
        m_shopCell->setImageUrl(logoUrl);

    // The level is shown before the badge's picture is read, so that the frame below is sized to
    // the picture for this level. Without a picture the badge keeps the size it had.
    m_shopCell->showMemberLevel(std::to_string(value::intValue(objectForKey_inDictionary("levelid", m_shop))));
    auto badge = m_shopCell->ivAuthenticated();
    CGRect badgeFrame = badge->frame();
    if (auto image = badge->image())
        badgeFrame.size = image->size();
    // Lays the badge over the logo's top edge, 4 points in from the left: with the logo at 12.5,
    // 12.5 the badge starts at 16.5, 12.5.
    badgeFrame.origin = CGPointMake(logo->frame().origin.x + 4, logo->frame().origin.y);
    badge->setFrame(badgeFrame);

    struct Contact {
        int tag;
        double y;
        const char* icon;
    };
    // Each row is 15 points high and starts where the one before ends: 27, 42, 57, with the last
    // ending at 72. The tag travels with the button and tells buttonClickedInContactView which row
    // was tapped.
    for (const Contact& c : {Contact{kAddressTag, 27, "详情-地址2.0.png"}, Contact{kPhoneTag, 42, "详情-电话2.0.png"},
                             Contact{kSiteTag, 57, "详情-网址2.0.png"}}) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(98, c.y, 180, 15));
        button->setTag(c.tag);
        button->addTarget_action_forControlEvents(self, &ShopViewController_Shop::buttonClickedInContactView,
                                                  UIControlEventTouchUpInside);
        auto icon = alloc<UIImageView>();
        icon->initWithFrame(CGRectMake(98, c.y + 2, 11, 11));
        icon->setImage(UIImage::imageNamed(c.icon));
        m_shopCell->addSubview(icon);
        // Text starts after the 11-point icon and a gap of 5, at x = 114. The button starts at 98,
        // so a tap on the icon counts too.
        const CGRect textFrame = CGRectMake(98 + 11 + 5, c.y, 180, 15);
        if (c.tag == kAddressTag) {
            // The marquee lies below its button, so the button takes the taps.
            auto marquee = alloc<MarqueeLabel>();
            marquee->initWithFrame(textFrame);
            marquee->setBackgroundColor(UIColor::clearColor());
            marquee->setNumberOfLines(1);
            marquee->setOpaque(false);
            marquee->setTextAlignment(NSTextAlignment::Left);
            marquee->setFont(UIFont::systemFontOfSize(11));
            marquee->setShadowOffset(CGSizeMake(0, -1));
            marquee->setText(fieldText(m_shop, "address"));
            m_shopCell->addSubview(marquee);
        } else {
            auto label = contactLabel(textFrame);
            label->setText(c.tag == kPhoneTag ? fieldText(m_shop, "phone")
                                              : localized("友情链接：") + fieldText(m_shop, "site_url"));
            m_shopCell->addSubview(label);
        }
        // Added after the icon and text, so it lies above both and gets the touch.
        m_shopCell->addSubview(button);
    }
}

void ShopViewController_Shop::buildSegmentBar()
{
    auto self = selfAs<ShopViewController_Shop>();
    auto art = themedImageNamed("分选栏－评论2.0@2x");
    // Without the picture, three buttons of 320 / 3 still fill the 320-point bar. The height
    // matters beyond this bar, because viewDidLoad places the table by it.
    const CGSize size = art ? art->size() : CGSizeMake(320.0 / 3, 36);
    m_segmentedControl = alloc<UIView>();
    m_segmentedControl->initWithFrame(CGRectMake(0, headerHeight(), 320, size.height));
    m_segmentedControl->setBackgroundColor(UIColor::clearColor());
    const char* titles[] = {"简 介", "我的产品", "我的求购"};
    // Tags run from 1 to 3 and the segment index is the tag less one. Zero is avoided because it
    // is the tag a view has by default, so viewWithTag could not tell a button from any other
    // view.
    for (int tag = 1; tag <= 3; ++tag) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake((tag - 1) * size.width, 0, size.width, size.height));
        button->setTag(tag);
        button->setTitle_forState(localized(titles[tag - 1]), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setTitleColor_forState(UIColor::blackColor(), UIControlStateNormal);
        button->setBackgroundImage_forState(art, UIControlStateNormal);
        button->addTarget_action_forControlEvents(self, &ShopViewController_Shop::segmentedControlSelected,
                                                  UIControlEventTouchUpInside);
        m_segmentedControl->addSubview(button);
    }
    view()->addSubview(m_segmentedControl);
}

void ShopViewController_Shop::buildIntroduction(CGRect frame)
{
    auto self = selfAs<ShopViewController_Shop>();
    m_scrollView = alloc<UIScrollView>();
    m_scrollView->initWithFrame(frame);
    m_scrollView->setBounces(true);
    m_scrollView->setAlwaysBounceVertical(true);
    view()->addSubview(m_scrollView);

    const double width = frame.size.width;
    m_flowView = alloc<FlowPagerView>();
    m_flowView->initWithFrame(CGRectMake(0, 0, width, kShopPagerHeight));
    m_pageControl = alloc<StyledPageControl>();
    m_pageControl->initWithFrame(CGRectMake(100, kShopPagerHeight - 22, 120, 22));
    // With no pictures, the pager and page control are never added to the scroll view and get a
    // height of zero, so the text below moves up: its label starts at y = 10 instead of 190 + 10 =
    // 200.
    if (!m_pictures.empty()) {
        m_flowView->setBackgroundColor(UIColor::whiteColor());
        m_flowView->setDataSource(std::static_pointer_cast<FlowPagerViewDataSource>(self));
        m_flowView->setDelegate(std::static_pointer_cast<FlowPagerViewDelegate>(self));
        m_flowView->setMinimumPageAlpha(1.0);
        m_flowView->setMinimumPageScale(1.0);
        m_scrollView->addSubview(m_flowView);
        m_pageControl->setPageControlStyle(PageControlStyle::Default);
        m_pageControl->setNumberOfPages(long(m_pictures.size()));
        m_pageControl->setCoreNormalColor(UIColor::lightGrayColor());
        m_pageControl->setCoreSelectedColor(UIColor::orangeColor());
        m_pageControl->setCurrentPage(0);
        // A single picture needs no dots, so the control is made invisible but stays in place.
        m_pageControl->setAlpha(m_pictures.size() > 1 ? 1 : 0);
        m_pageControl->addTarget_action_forControlEvents(self, &ShopViewController_Shop::pageControlDidChangeValue,
                                                         UIControlEventValueChanged);
        m_scrollView->addSubview(m_pageControl);
        m_flowView->setPageControl(m_pageControl);
    } else {
        m_flowView->setFrame(CGRectMake(0, 0, 320, 0));
        m_pageControl->setFrame(CGRectMake(0, 0, 320, 0));
    }

    const std::string text = descriptionText(m_shop);
    const double pagerBottom = CGRectGetMaxY(m_flowView->frame());
    // Measured with the same font and width as the label below, or the last lines could be cut
    // off. The height limit of 99999 is there to be out of reach, so the text takes what it needs.
    const double t = UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(text, UIFont::systemFontOfSize(17),
                                                                                   CGSizeMake(width - 20, 99999),
                                                                                   NSLineBreakMode::ByWordWrapping)
                         .height;
    m_lDescription = alloc<UILabel>();
    m_lDescription->initWithFrame(CGRectMake(10, pagerBottom + 10, width - 20, t + 10));
    m_lDescription->setNumberOfLines(0);
    m_lDescription->setFont(UIFont::systemFontOfSize(17));
    m_lDescription->setBackgroundColor(UIColor::clearColor());
    m_lDescription->setText(text);
    m_scrollView->addSubview(m_lDescription);
    // The content must reach past the label for the whole text to be scrolled into view. With
    // pictures and a measured height of 100, the label runs from 200 to 310 and the content is 314
    // high.
    m_scrollView->setContentSize(CGSizeMake(width, CGRectGetMaxY(m_lDescription->frame()) + 4));
}

// Converts the record's HTML description in two steps: transferHtmlString rewrites it in place,
// then a rich text label parses it and gives back the plain text. That label is never put on
// screen; it serves just as a parser. The spaces put in front indent the first line.
std::string ShopViewController_Shop::descriptionText(const Value& shop)
{
    std::string prepared = fieldText(shop, "description");
    NSObjectAdditions::transferHtmlString(prepared);
    prepared.insert(0, "       ");
    auto rich = alloc<RichTextLabel>();
    rich->initWithFrame(CGRectMake(10, 0, 300, 0));
    rich->setFont(UIFont::systemFontOfSize(17));
    rich->setParagraphReplacement("");
    rich->setText(prepared);
    return rich->plainText();
}

void ShopViewController_Shop::viewDidUnload()
{
    // Must come before the resets: once m_tableView is empty, cutTableLoose has nothing to detach.
    // Replies may still arrive after this, which is why their handlers test m_tableView before
    // reloading.
    cutTableLoose();
    m_shopCell.reset();
    m_segmentedControl.reset();
    m_tableView.reset();
    m_lDescription.reset();
    m_scrollView.reset();
    KXViewController::viewDidUnload();
}

// Does nothing without a table, so back, viewDidUnload and the destructor can each call it without
// knowing whether another has run.
void ShopViewController_Shop::cutTableLoose()
{
    if (m_tableView)
        m_tableView->detachDelegates();
}

void ShopViewController_Shop::back()
{
    // Detached before leaving, so a table that is still gliding no longer calls the page on its
    // way out.
    cutTableLoose();
    KXViewController::back();
}

// ---- segments -------------------------------------------------------------------------------------------

void ShopViewController_Shop::segmentedControlSelected(UIButton* sender)
{
    // Runs before any check, so even a tap on the segment already shown takes the loading view
    // away. Nothing else happens on such a tap: the list is neither emptied nor asked for again.
    hideLoadingView();
    if (!sender)
        return;
    const int index = int(sender->tag()) - 1;
    if (index == m_selectedSegment || index < kIntroduction || index > kDemands)
        return;
    m_selectedSegment = index;
    // Counts accepted choices, not segments. If choice 4 asks for products and the user goes to
    // demands (5) and back to products (6), the reply marked 4 is dropped although the segment is
    // the same again; the request sent under 6 fills the list.
    ++m_segmentChoice;
    for (int tag = 1; tag <= 3; ++tag)
        if (auto button = std::dynamic_pointer_cast<UIButton>(m_segmentedControl->viewWithTag(tag)))
            button->setBackgroundImage_forState(
                themedImageNamed(tag - 1 == index ? "分选栏－信息2.0@2x" : "分选栏－评论2.0@2x"), UIControlStateNormal);
    logging::debug("segmentedControl被选了第%d个", index);
    if (index == kIntroduction) {
        m_tableView->setAlpha(0);
        m_scrollView->setAlpha(1);
        // Besides being transparent, the hidden view is put beneath the shown one, so the shown
        // one is in front for touches. The other branch does the reverse.
        view()->insertSubview_belowSubview(m_tableView, m_scrollView);
    } else {
        m_tableView->setAlpha(1);
        m_scrollView->setAlpha(0);
        view()->insertSubview_belowSubview(m_scrollView, m_tableView);
        // Emptied and reloaded at once, because the row type follows m_selectedSegment: the old
        // records would otherwise be drawn as rows of the new kind until the reply came.
        m_dataSource = Value::array();
        m_tableView->setPullUpToLoadMore(false);
        m_tableView->reloadData();
        m_page = 1;
        sendRequestThatIsMore(false);
    }
}

// Sends nothing for the introduction or before a segment is chosen. A further page is asked for as
// m_page + 1 without changing m_page, so a failed request loses nothing: at page 2 it asks for 3,
// and after a failure the next pull asks for 3 again. The loading view is shown for a first page
// only.
void ShopViewController_Shop::sendRequestThatIsMore(bool more)
{
    if (m_selectedSegment != kProducts && m_selectedSegment != kDemands)
        return;
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    PortalRequest request =
        PortalOperations::gqlistOfShop(m_selectedSegment == kProducts ? "0" : "1", more ? m_page + 1 : m_page,
                                       objectForKey_inDictionary("shopId", m_shop), more);
    // The user info comes back with the reply or the failure, and both handlers compare this
    // number with the current m_segmentChoice.
    request.userInfo[kSegmentChoiceKey] = m_segmentChoice;
    sendToPortal(request);
}

// List and favourite requests both leave through here, so a derived page can change how they are
// sent by overriding this one method.
void ShopViewController_Shop::sendToPortal(const PortalRequest& request)
{
    if (auto centre = dataCenter())
        PortalOperations::send(*centre, request);
}

void ShopViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    // Unlike a change of segment, a refresh keeps m_dataSource, so the present rows stay visible
    // until the reply arrives. m_segmentChoice is not raised either, as the list is still the same
    // one.
    m_page = 1;
    if (tableView)
        tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void ShopViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kClassName);
    sendRequestThatIsMore(true);
}

// ---- favourite, share, contacts -----------------------------------------------------------------------------

void ShopViewController_Shop::favorate()
{
    logging::debug("我要收藏该商铺");
    // The request goes out only if the gate answers true; otherwise this tap ends here.
    if (member_gate::requireMember(*this))
        sendFavorateRequest();
}

void ShopViewController_Shop::sendFavorateRequest()
{
    // One "collection" per tap: a second tap while it is on its way does nothing.
    if (!m_sending.begin("collection", {m_favorateButton}))
        return;
    // Shown only after begin has accepted the tap, so an ignored second tap leaves the screen as
    // it is. Both reply handlers end the sending, which lets the button be used again.
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    auto app = AppDelegate::shared();
    const Value shopId = objectForKey_inDictionary("shopId", m_shop);
    sendToPortal(
        PortalOperations::collection(shopId, SubjectTypeShop, app ? app->userId() : 0, shopId, CalendarClock::now()));
}

ShareContent ShopViewController_Shop::shareContent() const
{
    // The label already holds the converted description, so the HTML is parsed again only when the
    // view is not loaded. Both ways give the same text.
    return share_text::shopContent(m_shop, m_lDescription ? m_lDescription->text() : descriptionText(m_shop));
}

void ShopViewController_Shop::share()
{
    auto self = selfAs<ShopViewController_Shop>();
    // The page is the sheet's delegate, so the choice arrives in actionSheet_clickedButtonAtIndex,
    // where the content to share is put together.
    share_sheet::show(self, std::static_pointer_cast<UIActionSheetDelegate>(self));
}

void ShopViewController_Shop::actionSheet_clickedButtonAtIndex(UIActionSheet*, long buttonIndex)
{
    auto self = selfAs<ShopViewController_Shop>();
    // The page is also passed as alert delegate; an install alert raised from here is answered in
    // alertView_clickedButtonAtIndex.
    share_sheet::answer(self, buttonIndex, shareContent(), std::static_pointer_cast<UIAlertViewDelegate>(self));
}

// Tells the three contact rows apart by tag. Map and web pages are pushed only if the page sits in
// a navigation controller; the alerts do not depend on one.
void ShopViewController_Shop::buttonClickedInContactView(UIButton* sender)
{
    if (!sender)
        return;
    auto nav = navigationController();
    switch (sender->tag()) {
    case kAddressTag: {
        std::string title = fieldText(m_shop, "address");
        // The map needs a title even for a shop without an address, so the shop's name stands in.
        if (title.empty())
            title = fieldText(m_shop, "name");
        auto map = alloc<MapViewController>();
        map->initWithTitle_longitude_latitude(title, value::floatValue(objectForKey_inDictionary("longitude", m_shop)),
                                              value::floatValue(objectForKey_inDictionary("latitude", m_shop)));
        if (nav)
            nav->pushViewController_animated(map, true);
        break;
    }
    case kPhoneTag: {
        // The number itself is the alert's message. Cancel is button 0 and the call button is 1,
        // the index alertView_clickedButtonAtIndex waits for. The notice for a missing number has
        // no delegate, so closing it cannot start a call.
        const std::string phone = fieldText(m_shop, "phone");
        if (phone.empty())
            showAlert(localized("该商铺尚未提供联系电话"), {}, localized("我知道了"), {});
        else
            showAlert(phone, std::static_pointer_cast<UIAlertViewDelegate>(selfAs<ShopViewController_Shop>()),
                      localized("取消"), {localized("呼叫")});
        break;
    }
    case kSiteTag: {
        const std::string site = fieldText(m_shop, "site_url");
        if (site.empty()) {
            showAlert(localized("无效的友情链接！"), {}, localized("我知道了"), {});
        } else {
            auto web = alloc<WebViewController>();
            web->initWithTitle_website_pathable(localized("友情链接："), site, false);
            if (nav)
                nav->pushViewController_animated(web, true);
        }
        break;
    }
    default: break;
    }
}

void ShopViewController_Shop::alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex)
{
    // Must be tested first: button 1 of the install alert would otherwise dial the shop's number.
    if (share_sheet::isInstallAlert(alert)) {
        share_sheet::answerInstallAlert(buttonIndex);
        return;
    }
    // The page's only other alert with a delegate is the call alert.
    if (buttonIndex != 1)
        return;
    // The alert is not asked for the number; it is read again from the same field of m_shop that
    // supplied the message.
    UIApplication::sharedApplication()->openURL("tel://" + fieldText(m_shop, "phone"));
}

// ---- replies ----------------------------------------------------------------------------------------------------

void ShopViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                      const std::string& dataString,
                                                                                      const Value& userInfo)
{
    // Ended before the reply is judged, so the favourite button is freed on success and on refusal
    // alike. A refused reply handed on to the failure handler passes through endFor a second time.
    m_sending.endFor(userInfo);
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (reply.succeeded() && reply.operate == "collection") {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized(favouriteSavedText()), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (reply.succeeded() && reply.operate == "gqlist") {
        // A list asked for under an earlier segment choice belongs to a list no longer shown.
        if (value::integerValue(objectForKey_inDictionary(kSegmentChoiceKey, userInfo)) != m_segmentChoice)
            return;
        // Reached only by a current reply. An outdated one returns earlier and leaves the loading
        // view alone, since that may belong to the list now being fetched.
        hideLoadingView();
        // Whether this is a further page is read from the request's own user info, not from the
        // page's present state, so the answer matches what was asked.
        takeListPage(m_dataSource, m_page, reply.decodedMsg(),
                     value::boolValue(objectForKey_inDictionary("more", userInfo)));
        if (m_tableView)
            m_tableView->reloadData();
    } else if (!reply.succeeded() && fieldText(reply.reply, "info") == "000") {
        // A refusal with "000" means the shop is a favourite already. It is caught before the
        // general failure branch, so the user sees this notice and not the failed-submission text,
        // and favouriteAlreadyKept lets a derived page react.
        hideLoadingView();
        showAlert(localized("您已经收藏过该信息"), {}, localized("我知道了"), {});
        favouriteAlreadyKept();
    } else if (!reply.succeeded()) {
        // Other refusals are treated like a failed connection, so both show the same messages.
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    }
}

void ShopViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    m_sending.endFor(userInfo);
    // A failed request has no reply to read, so the operation name is taken from the user info.
    const std::string operate = fieldText(userInfo, "operate");
    if (operate == "collection") {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交失败"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (operate == "gqlist") {
        // A failure of an outdated list request is dropped silently; its message would otherwise
        // appear over a list it has nothing to do with. For a current one, m_page and m_dataSource
        // stay as they were.
        if (value::integerValue(objectForKey_inDictionary(kSegmentChoiceKey, userInfo)) != m_segmentChoice)
            return;
        if (m_tableView)
            m_tableView->reloadData();
        showLoadingFailed(userInfo);
    }
}

// ---- rows -----------------------------------------------------------------------------------------------------------

long ShopViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long) { return long(m_dataSource.size()); }

std::optional<double> ShopViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return m_selectedSegment == kDemands ? 63 : 61;
}

// One table serves both lists, so demand and product rows use separate reuse identifiers and a
// cell made for one is never handed to the other. Row backgrounds are set when a demand cell is
// made; its texts are set every time, because a reused cell still carries another record's.
std::shared_ptr<UITableViewCell> ShopViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                          const NSIndexPath& indexPath)
{
    // A row beyond the list gets an empty record instead of an access past the end.
    const Value record =
        std::size_t(indexPath.row) < m_dataSource.size() ? m_dataSource[indexPath.row] : Value::object();
    if (m_selectedSegment == kDemands) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("demandCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "demandCell");
            setStretchedRowBackgrounds(*cell, UIImage::imageNamed("求购-列表详情无图-底图"),
                                       UIImage::imageNamed("求购-列表详情无图-底图被选中"), 80);
        }
        cell->textLabel()->setText(fieldText(record, "title"));
        cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
        cell->detailTextLabel()->setText(row_text::decodedDescription(fieldText(record, "description")));
        cell->detailTextLabel()->setTextColor(UIColor::lightGrayColor());
        cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(12));
        auto arrow = alloc<UIImageView>();
        arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
        cell->setAccessoryView(arrow);
        cell->setBackgroundColor(UIColor::clearColor());
        return cell;
    }
    // The cast gives null both when no cell is waiting and when it is of another type; a new one
    // is made in either case.
    auto cell = std::dynamic_pointer_cast<ProductCell>(
        tableView->dequeueReusableCellWithIdentifier(ProductCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<ProductCell>();
        cell->initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle::Default, ProductCell::kReuseIdentifier);
    }
    cell->showShopPageRecord(record);
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

void ShopViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    openItemAtRow(indexPath.row);
}

void ShopViewController_Shop::tableView_accessoryButtonTappedForRowWithIndexPath(UITableView*,
                                                                                 const NSIndexPath& indexPath)
{
    openItemAtRow(indexPath.row);
}

// Row taps and accessory taps both end here, so a derived page changes the page they open by
// overriding this method. Rows outside m_dataSource are ignored, which covers a list that was
// emptied in the meantime. The record is opened as a demand or a product according to the current
// segment.
void ShopViewController_Shop::openItemAtRow(long row)
{
    if (row < 0 || std::size_t(row) >= m_dataSource.size())
        return;
    auto item = alloc<DetailViewController_Shop>();
    item->initWithType_detail(m_selectedSegment == kDemands ? DetailTypeDemand : DetailTypeProduct, m_dataSource[row]);
    if (auto nav = navigationController())
        nav->pushViewController_animated(item, true);
}

// Keeps the table's offset at the start of a glide, as the next method does for a drag.
// scrollViewDidScroll and scrollViewDidEndDragging_willDecelerate hand this starting point to the
// table. Other scroll views are ignored, so they cannot overwrite it.
void ShopViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    if (scrollView == m_tableView.get())
        m_point = scrollView->contentOffset();
}

void ShopViewController_Shop::scrollViewWillBeginDragging(UIScrollView* scrollView)
{
    if (scrollView == m_tableView.get())
        m_point = scrollView->contentOffset();
}

void ShopViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    // The table is tested first because a null scrollView would equal the pointer of a missing
    // table.
    if (m_tableView && scrollView == m_tableView.get())
        m_tableView->forwardScrollFrom(m_point);
}

void ShopViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (m_tableView && scrollView == m_tableView.get())
        m_tableView->forwardEndDraggingFrom(m_point);
}

// ---- pictures -------------------------------------------------------------------------------------------------------

long ShopViewController_Shop::numberOfPagesInFlowView(FlowPagerView*) { return long(m_pictures.size()); }

// Reuses a page view when the pager has one and makes one of the pager's size otherwise. The
// picture is set each time, since a reused view last showed another page.
std::shared_ptr<UIView> ShopViewController_Shop::flowView_cellForPageAtIndex(FlowPagerView* flowView, long index)
{
    auto page = std::dynamic_pointer_cast<KXImageView>(flowView->dequeueReusableCell());
    if (!page) {
        page = alloc<KXImageView>();
        const CGSize size = flowView->frame().size;
        page->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    }
    if (index >= 0 && std::size_t(index) < m_pictures.size())
        page->setImageUrl(m_pictures[index]);
    return page;
}

CGSize ShopViewController_Shop::sizeForPageInFlowView(FlowPagerView* flowView) { return flowView->frame().size; }

void ShopViewController_Shop::flowView_didSelectItemAtPage(FlowPagerView*, long page)
{
    // The browser is given no pictures; it asks this page for them through the delegate methods
    // below. The tapped page number serves directly as photo index because both count m_pictures.
    auto browser = alloc<PhotoBrowser>();
    browser->initWithDelegate(std::static_pointer_cast<PhotoBrowserDelegate>(selfAs<ShopViewController_Shop>()));
    browser->setDisplayActionButton(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(browser, true);
    browser->setInitialPageIndex(page);
}

// Carries a change made on the page control over to the pager.
void ShopViewController_Shop::pageControlDidChangeValue(UIControl*)
{
    if (m_flowView && m_pageControl)
        m_flowView->scrollToPage((unsigned long)m_pageControl->currentPage());
}

long ShopViewController_Shop::numberOfPhotosInPhotoBrowser(PhotoBrowser*) { return long(m_pictures.size()); }

// Prefers the picture already saved on the device and falls back to its address. The cache is
// tried only for a saving name that contains '_'; without one, or when the data is missing, empty
// or not a readable image, the photo is made from the URL. An index outside the list gives null.
std::shared_ptr<Photo> ShopViewController_Shop::photoBrowser_photoAtIndex(PhotoBrowser*, long index)
{
    if (index < 0 || std::size_t(index) >= m_pictures.size())
        return nullptr;
    const std::string& url = m_pictures[index];
    const std::string name = KXImageLoadingOperation::savingPathForImageUrl(url);
    if (name.find('_') != std::string::npos) {
        auto data = KXCache::sharedCache()->readDataByFileName_fromDirectory(name, kShopImageCacheFolder);
        if (data && !data->empty())
            if (auto image = UIImage::imageWithData(std::vector<std::uint8_t>(data->begin(), data->end())))
                return Photo::photoWithImage(image);
    }
    return Photo::photoWithURL(url);
}
