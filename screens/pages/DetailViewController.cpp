/*
 * Builds the plain item page in code and adds a comment bar to the behaviour of
 * DetailViewController_Shop. The view is laid out from the bottom up: the bar first, then the
 * contact rows placed from its frame, then a scroll view in the space left over. A comment goes
 * from the bar through the address look-up in m_request to sendCommentRequest, and its reply comes
 * back to the two data centre callbacks, which keep "submitcomments" for themselves and pass other
 * operations to the base. Requests handed to this page's sendToPortal lose their version fields on
 * the way. The bar and the touch control are released when the view unloads, so later callbacks
 * test them for null.
 */
#include "screens/pages/DetailViewController.h"

#include "data/NSObjectAdditions.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/pages/CommentPost.h"
#include "screens/pages/CommentsViewController.h"
#include "screens/pages/MemberGate.h"
#include "screens/pages/ShareSheet.h"
#include "screens/pages/ShareText.h"
#include "screens/pages/ShopViewController.h"
#include "ui/HomepageCell.h"
#include "ui/ImageButton.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kClassName = "DetailViewController";

double bottom(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }

std::shared_ptr<UILabel> rowLabel(CGRect frame, const std::string& text)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(text);
    return label;
}

}  // namespace

// Stops the sources that could still call this page: keyboard notifications, the look-up and the
// bar. Dropping the look-up also means that no comment is sent for a page that is gone.
DetailViewController::~DetailViewController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    comment_post::dropLookUp(m_request);
    if (m_growingTextView)
        m_growingTextView->setDelegate({});
}

void DetailViewController::initWithType_detail(int type, const Value& detail)
{
    DetailViewController_Shop::initWithType_detail(type, detail);
    m_ip = "";
    // Observing starts before the view exists, which is why the keyboard handlers check for the
    // bar and a loaded view.
    comment_post::observeKeyboard(selfAs<DetailViewController>(), &DetailViewController::keyboardWillShow,
                                  &DetailViewController::keyboardWillHide);
}

void DetailViewController::setNavigationItem()
{
    auto self = selfAs<DetailViewController_Shop>();
    navigationItem()->setTitle("详 情");
    auto backItem = themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", self, &DetailViewController_Shop::back);
    // The tags let the two bar buttons be found again among the views.
    backItem->customView()->setTag(kBackButtonTag);
    navigationItem()->setLeftBarButtonItem(backItem);
    auto comments = themedImageButton("查看评论@2x", "查看评论-点击@2x");
    comments->setTag(kCommentsItemTag);
    comments->addTarget_action_forControlEvents(self, &DetailViewController_Shop::viewCommets,
                                                UIControlEventTouchUpInside);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(comments);
    navigationItem()->setRightBarButtonItem(item);
}

// ---- building -------------------------------------------------------------------------------------

void DetailViewController::viewDidLoad()
{
    // Calls past DetailViewController_Shop, since the whole view is built here.
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<DetailViewController>();
    const double V = view()->frame().size.height;

    // The bar has to exist before addContactRows, which reads its frame, and before the scroll
    // view, whose height depends on the result.
    m_growingTextView = comment_post::addBar(*view(), std::static_pointer_cast<KXGrowingTextViewDelegate>(self));
    m_growingTextView->addShareAndFavorateButtons();

    // k is the height taken by the contact rows. News has none and uses 4: with V = 460 the scroll
    // view below is 460 - 44 - 40 - 10 - 4 = 362 high.
    const double k = m_type == DetailTypeNews ? 4 : addContactRows();

    m_containerView = alloc<UIScrollView>();
    m_containerView->initWithFrame(CGRectMake(0, 0, 320, V - 44 - 40 - 10 - k));
    m_containerView->setBackgroundColor(UIColor::clearColor());
    m_containerView->setBounces(true);
    m_containerView->setAlwaysBounceVertical(true);
    m_containerView->setAlwaysBounceHorizontal(false);
    // The page is built at the height it has before the navigation controller gives it its own;
    // the content keeps its distance from the bar when the page takes that height.
    m_containerView->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    view()->addSubview(m_containerView);
    // A clear control that turns a touch on the empty parts of the page into dismissing the
    // keyboard. It is added before the content, so labels and buttons lie above it and the buttons
    // still get their own touches.
    m_control = alloc<UIControl>();
    m_control->initWithFrame(m_containerView->frame());
    m_control->setBackgroundColor(UIColor::clearColor());
    m_control->addTarget_action_forControlEvents(self, &DetailViewController::removeKeyboard, UIControlEventTouchDown);
    m_containerView->addSubview(m_control);

    // Every type other than product takes the second builder, including types that are neither
    // news nor demand.
    if (m_type == DetailTypeProduct)
        buildProduct(false);
    else
        buildNewsOrDemand();
    // The scroll view and the contact rows were added after the bar and would cover it, above all
    // when the keyboard moves it up over them.
    view()->bringSubviewToFront(m_growingTextView);
}

// Stacks the contact rows upwards from the bar: the site row (products only), the phone row above
// it, then the company or contact person on top. Each row is placed from the frame of the one
// below, so the order of the blocks matters. Returns the height the caller must keep free of the
// scroll view.
double DetailViewController::addContactRows()
{
    auto self = selfAs<DetailViewController_Shop>();
    // The rows are placed from the bar, and move with it when the page takes its shown height
    // (the bar keeps to the bottom of the page): they stay where their rules put them above it.
    const CGRect B = m_growingTextView->frame();
    auto addToPage = [this](const std::shared_ptr<UIView>& v) {
        v->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        view()->addSubview(v);
    };
    const bool demand = m_type == DetailTypeDemand;
    // Any other type than news, product and demand: the demand's rows with the product's choices.
    const bool product = m_type == DetailTypeProduct;
    // Makes one tappable row and returns its button, whose frame places the labels, icons and next
    // row. All rows share one handler, and the tag tells it which was tapped. The captions and
    // icons are separate views laid on the page over the button.
    auto addRow = [&](int tag, const char* background, CGRect frame) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundImage_forState(themedImageNamed(background), UIControlStateNormal);
        button->setFrame(frame);
        button->setTag(tag);
        button->addTarget_action_forControlEvents(self, &DetailViewController_Shop::buttonClickedInContactView,
                                                  UIControlEventTouchUpInside);
        addToPage(button);
        m_contactButtons.push_back(button);
        return button;
    };

    // `top` is the line on which the phone row's bottom edge sits. With the bar at y 376 and 40
    // high it is 376 - 10 - 40 = 326. A product replaces it with the top of its site row: 376 - 20
    // - 44 - 40 = 272 for a picture 44 high.
    double top = B.origin.y - 10 - B.size.height;  // the anchor where there is no site row
    if (product) {
        const CGSize size = pictureSize(themedImageNamed("供求-按钮-下@2x"));
        auto L = addRow(kSiteButtonTag, "供求-按钮-下@2x",
                        CGRectMake((320 - size.width) / 2, B.origin.y - 20 - size.height - B.size.height, size.width,
                                   size.height))
                     ->frame();
        auto icon = alloc<UIImageView>();
        icon->initWithImage(UIImage::imageNamed("商铺-友情链接@2x"));
        const CGSize is = icon->frame().size;
        // The left edge is set as if the icon were a square 4 less than the row's height, 2 in
        // from the right: a row 44 high ending at x 310 puts it at 310 - 2 - 40 = 268. Vertically
        // the icon is centred by its real height.
        icon->setFrame(CGRectMake(L.origin.x + L.size.width - 2 - (L.size.height - 4),
                                  L.origin.y + (L.size.height - is.height) / 2, is.width, is.height));
        addToPage(icon);
        addToPage(rowLabel(CGRectMake(L.origin.x + 7, L.origin.y, L.size.width - 37, L.size.height),
                           localized("友情链接：") + text("site_url")));
        top = L.origin.y;
    }

    const char* phoneBackground = demand ? "供求-按钮-下@2x" : "关于我们-按钮-中间@2x";
    const CGSize ps = pictureSize(themedImageNamed(phoneBackground));
    const CGRect P =
        addRow(kPhoneButtonTag, phoneBackground, CGRectMake((320 - ps.width) / 2, top - ps.height, ps.width, ps.height))
            ->frame();
    auto phoneIcon = themedImageNamed("供求-电话@2x");
    // s is the side of the square phone icon and g its margin. An icon 30 high in a row of 44
    // keeps its size with g = 7; one of 42 would leave only 1, so it is shrunk to 40 with g = 2.
    double s = pictureSize(phoneIcon).height, g = (P.size.height - s) / 2;
    if (g < 2) {
        s = P.size.height - 4;
        g = 2;
    }
    auto phone = alloc<UIImageView>();
    // The same margin g is used at the top and on the right, so the icon sits evenly in the row's
    // end.
    phone->initWithFrame(CGRectMake(P.origin.x + P.size.width - g - s, P.origin.y + g, s, s));
    phone->setImage(phoneIcon);
    addToPage(phone);
    addToPage(rowLabel(CGRectMake(P.origin.x + 7, P.origin.y, phone->frame().origin.x - 7, P.size.height),
                       localized("联系电话：") + text("phone")));

    const CGSize ts = pictureSize(themedImageNamed("供求-按钮-上@2x"));
    // Sits directly on the phone row and shares its left edge; its height comes from its own
    // picture.
    const CGRect T =
        addRow(kShopButtonTag, "供求-按钮-上@2x", CGRectMake(P.origin.x, P.origin.y - ts.height, ts.width, ts.height))
            ->frame();
    auto arrow = alloc<UIImageView>();
    arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
    // Centred under the phone icon's x, so the two symbols line up although their pictures differ
    // in size.
    arrow->setCenter(CGPointMake(phone->center().x, T.origin.y + T.size.height / 2));
    addToPage(arrow);
    const std::string caption = demand ? localized("联  系  人") : localized("公       司");
    addToPage(rowLabel(CGRectMake(T.origin.x + 7, T.origin.y, T.size.width - 37, T.size.height),
                       caption + "：" + text(demand ? "contactor" : "company")));
    // All rows are counted at the phone row's height, plus 10 of spacing: at 44 each, a demand
    // returns 2 * 44 + 10 = 98 and a product 3 * 44 + 10 = 142.
    return P.size.height * (demand ? 2 : 3) + 10;
}

UIColor DetailViewController::pagerBackground() const { return UIColor::clearColor(); }

// Fills the scroll view from top to bottom: picture, purchase buttons, name, captions with values,
// description. Each part is placed from the bottom of an earlier one. The argument is ignored; the
// item itself says whether it has a video.
void DetailViewController::buildProduct(bool)
{
    auto self = selfAs<DetailViewController_Shop>();
    const bool video = isVideoItem();
    double pagerBottom = 0;
    // pagerBottom stays 0 for a video and for a pager of 15 or less, which puts the buttons 15
    // below the top of the content. Only a taller pager pushes them down.
    if (video)
        addVideoStill(0);
    else if (addPager() > 15)
        pagerBottom = bottom(*m_flowView);

    auto buyImage = themedImageNamed("立即购买2.0@2x");
    const CGSize b = pictureSize(buyImage);
    // The width left beside the two buttons is split into three equal gaps: 320 wide with buttons
    // of 130 gives (320 - 260) / 3 = 20, so the buttons start at 20 and 170.
    const double gap = (m_containerView->frame().size.width - 2 * b.width) / 3;
    m_bPayImmediately = imageButton(buyImage, themedImageNamed("立即购买-选中2.0@2x"),
                                    CGPointMake(gap, pagerBottom + 15), ButtonPictures::Image);
    m_bPayImmediately->setTag(0);
    m_bAddIntoTrolley = UIButton::buttonWithType(UIButtonType::Custom);
    m_bAddIntoTrolley->setImage_forState(themedImageNamed("加入购物车2.0@2x"), UIControlStateNormal);
    m_bAddIntoTrolley->setImage_forState(themedImageNamed("加入购物车-选中2.0@2x"), UIControlStateHighlighted);
    m_bAddIntoTrolley->setFrame(CGRectMake(gap + b.width + gap, pagerBottom + 15, b.width, b.height));
    m_bAddIntoTrolley->setTag(1);
    // Both buttons go to one handler and carry the tags 0 and 1 to be told apart.
    for (const auto& button : {m_bPayImmediately, m_bAddIntoTrolley}) {
        button->addTarget_action_forControlEvents(self, &DetailViewController_Shop::buttonClickedInAlipayView,
                                                  UIControlEventTouchUpInside);
        m_containerView->addSubview(button);
    }

    const std::string name = text("name");
    // The limit of 100000 is there so that the height is in effect unbounded and the result is the
    // full height of the name wrapped at 290.
    const double nameHeight =
        UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
            name, UIFont::systemFontOfSize(18), CGSizeMake(290, 100000), NSLineBreakMode::ByWordWrapping)
            .height;
    auto nameLabel = addLabel(CGRectMake(15, video ? 200 : bottom(*m_bPayImmediately) + 10, 290, nameHeight), name, 18);
    // 0 means no limit on lines; a UILabel shows a single line by default and would cut the
    // measured text short.
    nameLabel->setNumberOfLines(0);

    // The captions, 100 wide, each 8 below the one before; the values right of them.
    double y = bottom(*nameLabel) + 10;
    // Declared outside the loop because the description is placed under the last caption made.
    std::shared_ptr<UILabel> introduction;
    // Each caption is 15 high with 8 after it, so the rows are 23 apart: a first row at 270 is
    // followed by 293 and 316. The last caption gets no value beside it, as its text comes below
    // at full width.
    for (const char* caption : {"价格：", "收藏：", "介绍："}) {
        introduction = addLabel(CGRectMake(15, y, 100, 15), caption, UIFont::systemFontSize());
        const std::string key = caption == std::string("价格：") ? "price" : "countOfFavorater";
        // Comparing with a std::string compares the characters; two plain literals would compare
        // their addresses.
        if (caption != std::string("介绍：")) {
            auto value = addLabel(CGRectMake(117, y, 203, 15), text(key.c_str()), UIFont::systemFontSize());
            if (key == "price")
                value->setTextColor(UIColor::orangeColor());
        }
        y = bottom(*introduction) + 8;
    }
    const std::string description = share_text::itemBodyText(DetailTypeProduct, m_detail);
    const double h =
        UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
            description, UIFont::systemFontOfSize(17), CGSizeMake(290, 100000), NSLineBreakMode::ByWordWrapping)
            .height;
    // The label is 10 higher than the measured text, and the content height below is taken from
    // the label's bottom, so the slack is counted in.
    m_lDescription = addLabel(CGRectMake(15, bottom(*introduction) + 7, 290, h + 10), description, 17);
    m_lDescription->setNumberOfLines(0);
    // A video adds 190 to the height: a description ending at 500 gives 508 without a video and
    // 698 with one.
    finishContent((video ? 190 : 0) + bottom(*m_lDescription) + 8);
}

void DetailViewController::finishNewsContent(double bottomOfText)
{
    // From iOS 7 on the content gets 7 more points below the text: a bottom of 500 is passed on as
    // 507.
    finishContent(UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? bottomOfText + 7 : bottomOfText);
}

// Must run after the content is in place, since it fixes how far the page scrolls. A running
// height of 508 gives 521 of scrollable content, while the control gets 508, starting at the
// current scroll offset.
void DetailViewController::finishContent(double runningHeight)
{
    m_containerView->setContentSize(CGSizeMake(320, runningHeight + 13));
    m_control->setFrame(CGRectMake(m_control->frame().origin.x, m_containerView->contentOffset().y,
                                   m_containerView->frame().size.width, runningHeight));
}

void DetailViewController::imageDidLoad(const ImageDidLoadInfo& info)
{
    // The base goes first, because the content height read below has to be the one it leaves
    // behind. The null test covers a picture that arrives after the view was unloaded.
    DetailViewController_Shop::imageDidLoad(info);
    // The control keeps covering the content as the picture makes it taller.
    if (m_control && m_containerView)
        m_control->setFrame(CGRectMake(m_control->frame().origin.x, m_containerView->contentOffset().y,
                                       m_containerView->frame().size.width, m_containerView->contentSize().height));
}

// ---- actions --------------------------------------------------------------------------------------

void DetailViewController::viewDidUnload()
{
    // The delegate is cleared while the bar is still held: other owners may keep it alive for a
    // while, and it must not report to this page any more.
    if (m_growingTextView)
        m_growingTextView->setDelegate({});
    m_growingTextView = nullptr;
    m_control = nullptr;
    // The list holds shared pointers to the row buttons; without clearing it, buttons of the old
    // view would stay alive and a reload would append to them.
    m_contactButtons.clear();
    DetailViewController_Shop::viewDidUnload();
}

void DetailViewController::back()
{
    if (m_growingTextView)
        m_growingTextView->setDelegate({});
    // Leaving the page cancels a comment whose look-up has not ended, before the base takes the
    // page away.
    comment_post::dropLookUp(m_request);
    DetailViewController_Shop::back();
}

void DetailViewController::viewCommets(UIButton*)
{
    auto comments = alloc<CommentsViewController>();
    // The page's own type is translated into the SubjectType that the comment page sends with its
    // requests.
    comments->initWithCommentType_detail(subjectTypeFor(m_type), m_detail);
    if (auto nav = navigationController())
        nav->pushViewController_animated(comments, true);
}

void DetailViewController::buttonClickedInContactView(UIButton* sender)
{
    // Only the site row is handled here; the other rows, and a null sender, go to the base.
    if (!sender || sender->tag() != kSiteButtonTag) {
        DetailViewController_Shop::buttonClickedInContactView(sender);
        return;
    }
    const std::string site = text("site_url");
    // An item without a site still shows the row, so the tap is answered with an alert instead of
    // an empty web page.
    if (site.empty()) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized("无效的友情链接！"), {},
                                                                                  localized("我知道了"), {});
        alert->show();
        return;
    }
    auto web = alloc<WebViewController>();
    web->initWithTitle_website_pathable(localized("友情链接："), site, false);
    if (auto nav = navigationController())
        nav->pushViewController_animated(web, true);
}

void DetailViewController::removeKeyboard(UIControl*)
{
    // Giving up the focus hides the keyboard, and the will-hide notification then brings the bar
    // back down.
    if (m_growingTextView)
        m_growingTextView->resignFirstResponder();
}

void DetailViewController::keyboardWillShow(const NSNotification& notification)
{
    // isViewLoaded is tested before view() is called, which in UIKit would load the view just to
    // move a bar.
    if (m_growingTextView && isViewLoaded())
        comment_post::moveBarWithKeyboard(*m_growingTextView, *view(), notification,
                                          comment_post::keyboardHeightOf(notification));
}

void DetailViewController::keyboardWillHide(const NSNotification& notification)
{
    // Height 0 returns the bar to the bottom of the page.
    if (m_growingTextView && isViewLoaded())
        comment_post::moveBarWithKeyboard(*m_growingTextView, *view(), notification, 0);
}

std::optional<bool> DetailViewController::kxGrowingTextViewShouldBeginEditing(KXGrowingTextView*)
{
    // Checked before typing starts, so a comment is not written first and then refused for want of
    // a login.
    return member_gate::requireMember(*this);
}

void DetailViewController::shareButtonDidClickInGrowingTextView(KXGrowingTextView*)
{
    share_sheet::show(selfAs<DetailViewController_Shop>(),
                      std::static_pointer_cast<UIActionSheetDelegate>(selfAs<DetailViewController_Shop>()), true);
}

void DetailViewController::favorateButtonDidClickInGrowingTextView(KXGrowingTextView*) { favorateButton(); }

void DetailViewController::kxGrowingTextView_didEndInputWithText(KXGrowingTextView*, const std::string& text)
{
    // begin() refuses an empty text and replaces a running look-up in m_request, so a second tap
    // on send does not post twice.
    comment_post::begin(selfAs<DetailViewController>(), text, m_request, &DetailViewController::requestDidFinish,
                        &DetailViewController::requestDidFail);
}

void DetailViewController::requestDidFinish(const HttpRequestPtr& request)
{
    logging::debug("ip--->%@", request->responseString());
    // Success and failure lead to the same comment, so after logging the answer this shares the
    // failure path.
    requestDidFail(request);
}

void DetailViewController::requestDidFail(const HttpRequestPtr&)
{
    m_request.reset();
    // The address is never sent: the portal files comments without it.
    m_ip = "";
    sendCommentRequest();
}

void DetailViewController::sendCommentRequest()
{
    const bool known = m_type == DetailTypeNews || m_type == DetailTypeProduct || m_type == DetailTypeDemand;
    // The text is read from the bar now, after the look-up, and not carried over from the send
    // tap. Without a bar, as after the view was unloaded, the message is empty.
    sendToPortal(comment_post::submitRequest(Value(text(known ? "id" : "0")), subjectTypeFor(m_type),
                                             m_growingTextView ? m_growingTextView->text() : std::string(), m_ip));
}

void DetailViewController::sendToPortal(const PortalRequest& request)
{
    // The stripping sits in this one method, so a sender that goes through it need not do it
    // itself.
    DetailViewController_Shop::sendToPortal(plain_family::withoutVersion(request));
}

// ---- replies --------------------------------------------------------------------------------------

void DetailViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                   const std::string& dataString,
                                                                                   const Value& userInfo)
{
    // The operation comes from the request's user info, so a reply can be passed to the base
    // before it is decoded here.
    if (NSObjectAdditions::objectForKey_inDictionary("operate", userInfo) != "submitcomments") {
        DetailViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString,
                                                                                           userInfo);
        return;
    }
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("评论成功"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
    // Cleared only once the portal has accepted the comment; until then the bar holds the one copy
    // that can be sent again.
    if (m_growingTextView)
        m_growingTextView->setText("");
}

SendingButtons::Button DetailViewController::favouriteButtonOnTheWay()
{
    // The comment bar's favourite button (shown at rest, hidden while typing).
    return std::dynamic_pointer_cast<UIControl>(
        m_growingTextView ? m_growingTextView->viewWithTag(KXGrowingTextView::kFavorateButtonTag) : nullptr);
}

void DetailViewController::favouriteAlreadyKept()
{
    // Disables the bar's button, so an item already among the favourites cannot be added again
    // from here.
    if (m_growingTextView)
        m_growingTextView->setFavorateButtonEnabled(false);
}

std::shared_ptr<KXViewController> DetailViewController::makeShopPage(const Value& shop)
{
    auto page = alloc<ShopViewController>();
    page->initWithShop(shop);
    return page;
}

void DetailViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The same split as for replies: only a failed comment is reported here, and other failures go
    // to the base.
    if (NSObjectAdditions::objectForKey_inDictionary("operate", userInfo) != "submitcomments") {
        DetailViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // The text stays in the bar, so the member can send it again.
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("评论失败"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
}
