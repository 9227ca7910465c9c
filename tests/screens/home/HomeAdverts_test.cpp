// The home tab's advert carousels on a screen of their own (no server): the pages of each side,
// the 5-second slide with its wrap to the first advert, a user's swipe, a new AdvertList while a
// side slides, timers stopped with the screen, and what a tap opens.
#include "HomeTestSupport.h"
#include "NavigationSupport.h"
#include "platform/uikit/UIAlertView.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"

namespace {

using Home = HomepageViewController_Shop_Template2;

// Builds the message the portal would send. A negative count leaves the side's key out, zero gives
// an empty array, and a positive count gives that many adverts. Each advert carries the same url,
// while its picture address and title end in side and index: advertList(2, -1) holds only "top",
// with the titles "top0" and "top1".
Value advertList(int top, int bottom, const std::string& url = "127.0.0.1:9/ad")
{
    Value list = Value::object();
    for (auto [key, n] : {std::pair{"top", top}, std::pair{"bottom", bottom}}) {
        if (n < 0)
            continue;  // the side's key is left out
        list[key] = Value::array();
        for (int i = 0; i < n; ++i)
            list[key].push_back({{"imageUrl", std::string("http://127.0.0.1:9/") + key + std::to_string(i) + ".png"},
                                 {"url", url},
                                 {"title", std::string(key) + std::to_string(i)}});
    }
    return list;
}

// Each test drives the screen by calling its methods directly and moves time on with advance(), so
// the slides happen at exact moments.
class HomeAdvertsTest : public HomeBundleTest {
protected:
    // view() is called for its effect: the view has to be loaded before a test can read the
    // pagers, dots and head view.
    HomeAdvertsTest()
    {
        home = alloc<Home>();
        home->init();
        home->view();
    }
    // The page each side shows after `seconds` more.
    std::pair<long, long> after(double seconds)
    {
        // Time moves first and the indexes are read afterwards, so after(0) just reads the present
        // pages, top side first.
        advance(seconds);
        return {home->selectedIndexForTopAdvertisementView(), home->selectedIndexForAdvertisementView()};
    }

    // This has to stay the one strong reference the fixture holds: TimersStopWhenTheScreenGoes
    // resets it and expects the screen to be destroyed at once.
    std::shared_ptr<Home> home;
};

// The 5 and 4 dots are those the views are built with. They don't follow the empty picture lists
// until a first AdvertList is handled.
TEST_F(HomeAdvertsTest, BeforeTheFirstListBothPagersAreEmptyWithTheirDotsAsBuilt)
{
    EXPECT_EQ(home->numberOfPagesInFlowView(home->flowViewTop().get()), 0);
    EXPECT_EQ(home->numberOfPagesInFlowView(home->flowView().get()), 0);
    EXPECT_EQ(home->topPageControl()->numberOfPages(), 5);
    EXPECT_EQ(home->pageControl()->numberOfPages(), 4);
    // The bottom dots ride on the bottom pager itself.
    EXPECT_EQ(home->pageControl()->superview(), home->flowView());
    EXPECT_EQ(home->topPageControl()->superview(), home->tableHeadView());
}

TEST_F(HomeAdvertsTest, EachSideGetsItsPicturesDotsAndTimerBySize)
{
    // The cases run on one screen, so each list must also undo the one before. {4, -1} follows {2,
    // 3}: the missing bottom key has to empty that side and take away its timer. Two adverts is
    // the smallest size that slides and shows its dots.
    struct Case {
        int top, bottom;
        bool topTimer, bottomTimer;
    } cases[] = {{1, 1, false, false}, {2, 3, true, true}, {4, -1, true, false}, {0, 2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.bottom));
        home->categorifyAdvertisementsThenRefresh(advertList(c.top, c.bottom));
        // A side whose key is missing is expected to look like a side with no adverts, so -1
        // becomes 0 here.
        const long bottom = std::max(c.bottom, 0);
        ASSERT_EQ(long(home->images().size()), c.top);
        ASSERT_EQ(long(home->imagesBottom().size()), bottom);
        if (c.top > 0) {
            EXPECT_EQ(home->images()[0], "http://127.0.0.1:9/top0.png");
        }
        EXPECT_EQ(home->numberOfPagesInFlowView(home->flowViewTop().get()), c.top);
        EXPECT_EQ(home->numberOfPagesInFlowView(home->flowView().get()), bottom);
        EXPECT_EQ(home->topPageControl()->numberOfPages(), c.top);
        EXPECT_EQ(home->pageControl()->numberOfPages(), bottom);
        // With fewer than two adverts the dots are made transparent, though their page count is
        // still set.
        EXPECT_EQ(home->topPageControl()->alpha(), c.top >= 2 ? 1.0 : 0.0);
        EXPECT_EQ(home->pageControl()->alpha(), bottom >= 2 ? 1.0 : 0.0);
        EXPECT_EQ(home->topTimer() != nullptr, c.topTimer);
        EXPECT_EQ(home->timer() != nullptr, c.bottomTimer);
        // One page fills the pager.
        EXPECT_EQ(home->sizeForPageInFlowView(home->flowViewTop().get()), home->flowViewTop()->frame().size);
    }
    // A msg that is no AdvertList empties both sides.
    home->categorifyAdvertisementsThenRefresh(Value("not a list"));
    EXPECT_TRUE(home->images().empty());
    EXPECT_TRUE(home->imagesBottom().empty());
    EXPECT_FALSE(home->topTimer());
    EXPECT_FALSE(home->timer());
}

// The sizes 4 and 2 make the sides wrap at different ticks. Top goes 0, 1, 2, 3, 0, 1 and bottom
// goes 0, 1, 0, 1, 0, 1, so the second tick wraps only the bottom and the fourth wraps both.
TEST_F(HomeAdvertsTest, SidesAdvanceEveryFiveSecondsAndStartAgainAfterTheLast)
{
    home->categorifyAdvertisementsThenRefresh(advertList(4, 2));
    EXPECT_EQ(after(0), (std::pair{0L, 0L}));
    EXPECT_EQ(after(4.9), (std::pair{0L, 0L}));
    EXPECT_EQ(after(0.1), (std::pair{1L, 1L}));
    // The strong reference keeps the old timer alive past the wrap, so its validity can be read
    // and its address can't be reused by the new timer.
    auto bottomTimer = home->timer();
    EXPECT_EQ(after(5), (std::pair{2L, 0L}));
    // The bottom side wrapped with a fresh timer; the old one is stopped.
    EXPECT_FALSE(bottomTimer->isValid());
    EXPECT_NE(home->timer(), bottomTimer);
    EXPECT_EQ(home->pageControl()->currentPage(), 0);
    EXPECT_EQ(after(5), (std::pair{3L, 1L}));
    EXPECT_EQ(home->topPageControl()->currentPage(), 3);
    auto topTimer = home->topTimer();
    EXPECT_EQ(after(5), (std::pair{0L, 0L}));
    EXPECT_FALSE(topTimer->isValid());
    EXPECT_TRUE(home->topTimer()->isValid());
    EXPECT_EQ(after(5), (std::pair{1L, 1L}));
}

// A swipe changes the index the next tick counts from but does not restart the timer. One second
// passes, the swipe goes to page 2, and four more seconds complete the original five, which gives
// page 3.
TEST_F(HomeAdvertsTest, ASwipeMovesTheStartOfTheNextTick)
{
    home->categorifyAdvertisementsThenRefresh(advertList(4, 0));
    advance(1);
    home->didScrollToPage_inFlowView(2, home->flowViewTop().get());
    EXPECT_EQ(after(4).first, 3);
    // A pager of neither side changes nothing.
    auto stranger = alloc<FlowPagerView>();
    stranger->initWithFrame(CGRectMake(0, 0, 10, 10));
    home->didScrollToPage_inFlowView(1, stranger.get());
    EXPECT_EQ(home->selectedIndexForTopAdvertisementView(), 3);
}

// The bottom list has three adverts both times, which shows that a side starts over even when its
// size does not change.
TEST_F(HomeAdvertsTest, ANewListRestartsASlidingSideAndTheOldTimerTicksForNothing)
{
    home->categorifyAdvertisementsThenRefresh(advertList(4, 3));
    EXPECT_EQ(after(5), (std::pair{1L, 1L}));
    auto oldTop = home->topTimer();
    home->categorifyAdvertisementsThenRefresh(advertList(3, 3));
    EXPECT_EQ(after(0), (std::pair{0L, 0L}));
    EXPECT_FALSE(oldTop->isValid());
    // The replaced timer is handed in by hand, as if a tick of it had still been under way. The
    // screen must tell it from its present timer and leave the index at 0.
    home->autoslideLeftwards(oldTop.get());
    EXPECT_EQ(home->selectedIndexForTopAdvertisementView(), 0);
    // The new timer starts its own 5 seconds.
    EXPECT_EQ(after(4.9), (std::pair{0L, 0L}));
    EXPECT_EQ(after(0.1), (std::pair{1L, 1L}));
}

TEST_F(HomeAdvertsTest, TimersStopWhenTheScreenGoes)
{
    home->categorifyAdvertisementsThenRefresh(advertList(2, 2));
    // Weak pointers let the test watch the timers and the screen without keeping them alive.
    std::weak_ptr<NSTimer> top = home->topTimer(), bottom = home->timer();
    std::weak_ptr<Home> weak = home;
    home.reset();
    // A timer holding a strong reference to its target would keep the screen from being destroyed
    // and fail here.
    ASSERT_TRUE(weak.expired());
    // Eleven seconds cover two ticks of either side, so a timer still running would call into the
    // destroyed screen.
    advance(11);
    // A timer may be gone altogether or merely stopped; both count as ended.
    EXPECT_TRUE(top.expired() || !top.lock()->isValid());
    EXPECT_TRUE(bottom.expired() || !bottom.lock()->isValid());
}

// An address of two spaces counts as none. The navigation stack is there to show that no page was
// pushed: it still holds only the home screen.
TEST_F(HomeAdvertsTest, AnAdvertWithoutAddressShowsTheAlertAndStays)
{
    auto window = makeWindow();
    auto nav = navtest::wrap(home, window);
    home->categorifyAdvertisementsThenRefresh(advertList(2, 2, "  "));
    home->flowView_didSelectItemAtPage(home->flowViewTop().get(), 0);
    auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "");
    EXPECT_EQ(alerts[0]->message(), "该广告没有链接地址");
    EXPECT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "我知道了");
    // The alert is dismissed without animation, so it does not stay visible into what follows.
    alerts[0]->dismissWithClickedButtonIndex_animated(0, false);
    EXPECT_EQ(navtest::stackOf(*home).size(), 1u);
}

TEST_F(HomeAdvertsTest, ATapOpensTheAdvertsAddressInTheWebPage)
{
    auto window = makeWindow();
    auto nav = navtest::wrap(home, window);
    struct Case {
        std::string url, opened;
        bool top;
    } cases[] = {{"127.0.0.1:9/ad", "http://127.0.0.1:9/ad", true},
                 {"https://127.0.0.1:9/a", "https://127.0.0.1:9/a", false},
                 {"http://127.0.0.1:9/p.html", "http://127.0.0.1:9/p.html", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        home->categorifyAdvertisementsThenRefresh(advertList(2, 2, c.url));
        auto pager = c.top ? home->flowViewTop() : home->flowView();
        home->flowView_didSelectItemAtPage(pager.get(), 0);
        // The push needs time to finish before the stack is read, and one second is too short for
        // a slide to the next advert.
        advance(1);
        auto stack = navtest::stackOf(*home);
        ASSERT_EQ(stack.size(), 2u);
        auto web = std::dynamic_pointer_cast<WebViewController>(stack.back());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->website(), c.opened);
        EXPECT_EQ(web->title(), c.top ? "top0" : "bottom0");
        // The cast converts the screen to its delegate base, so both sides of the comparison are
        // pointers of the same type.
        EXPECT_EQ(web->delegate().get(), static_cast<WebViewControllerDelegate*>(home.get()));
        // Going back brings the stack down to the home screen again, which the next case relies on
        // when it expects exactly two entries.
        web->back();
        advance(1);
        ASSERT_EQ(navtest::stackOf(*home).size(), 1u);
    }
    // A page past the side's adverts opens nothing.
    home->flowView_didSelectItemAtPage(home->flowViewTop().get(), 5);
    advance(1);
    EXPECT_EQ(navtest::stackOf(*home).size(), 1u);
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

}  // namespace
