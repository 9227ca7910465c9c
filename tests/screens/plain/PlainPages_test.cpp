// The plain item, shop and comment pages against peers/: the item page's comment bar (log-in
// gate, empty comments, the address look-up and the post without "ver" and "os"), its favourite
// and share sheet, its contact rows by type, the plain shop page's favourite, and the plain
// comment list's failures.
#include "PlainFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/catalogue/ShopsViewController.h"
#include "screens/catalogue/SupplyDemandViewController.h"
#include "screens/pages/CommentsViewController.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/ShopViewController.h"
#include "screens/member/UserViewController.h"
#include "platform/uikit/ProgressHUD.h"
#include "ui/ProductCell.h"
#include "ui/WebViewController.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

class PlainPagesTest : public PlainCatalogueTest {
protected:
    // The category tab's 普洱茶 list, then its first product's plain item page.
    std::shared_ptr<DetailViewController> openProduct()
    {
        launchPlain();
        selectTab(plain_tabs::kCategoryTab);
        if (!driver.tap(host::ViewQuery::withText("普洱茶")))
            return nullptr;
        driver.advance(1);
        auto list = top<SupplyDemandViewController>(plain_tabs::kCategoryTab);
        if (!list || !waitForReplies(*list) || !tapRow(*list->tableView(), 0))
            return nullptr;
        return top<DetailViewController>(plain_tabs::kCategoryTab);
    }
    // The shops tab's first shop, its plain page.
    std::shared_ptr<ShopViewController> openShop()
    {
        launchPlain();
        selectTab(plain_tabs::kShopsTab);
        auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
        if (!tab || !waitForReplies(*tab) || !tapRow(*tab->tableView(), 0))
            return nullptr;
        auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
        if (shop)
            waitForReplies(*shop);
        return shop;
    }
    void typeComment(DetailViewController& page, const std::string& text)
    {
        tapView(*page.growingTextView()->textView());
        driver.type(text);
        driver.advance(0.5);
    }
    void tapSend(DetailViewController& page)
    {
        tapView(*page.growingTextView()->viewWithTag(KXGrowingTextView::kSendButtonTag));
    }
    bool waitForPost(DetailViewController& page, std::size_t posts)
    {
        return driver.waitFor([&] { return requestsFor("submitcomments").size() >= posts && !page.request(); }, 30) &&
            waitForReplies(page);
    }
    static std::string overlayText(const KXViewController& page)
    {
        return page.loadingView() ? page.loadingView()->labelText() : "<none>";
    }
};

TEST_F(PlainPagesTest, AGuestIsSentToLogInAndAMemberPostsWithoutVersion)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    const std::size_t depth = stack(plain_tabs::kCategoryTab).size();
    tapView(*page->growingTextView()->textView());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard().isVisible());
    ASSERT_EQ(stack(plain_tabs::kCategoryTab).size(), depth + 1);
    tapBack();
    ASSERT_EQ(top<DetailViewController>(plain_tabs::kCategoryTab), page);

    logInDemoMember();
    // An empty comment is refused, with no look-up.
    typeComment(*page, "   ");
    tapSend(*page);
    EXPECT_THAT(alertMessages(), ElementsAre("评论为空，不能进行提交操作"));
    EXPECT_FALSE(page->request());
    dismissAlerts();

    newRequestsFor("/ip");
    // The refused text stays in the bar; it is rubbed out before the real comment.
    typeComment(*page, "\b\b\b好茶");
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 1));
    EXPECT_EQ(newRequestsFor("/ip").size(), 1u);
    auto posts = requestsFor("submitcomments");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FALSE(hasKey(posts[0], "ver"));
    EXPECT_FALSE(hasKey(posts[0], "os"));
    EXPECT_EQ(arg(posts[0], "message"), "好茶");
    EXPECT_EQ(arg(posts[0], "ip_address"), "");
    EXPECT_EQ(arg(posts[0], "type"), "1");
    EXPECT_EQ(arg(posts[0], "news_id"), ListThumbnailCell::recordText(page->detail(), "id"));
    EXPECT_EQ(arg(posts[0], "member_id"), "1");
    EXPECT_EQ(overlayText(*page), "评论成功");
    EXPECT_EQ(page->growingTextView()->text(), "");
}

TEST_F(PlainPagesTest, AFailedLookUpStillPostsAndAFailedPostKeepsTheText)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    logInDemoMember();
    addFault("/ip", peers::FaultKind::Drop, 3);
    typeComment(*page, "回甘明显");
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 1));
    EXPECT_EQ(arg(requestsFor("submitcomments")[0], "ip_address"), "");
    EXPECT_EQ(overlayText(*page), "评论成功");

    driver.advance(2.5);
    addFault("submitcomments", peers::FaultKind::Flag0);
    typeComment(*page, "再来一条");
    tapSend(*page);
    ASSERT_TRUE(waitForPost(*page, 2));
    EXPECT_EQ(overlayText(*page), "评论失败");
    EXPECT_EQ(page->growingTextView()->text(), "再来一条");
}

// The comment bar carries share and favourite at rest, in the send button's place; typing
// hides them and shows send. A guest's favourite goes to log in; a member's is saved once.
TEST_F(PlainPagesTest, TheCommentBarsShareAndFavouriteButtonsShowAtRestAndAreTapped)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    auto bar = page->growingTextView();
    auto share = bar->viewWithTag(KXGrowingTextView::kShareButtonTag);
    auto favourite = bar->viewWithTag(KXGrowingTextView::kFavorateButtonTag);
    auto send = bar->viewWithTag(KXGrowingTextView::kSendButtonTag);
    ASSERT_TRUE(share && favourite && send);
    const auto atRest = [&] { return share->alpha() == 1 && favourite->alpha() == 1 && send->alpha() == 0; };
    EXPECT_TRUE(atRest());
    EXPECT_EQ(driver.find(host::ViewQuery::withTag(KXGrowingTextView::kSendButtonTag)), nullptr);

    // A guest: the favourite opens the plain log-in screen and sends nothing.
    const std::size_t depth = stack(plain_tabs::kCategoryTab).size();
    tapView(*favourite);
    ASSERT_EQ(stack(plain_tabs::kCategoryTab).size(), depth + 1);
    EXPECT_TRUE(top<UserViewController>(plain_tabs::kCategoryTab));
    EXPECT_TRUE(requestsFor("collection").empty());
    tapBack();
    ASSERT_EQ(top<DetailViewController>(plain_tabs::kCategoryTab), page);

    // A member: saved, then the second tap hears it is kept already, and the button goes off.
    logInDemoMember();
    tapView(*favourite);
    ASSERT_TRUE(waitForRequests("collection", 1));
    ASSERT_TRUE(waitForReplies(*page));
    auto sent = requestsFor("collection");
    EXPECT_FALSE(hasKey(sent[0], "ver"));
    EXPECT_FALSE(hasKey(sent[0], "os"));
    EXPECT_EQ(arg(sent[0], "Type"), "1");
    EXPECT_EQ(overlayText(*page), "提交成功");
    driver.advance(2.5);
    tapView(*favourite);
    ASSERT_TRUE(waitForRequests("collection", 2));
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_THAT(alertMessages(), ElementsAre("您已经收藏过该信息"));
    dismissAlerts();
    tapView(*favourite);
    driver.advance(1);
    EXPECT_EQ(requestsFor("collection").size(), 2u);

    // Typing: the two fade out and send comes; a tap on the bar beside the field brings them back,
    // the favourite still off.
    tapView(*bar->textView());
    driver.advance(0.5);
    EXPECT_EQ(share->alpha(), 0);
    EXPECT_EQ(favourite->alpha(), 0);
    EXPECT_EQ(send->alpha(), 1);
    EXPECT_TRUE(driver.find(host::ViewQuery::withTag(KXGrowingTextView::kSendButtonTag)));
    const CGRect b = bar->convertRect_toView(bar->bounds(), nullptr);
    driver.tap(CGPointMake(CGRectGetMaxX(b) - 6, CGRectGetMidY(b)));
    driver.advance(0.5);
    EXPECT_TRUE(atRest());
    EXPECT_FALSE(favourite->isUserInteractionEnabled());
    tapView(*favourite);
    driver.advance(1);
    EXPECT_EQ(requestsFor("collection").size(), 2u);

    // Share: WeChat Moments is the sheet's red first button; the channels keep their places.
    tapView(*share);
    auto sheets = UIActionSheet::visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->destructiveButtonIndex(), 0);
    EXPECT_THAT(screen_taps::sheetTitles(*sheets[0]),
                ElementsAre("分享到微信朋友圈", "分享到微信好友", "分享到新浪微博", "分享到腾讯微博",
                            "分享给邮箱联系人", "分享到手机用户", "取消"));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(1);
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
}

TEST_F(PlainPagesTest, ContactRowsOpenTheShopAndTheSiteLink)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    // A product: company, phone and site-link rows, stacked upwards above the bar.
    auto rows = page->contactButtons();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<int> tags;
    for (const auto& r : rows)
        tags.push_back(int(r->tag()));
    EXPECT_THAT(tags, ElementsAre(303, 302, 301));
    EXPECT_LT(rows[2]->frame().origin.y, rows[1]->frame().origin.y);
    EXPECT_LT(rows[1]->frame().origin.y, rows[0]->frame().origin.y);

    // The site row opens the site in the web page.
    const std::string site = ListThumbnailCell::recordText(page->detail(), "site_url");
    tapView(*rows[0]);
    if (site.empty()) {
        EXPECT_THAT(alertMessages(), ElementsAre("无效的友情链接！"));
        dismissAlerts();
    } else {
        EXPECT_TRUE(top<WebViewController>(plain_tabs::kCategoryTab));
        tapBack();
    }
    ASSERT_EQ(top<DetailViewController>(plain_tabs::kCategoryTab), page);

    // The company row asks for the shop without "ver" and "os" and opens the plain shop page.
    newRequestsFor("shopinfo");
    tapView(*rows[2]);
    ASSERT_TRUE(waitForReplies(*page));
    auto shopinfo = newRequestsFor("shopinfo");
    ASSERT_EQ(shopinfo.size(), 1u);
    EXPECT_FALSE(hasKey(shopinfo[0], "ver"));
    EXPECT_EQ(arg(shopinfo[0], "ShopId").empty(), false);
    auto shop = top<ShopViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(shop);
    EXPECT_FALSE(shop->delegate());
}

// The contact rows are placed from the comment bar where the page shows it, not where it lay
// before the page took its final size: the lowest row ends 20 points plus the bar's height above
// the bar (the demand's anchor 10 plus the bar's height), each row stacked on the one below, their
// labels and icons on them, and the scrolling content ends above the top row, so that nothing in
// it (the buy buttons) lies under the rows.
TEST_F(PlainPagesTest, ContactRowsLieAboveTheBarWhereThePageShowsIt)
{
    const auto checkRows = [](DetailViewController& page, bool product) {
        page.view()->window()->layoutIfNeeded();
        const CGRect V = page.view()->bounds();
        const CGRect B = page.growingTextView()->frame();
        // The bar lies along the bottom of the page as shown.
        EXPECT_DOUBLE_EQ(B.origin.y, V.size.height - B.size.height);
        auto rows = page.contactButtons();
        ASSERT_EQ(rows.size(), product ? 3u : 2u);
        const CGRect lowest = rows[0]->frame();
        if (product)
            EXPECT_DOUBLE_EQ(lowest.origin.y, B.origin.y - 20 - lowest.size.height - B.size.height);
        else
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(lowest), B.origin.y - 10 - B.size.height);
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(rows[i]->frame()), rows[i - 1]->frame().origin.y) << i;
        for (const auto& row : rows) {
            const CGRect r = row->frame();
            EXPECT_DOUBLE_EQ(r.origin.x, (320 - r.size.width) / 2);
            // Its label and icon lie on it.
            int onIt = 0;
            for (const auto& v : page.view()->subviews())
                if (v != row && !dynamic_cast<UIButton*>(v.get()) && v->frame().origin.y >= r.origin.y &&
                    CGRectGetMaxY(v->frame()) <= CGRectGetMaxY(r) && v->frame().origin.x >= r.origin.x)
                    ++onIt;
            EXPECT_EQ(onIt, 2) << row->tag();
        }
        const double top = rows.back()->frame().origin.y;
        const double k = rows[0]->frame().size.height * (product ? 3 : 2) + 10;
        const CGRect scroll = page.containerView()->frame();
        EXPECT_DOUBLE_EQ(scroll.size.height, V.size.height - 44 - 40 - 10 - k);
        EXPECT_LE(CGRectGetMaxY(scroll), top);
        // The bar is the frontmost view, then the rows over the content.
        EXPECT_EQ(page.view()->subviews().back(), page.growingTextView());
    };

    auto product = openProduct();
    ASSERT_TRUE(product);
    checkRows(*product, true);
    // The buy buttons scroll into view above the rows.
    auto buy = product->bPayImmediately();
    ASSERT_TRUE(buy);
    auto scroll = product->containerView();
    scroll->setContentOffset(CGPointMake(0, std::max(0.0, CGRectGetMaxY(buy->frame()) - scroll->frame().size.height)));
    const CGRect shown = buy->convertRect_toView(buy->bounds(), product->view().get());
    EXPECT_LE(CGRectGetMaxY(shown), product->contactButtons().back()->frame().origin.y);
    tapBack();
    tapBack();

    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab && waitForReplies(*tab) && tapRow(*tab->tableView(), 0));
    auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(shop && waitForReplies(*shop));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的求购")));
    ASSERT_TRUE(waitForReplies(*shop));
    ASSERT_TRUE(tapRow(*shop->tableView(), 0));
    auto demand = top<DetailViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(demand);
    ASSERT_EQ(demand->type(), DetailTypeDemand);
    checkRows(*demand, false);
}

// A product row shows its description as the item page it opens does: the portal's entities
// ("&ldquo;") decoded. So do a shop page's demand rows ("&nbsp;").
TEST_F(PlainPagesTest, RowsShowDescriptionsDecodedAsTheirPagesDo)
{
    launchPlain();
    selectTab(plain_tabs::kCategoryTab);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("普洱茶")));
    driver.advance(1);
    auto list = top<SupplyDemandViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(list && waitForReplies(*list));
    app->window()->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<ProductCell>(driver.find(host::ViewQuery::ofClass("ProductCell")));
    ASSERT_TRUE(cell);
    const std::string shown = cell->lSubtitle()->text();
    EXPECT_EQ(shown.find("&ldquo;"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u201C"), std::string::npos) << shown;
    tapView(*cell);
    auto page = top<DetailViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(page && page->lDescription());
    EXPECT_EQ(page->lDescription()->text(), shown);
    tapBack();
    tapBack();

    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab && waitForReplies(*tab) && tapRow(*tab->tableView(), 0));
    auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(shop && waitForReplies(*shop));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的求购")));
    ASSERT_TRUE(waitForReplies(*shop));
    ASSERT_FALSE(shop->dataSource().empty());
    const std::string raw = ListThumbnailCell::recordText(shop->dataSource()[0], "description");
    ASSERT_NE(raw.find("&nbsp;"), std::string::npos);
    auto row = shop->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0));
    ASSERT_TRUE(row && row->detailTextLabel());
    EXPECT_TRUE(driver.find(host::ViewQuery::withText(row->detailTextLabel()->text())));
    EXPECT_EQ(row->detailTextLabel()->text().find("&nbsp;"), std::string::npos) << row->detailTextLabel()->text();
    ASSERT_TRUE(tapRow(*shop->tableView(), 0));
    auto demand = top<DetailViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(demand);
    // The page writes the text it decodes after an indent and without paragraph marks.
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("       " + row->detailTextLabel()->text())));
}

TEST_F(PlainPagesTest, DemandsHaveTwoContactRowsAndNewsNone)
{
    auto shop = openShop();
    ASSERT_TRUE(shop);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的求购")));
    ASSERT_TRUE(waitForReplies(*shop));
    ASSERT_FALSE(shop->dataSource().empty());
    ASSERT_TRUE(tapRow(*shop->tableView(), 0));
    auto demand = top<DetailViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(demand);
    EXPECT_EQ(demand->type(), DetailTypeDemand);
    auto rows = demand->contactButtons();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->tag(), 302);
    EXPECT_EQ(rows[1]->tag(), 301);
    EXPECT_TRUE(driver.find(
        host::ViewQuery::withText("联  系  人：" + ListThumbnailCell::recordText(demand->detail(), "contactor"))));
    const double demandScroll = demand->containerView()->frame().size.height;
    const double rowHeight = rows[0]->frame().size.height;
    tapBack();

    // A news item: the bar but no contact rows, the scroll view 98 points shorter than the view.
    auto news = alloc<DetailViewController>();
    news->initWithType_detail(DetailTypeNews,
                              Value{{"id", "1"}, {"title", "新茶上市"}, {"date", "2026-12-01"}, {"content", "正文"}});
    shop->navigationController()->pushViewController_animated(news, true);
    driver.advance(1);
    EXPECT_TRUE(news->contactButtons().empty());
    EXPECT_TRUE(news->growingTextView());
    // k is 4 for news and two rows + 10 for a demand.
    EXPECT_DOUBLE_EQ(news->containerView()->frame().size.height - demandScroll, 2 * rowHeight + 10 - 4);
}

TEST_F(PlainPagesTest, ShopPageFavouriteSaysSubmittedAndAKeptShopSwitchesTheBarItemOff)
{
    auto shop = openShop();
    ASSERT_TRUE(shop);
    logInDemoMember();
    tapView(*shop->favorateButton());
    ASSERT_TRUE(waitForRequests("collection", 1));
    ASSERT_TRUE(waitForReplies(*shop));
    auto sent = requestsFor("collection");
    EXPECT_THAT(keysOf(sent[0]),
                ::testing::UnorderedElementsAre("AccountID", "keycode", "SubjectID", "Type", "CuserId", "BuserId",
                                                "PhoneType", "CreateDate"));
    EXPECT_EQ(overlayText(*shop), "提交成功");
    EXPECT_TRUE(shop->rightItem()->isEnabled());
    driver.advance(2.5);
    tapView(*shop->favorateButton());
    ASSERT_TRUE(waitForRequests("collection", 2));
    ASSERT_TRUE(waitForReplies(*shop));
    EXPECT_THAT(alertMessages(), ElementsAre("您已经收藏过该信息"));
    EXPECT_FALSE(shop->rightItem()->isEnabled());
}

TEST_F(PlainPagesTest, CommentListFailuresLeaveTheListAndSaySo)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    // Every attempt is dropped (libcurl may send once more on a kept-alive connection).
    addFault("getcomments", peers::FaultKind::Drop, 10);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(DetailViewController::kCommentsItemTag)));
    auto comments = top<CommentsViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(comments);
    ASSERT_TRUE(waitForReplies(*comments));
    EXPECT_TRUE(comments->comments().empty());
    // A notice says so, without an alert, and goes by itself.
    const auto shown = [&] {
        return comments->loadingView() && comments->loadingView()->superview() && comments->loadingView()->alpha() > 0;
    };
    EXPECT_TRUE(shown());
    EXPECT_EQ(comments->loadingView()->labelText(), "加载失败");
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_FALSE(comments->tableView()->reloading());
    driver.advance(2.5);
    EXPECT_FALSE(shown());

    // A pull-down asks for page 1 again, which now fills the list.
    server->faults().clear();
    newRequestsFor("getcomments");
    host::ScriptedDriver::DragOptions pull;
    pull.fling = false;
    driver.drag(CGPointMake(160, 150), 0, 150, pull);
    ASSERT_TRUE(waitForReplies(*comments));
    auto again = newRequestsFor("getcomments");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(arg(again[0], "page"), "1");
    ASSERT_EQ(comments->comments().size(), 10u);

    // A refused next page leaves the rows and the page number; the next pull asks it again.
    addFault("getcomments", peers::FaultKind::Flag0);
    driver.drag(CGPointMake(160, 350), 0, -2000, pull);
    ASSERT_TRUE(waitForReplies(*comments));
    auto refused = newRequestsFor("getcomments");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(arg(refused[0], "page"), "2");
    EXPECT_EQ(comments->comments().size(), 10u);
    EXPECT_EQ(comments->page(), 1);
    EXPECT_TRUE(alertMessages().empty());
    driver.drag(CGPointMake(160, 350), 0, -2000, pull);
    ASSERT_TRUE(waitForReplies(*comments));
    auto more = newRequestsFor("getcomments");
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(arg(more[0], "page"), "2");
    EXPECT_EQ(comments->page(), 2);
}

TEST_F(PlainPagesTest, EveryFailedOrRefusedPageOfTheCommentListIsSaidAndAskedAgainOnTheNextPull)
{
    auto page = openProduct();
    ASSERT_TRUE(page);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(DetailViewController::kCommentsItemTag)));
    auto comments = top<CommentsViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(comments);
    ASSERT_TRUE(waitForReplies(*comments));
    const paged_list::List list{"getcomments", [comments] { return comments.get(); },
                                [comments] { return comments->tableView().get(); },
                                [comments] { return std::size_t(comments->comments().size()); }};
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::everyFault())
        walker.prove(list, fault, "recovery_plain_comments_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
