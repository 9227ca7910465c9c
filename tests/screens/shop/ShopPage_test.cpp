// The shop page as a visitor uses it from the home tab: the header and segments, the lists and
// their wire form, the item page behind a row, the contact rows, favourite and share, and the
// way back to the home tab with the navigation strip in place.
#include "ShopPageFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/StyledPageControl.h"
#include "platform/services/Outbox.h"
#include "platform/services/Telephone.h"
#include "screens/pages/ShareText.h"
#include "ui/MapViewController.h"
#include "ui/ShopCell.h"
#include "ui/WebViewController.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace {

using ::testing::ElementsAre;

// Drives the shop page by taps on the running client, then checks the views it shows, the requests
// the server received and the entries left in the outbox. Tests on ShopPageTest use the first
// recommended shop of the home tab, while those on ShopRecordTest build a page for a record of
// their own, so that single fields can be emptied or changed. Request checks depend on order:
// newRequestsFor yields what came since its last call for that operation, whereas requestsFor
// counts from the start. Replies are waited for before lists and notices are read.
TEST_F(ShopPageTest, FromTheHomeTabThroughEachSegmentToAProductAndTheCommentsAndBack)
{
    launchHome();
    auto page = openFirstShop();
    ASSERT_TRUE(page);
    EXPECT_EQ(stripFrameY(), "480");
    // The introduction first: no list request yet.
    EXPECT_EQ(page->selectedSegment(), ShopViewController_Shop::kIntroduction);
    // This first call also sets the mark for "gqlist", so each later call in the test sees just
    // the requests of the taps in between.
    EXPECT_TRUE(newRequestsFor("gqlist").empty());
    EXPECT_EQ(page->shopCell()->lName()->text(), page->shop()["name"].get<std::string>());
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("shop_page.png");

    const std::string shopId = page->shop()["shopId"].get<std::string>();
    struct Case {
        const char* caption;
        int segment;
        const char* type;
    } cases[] = {{"我的产品", ShopViewController_Shop::kProducts, "0"},
                 {"我的求购", ShopViewController_Shop::kDemands, "1"}};
    // The order matters: the loop ends on the demands, and the tap after it relies on that segment
    // being the shown one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_TRUE(tapSegment(c.caption));
        EXPECT_EQ(page->selectedSegment(), c.segment);
        auto sent = newRequestsFor("gqlist");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(arg(sent[0], "ShopId"), shopId);
        EXPECT_EQ(arg(sent[0], "MemberID"), "0");
        EXPECT_EQ(arg(sent[0], "type"), c.type);
        EXPECT_EQ(arg(sent[0], "page"), "1");
        EXPECT_EQ(arg(sent[0], "stype"), "0");
        EXPECT_EQ(arg(sent[0], "AccountID"), "450");
        ASSERT_FALSE(page->dataSource().empty());
        // List rows spell the key "shopid" while the shop's own record spells it "shopId"; both
        // hold the id as text.
        for (const auto& row : page->dataSource())
            EXPECT_EQ(row["shopid"], shopId);
        if (c.segment == ShopViewController_Shop::kDemands) {
            headless.renderFrame();
            driver.settle(10, 0.5);
            screenshot("shop_segment_demands.png");
        }
    }
    // Tapping the shown segment again asks nothing.
    ASSERT_TRUE(tapSegment("我的求购"));
    EXPECT_TRUE(newRequestsFor("gqlist").empty());

    ASSERT_TRUE(tapSegment("我的产品"));
    // Coming back to the products asks for them again, even though their first page was loaded in
    // the loop. The call also uses up that request.
    ASSERT_EQ(newRequestsFor("gqlist").size(), 1u);
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("shop_segment_products.png");
    // The row is copied before the tap because it serves twice: the item page must hold exactly
    // this record, and the comment page is later opened for it.
    const Value product = page->dataSource()[0];
    ASSERT_TRUE(tapRow(*page->tableView(), 0));
    driver.advance(1);
    auto item = top<DetailViewController_Shop>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->detail(), product);
    // The item page's back button.
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_EQ(top<ShopViewController_Shop>(), page);

    // The comments of that product, as the item page's comments button opens them.
    logInDemoMember();
    // The member has to be logged in before the comment bar is tapped, since a guest's tap leads
    // to the log-in screen and brings no keyboard. The page is pushed straight over the shop page,
    // so the stack is now home, shop, comments.
    auto comments = openComments(SubjectTypeProduct, product);
    ASSERT_FALSE(comments->comments().empty());
    // Quotes, angle brackets, an ampersand and an emoji are characters that JSON, HTML or form
    // encoding treats specially; the comment read back must still equal this string.
    const std::string typed = "回甘明显，\"好茶\" <推荐> & 回购 🍵";
    typeComment(*comments, typed);
    EXPECT_TRUE(UIKeyboard::sharedKeyboard().isVisible());
    headless.renderFrame();
    screenshot("comments_typing.png");
    tapSend(*comments);
    // The wait covers the reload after the post as well, so the first comment checked next comes
    // from the server's fresh page 1 and not from the list as it stood before.
    ASSERT_TRUE(waitForPost(*comments, 1));
    EXPECT_EQ(comments->comments()[0]["content"], typed);
    EXPECT_EQ(comments->growingTextView()->text(), "");

    // Back to the shop page with the bar's back button, then to the home tab with the page's own.
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_EQ(top<ShopViewController_Shop>(), page);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    // Two steps back undo the two pushes, which leaves the home tab's root alone on the stack, and
    // the strip returns from 480 to 427.
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(ShopPageTest, ALateListOfAnotherSegmentNeverLandsInTheShownOne)
{
    launchHome();
    auto page = openFirstShop();
    ASSERT_TRUE(page);
    // The products' first page is held back at the server.
    peers::Fault hold;
    // The condition on "type" holds back the products alone. The demands, sent with type "1", are
    // answered at once and so overtake them.
    hold.target = "gqlist";
    hold.kind = peers::FaultKind::Stall;
    hold.when = {{"type", "0"}};
    server->faults().add(hold);
    // The segments are tapped directly here because tapSegment waits until the page's queue is
    // empty, which cannot happen while the products reply is held.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的产品")));
    // The products request must have reached the server before the segment changes, or there would
    // be no late reply to test.
    ASSERT_TRUE(waitForRequests("gqlist", 1));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的求购")));
    // With the products held back, rows can only come from the demands, so a filled list means
    // that their reply has been handled.
    ASSERT_TRUE(driver.waitFor([&] { return !page->dataSource().empty(); }));
    const Value demands = page->dataSource();
    // The fault is cleared before the release so that the fresh products request at the end of the
    // test is not held as well.
    server->faults().clear();
    server->releaseStalled();
    // The held products reply arrives while the demands are shown.
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_EQ(page->dataSource(), demands);
    // The table is checked apart from the data, since a late reply could reload the rows without
    // changing the list, or the reverse.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), long(demands.size()));
    for (const auto& row : page->dataSource())
        EXPECT_EQ(row["type"], "1");

    // And back on products, the products come fresh.
    ASSERT_TRUE(tapSegment("我的产品"));
    ASSERT_FALSE(page->dataSource().empty());
    for (const auto& row : page->dataSource())
        EXPECT_EQ(row["type"], "0");
}

// A shop page of a record of the test's own, pushed over a shop page the home tab opened (so the
// navigation strip is out of the way, as every opener leaves it).
class ShopRecordTest : public ShopPageTest {
protected:
    // Gives nullptr when the first shop does not open, so callers assert the page before using it.
    // The page lies third on the stack, above the home tab and the first shop, and one step back
    // from it shows that shop and not the home tab.
    std::shared_ptr<ShopViewController_Shop> openShop(const Value& record)
    {
        launchHome();
        if (!openFirstShop())
            return nullptr;
        auto page = alloc<ShopViewController_Shop>();
        page->initWithShop(record);
        home()->navigationController()->pushViewController_animated(page, true);
        driver.advance(1);
        return page;
    }
    // Finds the contact row by its tag inside the shop cell and taps its centre on the screen, so
    // the tag must exist and the row must be in view.
    void tapContact(ShopViewController_Shop& page, int tag) { tapView(*page.shopCell()->viewWithTag(tag)); }
    // Builds a complete record and lays the changes over it, so a test names just the fields it
    // cares about and shop({}) gives the record as it stands.
    static Value shop(Value changes)
    {
        Value record = {{"shopId", "1"},
                        {"name", "北京清风茶业有限公司"},
                        {"levelid", "4"},
                        {"address", "北京市东城区解放路13号"},
                        {"phone", "0120-8100731"},
                        {"site_url", "http://127.0.0.1:9/pages/shop-1.html"},
                        {"description", "<p>简介</p>"},
                        {"imageUrls", ""},
                        {"latitude", "39.896400"},
                        {"longitude", "116.409200"}};
        // A changed key replaces the value and is never removed: {"levelid", nullptr} leaves the
        // key in place with null, and "" leaves an empty text.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            record[it.key()] = it.value();
        return record;
    }
};

TEST_F(ShopRecordTest, ContactRowsOpenTheMapACallOrTheWebPage)
{
    auto page = openShop(shop({}));
    ASSERT_TRUE(page);
    tapContact(*page, ShopViewController_Shop::kAddressTag);
    driver.advance(1);
    auto map = top<MapViewController>();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->title(), "北京市东城区解放路13号");
    // The record carries the coordinates as text, "39.896400" and "116.409200"; the map holds them
    // as floats, hence the comparison with float precision.
    EXPECT_FLOAT_EQ(map->latitude(), 39.8964f);
    EXPECT_FLOAT_EQ(map->longitude(), 116.4092f);
    map->back();
    driver.advance(1);

    tapContact(*page, ShopViewController_Shop::kPhoneTag);
    // The alert shows the number as the record writes it, and nothing is dialled until its second
    // button is tapped.
    ASSERT_THAT(alertMessages(), ElementsAre("0120-8100731"));
    auto alert = UIAlertView::visibleAlertViews()[0];
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "呼叫");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("呼叫")));
    driver.advance(1);
    // The hyphen is dropped for dialling: "0120-8100731" becomes "01208100731".
    EXPECT_EQ(telephone::lastDialledNumber(), "01208100731");

    tapContact(*page, ShopViewController_Shop::kSiteTag);
    driver.advance(1);
    auto web = top<WebViewController>();
    ASSERT_TRUE(web);
}

TEST_F(ShopRecordTest, MissingContactsAreExplainedAndOpenNothing)
{
    // The name is emptied along with the address because the map's title falls back on it; with
    // the name kept, the title could not be "".
    auto page = openShop(shop({{"phone", ""}, {"site_url", ""}, {"address", ""}, {"name", ""}}));
    ASSERT_TRUE(page);
    struct Case {
        int tag;
        const char* message;
    } cases[] = {{ShopViewController_Shop::kPhoneTag, "该商铺尚未提供联系电话"},
                 {ShopViewController_Shop::kSiteTag, "无效的友情链接！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        tapContact(*page, c.tag);
        EXPECT_THAT(alertMessages(), ElementsAre(c.message));
        EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->buttonTitleAtIndex(0), "我知道了");
        // The alert has to go before the next case, which expects exactly one message and taps a
        // row beneath it.
        dismissAlerts();
        driver.advance(1);
        EXPECT_EQ(top<ShopViewController_Shop>(), page);
    }
    // The map takes the name for an empty address, and "" when both are empty.
    tapContact(*page, ShopViewController_Shop::kAddressTag);
    driver.advance(1);
    ASSERT_TRUE(top<MapViewController>());
    EXPECT_EQ(top<MapViewController>()->title(), "");
}

TEST_F(ShopRecordTest, TheHeaderShowsTheMemberLevelAndThePicturesTheRecordHas)
{
    // The cases take the level as text, as null and as a number, and go from no picture to one and
    // then to two with an empty piece between the commas.
    struct Case {
        Value changes;
        double badgeAlpha;
        double pagerHeight;
        double dotsAlpha;
    } cases[] = {
        {{{"levelid", "1"}}, 0, 0, 0},
        {{{"levelid", nullptr}, {"imageUrls", "http://127.0.0.1:9/a.jpg"}}, 1, 190, 0},
        {{{"levelid", 3}, {"imageUrls", "http://127.0.0.1:9/a.jpg,,http://127.0.0.1:9/b.jpg"}}, 1, 190, 1},
    };
    launchHome();
    ASSERT_TRUE(openFirstShop());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes.dump());
        auto page = alloc<ShopViewController_Shop>();
        page->initWithShop(shop(c.changes));
        // The page is never pushed; asking for its view is what makes it load, and the header can
        // then be read without any animation.
        page->view();
        // Level "1" hides the badge, whereas null and the number 3 both show it, so a missing
        // level counts as a badge.
        EXPECT_EQ(page->shopCell()->ivAuthenticated()->alpha(), c.badgeAlpha);
        EXPECT_EQ(page->flowView()->frame().size.height, c.pagerHeight);
        EXPECT_EQ(page->flowView()->superview() != nullptr, c.pagerHeight > 0);
        // Dots that were never added to a view count as 0, the same as transparent ones. They show
        // for two pictures but not for a single one.
        EXPECT_EQ(page->pageControl()->superview() ? page->pageControl()->alpha() : 0, c.dotsAlpha);
        // The introduction starts 10 below the pager: at 200 under a pager 190 high, and at 10
        // when there is none.
        EXPECT_EQ(page->lDescription()->frame().origin.y, c.pagerHeight + 10);
        // The markup of "<p>简介</p>" is gone from the label and the text is indented with spaces.
        EXPECT_EQ(page->lDescription()->text(), "       简介");
    }
}

TEST_F(ShopRecordTest, APictureOpensThePhotoBrowserOnIt)
{
    // The server is started early because the picture addresses need its base URL; launchHome
    // starts one only when there is none, so the page later loads from this same server.
    startPeers();
    auto page = openShop(shop(
        {{"imageUrls", server->baseUrl() + "/pictures/shop/1-1.jpg," + server->baseUrl() + "/pictures/shop/1-2.jpg"}}));
    ASSERT_TRUE(page);
    headless.renderFrame();
    tapView(*page->flowView());
    driver.advance(1);
    auto browser = top<PhotoBrowser>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->numberOfPhotos(), 2);
    EXPECT_EQ(browser->currentPageIndex(), 0);
}

TEST_F(ShopRecordTest, AFavouriteNeedsAMemberAndIsSentOnce)
{
    auto page = openShop(shop({}));
    ASSERT_TRUE(page);
    tapView(*page->favorateButton());
    driver.advance(1);
    EXPECT_TRUE(top<UserViewController_Shop>());
    // A guest's tap must lead to the log-in screen without sending anything, which also lets the
    // counts below start at 1.
    EXPECT_TRUE(requestsFor("collection").empty());
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    logInDemoMember();
    // The demo member keeps shop 7 already; shop 1 is new, and then kept.
    tapView(*page->favorateButton());
    ASSERT_TRUE(waitForRequests("collection", 1));
    ASSERT_TRUE(waitForReplies(*page));
    auto sent = requestsFor("collection");
    EXPECT_EQ(arg(sent[0], "SubjectID"), "1");
    EXPECT_EQ(arg(sent[0], "BuserId"), "1");
    EXPECT_EQ(arg(sent[0], "Type"), "4");
    EXPECT_EQ(arg(sent[0], "CuserId"), "1");
    EXPECT_EQ(arg(sent[0], "PhoneType"), "2");
    EXPECT_EQ(page->loadingView()->labelText(), "收藏成功");
    EXPECT_TRUE(alertMessages().empty());
    // Gives the success notice time to go before the button is tapped again.
    driver.advance(2.5);
    tapView(*page->favorateButton());
    // The second tap does send a request; the difference lies in the outcome, an alert in place of
    // the success notice.
    ASSERT_TRUE(waitForRequests("collection", 2));
    ASSERT_TRUE(waitForReplies(*page));
    EXPECT_THAT(alertMessages(), ElementsAre("您已经收藏过该信息"));
}

TEST_F(ShopRecordTest, ShareOffersTheSixChannelsAndSharesTheShop)
{
    auto page = openShop(shop({}));
    ASSERT_TRUE(page);
    tapView(*page->shareButton());
    auto sheets = UIActionSheet::visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_THAT(screen_taps::sheetTitles(*sheets[0]),
                ElementsAre("分享到微信朋友圈", "分享到微信好友", "分享到新浪微博", "分享到腾讯微博",
                            "分享给邮箱联系人", "分享到手机用户", "取消"));
    // Closed through the cancel button's index and without animation, so no channel is chosen and
    // the sheet is gone at once.
    sheets[0]->dismissWithClickedButtonIndex_animated(sheets[0]->cancelButtonIndex(), false);
    // What the channels get: the shop's name, address and phone and the introduction's text.
    const ShareContent content = page->shareContent();
    EXPECT_THAT(content.fields, ElementsAre("北京清风茶业有限公司", "北京市东城区解放路13号", "0120-8100731"));
    EXPECT_EQ(content.body, page->lDescription()->text());
}

TEST_F(ShopRecordTest, ShareSendsTheShopsFieldsAndDescription)
{
    auto page = openShop(shop({}));
    ASSERT_TRUE(page);
    // The shared text is the header, then name, address, phone and introduction with "#" between
    // them, and no "#" at the end.
    const std::string expected = share_text::header() + "北京清风茶业有限公司#北京市东城区解放路13号#0120-8100731#" +
        page->lDescription()->text();
    // A WeChat chat takes the whole text; without the chat client its install alert reports here.
    tapView(*page->shareButton());
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("分享到微信好友")));
    driver.advance(1);
    auto chats = outbox::entries("chat");
    // A chat share leaves one file in the outbox, whose JSON holds the text and the scene; 0 is
    // the scene for a chat with a friend.
    ASSERT_EQ(chats.size(), 1u);
    std::ifstream in(chats[0]);
    const Value sent = Value::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(sent["text"], expected);
    EXPECT_EQ(sent["scene"], 0);

    ::setenv("TRADEPORTAL_WECHAT_INSTALLED", "0", 1);
    // The variable is set only around this tap and removed straight after it, so that later tests
    // in the same process find the chat client installed again.
    tapView(*page->shareButton());
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("分享到微信朋友圈")));
    driver.advance(0.5);
    ::unsetenv("TRADEPORTAL_WECHAT_INSTALLED");
    ASSERT_EQ(alertMessages().size(), 1u);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("免费下载微信")));
    driver.advance(0.5);
    EXPECT_EQ(outbox::entries("appstore").size(), 1u);
    // The phone row's alert also has a button that calls, so the answer to the install alert must
    // not be taken for that one.
    EXPECT_TRUE(outbox::entries("call").empty());
}

// The list description holds functions and not values, because rows and table are read anew as the
// walker pulls. All faults run in turn on one and the same page, so each begins with what the one
// before it left.
TEST_F(ShopPageTest, EveryFailedOrRefusedPageOfItsProductsIsSaidAndAskedAgainOnTheNextPull)
{
    launchHome();
    auto page = openFirstShop();
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapSegment("我的产品"));
    // No sample shop has more than a page of products: its next page comes back empty.
    paged_list::List products{"gqlist", [page] { return page.get(); }, [page] { return page->tableView().get(); },
                              [page] { return std::size_t(page->dataSource().size()); }};
    products.onePage = true;
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    for (auto fault : paged_list::everyFault())
        walker.prove(products, fault, "recovery_shop_products_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
