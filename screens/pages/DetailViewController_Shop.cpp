/*
 * Shows one record (a news item, product or demand) as a scrolling page and answers the taps on
 * it. initWithType_detail must run first, because type and record decide what viewDidLoad builds.
 * News and demands are laid out once; a product is laid out at once without attributes and again
 * when the "ProductAttr" reply arrives. Portal replies come back through one success and one
 * failure handler, which tell them apart by the "operate" name. The text labels double as the
 * source for sharing, and the pager and photo browser read the same picture list.
 */
#include "screens/pages/DetailViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/pages/CommentsViewController_Shop.h"
#include "screens/pages/ItemPictures.h"
#include "screens/pages/MemberGate.h"
#include "screens/pages/PageBar.h"
#include "screens/pages/ShareSheet.h"
#include "screens/pages/ShareText.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/HomepageCell.h"
#include "ui/ImageButton.h"
#include "ui/KXAlertView.h"
#include "ui/KXImageView.h"
#include "ui/ThemedImage.h"

#include <algorithm>

namespace {

constexpr const char* kDetailShopClassName = "DetailViewController_Shop";
// The image cache's folder tag.
constexpr int kImageCacheFolder = 4;
// Height of both the picture pager and the video still. buildProduct starts the name under a video
// at the literal 205, which is this 190 plus the gap of 15 that addPager leaves, so the two
// numbers change together.
constexpr double kPagerHeight = 190;
// Mark put into the call alert's user info by buttonClickedInContactView and looked for in
// alertView_clickedButtonAtIndex, which also receives the share sheet's alerts.
constexpr const char* kCallAlert = "call";

// Measures wrapped text so that a label can be given its height before it is made. Font and width
// must match those of the label, otherwise lines are cut off or space is left over. The title is
// capped at 100 points; the bodies pass 100000, which in practice means no cap.
double textHeight(const std::string& text, const UIFont& font, double width, double maxHeight)
{
    return UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(text, font, CGSizeMake(width, maxHeight),
                                                                         NSLineBreakMode::ByWordWrapping)
        .height;
}

double bottomEdge(const UIView& view) { return view.frame().origin.y + view.frame().size.height; }

const UIColor& captionGrey()
{
    static const UIColor grey = UIColor::colorWithRed_green_blue_alpha(145.0 / 255, 145.0 / 255, 145.0 / 255, 1);
    return grey;
}

}  // namespace

DetailViewController_Shop::~DetailViewController_Shop()
{
    // The queue exists only once initWithType_detail has run. Cancelling it drops picture loads
    // whose result has no page to go to, and the observer removal covers a film that has not
    // reported its end.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void DetailViewController_Shop::initWithType_detail(int type, const Value& detail)
{
    init();
    m_type = type;
    m_detail = detail;
    // An empty array rather than null, so the attribute loop in buildProduct has something to walk
    // before the first reply comes.
    m_attributes = Value::array();
    m_pictures.clear();
    m_operationQueue = std::make_unique<NSOperationQueue>();
    // Only products fill the picture list. The news page's single picture is read from "imageUrl"
    // instead, which is why the photo browser methods below treat news separately.
    if (type == DetailTypeProduct)
        m_pictures = picturesOfRecord(detail);
}

std::string DetailViewController_Shop::text(const char* key) const
{
    return ListThumbnailCell::recordText(m_detail, key);
}

bool DetailViewController_Shop::isVideoItem() const
{
    // The one key read directly: only the text "2" marks a video.
    if (!m_detail.is_object())
        return false;
    // A missing key, a number 2 or any other text all mean no video. The type test comes before
    // get, which would throw on a value that is not a string.
    auto it = m_detail.find("media_type");
    return it != m_detail.end() && it->is_string() && it->get<std::string>() == "2";
}

// True for 7.0 and everything later, not just for version 7. The layout code uses it to choose
// between two sets of offsets.
bool DetailViewController_Shop::systemIsIOS7() const { return UIDevice::currentDevice().systemVersionFloat() >= 7.0; }

// The subject number sent with a favourite and handed to the comment page, so both name the same
// kind of item: a product is 1 in either place. Types outside the three known ones become 4.
int DetailViewController_Shop::subjectTypeFor(int detailType)
{
    switch (detailType) {
    case DetailTypeNews: return 3;
    case DetailTypeProduct: return 1;
    case DetailTypeDemand: return 2;
    default: return 4;
    }
}

// ---- navigation bar ------------------------------------------------------------------------------

void DetailViewController_Shop::setNavigationItem()
{
    auto self = selfAs<DetailViewController_Shop>();
    // An unknown type still gets its bar and buttons, but with an empty title.
    const bool known = m_type == DetailTypeNews || m_type == DetailTypeProduct || m_type == DetailTypeDemand;
    const PageBar bar =
        makePageBar(self, &DetailViewController_Shop::back, kBackButtonTag, known ? localized("详 情") : "");
    auto titleView = bar.titleView;
    const double width = bar.width;

    struct BarButton {
        const char* normal;
        const char* highlighted;
        int slot;  // the slot-th button from the right edge
        int tag;
        void (DetailViewController_Shop::*action)(UIButton*);
    };
    // The slot counts picture widths back from the right edge. With pictures 44 wide on a bar of
    // 320, comments land at 188, share at 232 and favourite at 276. They form an even row because
    // each button uses its own picture's width, so the three pictures need the same width.
    const BarButton buttons[] = {
        {"评论2.0@2x", "评论-选中2.0@2x", 3, kCommentsButtonTag, &DetailViewController_Shop::viewCommets},
        {"分享2.0@2x", "分享-选中2.0@2x", 2, kShareButtonTag, &DetailViewController_Shop::viewShare},
        {"收藏2.0@2x", "收藏-选中2.0@2x", 1, kFavouriteButtonTag, &DetailViewController_Shop::favorateButton},
    };
    for (const auto& b : buttons) {
        auto normal = themedImageNamed(b.normal);
        auto button = imageButton(normal, themedImageNamed(b.highlighted),
                                  CGPointMake(width - b.slot * pictureSize(normal).width, 0));
        button->setTag(b.tag);
        button->addTarget_action_forControlEvents(self, b.action, UIControlEventTouchUpInside);
        titleView->addSubview(button);
        if (b.tag == kFavouriteButtonTag) {
            // Kept because sendFavorateRequest hands this button to m_sending while the request
            // runs.
            m_bFavourite = button;
            // A bar made again while the favourite is on its way keeps it inert.
            button->setEnabled(!m_sending.isSending("collection"));
        }
    }
}

// ---- building the page -----------------------------------------------------------------------------

void DetailViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    if (m_type == DetailTypeProduct)
        sendRequest();
    makeContainerView();
    // The first build does not wait for the attributes. It also adds the bottom bar, which goes
    // into the page's view and not into the container, so the later rebuild leaves it standing.
    if (m_type == DetailTypeProduct)
        buildProduct(false);
    else
        buildNewsOrDemand();
}

// Products leave room for the bottom bar, other types do not. In a view 480 high a product's
// container is 387 high before iOS 7 and 367 from iOS 7 on; for news and demands the heights are
// 436 and 480. The buttons and labels are added to this container, so it must exist before any
// content is built.
void DetailViewController_Shop::makeContainerView()
{
    const double height = view()->bounds().size.height;
    const bool product = m_type == DetailTypeProduct;
    m_containerView = alloc<UIScrollView>();
    m_containerView->initWithFrame(CGRectMake(0, 0, 320, product ? height - 44 - 49 : height - 44));
    if (systemIsIOS7())
        m_containerView->setFrame(CGRectMake(0, 0, 320, product ? height - 113 : height));
    m_containerView->setBackgroundColor(UIColor::whiteColor());
    m_containerView->setBounces(true);
    m_containerView->setAlwaysBounceVertical(true);
    m_containerView->setAlwaysBounceHorizontal(false);
    view()->addSubview(m_containerView);
}

// Needs m_containerView. The label is returned so that the caller can place the next element from
// its bottom edge. It shows a single line unless the caller sets the number of lines to 0, as the
// title, the name and the bodies do.
std::shared_ptr<UILabel> DetailViewController_Shop::addLabel(CGRect frame, const std::string& text, double fontSize)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setText(text);
    m_containerView->addSubview(label);
    return label;
}

// Returns the lower edge of the still, where the next content starts. The play button is added
// after the still, so it lies on top and gets the touch. A play picture of 100 by 100 at half
// scale becomes 50 by 50, placed at x 135 and 70 below y.
double DetailViewController_Shop::addVideoStill(double y)
{
    auto still = alloc<KXImageView>();
    still->initWithFrame(CGRectMake(0, y, 320, kPagerHeight));
    still->setImageUrl(text("video_img"));
    m_containerView->addSubview(still);

    auto normal = UIImage::imageNamed("播放按钮-默认@2x.png");
    const CGSize size = pictureSize(normal);
    auto play = UIButton::buttonWithType(UIButtonType::Custom);
    play->setBackgroundImage_forState(normal, UIControlStateNormal);
    play->setBackgroundImage_forState(UIImage::imageNamed("播放按钮-点击@2x.png"), UIControlStateHighlighted);
    // The pictures are drawn for a double-density screen: the button takes half their size.
    const double scale = fullSizePlayButton() ? 1 : 0.5;
    play->setFrame(CGRectMake((320 - size.width * scale) / 2, y + (kPagerHeight - size.height * scale) / 2,
                              size.width * scale, size.height * scale));
    play->setTag(kPlayButtonTag);
    play->addTarget_action_forControlEvents(selfAs<DetailViewController_Shop>(), &DetailViewController_Shop::btnClick,
                                            UIControlEventTouchUpInside);
    m_containerView->addSubview(play);
    return y + kPagerHeight;
}

// Lays the page out from top to bottom, placing each element from the lower edge of the one
// before. A longer title therefore pushes everything below it down, and inserting an element means
// passing its lower edge on.
void DetailViewController_Shop::buildNewsOrDemand()
{
    const bool video = isVideoItem();
    const std::string title = text("title");
    const double titleHeight = textHeight(title, UIFont::systemFontOfSize(20), 290, 100);
    auto titleLabel = addLabel(CGRectMake(15, 15, 290, titleHeight), title, 20);
    titleLabel->setTextAlignment(NSTextAlignment::Center);
    titleLabel->setNumberOfLines(0);

    // The date ends at x 150 and the source starts at 170, so they meet around the middle of the
    // page with 20 between them. News keeps its date under "date", other types under "time".
    auto dateLabel = addLabel(CGRectMake(0, bottomEdge(*titleLabel) + 6, 150, 20),
                              text(m_type == DetailTypeNews ? "date" : "time"), 12);
    dateLabel->setTextAlignment(NSTextAlignment::Right);
    dateLabel->setTextColor(UIColor::lightGrayColor());
    auto sourceLabel = addLabel(CGRectMake(170, dateLabel->frame().origin.y, 150, 20), "来源：" + text("source"), 12);
    sourceLabel->setTextAlignment(NSTextAlignment::Left);
    sourceLabel->setTextColor(UIColor::lightGrayColor());

    auto separator = alloc<UIView>();
    separator->initWithFrame(CGRectMake(0, bottomEdge(*sourceLabel) + 10, 320, 1));
    separator->setBackgroundColor(UIColor::lightGrayColor());
    m_containerView->addSubview(separator);
    double y = bottomEdge(*separator);

    // A video item has neither view. Clearing both makes imageDidLoad return early instead of
    // moving the layout for a picture that is not on the page.
    m_imageView = nullptr;
    m_bLargerImage = nullptr;
    if (video) {
        y = addVideoStill(y);
    } else {
        m_imageView = alloc<UIImageView>();
        // Starts without size, centred on x 160. For a demand, or news without a picture address,
        // it stays that way and serves only as the mark from which the text's top is measured.
        m_imageView->initWithFrame(CGRectMake(160, y + 10, 0, 0));
        m_containerView->addSubview(m_imageView);
        y += 10;
        const std::string imageUrl = text("imageUrl");
        if (m_type == DetailTypeNews && !imageUrl.empty()) {
            auto placeholder = UIImage::imageNamed("资讯单元格-默认图片");
            m_imageView->setImage(placeholder);
            const CGSize size = pictureSize(placeholder);
            // Shrinks to a width of 290 at most and keeps the proportions: 580 by 400 becomes 290
            // by 200, while a smaller picture keeps its size. The width test keeps an image
            // without size from causing a division by zero.
            const double w = size.width > 290 ? 290 : size.width;
            const double h = size.width > 0 ? size.height * w / size.width : 0;
            m_imageView->setFrame(CGRectMake(160 - w / 2, y, w, h));
            y += h;
            m_bLargerImage = UIButton::buttonWithType(UIButtonType::Custom);
            m_bLargerImage->setBackgroundColor(UIColor::clearColor());
            // The invisible button covers the picture exactly and takes the tap for it.
            // imageDidLoad has to move both together, or the touch area would no longer match what
            // is seen.
            m_bLargerImage->setFrame(m_imageView->frame());
            m_bLargerImage->addTarget_action_forControlEvents(selfAs<DetailViewController_Shop>(),
                                                              &DetailViewController_Shop::buttonClickedShowLargerImage,
                                                              UIControlEventTouchUpInside);
            m_containerView->addSubview(m_bLargerImage);
            auto load = std::make_shared<KXImageLoadingOperation>();
            // The tag 0 is what imageDidLoad checks for before it accepts the picture. Until then
            // the placeholder holds the space, and the text is moved once the real height is
            // known.
            load->initWithObject_imageUrl_tag(
                std::static_pointer_cast<ImageLoadRequester>(selfAs<DetailViewController_Shop>()), imageUrl, 0);
            m_operationQueue->addOperation(load);
        }
    }

    const std::string body = share_text::itemBodyText(m_type, m_detail);
    logging::debug("content-->%@", body);
    // The text starts 13 below whichever picture element was used. With a video m_imageView is
    // null, so its edge may be read only in the other case.
    const double top = video ? y + 13 : bottomEdge(*m_imageView) + 13;
    const double h = textHeight(body, UIFont::systemFontOfSize(17), 290, 100000);
    m_lContent = addLabel(CGRectMake(15, top, 290, h + 10), body, 17);
    m_lContent->setNumberOfLines(0);
    finishNewsContent(bottomEdge(*m_lContent));
}

// From iOS 7 on the two corrections add up to 60 more: text ending at 500 gives a content height
// of 560, and 500 on older systems. The width of 0 keeps the content from ever being wider than
// the container, so it scrolls only up and down.
void DetailViewController_Shop::finishNewsContent(double y)
{
    if (systemIsIOS7())
        y += 173;
    m_containerView->setContentSize(CGSizeMake(0, systemIsIOS7() ? y - 113 : y));
}

UIColor DetailViewController_Shop::pagerBackground() const
{
    return UIColor::colorWithRed_green_blue_alpha(226.0 / 255, 226.0 / 255, 226.0 / 255, 1);
}

// The page's attribute, favourite and shop requests all pass through here, so an override can
// change or redirect them in one place. Without a data centre nothing is sent.
void DetailViewController_Shop::sendToPortal(const PortalRequest& request)
{
    if (auto centre = dataCenter())
        PortalOperations::send(*centre, request);
}

// Makes a new pager on each call and returns the y at which the product's name starts: 205 with
// pictures, 15 without. A rebuild calls it again, so the previous pager is first cut off from this
// page and can no longer ask it for cells.
double DetailViewController_Shop::addPager()
{
    if (m_flowView) {
        m_flowView->setDelegate({});
        m_flowView->setDataSource({});
    }
    auto self = selfAs<DetailViewController_Shop>();
    m_flowView = alloc<FlowPagerView>();
    m_flowView->initWithFrame(CGRectMake(0, 0, 320, kPagerHeight));
    m_pageControl = alloc<UIPageControl>();
    // Lies over the lowest 22 points of the pager, from y 168 to 190, so it takes no height of its
    // own.
    m_pageControl->initWithFrame(CGRectMake(100, bottomEdge(*m_flowView) - 22, 120, 22));
    if (m_pictures.empty()) {
        // Without pictures both views exist but are not added to the container, and the name moves
        // up to the top margin.
        m_flowView->setFrame(CGRectMake(0, 0, 320, 0));
        m_pageControl->setFrame(m_flowView->frame());
        return 15;
    }
    m_flowView->setBackgroundColor(pagerBackground());
    // The data source has to be in place before reloadData, which needs it for the number of pages
    // and their cells.
    m_flowView->setDataSource(std::static_pointer_cast<FlowPagerViewDataSource>(self));
    m_flowView->setDelegate(std::static_pointer_cast<FlowPagerViewDelegate>(self));
    m_flowView->setMinimumPageAlpha(1.0);
    m_flowView->setMinimumPageScale(1.0);
    m_flowView->reloadData();
    m_containerView->addSubview(m_flowView);

    m_pageControl->setNumberOfPages(long(m_pictures.size()));
    m_pageControl->setPageIndicatorTintColor(UIColor::lightGrayColor());
    m_pageControl->setCurrentPageIndicatorTintColor(UIColor::orangeColor());
    m_pageControl->setCurrentPage(0);
    // A single picture needs no dots. The control is made transparent rather than left out, so the
    // pager can still be given it below.
    m_pageControl->setAlpha(m_pictures.size() == 1 ? 0 : 1);
    m_pageControl->addTarget_action_forControlEvents(self, &DetailViewController_Shop::pageControlDidChangeValue,
                                                     UIControlEventValueChanged);
    m_containerView->addSubview(m_pageControl);
    m_flowView->setPageControl(m_pageControl);
    return bottomEdge(*m_flowView) + 15;
}

// Runs once from viewDidLoad without attributes and again from reloadView with them. The second
// run expects an emptied container and stops before the bottom bar, because a second bar would be
// laid over the first.
void DetailViewController_Shop::buildProduct(bool withAttributes)
{
    double offset = 0;
    double nameTop = 0;
    if (isVideoItem()) {
        addVideoStill(0);
        offset = kPagerHeight;
        nameTop = 205;
    } else {
        nameTop = addPager();
    }

    const std::string name = text("name");
    auto nameLabel =
        addLabel(CGRectMake(15, nameTop, 290, textHeight(name, UIFont::systemFontOfSize(18), 290, 100000)), name, 18);
    nameLabel->setNumberOfLines(0);

    auto priceCaption =
        addLabel(CGRectMake(15, bottomEdge(*nameLabel) + 10, 60, 15), "价格：", UIFont::systemFontSize());
    const double priceY = priceCaption->frame().origin.y;
    auto price = addLabel(withAttributes ? CGRectMake(77, priceY - 1, 243, 17) : CGRectMake(77, priceY, 243, 15),
                          text("price"), 17);
    price->setTextColor(UIColor::redColor());
    price->setFont(UIFont::fontWithName_size("Helvetica-Bold", 17));

    // From here y is the top of the next row. Rows are 15 high with 8 between them, so each
    // attribute moves the favourite count, the introduction and the description down by 23; three
    // attributes move them by 69.
    double y = bottomEdge(*priceCaption) + 8;
    if (withAttributes) {
        for (const auto& attribute : m_attributes) {
            // A name that is not text counts as empty: the row stays and shows only the colon, so
            // one odd entry does not upset the rows after it. The values are joined with a space
            // after each, for example "S M L ".
            const Value attributeName = NSObjectAdditions::objectForKey_inDictionary("name", attribute);
            auto caption =
                addLabel(CGRectMake(15, y, 60, 15),
                         (attributeName.is_string() ? attributeName.get<std::string>() : std::string()) + ":",
                         UIFont::systemFontSize());
            std::string values;
            const Value sub = NSObjectAdditions::objectForKey_inDictionary_espectedType(
                "sub", attribute, NSObjectAdditions::ValueClass::Array);
            for (const auto& entry : sub) {
                const Value valueName = NSObjectAdditions::objectForKey_inDictionary("name", entry);
                values += (valueName.is_string() ? valueName.get<std::string>() : std::string()) + " ";
                logging::debug("%@", values);
            }
            addLabel(CGRectMake(77, y, 243, 15), values, UIFont::systemFontSize());
            y = bottomEdge(*caption) + 8;
        }
    }
    auto favouriteCaption = addLabel(CGRectMake(15, y, 60, 15), "收藏：", UIFont::systemFontSize());
    addLabel(CGRectMake(77, y, 243, 15), text("countOfFavorater"), UIFont::systemFontSize());
    auto introduction =
        addLabel(CGRectMake(15, bottomEdge(*favouriteCaption) + 8, 60, 15), "介绍：", UIFont::systemFontSize());

    const std::string description = share_text::itemBodyText(DetailTypeProduct, m_detail);
    const double h = textHeight(description, UIFont::systemFontOfSize(17), 290, 100000);
    m_lDescription = addLabel(CGRectMake(15, bottomEdge(*introduction) + 7, 290, h + 10), description, 17);
    m_lDescription->setNumberOfLines(0);

    y = offset + bottomEdge(*m_lDescription) + 8;
    if (withAttributes) {
        m_containerView->setContentSize(CGSizeMake(320, y));
        return;
    }
    addBottomBar();
    m_containerView->setContentSize(CGSizeMake(0, systemIsIOS7() ? y - 113 : y));
}

// Goes into the page's view so that it stays put while the content scrolls. In a view 480 high it
// starts at 367 from iOS 7 on, exactly where the container ends. Before that it starts at 383 and
// covers the container's last 4 points, with its buttons beginning at the container's end.
void DetailViewController_Shop::addBottomBar()
{
    auto self = selfAs<DetailViewController_Shop>();
    const double height = view()->bounds().size.height;
    m_bottomView = alloc<UIView>();
    m_bottomView->initWithFrame(systemIsIOS7() ? CGRectMake(0, height - 113, 320, 53)
                                               : CGRectMake(0, height - 53 - 44, 320, 53));
    m_bottomView->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_bottomView);

    auto background = alloc<UIImageView>();
    background->initWithFrame(m_bottomView->bounds());
    background->setImage(UIImage::imageNamed("首页-底部主导航_底色.png"));
    m_bottomView->addSubview(background);

    // Makes one contact button with its caption inside it, so the caption moves with the button.
    // The shop button is forced to a height of 49, while the phone button keeps its picture's
    // height.
    auto contactButton = [&](const char* normal, const char* highlighted, const char* caption, int tag, double x,
                             bool fullHeight) {
        auto button = imageButton(UIImage::imageNamed(normal), UIImage::imageNamed(highlighted), CGPointMake(x, 4),
                                  ButtonPictures::Image);
        if (fullHeight)
            button->setFrame(CGRectMake(x, 4, button->frame().size.width, 49));
        button->setTag(tag);
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(0, 30, 40, 12));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setTextColor(captionGrey());
        label->setFont(UIFont::systemFontOfSize(10));
        label->setText(caption);
        button->addSubview(label);
        button->addTarget_action_forControlEvents(self, &DetailViewController_Shop::buttonClickedInContactView,
                                                  UIControlEventTouchUpInside);
        m_bottomView->addSubview(button);
        return button;
    };
    // The shop button comes first because the phone button is placed at its right edge: with a
    // shop picture 40 wide the phone starts at x 45.
    auto shop = contactButton("店铺2.0.png", "店铺-选中2.0.png", "店铺", kShopButtonTag, 5, true);
    contactButton("电话2.0.png", "电话-选中2.0.png", "电话", kPhoneButtonTag,
                  shop->frame().origin.x + shop->frame().size.width, false);

    auto buyImage = themedImageNamed("立即购买2.0@2x");
    auto cartImage = themedImageNamed("加入购物车2.0@2x");
    const CGSize b = pictureSize(buyImage), c = pictureSize(cartImage);
    // Placed from the right edge, with 7 beside the cart button and 7 between the two. With both
    // pictures 80 wide, the cart button is at x 233 and this one runs from 146 to 226. Each is
    // centred in the 49 points below the top 4, so a height of 35 gives y 11.
    m_bPayImmediately =
        imageButton(buyImage, themedImageNamed("立即购买-选中2.0@2x"),
                    CGPointMake(320 - b.width - c.width - 14, (49 - b.height) / 2 + 4), ButtonPictures::Image);
    m_bPayImmediately->setTag(0);
    m_bAddIntoTrolley = imageButton(cartImage, themedImageNamed("加入购物车-选中2.0@2x"),
                                    CGPointMake(320 - c.width - 7, (49 - c.height) / 2 + 4), ButtonPictures::Image);
    m_bAddIntoTrolley->setTag(1);
    for (const auto& button : {m_bPayImmediately, m_bAddIntoTrolley}) {
        button->addTarget_action_forControlEvents(self, &DetailViewController_Shop::buttonClickedInAlipayView,
                                                  UIControlEventTouchUpInside);
        m_bottomView->addSubview(button);
    }
}

void DetailViewController_Shop::reloadView()
{
    if (m_containerView) {
        // Walks a copy of the list, because removeFromSuperview takes the view out of the
        // container's own list and would upset a loop over it.
        for (auto subview : std::vector<std::shared_ptr<UIView>>(m_containerView->subviews()))
            subview->removeFromSuperview();
    } else {
        const double height = view()->bounds().size.height;
        m_containerView = alloc<UIScrollView>();
        m_containerView->initWithFrame(
            CGRectMake(0, 0, 320, m_type == DetailTypeProduct ? height - 44 - 49 : height - 44));
        m_containerView->setBackgroundColor(UIColor::whiteColor());
        m_containerView->setBounces(true);
        m_containerView->setAlwaysBounceVertical(true);
        m_containerView->setAlwaysBounceHorizontal(false);
        view()->addSubview(m_containerView);
    }
    buildProduct(true);
}

// Lets go of the views but keeps the record, the pictures and the attributes, so viewDidLoad can
// build the page again. The pager is detached before it is dropped, in case something else still
// holds it.
void DetailViewController_Shop::viewDidUnload()
{
    if (m_flowView) {
        m_flowView->setDelegate({});
        m_flowView->setDataSource({});
    }
    m_flowView = nullptr;
    m_imageView = nullptr;
    m_bLargerImage = nullptr;
    m_lContent = nullptr;
    m_lDescription = nullptr;
    m_pageControl = nullptr;
    m_containerView = nullptr;
    m_bottomView = nullptr;
    m_bPayImmediately = nullptr;
    m_bAddIntoTrolley = nullptr;
    KXViewController::viewDidUnload();
}

bool DetailViewController_Shop::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientation::Portrait;
}

// ---- the news picture -------------------------------------------------------------------------------

void DetailViewController_Shop::imageDidLoad(const ImageDidLoadInfo& info)
{
    // A result may arrive when there is nothing to put it in: after viewDidUnload both views are
    // null, and then the picture is ignored.
    if (info.tag != 0 || !info.image || !m_imageView || !m_lContent)
        return;
    m_imageView->setImage(info.image);
    const CGSize size = info.image->size();
    const double w = size.width > 290 ? 290 : size.width;
    const double h = size.width > 0 ? size.height * w / size.width : 0;
    // The height before the change, normally the placeholder's. Text and content height move by
    // the difference: with a placeholder 150 high and a picture scaled to 200, both grow by 50; a
    // lower picture moves them up.
    const double h0 = m_imageView->frame().size.height;
    // Local copies keep the views alive for the animation even if the page drops its members
    // meanwhile, and the block does not need the page itself.
    auto imageView = m_imageView;
    auto larger = m_bLargerImage;
    auto content = m_lContent;
    auto container = m_containerView;
    UIView::animateWithDuration_animations(0.3, [=] {
        const CGRect old = imageView->frame();
        // The centre is read before the frame changes, so the picture grows evenly to both sides
        // while its top stays where it was.
        imageView->setFrame(CGRectMake(imageView->center().x - w / 2, old.origin.y, w, h));
        if (larger)
            larger->setFrame(imageView->frame());
        CGRect c = content->frame();
        c.origin.y += h - h0;
        content->setFrame(c);
        CGSize s = container->contentSize();
        s.height += h - h0;
        container->setContentSize(s);
    });
}

// ---- the attribute request and the replies ------------------------------------------------------------

void DetailViewController_Shop::sendRequest()
{
    sendToPortal(PortalOperations::productAttr(Value(text("id")), Value(text("shopid")), true));
}

void DetailViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                        const std::string& dataString,
                                                                                        const Value& userInfo)
{
    // Comes before every branch, so the sending mark for this request is lifted whether the reply
    // is a success, a refusal or unusable.
    m_sending.endFor(userInfo);
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kDetailShopClassName);
    const std::string& operate = reply.operate;
    if (!reply.succeeded()) {
        // The info "000" is a refusal that is not treated as a failure: the item was already among
        // the user's favourites. It gets its own alert and does not reach the failure handler with
        // its "提交失败".
        if (NSObjectAdditions::objectForKey_inDictionary("info", reply.reply) == "000") {
            hideLoadingView();
            favouriteAlreadyKept();
            auto alert = alloc<UIAlertView>();
            alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "您已经收藏过该信息", {},
                                                                                      "我知道了", {});
            alert->show();
            return;
        }
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    if (operate == "ProductAttr") {
        if (!reply.msg.is_object())
            return;
        hideLoadingView();
        const Value attrs = NSObjectAdditions::objectForKey_inDictionary_espectedType(
            "attrs", reply.msg, NSObjectAdditions::ValueClass::Array);
        // Starts from an empty array, so a repeated reply replaces the attribute rows instead of
        // doubling them.
        m_attributes = Value::array();
        for (const auto& attribute : attrs)
            m_attributes.push_back(attribute);
        // reloadView works on the page's view, so it waits for one to exist. The attributes are
        // stored either way.
        if (isViewLoaded())
            reloadView();
    } else if (operate == "collection") {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized(favouriteSavedText()), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (operate == "shopinfo") {
        const Value shops = reply.decodedMsg();
        // An empty list is handled as a failed load, which also guarantees that shops[0] below
        // exists.
        if (!shops.is_array() || shops.empty()) {
            kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
            return;
        }
        hideLoadingView();
        if (auto nav = navigationController())
            nav->pushViewController_animated(makeShopPage(shops[0]), true);
    }
}

std::shared_ptr<KXViewController> DetailViewController_Shop::makeShopPage(const Value& shop)
{
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    return page;
}

// Only the two requests started by a tap show a message, and it goes away after 2 seconds. A
// failed attribute request stays silent: the product remains as first built, without attribute
// rows.
void DetailViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    m_sending.endFor(userInfo);
    const Value operate = NSObjectAdditions::objectForKey_inDictionary("operate", userInfo);
    if (operate == "collection")
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交失败"), "");
    else if (operate == "shopinfo")
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("加载失败"), "");
    else
        return;
    hideLoadingViewAutomaticallyAfterDelay(2);
}

void DetailViewController_Shop::back()
{
    // Leaving can drop the last outside reference to the page. This one keeps it alive until the
    // base class has finished, after the delegates and picture loads have been stopped.
    auto keep = selfAs<DetailViewController_Shop>();
    if (m_containerView)
        m_containerView->setDelegate({});
    if (m_flowView) {
        m_flowView->setDelegate({});
        m_flowView->setDataSource({});
    }
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
    KXViewController::back();
}

// ---- picture pager and photo browser -------------------------------------------------------------------

long DetailViewController_Shop::numberOfPagesInFlowView(FlowPagerView*) { return long(m_pictures.size()); }

// Reuses a cell when the pager has one, otherwise makes one of the pager's size. An index outside
// the list leaves the cell's picture as it was; the test for a negative index comes first, since
// -1 turned unsigned would be a huge number.
std::shared_ptr<UIView> DetailViewController_Shop::flowView_cellForPageAtIndex(FlowPagerView* flowView, long index)
{
    const CGSize size = flowView->frame().size;
    auto cell = std::dynamic_pointer_cast<KXImageView>(flowView->dequeueReusableCell());
    if (!cell) {
        cell = alloc<KXImageView>();
        cell->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    }
    if (index >= 0 && std::size_t(index) < m_pictures.size())
        cell->setImageUrl(m_pictures[std::size_t(index)]);
    return cell;
}

CGSize DetailViewController_Shop::sizeForPageInFlowView(FlowPagerView* flowView) { return flowView->frame().size; }

void DetailViewController_Shop::didScrollToPage_inFlowView(long, FlowPagerView*) { }

// The browser gets its count and photos from this page in the same order as the pager, so the page
// number can be passed on unchanged. The pager argument is not read, which lets
// buttonClickedShowLargerImage pass null.
void DetailViewController_Shop::flowView_didSelectItemAtPage(FlowPagerView*, long page)
{
    auto browser = alloc<PhotoBrowser>();
    browser->initWithDelegate(std::static_pointer_cast<PhotoBrowserDelegate>(selfAs<DetailViewController_Shop>()));
    browser->setDisplayActionButton(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(browser, true);
    browser->setInitialPageIndex(page);
}

void DetailViewController_Shop::pageControlDidChangeValue(UIControl*)
{
    // The page number is raised to at least 0 before the cast, since a negative one would become a
    // huge unsigned number.
    if (m_flowView && m_pageControl)
        m_flowView->scrollToPage(static_cast<unsigned long>(std::max(0L, m_pageControl->currentPage())));
}

void DetailViewController_Shop::buttonClickedShowLargerImage(UIButton*) { flowView_didSelectItemAtPage(nullptr, 0); }

long DetailViewController_Shop::numberOfPhotosInPhotoBrowser(PhotoBrowser*)
{
    return m_type == DetailTypeNews ? 1 : long(m_pictures.size());
}

// Prefers the picture already stored on the device and falls back to loading by address when the
// file is missing, empty or not an image. An index outside a product's list leaves the address
// empty.
std::shared_ptr<Photo> DetailViewController_Shop::photoBrowser_photoAtIndex(PhotoBrowser*, long index)
{
    std::string source;
    if (m_type == DetailTypeNews)
        source = text("imageUrl");
    else if (index >= 0 && std::size_t(index) < m_pictures.size())
        source = m_pictures[std::size_t(index)];
    // Cached files are looked up by the address with slashes replaced: "img/a/b.jpg" becomes
    // "img_a_b.jpg". A name without any underscore, such as that of an empty address, skips the
    // cache.
    const std::string name = text::replaceAll(source, "/", "_");
    if (text::contains(name, "_")) {
        auto bytes = KXCache::sharedCache()->readDataByFileName_fromDirectory(name, kImageCacheFolder);
        if (bytes && !bytes->empty()) {
            auto image = UIImage::imageWithData(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
            if (image)
                return Photo::photoWithImage(image);
        }
    }
    return Photo::photoWithURL(source);
}

// ---- the other actions ---------------------------------------------------------------------------------

void DetailViewController_Shop::viewCommets(UIButton*)
{
    // No log-in here: the comment page asks for one before a comment is written.
    auto comments = alloc<CommentsViewController_Shop>();
    comments->initWithCommentType_detail(subjectTypeFor(m_type), m_detail);
    if (auto nav = navigationController())
        nav->pushViewController_animated(comments, true);
}

void DetailViewController_Shop::favorateButton(UIButton*)
{
    logging::debug("我要收藏！哇咔咔！");
    // A guest gets the member log-in, which comes back here once it succeeds; the favourite is
    // then asked for again with a second tap.
    if (member_gate::requireMember(*this))
        sendFavorateRequest();
}

SendingButtons::Button DetailViewController_Shop::favouriteButtonOnTheWay() { return m_bFavourite; }

void DetailViewController_Shop::sendFavorateRequest()
{
    // A second tap while the first is on its way would send a second "collection", and the
    // portal would answer it "您已经收藏过该信息" after a save that worked.
    if (!m_sending.begin("collection", {favouriteButtonOnTheWay()}))
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    const bool known = m_type == DetailTypeNews || m_type == DetailTypeProduct || m_type == DetailTypeDemand;
    // Without an app delegate the favourite is sent with user id 0.
    auto app = AppDelegate::shared();
    sendToPortal(PortalOperations::collection(Value(text(known ? "id" : "0")), subjectTypeFor(m_type),
                                              app ? app->userId() : 0, Value("0"), CalendarClock::now()));
}

std::string DetailViewController_Shop::videoAddress() const
{
    // The identifier is the server's text: encoded as one path segment, so it cannot reach
    // another path or add a query to the address.
    return settings::videoServiceURL() + "/player/getRealM3U8/vid/" + text::percentEncodeComponent(text("youku_vid")) +
        "/type/mp4/v.m3u8";
}

void DetailViewController_Shop::btnClick(UIButton*) { playMovieAtURL(videoAddress()); }

// Registers for the end of the film before the player is shown, so an early end is not missed, and
// only for this player's own notice. m_moviePlayer keeps the controller until then, because
// myMovieFinishedCallback needs it to take the registration back.
void DetailViewController_Shop::playMovieAtURL(const std::string& url)
{
    auto player = alloc<DirectionMPMoviePlayerViewController>();
    player->initWithContentURL(url);
    player->view()->setFrame(view()->frame());
    player->moviePlayer()->setScalingMode(MPMovieScalingMode::AspectFill);
    NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
        selfAs<DetailViewController_Shop>(), &DetailViewController_Shop::myMovieFinishedCallback,
        MPMoviePlayerPlaybackDidFinishNotification, player->moviePlayer());
    m_moviePlayer = player;
    presentMoviePlayerViewControllerAnimated(*this, player);
}

void DetailViewController_Shop::myMovieFinishedCallback(const NSNotification&)
{
    // A second notice finds no player and does nothing. The removal below names the same player
    // object as the registration, so it has to come before m_moviePlayer is cleared.
    if (!m_moviePlayer)
        return;
    NSNotificationCenter::defaultCenter().removeObserver_name_object(this, MPMoviePlayerPlaybackDidFinishNotification,
                                                                     m_moviePlayer->moviePlayer());
    m_moviePlayer = nullptr;
}

void DetailViewController_Shop::buttonClickedInContactView(UIButton* sender)
{
    if (!sender)
        return;
    if (sender->tag() == kShopButtonTag) {
        // The empty loading view stays up until the "shopinfo" reply, which either opens the shop
        // page or replaces it with "加载失败".
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
        sendToPortal(PortalOperations::shopinfoOfItem(value::intValue(text("shopid"))));
        return;
    }
    if (sender->tag() != kPhoneButtonTag)
        return;
    // Checked before asking, so the call question appears only when there is a number to show in
    // it. No call is made here; that waits for the answer in alertView_clickedButtonAtIndex.
    const std::string phone = text("phone");
    if (NSObjectAdditions::isEmpty(Value(phone))) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "该商铺尚未提供联系电话", {},
                                                                                  "我知道了", {});
        alert->show();
        return;
    }
    auto alert = alloc<KXAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        "", phone, std::static_pointer_cast<UIAlertViewDelegate>(selfAs<DetailViewController_Shop>()), "取消",
        {"呼叫"});
    alert->setUserInfo({{"type", kCallAlert}});
    alert->show();
}

void DetailViewController_Shop::buttonClickedInAlipayView(UIButton* sender)
{
    // Both buttons share this handler and are told apart by pointer. Anything other than the buy
    // button, a null sender included, counts as adding to the cart.
    const bool payImmediately = sender && sender == m_bPayImmediately.get();
    logging::debug("product[%@]payImmediately[%@]", text("id"), payImmediately ? "YES" : "NO");
    auto& maker = propertyScreenMaker();
    auto nav = navigationController();
    // The tap does nothing when no maker has been set or the page is in no navigation controller.
    // The maker may also answer null, and then nothing is pushed.
    if (!maker || !nav)
        return;
    if (auto screen = maker(m_detail, payImmediately))
        nav->pushViewController_animated(screen, true);
}

DetailViewController_Shop::PropertyScreenMaker& DetailViewController_Shop::propertyScreenMaker()
{
    // One maker serves all pages of this class and starts out empty. It is returned by reference,
    // which is how setPropertyScreenMaker replaces it; a change applies to pages already open as
    // well.
    static PropertyScreenMaker maker;
    return maker;
}

void DetailViewController_Shop::setPropertyScreenMaker(PropertyScreenMaker maker)
{
    propertyScreenMaker() = std::move(maker);
}

// ---- share sheet and alerts ------------------------------------------------------------------------------

ShareContent DetailViewController_Shop::shareContent() const
{
    std::string body;
    if (m_type == DetailTypeProduct)
        body = m_lDescription ? m_lDescription->text() : share_text::itemBodyText(m_type, m_detail);
    else
        body = m_lContent ? m_lContent->text() : share_text::itemBodyText(m_type, m_detail);
    return share_text::itemContent(m_type, m_detail, body);
}

void DetailViewController_Shop::viewShare(UIButton*)
{
    share_sheet::show(selfAs<DetailViewController_Shop>(),
                      std::static_pointer_cast<UIActionSheetDelegate>(selfAs<DetailViewController_Shop>()));
}

void DetailViewController_Shop::actionSheet_clickedButtonAtIndex(UIActionSheet*, long buttonIndex)
{
    auto self = selfAs<DetailViewController_Shop>();
    share_sheet::answer(self, buttonIndex, shareContent(), std::static_pointer_cast<UIAlertViewDelegate>(self));
}

void DetailViewController_Shop::alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex)
{
    // The share sheet's install alert uses the same delegate and is sorted out first. Any other
    // alert must be a KXAlertView carrying the call mark, which the cast and the type test below
    // establish.
    if (share_sheet::isInstallAlert(alert)) {
        share_sheet::answerInstallAlert(buttonIndex);
        return;
    }
    auto call = dynamic_cast<KXAlertView*>(alert);
    if (!call || NSObjectAdditions::objectForKey_inDictionary("type", call->userInfo()) != kCallAlert)
        return;
    // Button 0 is "取消" and 1 is "呼叫". The number is read from the record again and matches the one
    // the alert showed.
    if (buttonIndex == 1)
        UIApplication::sharedApplication()->openURL("tel://" + text("phone"));
}
