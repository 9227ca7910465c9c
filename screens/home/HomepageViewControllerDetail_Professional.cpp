/*
 * Shows one topic as a row of cards. Once the view loads, it builds the bar and the carousel and
 * asks the portal for the topic's pages; the reply is kept in m_dataSourceForContent, and the
 * carousel then pulls its item count and cards from that array through the data source methods.
 * The title and the topic must be set before the view loads, since the bar reads the one and the
 * request the other. The closing card's button leads to submit, which restores the strip, pops the
 * page and hands on the topic's link, in that order.
 */
#include "screens/home/HomepageViewControllerDetail_Professional.h"

#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "screens/home/HomepageShell.h"
#include "screens/pages/PageBar.h"
#include "ui/ImageButton.h"
#include "ui/ThemedImage.h"

namespace {

constexpr const char* kProfessionalDetailClassName = "HomepageViewControllerDetail_Professional";
constexpr int kBackTag = 1;

// Gives a page's value as text that can go straight into a label or picture address. A value that
// is not a string, such as a number, is turned into text by value::description; a page that is no
// object, or lacks the key, gives "".
std::string pageText(const Value& page, const char* key)
{
    if (!page.is_object() || !page.contains(key))
        return "";
    const Value& v = page[key];
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// The background is clear because the labels lie on other views: the counter on the disc's
// picture, the text on the white panel.
std::shared_ptr<UILabel> makeLabel(CGRect frame, const UIFont& font, const UIColor& colour, NSTextAlignment alignment)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

HomepageViewControllerDetail_Professional::~HomepageViewControllerDetail_Professional() = default;

// The title has two uses later, in the navigation bar and in the closing card's sentence. The bar
// is built in viewDidLoad, so a title set after that would not reach it.
void HomepageViewControllerDetail_Professional::initWithTitle(const std::string& title)
{
    init();
    m_title = title;
}

void HomepageViewControllerDetail_Professional::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(232.0 / 255, 232.0 / 255, 232.0 / 255, 1));
    setNavigationItem();

    const double v = view()->frame().size.height;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    // The page is its own data source and delegate; the casts hand the carousel the same object
    // under the two interfaces it expects.
    auto self = selfAs<HomepageViewControllerDetail_Professional>();
    m_carousel = alloc<CarouselView>();
    m_carousel->initWithFrame(seven ? CGRectMake(0, 64, 320, v - 44) : CGRectMake(0, 0, 320, v - 44));
    m_carousel->setDataSource(std::static_pointer_cast<CarouselDataSource>(self));
    m_carousel->setDelegate(std::static_pointer_cast<CarouselDelegate>(self));
    m_carousel->setType(CarouselType::Linear);
    view()->addSubview(m_carousel);
    // Comes last because a reply reloads m_carousel without a null check, so the carousel must
    // exist before the request goes out. Until the reply arrives the count is 0 and no card shows.
    sendInsidePagesRequest();
}

void HomepageViewControllerDetail_Professional::setNavigationItem()
{
    makePageBar(selfAs<KXViewController>(), &KXViewController::back, kBackTag, m_title);
}

void HomepageViewControllerDetail_Professional::setBarHided(bool hided)
{
    // At once: the page hands on a deep link right after, and the strip must be in place for it.
    auto strip = homepage_shell::navigationStrip();
    // Both the strip and a frame for the wanted state are needed; if either is missing the call
    // does nothing.
    if (const auto frame = homepage_shell::navigationStripFrame(hided); strip && frame)
        strip->setFrame(*frame);
}

void HomepageViewControllerDetail_Professional::sendInsidePagesRequest()
{
    showLoadingViewWithCenter_text_detailText(view()->center(), "", "");
    // A topic without an "id" still sends the request, with a null Value in its place.
    const Value id =
        m_dicMaticContent.is_object() && m_dicMaticContent.contains("id") ? m_dicMaticContent["id"] : Value();
    PortalOperations::send(*dataCenter(), PortalOperations::getSpecialTopic(id));
}

void HomepageViewControllerDetail_Professional::kxDataCenter_loadingFinishedWithDataString_withUserInfo(
    KXDataCenter* center, const std::string& dataString, const Value& userInfo)
{
    // The base class sees each reply first, before it is decoded here, whether it turns out a
    // success or a failure.
    KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString, userInfo);
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kProfessionalDetailClassName);
    if (!reply.succeeded()) {
        logging::debug("..");
        // A reply that arrived but reports failure takes the same path as a failed load. The cards
        // already held stay as they are, since the return comes before the array is replaced.
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // Replies to other operations are left alone, so they cannot clear the cards.
    if (reply.operate == "GetSpecialTopic") {
        // The pages come as an array in the reply itself; anything else shows no card.
        m_dataSourceForContent = reply.msg.is_array() ? reply.msg : Value::array();
        // The array must be in place before this call, because the carousel asks for the count and
        // the cards from it.
        m_carousel->reloadData();
        logging::debug("..");
    }
}

void HomepageViewControllerDetail_Professional::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center,
                                                                                        const Value& userInfo)
{
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
}

// ---- cards ------------------------------------------------------------------------------------------

long HomepageViewControllerDetail_Professional::numberOfItemsInCarousel(CarouselView*)
{
    const std::size_t n = m_dataSourceForContent.is_array() ? m_dataSourceForContent.size() : 0;
    // The extra item is the closing card: 3 pages give 4 items. With no pages the result is 0 and
    // not 1, so a closing card never stands alone.
    return n == 0 ? 0 : long(n) + 1;
}

std::optional<long> HomepageViewControllerDetail_Professional::numberOfVisibleItemsInCarousel(CarouselView* carousel)
{
    // All items count as visible, the closing card included.
    return numberOfItemsInCarousel(carousel);
}

std::shared_ptr<UIView>
HomepageViewControllerDetail_Professional::carousel_viewForItemAtIndex_reusingView(CarouselView* carousel, long index,
                                                                                   std::shared_ptr<UIView>)
{
    // Takes the closing card off the count again. With 3 pages the count is 4 and n is 3: indexes
    // 0 to 2 are page cards and index 3 is the closing card. With no pages n is -1, so no index
    // can reach into the array. The view offered for reuse is ignored and each card is built anew.
    const long n = numberOfItemsInCarousel(carousel) - 1;
    const CGRect frame = m_carousel->frame();
    if (index >= 0 && index < n)
        return pageCard(m_dataSourceForContent[std::size_t(index)], index, n + 1, frame);
    return closingCard(frame);
}

// The cards argument is the total with the closing card, so the first of 3 pages reads "1/4".
// Positions are fixed for a width of 320 points; the height alone follows the carousel.
std::shared_ptr<UIView> HomepageViewControllerDetail_Professional::pageCard(const Value& page, long index, long cards,
                                                                            CGRect frame)
{
    auto card = alloc<UIView>();
    card->initWithFrame(frame);
    card->setBackgroundColor(UIColor::clearColor());
    auto panel = alloc<UIView>();
    // The white panel starts where the picture ends and fills the rest: a frame 504 high leaves
    // 504 - 282 = 222 points.
    panel->initWithFrame(CGRectMake(0, kPictureHeight, 320, frame.size.height - kPictureHeight));
    panel->setBackgroundColor(UIColor::whiteColor());
    card->addSubview(panel);

    auto picture = alloc<TurnwheelImageView>();
    picture->initWithFrame(CGRectMake(55, 0, 210, kPictureHeight));
    picture->setDelegate(
        std::static_pointer_cast<TurnwheelImageViewDelegate>(selfAs<HomepageViewControllerDetail_Professional>()));
    // The tag carries the card's index, which TurnwheelImageViewDidTapped reads back to know which
    // card to reload.
    picture->setTag(int(index));
    const std::string url = pageText(page, "intheme_img");
    picture->setImageUrl(url);
    logging::debug("%@", url);
    card->addSubview(picture);

    auto circle = themedImageNamed("圈");
    // The disc is drawn 20 points smaller than its picture each way, so a 60 by 60 picture gives a
    // 40 by 40 disc. The stand-by size applies when no picture is found, and keeps the null
    // pointer from being read.
    const CGSize circleSize = circle ? circle->size() : CGSizeMake(20, 20);
    logging::debug("%f ----%f", circleSize.width, circleSize.height);
    auto disc = alloc<UIImageView>();
    disc->initWithImage(circle);
    disc->setFrame(CGRectMake(20, 300, circleSize.width - 20, circleSize.height - 20));
    auto counter = makeLabel(disc->bounds(), UIFont::systemFontOfSize(20), UIColor::colorWithWhite_alpha(0.5, 1),
                             NSTextAlignment::Center);
    counter->setText(std::to_string(index + 1) + "/" + std::to_string(cards));
    disc->addSubview(counter);
    card->addSubview(disc);

    const double right = disc->frame().origin.x + disc->frame().size.width;
    // The text starts 8 points after the disc and ends 10 points before the right edge. With a
    // disc 40 wide, right is 60, so the label runs from 68 for 242 points and ends at 310.
    auto text = makeLabel(CGRectMake(right + 8, 300, 320 - (right + 18), 100), UIFont::systemFontOfSize(16),
                          UIColor::blackColor(), NSTextAlignment::Left);
    text->setNumberOfLines(4);
    text->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    text->setText(pageText(page, "intheme_content"));
    card->addSubview(text);
    return card;
}

std::shared_ptr<UIView> HomepageViewControllerDetail_Professional::closingCard(CGRect frame)
{
    auto card = alloc<UIView>();
    card->initWithFrame(frame);
    auto panel = alloc<UIView>();
    panel->initWithFrame(CGRectMake(0, kPictureHeight, 320, frame.size.height - kPictureHeight));
    panel->setBackgroundColor(UIColor::whiteColor());
    // Fully transparent, so the page's background shows behind the sentence and the button.
    panel->setAlpha(0);
    card->addSubview(panel);

    auto sentence = makeLabel(CGRectMake(0, 0.3 * frame.size.height, 320, 22), UIFont::systemFontOfSize(12),
                              UIColor::colorWithWhite_alpha(0.5, 1), NSTextAlignment::Center);
    sentence->setText("更多 “" + m_title + "” 相关的内容等你品鉴");
    card->addSubview(sentence);

    auto normal = UIImage::imageNamed("专题-更多");
    const CGSize size = pictureSize(normal);
    // Centres the button by its picture's width, so 120 points wide gives x = 100, and sets it 24
    // points below the 22-point sentence.
    auto button = imageButton(normal, UIImage::imageNamed("专题-更多-选中"),
                              CGPointMake((320 - size.width) / 2, sentence->frame().origin.y + 22 + 24));
    button->setTag(kMoreButtonTag);
    button->addTarget_action_forControlEvents(selfAs<HomepageViewControllerDetail_Professional>(),
                                              &HomepageViewControllerDetail_Professional::submit,
                                              UIControlEventTouchUpInside);
    card->addSubview(button);
    return card;
}

bool HomepageViewControllerDetail_Professional::carousel_shouldSelectItemAtIndex(CarouselView*, long index)
{
    logging::debug("---->%d + 1", index);
    return true;
}

void HomepageViewControllerDetail_Professional::carousel_didSelectItemAtIndex(CarouselView*, long index)
{
    // Selecting a card opens nothing here; the way onward is the closing card's button.
    logging::debug("---->%d", index);
}

void HomepageViewControllerDetail_Professional::TurnwheelImageViewDidTapped(TurnwheelImageView* view)
{
    // A tap on a picture has its card built again, which sets the picture's address anew. The tag
    // is the index that pageCard stored.
    if (m_carousel && view)
        m_carousel->reloadItemAtIndex_animated(view->tag(), true);
}

// ---- following the link ---------------------------------------------------------------------------

void HomepageViewControllerDetail_Professional::submit(UIButton*)
{
    // Without a usable link the method returns before it touches the strip or the navigation, so
    // the user stays on this page.
    if (!m_dicMaticContent.is_object() || !m_dicMaticContent.contains("mapping"))
        return;
    const Value mapping = NSObjectAdditions::objectForKey_inDictionary("mapping", m_dicMaticContent);
    if (NSObjectAdditions::isEmpty(mapping))
        return;
    // The pop may free the page; it stays until the link has been handed on.
    auto keep = selfAs<HomepageViewControllerDetail_Professional>();
    setBarHided(false);
    if (auto nav = navigationController())
        nav->popViewControllerAnimated(true);
    homepage_shell::linkerToNewView(mapping);
}
