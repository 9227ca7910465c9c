/*
 * Shows the menu's topics in a cover-flow carousel with a title and a counter that follow the
 * centred card. reloadMenus copies the topics from the app's menus into m_dataSourceForMenu, and
 * the carousel, the labels and the opening of a page all read from that list. Scrolling updates
 * the labels through showTopic; selecting the centred card goes through openTopic, which pushes
 * the detail page. The carousel and labels are made in buildContent, which must have run before
 * the other methods use them.
 */
#include "screens/home/HomepageViewController_Professional.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "screens/home/HomepageShell.h"
#include "screens/home/HomepageViewControllerDetail_Professional.h"

namespace {

// A topic's value by a plain lookup; "" when the topic has no such text.
std::string topicText(const Value& topic, const char* key)
{
    if (!topic.is_object() || !topic.contains(key))
        return "";
    const Value& v = topic[key];
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// The position counts from 1, so callers with an index add 1 first.
std::string counterText(long position, long count) { return std::to_string(position) + "/" + std::to_string(count); }

}  // namespace

HomepageViewController_Professional::~HomepageViewController_Professional() = default;

void HomepageViewController_Professional::buildContent()
{
    const double v = view()->frame().size.height;
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    auto self = selfAs<HomepageViewController_Professional>();

    m_carousel = alloc<CarouselView>();
    // The carousel's height h is the view's less 93. For a view 568 high h is 475, and a card 286
    // high, centred in it, starts at 94.5.
    m_carousel->initWithFrame(CGRectMake(0, 0, 320, v - 44 - 49));
    m_carousel->setDataSource(std::static_pointer_cast<CarouselDataSource>(self));
    m_carousel->setDelegate(std::static_pointer_cast<CarouselDelegate>(self));
    m_carousel->setType(CarouselType::CoverFlow);
    view()->addSubview(m_carousel);
    const double h = m_carousel->frame().size.height;

    m_titleLabel = alloc<UILabel>();
    // Before system version 7 the title sits directly above the card: with h = 475 its top is 94.5
    // - 44 = 50.5. From 7 on it has a fixed place near the top.
    m_titleLabel->initWithFrame(seven ? CGRectMake(0, 30, 320, 44)
                                      : CGRectMake(0, (h - kCardHeight) / 2 - 44, 320, 44));
    m_titleLabel->setTextAlignment(NSTextAlignment::Center);
    m_titleLabel->setTextColor(UIColor::colorWithWhite_alpha(23.0 / 255, 1));
    m_titleLabel->setFont(UIFont::fontWithName_size("Helvetica-Bold", 20));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_titleLabel);

    m_label = alloc<UILabel>();
    // The older layout puts the counter 10 points under the card, at 94.5 + 286 + 10 = 390.5 when
    // h is 475. The newer one measures from the bottom of the view: 568 - 158 = 410.
    m_label->initWithFrame(seven ? CGRectMake(0, v - 59 - 44 - 20 - 35, 320, 20)
                                 : CGRectMake(0, (h - kCardHeight) / 2 + kCardHeight + 10, 320, 20));
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_label->setFont(UIFont::systemFontOfSize(15));
    m_label->setTextColor(UIColor::colorWithWhite_alpha(186.0 / 255, 1));
    m_label->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_label);
}

// ---- menus: the topics, taken once ------------------------------------------------------------------

void HomepageViewController_Professional::reloadMenus()
{
    ++m_menuReloads;
    // Asking for the view loads it if that has not happened yet; the labels and the carousel used
    // below are null until it is built.
    view();
    ProgressHUD::hideHUDForView_animated(view(), true);
    auto app = AppDelegate::shared();
    // Topics are taken while the list is still empty. Once it holds some, later calls keep them
    // and just reload the carousel; if the menus gave none, the next call tries again.
    if (app && !app->menus().empty() && countOf(m_dataSourceForMenu) == 0) {
        // The section is expected to be a dictionary holding an array; anything else is no topic.
        const Value& menus = app->menus();
        const Value* info = nullptr;
        if (menus.is_object() && menus.contains("topic") && menus["topic"].is_object() &&
            menus["topic"].contains("Info"))
            info = &menus["topic"]["Info"];
        m_dataSourceForMenu = info && info->is_array() ? *info : Value::array();
        if (countOf(m_dataSourceForMenu) > 0) {
            // The labels start on the first topic without waiting for a scroll; 5 topics give
            // "1/5".
            m_titleLabel->setText(topicText(m_dataSourceForMenu[0], "theme_name"));
            m_label->setText(counterText(1, long(countOf(m_dataSourceForMenu))));
        }
    }
    m_carousel->reloadData();
}

// ---- the carousel --------------------------------------------------------------------------------------

long HomepageViewController_Professional::numberOfItemsInCarousel(CarouselView*)
{
    return long(countOf(m_dataSourceForMenu));
}

std::optional<long> HomepageViewController_Professional::numberOfVisibleItemsInCarousel(CarouselView*)
{
    return long(countOf(m_dataSourceForMenu));
}

std::shared_ptr<UIView>
HomepageViewController_Professional::carousel_viewForItemAtIndex_reusingView(CarouselView*, long index,
                                                                             std::shared_ptr<UIView>)
{
    const double h = m_carousel->frame().size.height;
    auto item = alloc<UIView>();
    // The item takes the carousel's full height and the card is centred inside it, which keeps it
    // in line with the labels that buildContent placed from the same sum.
    item->initWithFrame(CGRectMake(0, 0, kCardWidth, h));
    auto card = alloc<TurnwheelImageView>();
    card->initWithFrame(CGRectMake(0, (h - kCardHeight) / 2, kCardWidth, kCardHeight));
    card->layer().setBorderColor(UIColor::whiteColor());
    card->layer().setBorderWidth(3);
    card->layer().setCornerRadius(6);
    // Clips the picture to the rounded corners; without it the square corners would show.
    card->layer().setMasksToBounds(true);
    card->setDelegate(
        std::static_pointer_cast<TurnwheelImageViewDelegate>(selfAs<HomepageViewController_Professional>()));
    card->setTag(int(index));
    // An index outside the list still returns a card, but one without a picture address.
    if (index >= 0 && std::size_t(index) < countOf(m_dataSourceForMenu))
        card->setImageUrl(topicText(m_dataSourceForMenu[std::size_t(index)], "theme_img"));
    item->addSubview(card);
    return item;
}

// Side cards may be selected as well; carousel_didSelectItemAtIndex sorts out which selection
// opens a page.
bool HomepageViewController_Professional::carousel_shouldSelectItemAtIndex(CarouselView*, long) { return true; }

void HomepageViewController_Professional::carouselDidScroll(CarouselView* carousel)
{
    showTopic(carousel ? carousel->currentItemIndex() : 0);
}

void HomepageViewController_Professional::showTopic(long index)
{
    const std::size_t n = countOf(m_dataSourceForMenu);
    // An empty list or an index past its end leaves the labels with their last text.
    if (index < 0 || std::size_t(index) >= n)
        return;
    m_titleLabel->setText(topicText(m_dataSourceForMenu[std::size_t(index)], "theme_name"));
    m_label->setText(counterText(index + 1, long(n)));
}

void HomepageViewController_Professional::carousel_didSelectItemAtIndex(CarouselView* carousel, long index)
{
    logging::debug("---->%d", index);
    // A side card is on its way to the centre; only the centred one opens.
    if (!carousel || index != carousel->currentItemIndex())
        return;
    openTopic(index);
}

void HomepageViewController_Professional::openTopic(long index)
{
    if (index < 0 || std::size_t(index) >= countOf(m_dataSourceForMenu))
        return;
    const Value& topic = m_dataSourceForMenu[std::size_t(index)];
    auto page = alloc<HomepageViewControllerDetail_Professional>();
    // Title and topic go in before the push, because the page reads both when its view loads. The
    // page keeps its own copy of the topic, so it does not depend on this list afterwards.
    page->initWithTitle(topicText(topic, "theme_name"));
    page->setDicMaticContent(topic);
    // The strip is hidden before the page comes in; the page's submit puts it back before it
    // follows a link.
    setBarHided(true);
    pushPage(page);
}

void HomepageViewController_Professional::TurnwheelImageViewDidTapped(TurnwheelImageView* view)
{
    // Rebuilds the tapped card and nothing more. Opening a topic runs through the carousel's own
    // selection.
    if (m_carousel && view)
        m_carousel->reloadItemAtIndex_animated(view->tag(), true);
}

// ---- the search moves the carousel instead of the table ---------------------------------------------------

std::shared_ptr<UIView> HomepageViewController_Professional::listTableForSearch() { return m_carousel; }

void HomepageViewController_Professional::searchWillOpen()
{
    // The views are made transparent and not removed, so searchDidClose can bring them back with
    // the same list and position. The casts give the three pointers one common type, which the
    // braced list needs.
    for (UIView* v : {static_cast<UIView*>(m_carousel.get()), static_cast<UIView*>(m_titleLabel.get()),
                      static_cast<UIView*>(m_label.get())})
        v->setAlpha(0);
    setBarHided(true);
}

void HomepageViewController_Professional::searchDidClose()
{
    for (UIView* v : {static_cast<UIView*>(m_carousel.get()), static_cast<UIView*>(m_titleLabel.get()),
                      static_cast<UIView*>(m_label.get())})
        v->setAlpha(1);
    // Undoes searchWillOpen step for step; a view added to one loop belongs in the other too.
    setBarHided(false);
}
