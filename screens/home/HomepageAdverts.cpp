// The home tab's two advert carousels: the top pager in the table's header, the bottom pager in
// its footer. One AdvertList ("top" and "bottom" arrays of AdvertRecord) fills both; a side with
// two or more adverts moves on by itself every 5 seconds and starts again at its first advert
// after the last. A tap opens the advert's address in the in-application web page.
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "ui/KXImageView.h"

using NSObjectAdditions::objectForKey_inDictionary;

// The fields of one side, by role.
struct HomepageViewController_Shop_Template2::AdvertSide {
    bool top = false;
    Value* list = nullptr;
    std::vector<std::string>* images = nullptr;
    FlowPagerView* pager = nullptr;
    StyledPageControl* dots = nullptr;
    long* shown = nullptr;
    std::shared_ptr<NSTimer>* timer = nullptr;
    explicit operator bool() const { return pager != nullptr; }
};

HomepageViewController_Shop_Template2::AdvertSide
HomepageViewController_Shop_Template2::side(const FlowPagerView* pager)
{
    if (pager && pager == m_flowViewTop.get())
        return {true,
                &m_dataSourceForTopAdvertisements,
                &m_images,
                m_flowViewTop.get(),
                m_topPageControl.get(),
                &m_selectedIndexForTopAdvertisementView,
                &m_topTimer};
    if (pager && pager == m_flowView.get())
        return {false,
                &m_dataSourceForBottomAdvertisements,
                &m_imagesBottom,
                m_flowView.get(),
                m_pageControl.get(),
                &m_selectedIndexForAdvertisementView,
                &m_timer};
    return {};
}

// ---- P. filling the pagers ------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::categorifyAdvertisementsThenRefresh(const Value& advertList)
{
    view();
    refreshAdvertSide(true, advertList);
    refreshAdvertSide(false, advertList);
}

void HomepageViewController_Shop_Template2::refreshAdvertSide(bool top, const Value& advertList)
{
    AdvertSide s = side(top ? m_flowViewTop.get() : m_flowView.get());
    const char* key = top ? "top" : "bottom";
    // A side without its key, or with something other than a list, shows no adverts.
    const bool has = advertList.is_object() && advertList.contains(key) && advertList[key].is_array();
    *s.list = has ? advertList[key] : Value::array();
    s.images->clear();
    for (const Value& record : *s.list) {
        const Value url = objectForKey_inDictionary("imageUrl", record);
        s.images->push_back(url.is_string() ? url.get<std::string>() : value::description(url));
    }
    const long n = long(s.images->size());
    s.dots->setNumberOfPages(n);
    if (*s.timer && (*s.timer)->isValid())
        (*s.timer)->invalidate();
    s.timer->reset();
    s.pager->reloadData();
    if (n > 0) {
        *s.shown = 0;
        didScrollToPage_inFlowView(0, s.pager);
        if (n >= 2)
            scheduleAdvertTimer(top);
    }
    s.dots->setAlpha(n >= 2 ? 1.0 : 0.0);
}

void HomepageViewController_Shop_Template2::scheduleAdvertTimer(bool top)
{
    auto self = selfAs<HomepageViewController_Shop_Template2>();
    if (top)
        m_topTimer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
            kAdvertInterval, self, &HomepageViewController_Shop_Template2::autoslideLeftwards, Value(), true);
    else
        m_timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
            kAdvertInterval, self, &HomepageViewController_Shop_Template2::autoslideLeftwardsForButtom, Value(), true);
}

// ---- Q. pages ---------------------------------------------------------------------------------------

long HomepageViewController_Shop_Template2::numberOfPagesInFlowView(FlowPagerView* flowView)
{
    return long(flowView == m_flowViewTop.get() ? m_images.size() : m_imagesBottom.size());
}

std::shared_ptr<UIView> HomepageViewController_Shop_Template2::flowView_cellForPageAtIndex(FlowPagerView* flowView,
                                                                                           long index)
{
    auto page = std::dynamic_pointer_cast<KXImageView>(flowView->dequeueReusableCell());
    if (!page) {
        const CGSize size = sizeForPageInFlowView(flowView);
        page = alloc<KXImageView>();
        page->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    }
    const auto& images = flowView == m_flowViewTop.get() ? m_images : m_imagesBottom;
    if (index >= 0 && std::size_t(index) < images.size())
        page->setImageUrl(images[std::size_t(index)]);
    return page;
}

CGSize HomepageViewController_Shop_Template2::sizeForPageInFlowView(FlowPagerView* flowView)
{
    return flowView->frame().size;
}

void HomepageViewController_Shop_Template2::didScrollToPage_inFlowView(long page, FlowPagerView* flowView)
{
    if (AdvertSide s = side(flowView))
        *s.shown = page;
}

// ---- R. auto-slide ----------------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::autoslideLeftwards(NSTimer* timer) { autoslide(timer, true); }

void HomepageViewController_Shop_Template2::autoslideLeftwardsForButtom(NSTimer* timer) { autoslide(timer, false); }

void HomepageViewController_Shop_Template2::autoslide(NSTimer* timer, bool top)
{
    AdvertSide s = side(top ? m_flowViewTop.get() : m_flowView.get());
    logging::debug(top ? "selected.index.%d" : "buttonseleted.index.%d", *s.shown);
    // A tick of a timer that a new AdvertList has replaced.
    if (timer != s.timer->get())
        return;
    const long n = long(s.list->size());
    if (*s.shown + 1 >= n) {
        // Back to the first advert: the reload puts the pager on page 0, and a fresh timer
        // gives the first advert its full 5 seconds.
        timer->invalidate();
        s.pager->reloadData();
        *s.shown = 0;
        didScrollToPage_inFlowView(0, s.pager);
        s.dots->setCurrentPage(0);
        scheduleAdvertTimer(top);
    } else {
        const long next = *s.shown + 1;
        s.pager->scrollToPage((unsigned long)next);
        didScrollToPage_inFlowView(next, s.pager);
        s.dots->setCurrentPage(next);
    }
    // The timer's whole work: the pager and its dots (the window redraws only them).
    UIView::noteTaskConfinedTo({s.pager->selfAs<UIView>(), s.dots->selfAs<UIView>()});
}

// ---- S. a tap on an advert ------------------------------------------------------------------------

void HomepageViewController_Shop_Template2::flowView_didSelectItemAtPage(FlowPagerView* flowView, long page)
{
    AdvertSide s = side(flowView);
    if (!s || page < 0 || std::size_t(page) >= s.list->size())
        return;
    if (s.top)
        *s.shown = flowView->currentPageIndex();
    if (*s.shown < 0 || std::size_t(*s.shown) >= s.list->size())
        return;
    const Value& record = (*s.list)[std::size_t(*s.shown)];
    const Value url = objectForKey_inDictionary("url", record);
    if (NSObjectAdditions::isEmpty(url)) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "该广告没有链接地址", {},
                                                                                  "我知道了", {});
        alert->show();
        return;
    }
    std::string address = url.is_string() ? url.get<std::string>() : value::description(url);
    logging::debug(s.top ? "大广告-->%@" : "小广告-->%@", address);
    if (address.rfind("http", 0) != 0)
        address = "http://" + address;
    setBarHided(true);
    const Value title = objectForKey_inDictionary("title", record);
    auto web = alloc<WebViewController>();
    web->initWithTitle_website_pathable(title.is_string() ? title.get<std::string>() : "", address, false);
    pushPage(web);
}
