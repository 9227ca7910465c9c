// KXTableView: when the footer shows, the header's and footer's states and
// texts under a finger, what a release triggers, and how reloadData closes them.

#include "ListScreen.h"
#include "UiTestSupport.h"

#include <regex>

namespace {

// Tests drive a ListScreen's table with simulated touches and a clock they move by hand. The
// screen only records requests and never reloads by itself, so a triggered table stays loading
// until the test calls reloadData.
class KXTableViewTest : public UiTest {
protected:
    // Gives back a table that has settled: the 0.1 s covers the 0.02 s after which a reload closes
    // the header and footer. The window is kept in a member, as it must outlive this call; a
    // second call replaces it.
    std::shared_ptr<ListScreen> show(long rows, bool footerAtOnce = false)
    {
        auto screen = ListScreen::make(CGRectMake(0, 0, 320, 400), rows, footerAtOnce);
        window = makeWindow();
        window->addSubview(screen->table);
        screen->table->reloadData();
        advance(0.1);
        return screen;
    }
    std::string headerText(const ListScreen& s) { return s.table->refreshHeaderView()->statusLabel()->text(); }
    // Needs a footer to exist: the table has none while its rows leave it unfilled.
    std::string footerText(const ListScreen& s) { return s.table->loadMoreFooterView()->statusLabel()->text(); }

    std::shared_ptr<UIWindow> window;
};

TEST_F(KXTableViewTest, FooterShowsOnlyWhileTheRowsFillTheTable)
{
    auto s = show(3, true);  // 132 points of rows in a 400-point table
    EXPECT_EQ(s->table->loadMoreFooterView(), nullptr);
    // The reload took away the footer that was asked for at once, yet shouldLoadMore stays on, and
    // that is what lets a later reload bring the footer back.
    EXPECT_FALSE(s->table->pullUpToLoadMore());
    EXPECT_TRUE(s->table->shouldLoadMore());

    struct Step {
        long rows;
        bool footer;
    } steps[] = {{9, false}, {10, true}, {20, true}, {0, false}, {30, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rows);
        s->rows = step.rows;
        s->table->reloadData();
        advance(0.019);  // closing waits for the rows and content size
        advance(0.001);
        ASSERT_EQ(s->table->loadMoreFooterView() != nullptr, step.footer);
        EXPECT_EQ(s->table->pullUpToLoadMore(), step.footer);
        EXPECT_TRUE(s->table->shouldLoadMore());
        if (step.footer) {
            // The footer starts where the rows end, at 440 for 10 rows, and is 65 points high.
            EXPECT_TRUE(
                CGRectEqualToRect(s->table->loadMoreFooterView()->frame(), CGRectMake(0, 44.0 * step.rows, 320, 65)));
            EXPECT_EQ(s->table->loadMoreFooterView()->superview(), s->table);
        }
    }
}

TEST_F(KXTableViewTest, FlagsMakeAndDropOneHeaderAndOneFooter)
{
    auto s = ListScreen::make(CGRectMake(0, 0, 320, 400), 0);
    auto header = s->table->refreshHeaderView();
    ASSERT_NE(header, nullptr);
    // The header is as tall as the table and lies wholly above the content, so it comes into sight
    // only when the table is pulled down.
    EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(0, -400, 320, 400)));
    s->table->setPullDownToRefresh(true);
    EXPECT_EQ(s->table->refreshHeaderView(), header);
    s->table->setPullDownToRefresh(false);
    EXPECT_EQ(s->table->refreshHeaderView(), nullptr);
    // The local pointer keeps the dropped header alive, so its links to the table and delegate can
    // be seen to be cut. It also means the header made next cannot have the same address.
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_EQ(header->delegate(), nullptr);
    s->table->setPullDownToRefresh(true);
    EXPECT_NE(s->table->refreshHeaderView(), header);

    s->table->setShouldLoadMore(false);
    s->table->setPullUpToLoadMore(true);
    // Asking for the footer turns shouldLoadMore on again, but taking the footer away, as below,
    // does not turn it off.
    EXPECT_TRUE(s->table->shouldLoadMore());
    auto footer = s->table->loadMoreFooterView();
    s->table->setPullUpToLoadMore(true);
    EXPECT_EQ(s->table->loadMoreFooterView(), footer);
    s->table->setPullUpToLoadMore(false);
    EXPECT_EQ(s->table->loadMoreFooterView(), nullptr);
    EXPECT_TRUE(s->table->shouldLoadMore());
}

TEST_F(KXTableViewTest, HeaderStatesWhileDraggingAndWhatTheReleaseTriggers)
{
    struct Case {
        double drag;  // finger moves down this far (the content follows at half speed past the top)
        const char* whileHeld;
        bool arrowTurned;
        const char* afterRelease;
        bool triggers;
    } cases[] = {
        {100, "继续下拉可以刷新...", false, "继续下拉可以刷新...", false},
        {200, "松开即可刷新...", true, "正在加载...", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drag);
        auto s = show(20);
        // The last argument leaves the finger down, so the held state can be read before the
        // release. At half speed a drag of 100 pulls the content about 50 points and one of 200
        // about 100, on either side of the point where a release triggers.
        dragBy({160, 100}, 0, c.drag, false);
        EXPECT_EQ(headerText(*s), c.whileHeld);
        EXPECT_EQ(s->table->refreshHeaderView()->isArrowTurned(), c.arrowTurned);
        touch(UITouchPhase::Ended, {160, 100 + c.drag});
        EXPECT_EQ(headerText(*s), c.afterRelease);
        EXPECT_EQ(s->requests, c.triggers ? std::vector<std::string>{"refresh"} : std::vector<std::string>{});
        EXPECT_EQ(s->table->reloading(), c.triggers);
        advance(1);
        // Loading keeps the header in sight, 60 points deep.
        EXPECT_EQ(s->table->contentInset().top, c.triggers ? 60 : 0);
        EXPECT_DOUBLE_EQ(s->table->contentOffset().y, c.triggers ? -60 : 0);
        EXPECT_EQ(s->table->refreshHeaderView()->activityView()->isAnimating(), c.triggers);
        EXPECT_EQ(s->table->refreshHeaderView()->arrowView()->isHidden(), c.triggers);
    }
}

TEST_F(KXTableViewTest, FooterStatesWhileDraggingAndWhatTheReleaseTriggers)
{
    struct Case {
        double drag;  // finger moves up this far from the end of the content
        const char* whileHeld;
        const char* afterRelease;
        bool triggers;
    } cases[] = {
        {100, "上拉可以加载更多...", "上拉可以加载更多...", false},
        {200, "上拉加载更多...", "正在加载...", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drag);
        auto s = show(20, true);
        ASSERT_NE(s->table->loadMoreFooterView(), nullptr);
        // 20 rows make 880 points, so 480 is the furthest offset in a table of 400, and every
        // further move pulls past the end.
        s->table->setContentOffset({0, 880 - 400});
        dragBy({160, 300}, 0, -c.drag, false);
        EXPECT_EQ(footerText(*s), c.whileHeld);
        EXPECT_EQ(s->table->loadMoreFooterView()->isArrowTurned(), c.triggers);
        touch(UITouchPhase::Ended, {160, 300 - c.drag});
        EXPECT_EQ(footerText(*s), c.afterRelease);
        EXPECT_EQ(s->requests, c.triggers ? std::vector<std::string>{"more"} : std::vector<std::string>{});
        advance(1);
        EXPECT_EQ(s->table->contentInset().bottom, c.triggers ? 65 : 0);
        // While loading, the bottom inset of 65 lets the table rest at 545 with the footer in
        // sight; otherwise it returns to 480.
        EXPECT_DOUBLE_EQ(s->table->contentOffset().y, c.triggers ? 880 - 400 + 65 : 880 - 400);
    }
}

TEST_F(KXTableViewTest, ReloadDataClosesTheHeaderAndShowsWhenItWasRefreshed)
{
    auto s = show(20);
    dragBy({160, 100}, 0, 200);
    ASSERT_EQ(s->requests.size(), 1u);
    advance(1);

    // The page arrives: the screen puts its rows in and reloads.
    s->rows = 25;
    s->table->reloadData();
    // Halfway through the 0.02 s wait the table still counts as reloading; the next 0.01 s closes
    // it.
    advance(0.01);
    EXPECT_TRUE(s->table->reloading());
    advance(0.01);
    EXPECT_FALSE(s->table->reloading());
    EXPECT_EQ(headerText(*s), "继续下拉可以刷新...");
    EXPECT_EQ(s->table->contentInset().top, 0);
    // The inset drops to 0 at once but the offset is animated: after 0.15 s it is still below 0,
    // and after 0.35 s the slide is over.
    advance(0.15);  // sliding back over 0.3 s
    EXPECT_LT(s->table->contentOffset().y, 0);
    advance(0.2);
    EXPECT_DOUBLE_EQ(s->table->contentOffset().y, 0);
    // Only the shape of the date line is checked, since its value depends on when the test runs.
    static const std::regex kDateLine("上次刷新: \\d{4}年\\d{2}月\\d{2}日 \\d{2}时\\d{2}分\\d{2}秒");
    EXPECT_TRUE(std::regex_match(s->table->refreshHeaderView()->lastUpdatedLabel()->text(), kDateLine))
        << s->table->refreshHeaderView()->lastUpdatedLabel()->text();
}

TEST_F(KXTableViewTest, WhileReloadingNothingTriggersAgain)
{
    auto s = show(20, true);
    dragBy({160, 100}, 0, 200);
    advance(1);
    ASSERT_EQ(s->requests, std::vector<std::string>{"refresh"});
    // Pulled again, down and (from the end) up: the header stays loading, the footer stays put.
    dragBy({160, 100}, 0, 200);
    advance(1);
    EXPECT_EQ(headerText(*s), "正在加载...");
    // Moving to the end makes the upward drag reach the footer, which must ignore it because the
    // header's refresh is still open.
    s->table->setContentOffset({0, 880 - 400});
    dragBy({160, 300}, 0, -200);
    advance(1);
    EXPECT_EQ(footerText(*s), "上拉可以加载更多...");
    EXPECT_EQ(s->requests, std::vector<std::string>{"refresh"});

    // Closed by the next reloadData, a pull triggers again.
    s->table->reloadData();
    advance(1);
    s->table->setContentOffset({0, 0});
    dragBy({160, 100}, 0, 200);
    EXPECT_EQ(s->requests, (std::vector<std::string>{"refresh", "refresh"}));
}

TEST_F(KXTableViewTest, TriggerWithoutDelegateStaysLoadingUntilTheNextReload)
{
    auto s = show(20);
    // With no delegate the pull still puts the table into loading, but nobody is told, and waiting
    // does not end it, not even 5 s.
    s->table->setRefreshOrLoadMoreDelegate({});
    dragBy({160, 100}, 0, 200);
    advance(5);
    EXPECT_TRUE(s->table->reloading());
    EXPECT_EQ(headerText(*s), "正在加载...");
    s->table->reloadData();
    advance(0.02);
    EXPECT_FALSE(s->table->reloading());
    EXPECT_EQ(headerText(*s), "继续下拉可以刷新...");
}

TEST_F(KXTableViewTest, ReloadWithBothFlagsOffOnlyReloadsTheRows)
{
    auto s = show(3);
    s->table->setPullDownToRefresh(false);
    s->table->setShouldLoadMore(false);
    // Lets work scheduled by the earlier reload run out, so the count of 0 below speaks for the
    // new reload alone.
    advance(1);
    s->rows = 5;
    s->table->reloadData();
    EXPECT_EQ(main.loop.scheduledCountFor(objectIdentity(s->table.get())), 0u);
    // The new height, 220 points, is there without moving the clock.
    EXPECT_EQ(s->table->contentSize().height, 5 * 44);
}

}  // namespace
