// The comment page as a member and a guest use it: the pages of comments, the member gate, the
// address look-up before each post (whose failure still posts), the text on the wire exactly as
// typed, an empty comment, leaving during a look-up, and a failed first page.
#include "ShopPageFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "peers/MapService.h"
#include "platform/uikit/UIAlertView.h"
#include "peers/PortalStore.h"
#include "screens/pages/CommentCell.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class CommentsTest : public ShopPageTest {
protected:
    // A product whose comments fill more than two pages at peers.
    const Value product = {{"id", "10101000"}, {"name", "西湖龙井"}};

    std::shared_ptr<CommentsViewController_Shop> open()
    {
        launchHome();
        // Behind a shop page, which has slid the navigation strip away as every opener does.
        if (!openFirstShop())
            return nullptr;
        auto page = openComments(SubjectTypeProduct, product);
        newRequestsFor("getcomments");
        // The tabs' visit statistics look the address up at launch too; they are over once each
        // look-up has been followed by its "flowcount".
        driver.waitFor(
            [&] {
                std::size_t lookUps = 0;
                for (auto& r : server->requests().since(0))
                    lookUps += r.path == "/ip";
                return requestsFor("flowcount").size() >= lookUps;
            },
            30);
        newRequestsFor("/ip");
        return page;
    }
    static bool overlayShown(const KXViewController& page)
    {
        auto hud = page.loadingView();
        return hud && !hud->isHidden() && hud->alpha() > 0.01;
    }
};

TEST_F(CommentsTest, AMemberPostsWhatWasTypedAndReadsItBackFirst)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    // The console (info and above) shows neither what was written nor the device's address.
    logging::Capture log;
    logging::setMinimumLevel(LogLevel::Info);
    const std::string texts[] = {"好茶，回甘明显", "他说：\"不错\" 'ok'", "a < b && c > d", "<p>段落</p> & 符号",
                                 "表情 🍵😀"};
    std::size_t posts = 0;
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        typeComment(*page, text);
        tapSend(*page);
        ASSERT_TRUE(waitForPost(*page, ++posts));
        auto sent = newRequestsFor("submitcomments");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(arg(sent[0], "message"), text);
        EXPECT_EQ(arg(sent[0], "news_id"), "10101000");
        EXPECT_EQ(arg(sent[0], "member_id"), "1");
        EXPECT_EQ(arg(sent[0], "cache_username"), "13800138000");
        EXPECT_EQ(arg(sent[0], "ip_address"), "");
        EXPECT_EQ(arg(sent[0], "type"), "1");
        EXPECT_EQ(arg(sent[0], "ver"), "2.0.2");
        EXPECT_EQ(arg(sent[0], "os"), "ios");
        EXPECT_EQ(arg(sent[0], "created").size(), std::string("yyyy-MM-dd HH:mm:ss").size());
        // The look-up came first (the visit statistics look the address up too), then the post,
        // then page 1 again.
        auto lookUps = newRequestsFor("/ip");
        ASSERT_FALSE(lookUps.empty());
        EXPECT_LT(lookUps.front().seq, sent[0].seq);
        auto reloaded = newRequestsFor("getcomments");
        ASSERT_EQ(reloaded.size(), 1u);
        EXPECT_EQ(arg(reloaded[0], "page"), "1");
        EXPECT_EQ(arg(reloaded[0], "SubjectId"), "10101000");
        ASSERT_FALSE(page->comments().empty());
        EXPECT_EQ(page->comments()[0]["content"], text);
        EXPECT_EQ(page->comments()[0]["username"], "13800138000");
        EXPECT_EQ(page->growingTextView()->text(), "");
        // The keyboard went down with the send, and the bar with it.
        EXPECT_EQ(CGRectGetMaxY(page->growingTextView()->frame()), page->view()->frame().size.height);
        driver.advance(2.5);
        EXPECT_FALSE(log.contains(text));
    }
    EXPECT_FALSE(log.contains(peers::kPublicAddress));
    EXPECT_FALSE(log.contains("ip--->"));
    EXPECT_FALSE(log.contains("即将发送到服务器的评论内容"));
}

TEST_F(CommentsTest, TheBarRidesOnTheKeyboardAndComesBackDown)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    const double bottom = page->view()->frame().size.height;
    EXPECT_EQ(CGRectGetMaxY(page->growingTextView()->frame()), bottom);
    typeComment(*page, "一");
    ASSERT_TRUE(UIKeyboard::sharedKeyboard().isVisible());
    const double keyboardTop = UIKeyboard::sharedKeyboard().frame().origin.y;
    CGRect bar = page->growingTextView()->frame();
    const CGPoint barBottom = page->view()->convertPoint_toView(CGPointMake(0, CGRectGetMaxY(bar)), nullptr);
    EXPECT_DOUBLE_EQ(barBottom.y, keyboardTop);
    page->removeKeyboard();
    driver.advance(1);
    EXPECT_EQ(CGRectGetMaxY(page->growingTextView()->frame()), bottom);
}

TEST_F(CommentsTest, AGuestIsSentToLogInAndGetsNoKeyboard)
{
    auto page = open();
    ASSERT_TRUE(page);
    tapView(*page->growingTextView()->textView());
    driver.advance(1);
    EXPECT_FALSE(UIKeyboard::sharedKeyboard().isVisible());
    ASSERT_TRUE(top<UserViewController_Shop>());
    // Back from the log-in screen as a member, the bar takes text.
    logInDemoMember();
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_EQ(top<CommentsViewController_Shop>(), page);
    typeComment(*page, "登录后评论");
    EXPECT_EQ(page->growingTextView()->text(), "登录后评论");
}

TEST_F(CommentsTest, AnEmptyCommentIsRefusedWithoutALookUp)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    typeComment(*page, "  \n  ");
    tapSend(*page);
    EXPECT_THAT(alertMessages(), ElementsAre("评论为空，不能进行提交操作"));
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->buttonTitleAtIndex(0), "我知道了");
    EXPECT_FALSE(page->request());
    driver.settle(10, 0.3);
    EXPECT_TRUE(requestsFor("submitcomments").empty());
}

TEST_F(CommentsTest, AFailedLookUpStillPostsTheComment)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    for (auto kind : {peers::FaultKind::Drop, peers::FaultKind::Html}) {
        // Every look-up fails, however often the transport sends a dropped one again.
        server->faults().clear();
        addFault("/ip", kind, 1000);
        typeComment(*page, "地址查不到也要发");
        // Counted before the tap: the look-up and the post may both be over when the tap returns.
        const std::size_t posts = requestsFor("submitcomments").size() + 1;
        tapSend(*page);
        ASSERT_TRUE(waitForPost(*page, posts));
        auto sent = newRequestsFor("submitcomments");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(arg(sent[0], "ip_address"), "");
        EXPECT_EQ(page->comments()[0]["content"], "地址查不到也要发");
        driver.advance(2.5);
    }
}

TEST_F(CommentsTest, LeavingDuringTheLookUpPostsNothing)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    addFault("/ip", peers::FaultKind::Stall);
    typeComment(*page, "走了");
    tapSend(*page);
    ASSERT_TRUE(driver.waitFor([&] { return !newRequestsFor("/ip").empty(); }));
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    server->releaseStalled();
    driver.settle(10, 0.5);
    EXPECT_TRUE(requestsFor("submitcomments").empty());
}

TEST_F(CommentsTest, TwoTapsOnSendDuringALookUpPostOnce)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    addFault("/ip", peers::FaultKind::Stall);
    typeComment(*page, "只发一次");
    tapSend(*page);
    ASSERT_TRUE(driver.waitFor([&] { return !newRequestsFor("/ip").empty(); }));
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 1));
    server->releaseStalled();
    driver.settle(10, 0.5);
    driver.advance(1);
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_EQ(requestsFor("submitcomments").size(), 1u);
}

TEST_F(CommentsTest, AFailedPostKeepsTheText)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    peers::Fault refuse;
    refuse.target = "submitcomments";
    refuse.kind = peers::FaultKind::Flag0;
    refuse.msg = "失败";
    refuse.times = 1;
    server->faults().add(refuse);
    typeComment(*page, "再试一次");
    tapSend(*page);
    ASSERT_TRUE(driver.waitFor([&] { return !requestsFor("submitcomments").empty(); }));
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_EQ(page->loadingView()->labelText(), "评论失败");
    EXPECT_EQ(page->growingTextView()->text(), "再试一次");
}

// The connection dies after the portal stored the comment, before its answer: the comment went out
// once (libcurl does not send it again on a new connection), the member hears of a failure and
// keeps the text, and the next tap on send is the member's own second post.
TEST_F(CommentsTest, APostWhoseAnswerIsLostIsSentOnceAndTheMemberDecidesToSendAgain)
{
    auto page = open();
    ASSERT_TRUE(page);
    logInDemoMember();
    auto stored = [&] { return server->store().comments("10101000", 1).size(); };
    const std::size_t before = stored();
    peers::Fault lost;
    lost.target = "submitcomments";
    lost.kind = peers::FaultKind::DropAfter;
    lost.times = 1;
    server->faults().add(lost);
    typeComment(*page, "只发一次");
    tapSend(*page);
    ASSERT_TRUE(driver.waitFor([&] { return !requestsFor("submitcomments").empty() && !page->request(); }, 30));
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_EQ(requestsFor("submitcomments").size(), 1u);
    EXPECT_EQ(stored(), before + 1);
    EXPECT_EQ(page->loadingView()->labelText(), "评论失败");
    EXPECT_EQ(page->growingTextView()->text(), "只发一次");
    driver.advance(0.5);  // the notice has faded in
    screenshot("comments_post_answer_lost.png");

    driver.advance(2.5);
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 2));
    EXPECT_EQ(requestsFor("submitcomments").size(), 2u);
    EXPECT_EQ(stored(), before + 2);
    EXPECT_EQ(page->growingTextView()->text(), "");
}

TEST_F(CommentsTest, PagesComeInTurnAndAFailedFirstPageCanBePulledAgain)
{
    startPeers();
    addFault("getcomments", peers::FaultKind::Flag0);
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->comments().empty());
    // The refusal is said, and the notice goes by itself.
    EXPECT_TRUE(overlayShown(*page));
    EXPECT_EQ(page->loadingView()->labelText(), "加载失败");
    driver.advance(2.5);
    EXPECT_FALSE(overlayShown(*page));
    // Pulling down asks for page 1 again.
    host::ScriptedDriver::DragOptions pull;
    pull.fling = false;
    driver.drag(CGPointMake(160, 120), 0, 150, pull);
    ASSERT_TRUE(waitForReplies(*page));
    driver.advance(1);
    auto again = newRequestsFor("getcomments");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(arg(again[0], "page"), "1");
    ASSERT_EQ(page->comments().size(), 10u);

    // Pulling up past the last row asks for the next page; the 24 comments end on page 3, and
    // an empty page 4 leaves the page count where it was, so the next pull asks page 4 again.
    const std::vector<std::string> asked = {"2", "3", "4"};
    const std::vector<std::size_t> rows = {20, 24, 24};
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(asked[i]);
        driver.drag(CGPointMake(160, 350), 0, -2000, pull);
        ASSERT_TRUE(waitForReplies(*page));
        driver.advance(1);
        auto more = newRequestsFor("getcomments");
        ASSERT_EQ(more.size(), 1u);
        EXPECT_EQ(arg(more[0], "page"), asked[i]);
        EXPECT_EQ(page->comments().size(), rows[i]);
        EXPECT_EQ(page->page(), i == 0 ? 2 : 3);
    }

    // A post brings page 1 back.
    logInDemoMember();
    typeComment(*page, "三页之后");
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 1));
    EXPECT_EQ(page->page(), 1);
    EXPECT_EQ(page->comments().size(), 10u);
    EXPECT_EQ(page->comments()[0]["content"], "三页之后");
}

TEST_F(CommentsTest, AHugeCommentTakesAFewLinesAndTheRowsBelowStayInReach)
{
    startPeers();
    std::string huge;
    for (int i = 0; i < 50000; ++i)
        huge += "回甘";
    std::string lines;
    for (int i = 1; i <= 5000; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    server->store().addComment("10101000", 1, 1, "13800138000", huge, "2026-12-15 09:00:00");
    server->store().addComment("10101000", 1, 1, "13800138000", lines, "2026-12-15 09:10:00");
    auto page = open();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->comments().size(), 10u);
    ASSERT_EQ(page->comments()[0]["content"], lines);
    ASSERT_EQ(page->comments()[1]["content"], huge);
    auto table = page->tableView();
    // Each of the two rows shows a few lines ending in "…", as tall as any long comment at most.
    const double bound = CommentsViewController_Shop::rowHeightForContentHeight(
        CommentsViewController_Shop::contentHeight(std::string(3000, 'x')));
    EXPECT_LT(bound, table->frame().size.height * 0.6);
    for (long row : {0, 1}) {
        SCOPED_TRACE(row);
        const auto height = page->tableView_heightForRowAtIndexPath(table.get(), {0, row});
        ASSERT_TRUE(height);
        EXPECT_GT(*height, 70);
        EXPECT_LE(*height, bound);
        auto cell = std::dynamic_pointer_cast<CommentCell>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        const std::string shown = cell->lContent()->text();
        EXPECT_LT(shown.size(), 4000u);
        EXPECT_EQ(shown.substr(shown.size() - std::string("…").size()), "…");
    }
    screenshot("comments_huge.png");
    // Two flicks up bring the last row of the page on screen.
    auto visible = [&](long row) {
        auto cell = table->cellForRowAtIndexPath({0, row});
        if (!cell)
            return false;
        const CGRect f = cell->convertRect_toView(cell->bounds(), table->superview().get());
        return f.origin.y >= table->frame().origin.y && CGRectGetMaxY(f) <= CGRectGetMaxY(table->frame());
    };
    for (int flick = 0; flick < 2 && !visible(9); ++flick) {
        driver.drag(CGPointMake(160, 300), 0, -250);
        driver.advance(3);
    }
    EXPECT_TRUE(visible(9));
}

TEST_F(CommentsTest, RowsGrowWithTheirText)
{
    struct Case {
        double t;
        double row;
    } cases[] = {{0, 70}, {15, 70}, {18, 73}, {36, 91}, {90, 145}};
    for (const auto& c : cases)
        EXPECT_EQ(CommentsViewController_Shop::rowHeightForContentHeight(c.t), c.row) << c.t;
    const double one = CommentsViewController_Shop::contentHeight("一行");
    const double many = CommentsViewController_Shop::contentHeight(std::string(300, 'x') + " 很长的评论");
    EXPECT_LE(one, 18);
    EXPECT_GT(many, 40);
}

TEST_F(CommentsTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    auto page = open();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitForReplies(*page));
    const paged_list::List comments{"getcomments", [page] { return page.get(); },
                                    [page] { return page->tableView().get(); },
                                    [page] { return std::size_t(page->comments().size()); }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::everyFault())
        walker.prove(comments, fault, "recovery_comments_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
