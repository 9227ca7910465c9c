// The shop page as a visitor uses it from the home tab: the header and segments, the lists and
// their wire form, the item page behind a row, the contact rows, favourite and share, and the
// way back to the home tab with the navigation strip in place.
#include "ShopPageFixture.h"

#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/StyledPageControl.h"
#include "ui/MapViewController.h"
#include "ui/ShopCell.h"
#include "ui/WebViewController.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

TEST_F(ShopPageTest, FromTheHomeTabThroughEachSegmentToAProductAndTheCommentsAndBack)
{
    launchHome();
    auto page = openFirstShop();
    ASSERT_TRUE(page);
    EXPECT_EQ(stripFrameY(), "480");
    // The introduction first: no list request yet.
    EXPECT_EQ(page->selectedSegment(), ShopViewController_Shop::kIntroduction);
    EXPECT_TRUE(newRequestsFor("gqlist").empty());
    EXPECT_EQ(page->shopCell()->lName()->text(), page->shop()["name"].get<std::string>());
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("shop_page");

    const std::string shopId = page->shop()["shopId"].get<std::string>();
    struct Case {
        const char* caption;
        int segment;
        const char* type;
    } cases[] = {{"我的产品", ShopViewController_Shop::kProducts, "0"}, {"我的求购", ShopViewController_Shop::kDemands, "1"}};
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
        for (const auto& row : page->dataSource())
            EXPECT_EQ(row["shopid"], shopId);
        if (c.segment == ShopViewController_Shop::kDemands) {
            headless.renderFrame();
            driver.settle(10, 0.5);
            screenshot("shop_segment_demands");
        }
    }
    // Tapping the shown segment again asks nothing.
    ASSERT_TRUE(tapSegment("我的求购"));
    EXPECT_TRUE(newRequestsFor("gqlist").empty());

    ASSERT_TRUE(tapSegment("我的产品"));
    ASSERT_EQ(newRequestsFor("gqlist").size(), 1u);
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("shop_segment_products");
    const Value product = page->dataSource()[0];
    ASSERT_TRUE(tapRow(*page->tableView(), 0));
    driver.advance(1);
    auto item = top<DetailViewController_Shop>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->detail(), product);
    // The item page's own back.
    item->back();
    driver.advance(1);
    ASSERT_EQ(top<ShopViewController_Shop>(), page);

    // The comments of that product, as the item page's comments button opens them.
    logInDemoMember();
    auto comments = openComments(SubjectTypeProduct, product);
    ASSERT_FALSE(comments->comments().empty());
    const std::string typed = "回甘明显，\"好茶\" <推荐> & 回购 🍵";
    typeComment(*comments, typed);
    EXPECT_TRUE(UIKeyboard::sharedKeyboard().isVisible());
    headless.renderFrame();
    screenshot("comments_typing");
    tapSend(*comments);
    ASSERT_TRUE(waitForPost(*comments, 1));
    EXPECT_EQ(comments->comments()[0]["content"], typed);
    EXPECT_EQ(comments->growingTextView()->text(), "");

    // Back to the shop page with the bar's back button, then to the home tab with the page's own.
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_EQ(top<ShopViewController_Shop>(), page);
    tapView(*page->backButton());
    driver.advance(1);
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
    hold.target = "gqlist";
    hold.kind = peers::FaultKind::Stall;
    hold.when = {{"type", "0"}};
    server->faults().add(hold);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的产品")));
    ASSERT_TRUE(waitForRequests("gqlist", 1));
    ASSERT_TRUE(tapSegment("我的求购"));
    ASSERT_TRUE(driver.waitFor([&] { return !page->dataSource().empty(); }));
    const Value demands = page->dataSource();
    server->faults().clear();
    server->releaseStalled();
    // The held products reply arrives while the demands are shown.
    ASSERT_TRUE(driver.waitFor([&] { return requestsFor("gqlist").size() == 2; }));
    driver.settle(10, 0.5);
    EXPECT_EQ(page->dataSource(), demands);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), long(demands.size()));
    for (const auto& row : page->dataSource())
        EXPECT_EQ(row["type"], "1");

    // And back on products, the products come fresh.
    ASSERT_TRUE(tapSegment("我的产品"));
    ASSERT_FALSE(page->dataSource().empty());
    for (const auto& row : page->dataSource())
        EXPECT_EQ(row["type"], "0");
}

}  // namespace
