// The plain shell's shops tab as a person uses it against peers/: the plain title and strip with
// its arrows, the plain shop rows, a shop's plain page, one of its products on the plain item
// page, that item's plain comment list, and back to the tab through the bar's back buttons.
#include "PlainFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "screens/catalogue/ShopsViewController.h"
#include "screens/pages/CommentsViewController.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/ShopViewController.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

std::vector<std::string> stripTitles(TitleStripMenu& strip)
{
    std::vector<std::string> out;
    for (long i = 0;; ++i) {
        auto button = strip.buttonAtIndex(i);
        if (!button)
            return out;
        out.push_back(button->currentTitle());
    }
}

TEST_F(PlainCatalogueTest, ShopsTabShopPageItemPageCommentsAndBackToTheTab)
{
    launchPlain();
    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForReplies(*tab));

    // The bar reads the "shop" section's title; the strip lies under it between the arrows and
    // starts on the first item of type 2, whose title is green.
    EXPECT_EQ(tab->navigationItem()->title(), "商铺");
    EXPECT_THAT(stripTitles(*tab->horizontedMenu()), ElementsAre("推荐商铺", "名茶专营", "茶具名店", "全部商铺"));
    EXPECT_EQ(tab->selectedIndexForHorizontedMenu(), 1);
    EXPECT_TRUE(tab->horizontedMenu()->buttonAtIndex(1)->titleColorForState(UIControlStateNormal) ==
                UIColor::colorWithRed_green_blue_alpha(0, 1, 0, 1));
    EXPECT_EQ(tab->horizontedMenu()->frame().size.height, 40);
    EXPECT_EQ(tab->bLeft()->tag(), 101);
    EXPECT_EQ(tab->bRight()->tag(), 102);
    EXPECT_EQ(tab->tableView()->frame().origin.y, 40);
    ASSERT_FALSE(tab->dataSourceForShops().empty());
    auto first = std::dynamic_pointer_cast<ShopCell>(
        tab->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().size.height, 95);
    EXPECT_TRUE(first->accessoryView());
    EXPECT_EQ(first->lName()->text(), tab->dataSourceForShops()[0]["name"]);
    // The "shopinfo" page of the start item went out as the strip family's does.
    auto shopinfo = newRequestsFor("shopinfo");
    ASSERT_FALSE(shopinfo.empty());
    EXPECT_EQ(arg(shopinfo.back(), "type"), "2");
    EXPECT_EQ(arg(shopinfo.back(), "ver"), "2.0.2");
    screenshot("plain_shops_tab.png");

    // A row opens the plain shop page; the tab bar stays out of sight while it shows.
    ASSERT_TRUE(tapRow(*tab->tableView(), 0));
    auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(shop);
    ASSERT_TRUE(waitForReplies(*shop));
    EXPECT_TRUE(tab->hidesBottomBarWhenPushed());
    EXPECT_TRUE(shell->tabBarController()->tabBar()->isHidden());
    EXPECT_EQ(shop->delegate().get(), tab.get());
    EXPECT_EQ(shop->navigationItem()->title(), "商铺详情");
    EXPECT_EQ(shop->shopCell()->frame().size.height, 123);
    EXPECT_EQ(shop->segmentedControl()->frame().origin.y, 123);
    // The name ends at (108, 14.5), the logo at (19, 26), the badge 16 points lower than built.
    EXPECT_DOUBLE_EQ(shop->shopCell()->lName()->frame().origin.x, 108);
    EXPECT_DOUBLE_EQ(shop->shopCell()->lName()->frame().origin.y, 14.5);
    EXPECT_DOUBLE_EQ(shop->shopCell()->ivLogo()->frame().origin.y, 26);
    // The three contact rows lie 10 below the name, each the address row's size.
    std::vector<CGRect> rows;
    for (int tag : {1, 2, 3}) {
        auto row = std::dynamic_pointer_cast<UIButton>(shop->shopCell()->viewWithTag(tag));
        ASSERT_TRUE(row) << tag;
        rows.push_back(row->frame());
    }
    EXPECT_DOUBLE_EQ(rows[0].origin.y, 14.5 + 22 + 10);
    EXPECT_DOUBLE_EQ(rows[1].origin.y, rows[0].origin.y + rows[0].size.height);
    EXPECT_DOUBLE_EQ(rows[2].size.width, rows[0].size.width);
    EXPECT_TRUE(
        driver.find(host::ViewQuery::withText("联系电话：" + ListThumbnailCell::recordText(shop->shop(), "phone"))));
    screenshot("plain_shop_page.png");

    // The products: "gqlist" without "ver" and "os", plain rows 80 high.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的产品")));
    ASSERT_TRUE(waitForReplies(*shop));
    auto gqlist = newRequestsFor("gqlist");
    ASSERT_FALSE(gqlist.empty());
    EXPECT_THAT(keysOf(gqlist.back()),
                UnorderedElementsAre("AccountID", "keycode", "MemberID", "ShopId", "type", "page", "stype"));
    ASSERT_FALSE(shop->dataSource().empty());
    auto product = shop->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->frame().size.height, 80);

    // A product opens the plain item page, with no delegate.
    ASSERT_TRUE(tapRow(*shop->tableView(), 0));
    auto item = top<DetailViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_FALSE(item->delegate());
    EXPECT_EQ(item->navigationItem()->title(), "详 情");
    // No attribute request; the comment bar at the bottom and three contact rows above it.
    EXPECT_TRUE(newRequestsFor("ProductAttr").empty());
    EXPECT_EQ(item->contactButtons().size(), 3u);
    const double V = item->view()->frame().size.height;
    EXPECT_DOUBLE_EQ(item->growingTextView()->frame().origin.y, V - 40);
    EXPECT_FALSE(item->bottomView());
    ASSERT_TRUE(item->bPayImmediately());
    EXPECT_EQ(item->bPayImmediately()->superview(), item->containerView());
    screenshot("plain_item_page.png");

    // The bar's one right button opens the plain comment list.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(DetailViewController::kCommentsItemTag)));
    auto comments = top<CommentsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(comments);
    ASSERT_TRUE(waitForReplies(*comments));
    EXPECT_EQ(comments->navigationItem()->title(), "查看评论");
    EXPECT_FALSE(comments->growingTextView());
    auto getcomments = newRequestsFor("getcomments");
    ASSERT_EQ(getcomments.size(), 1u);
    EXPECT_THAT(keysOf(getcomments[0]), ElementsAre("AccountID", "keycode", "SubjectId", "page", "type"));
    EXPECT_EQ(arg(getcomments[0], "SubjectId"), ListThumbnailCell::recordText(item->detail(), "id"));
    EXPECT_EQ(arg(getcomments[0], "type"), "1");
    screenshot("plain_comments.png");

    // Back through the bar's back buttons: comments, item, shop page, then the tab with its bar.
    tapBack();
    EXPECT_EQ(top<DetailViewController>(plain_tabs::kShopsTab), item);
    tapBack();
    EXPECT_EQ(top<ShopViewController>(plain_tabs::kShopsTab), shop);
    tapBack();
    EXPECT_EQ(stack(plain_tabs::kShopsTab).size(), 1u);
    EXPECT_FALSE(tab->hidesBottomBarWhenPushed());
    EXPECT_FALSE(shell->tabBarController()->tabBar()->isHidden());
}

TEST_F(PlainCatalogueTest, ArrowsMoveTheStripByOneAndStopAtItsEnds)
{
    launchPlain();
    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForReplies(*tab));
    newRequestsFor("shopinfo");
    // The start item is 1: left goes to 0, a second left stays there and asks nothing.
    tapView(*tab->bLeft());
    ASSERT_TRUE(waitForReplies(*tab));
    EXPECT_EQ(tab->selectedIndexForHorizontedMenu(), 0);
    EXPECT_EQ(newRequestsFor("shopinfo").size(), 1u);
    tapView(*tab->bLeft());
    ASSERT_TRUE(waitForReplies(*tab));
    EXPECT_EQ(tab->selectedIndexForHorizontedMenu(), 0);
    EXPECT_TRUE(newRequestsFor("shopinfo").empty());
    for (int i = 0; i < 5; ++i) {
        tapView(*tab->bRight());
        ASSERT_TRUE(waitForReplies(*tab));
    }
    EXPECT_EQ(tab->selectedIndexForHorizontedMenu(), 3);
    EXPECT_EQ(newRequestsFor("shopinfo").size(), 3u);
}

TEST_F(PlainCatalogueTest, ShopSearchSendsTypeThreeShowsPlainRowsAndCancelBringsTheStripBack)
{
    launchPlain();
    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForReplies(*tab));
    auto search = tab->search();
    ASSERT_TRUE(search);
    // The bar is the list's header, always shown, without scopes.
    EXPECT_EQ(tab->tableView()->tableHeaderView(), search->searchBar()->superview());
    EXPECT_TRUE(search->searchBar()->scopeButtonTitles().empty());

    tapView(*search->searchBar()->searchField());
    EXPECT_EQ(search->searchState(), ListSearch::kHistory);
    driver.advance(0.5);
    EXPECT_EQ(tab->tableView()->frame().origin.y, 0);
    EXPECT_EQ(tab->horizontedMenu()->alpha(), 0);
    EXPECT_FALSE(tab->bLeft()->isUserInteractionEnabled());

    searchFor(*search->searchBar()->searchField(), "茶");
    ASSERT_TRUE(waitForReplies(*tab));
    auto searchs = newRequestsFor("searchs");
    ASSERT_EQ(searchs.size(), 1u);
    EXPECT_EQ(arg(searchs[0], "type"), "3");
    EXPECT_EQ(arg(searchs[0], "keyword"), "茶");
    ASSERT_EQ(search->searchState(), ListSearch::kResults);
    ASSERT_FALSE(search->dataSourceForSearching().empty());
    auto results = search->resultsTable();
    auto row = std::dynamic_pointer_cast<ShopCell>(
        results->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->frame().size.height, 95);
    // The keyword is remembered as a shop keyword.
    EXPECT_TRUE(std::filesystem::exists(others() + "/keywords/茶.ks"));

    // A result opens the plain shop page; back again, the tab bar returns.
    tapView(*row);
    auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->shop()["shopId"], search->dataSourceForSearching()[0]["shopId"]);
    ASSERT_TRUE(waitForReplies(*shop));
    tapBack();
    EXPECT_FALSE(tab->hidesBottomBarWhenPushed());

    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(0.5);
    EXPECT_EQ(search->searchState(), ListSearch::kList);
    EXPECT_EQ(search->searchBar()->text(), "");
    EXPECT_EQ(tab->tableView()->frame().origin.y, 40);
    EXPECT_EQ(tab->horizontedMenu()->alpha(), 1);
    EXPECT_TRUE(tab->bRight()->isUserInteractionEnabled());
    EXPECT_EQ(tab->bRight()->alpha(), 1);
}

// While the search is open its own table lies over the list: the history, and a keyword that
// finds nothing, show no shop rows of the list beneath them, which would read as results.
TEST_F(PlainCatalogueTest, ASearchThatFindsNothingShowsOnlyItsLabel)
{
    launchPlain();
    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForReplies(*tab));
    const auto shownShopRows = [&] { return driver.findAll(host::ViewQuery::ofClass("ShopCell")).size(); };
    ASSERT_GT(shownShopRows(), 0u);
    auto search = tab->search();
    ASSERT_TRUE(search);

    tapView(*search->searchBar()->searchField());
    driver.advance(0.5);
    EXPECT_EQ(search->searchState(), ListSearch::kHistory);
    EXPECT_EQ(shownShopRows(), 0u);

    searchFor(*search->searchBar()->searchField(), "没有这种茶");
    ASSERT_TRUE(waitForReplies(*tab));
    ASSERT_EQ(search->searchState(), ListSearch::kResults);
    ASSERT_TRUE(search->dataSourceForSearching().empty());
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("没有搜索结果")));
    EXPECT_EQ(shownShopRows(), 0u);
    screenshot("plain_shops_search_nothing_found.png");

    // Cancel brings the list's rows back.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(0.5);
    EXPECT_EQ(search->searchState(), ListSearch::kList);
    EXPECT_GT(shownShopRows(), 0u);
    EXPECT_FALSE(driver.find(host::ViewQuery::withText("没有搜索结果")));
}

TEST_F(PlainCatalogueTest, EveryFailedOrRefusedPageOfTheShopsTabItsSearchAndAShopPageIsSaidAndAskedAgain)
{
    launchPlain();
    selectTab(plain_tabs::kShopsTab);
    auto tab = tabRoot<ShopsViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForReplies(*tab));
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    const paged_list::List shops{"shopinfo", [tab] { return tab.get(); }, [tab] { return tab->tableView().get(); },
                                 [tab] { return std::size_t(tab->dataSourceForShops().size()); }};
    for (auto fault : paged_list::everyFault())
        walker.prove(shops, fault, "recovery_plain_shops_" + paged_list::nameOf(fault) + ".png");

    // A shop's page and its products (no sample shop has more than a page of them).
    ASSERT_TRUE(tapRow(*tab->tableView(), 0));
    auto shop = top<ShopViewController>(plain_tabs::kShopsTab);
    ASSERT_TRUE(shop);
    ASSERT_TRUE(waitForReplies(*shop));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("我的产品")));
    ASSERT_TRUE(waitForReplies(*shop));
    paged_list::List products{"gqlist", [shop] { return shop.get(); }, [shop] { return shop->tableView().get(); },
                              [shop] { return std::size_t(shop->dataSource().size()); }};
    products.onePage = true;
    for (auto fault : paged_list::everyFault())
        walker.prove(products, fault, "recovery_plain_shop_products_" + paged_list::nameOf(fault) + ".png");
    tapBack();

    // The tab's search.
    auto field = tab->search()->searchBar()->searchField();
    searchFor(*field, "茶");
    ASSERT_TRUE(waitForReplies(*tab));
    const paged_list::Search search{[tab] { return tab.get(); }, [tab] { return tab->search().get(); },
                                    [&] {
                                        tapView(*field);
                                        driver.type("\n");
                                    }};
    for (auto fault : paged_list::everyFault())
        walker.prove(search, fault, "recovery_plain_shops_search_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
