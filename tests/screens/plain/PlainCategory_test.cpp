// The plain shell's category tab against peers/: the title and strip with arrows, the 95-point
// plain rows, a row's grid on its light ground without a frame, a grid entry's plain supply and
// demand list with its fixed product search, its offline copy under "求购", and a row's plain item
// page.
#include "PlainFixture.h"
#include "tests/app/PagedListRecovery.h"

#include "screens/catalogue/CategoryViewController.h"
#include "screens/catalogue/SupplyDemandViewController.h"
#include "screens/pages/DetailViewController.h"
#include "ui/ProductCell.h"

#include <gmock/gmock.h>

namespace {

class PlainCategoryTest : public PlainCatalogueTest {
protected:
    std::shared_ptr<CategoryViewController> openTab()
    {
        launchPlain();
        selectTab(plain_tabs::kCategoryTab);
        return tabRoot<CategoryViewController>(plain_tabs::kCategoryTab);
    }
    std::shared_ptr<CategoryCell> cell(CategoryViewController& tab, long row)
    {
        return std::dynamic_pointer_cast<CategoryCell>(
            tab.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0)));
    }
    std::shared_ptr<SupplyDemandViewController> list()
    {
        return top<SupplyDemandViewController>(plain_tabs::kCategoryTab);
    }
};

TEST_F(PlainCategoryTest, RowsGridListAndItemPage)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    // The bar reads the section's title; the strip lies in the view between the arrows.
    EXPECT_EQ(tab->navigationItem()->title(), "供求");
    EXPECT_EQ(tab->navigationItem()->titleView(), nullptr);
    EXPECT_EQ(tab->titleStrip()->superview(), tab->view());
    EXPECT_EQ(tab->titleStrip()->frame().size.height, 40);
    EXPECT_EQ(tab->tableView()->frame().origin.y, 40);
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 5);
    ASSERT_TRUE(cell(*tab, 0));
    EXPECT_EQ(cell(*tab, 0)->frame().size.height, 95);

    // The right arrow moves on, the left one back; at the first item it stays.
    tapView(*tab->bRight());
    EXPECT_EQ(tab->selectedIndex(), 1);
    EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 3);
    tapView(*tab->bLeft());
    tapView(*tab->bLeft());
    EXPECT_EQ(tab->selectedIndex(), 0);

    // A row with children opens its grid under the 95-point row, on RGB 244, with no frame.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("绿茶")));
    driver.advance(0.5);
    ASSERT_TRUE(tab->lastSelect());
    auto open = cell(*tab, 0);
    ASSERT_TRUE(open);
    auto grid = open->level3CategoryView();
    EXPECT_EQ(grid->frame().origin.y, 95);
    EXPECT_GT(grid->frame().size.height, 0);
    EXPECT_TRUE(grid->backgroundColor() ==
                UIColor::colorWithRed_green_blue_alpha(244 / 255.0, 244 / 255.0, 244 / 255.0, 1));
    EXPECT_EQ(open->selelctFrameView()->alpha(), 0);
    EXPECT_EQ(open->downArrowView()->alpha(), 0);
    screenshot("plain_category_tab.png");

    // A grid entry pushes the plain list, which asks for its first page and keeps it under "求购".
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("西湖龙井")));
    driver.advance(1);
    auto l = list();
    ASSERT_TRUE(l);
    ASSERT_TRUE(waitForReplies(*l));
    EXPECT_EQ(l->dicDataSouce()["id"], "10101");
    EXPECT_EQ(l->delegate().get(), tab.get());
    auto gqlist = newRequestsFor("gqlist");
    ASSERT_EQ(gqlist.size(), 1u);
    EXPECT_EQ(arg(gqlist[0], "stype"), "10101");
    EXPECT_EQ(arg(gqlist[0], "type"), "0");
    ASSERT_FALSE(l->dataSourceForTable().empty());
    EXPECT_EQ(l->selectedIndexForSegmentControl(), -1);
    const std::string copy = SupplyViewController_Shop::offlineCopyPath(Value("10101"), -1);
    EXPECT_NE(copy.find("/求购/"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(SupplyViewController_Shop::offlineCopyPath(Value("10101"), 0)));
    // The bar at the top, the list under it; no search button in the navigation bar.
    auto bar = l->search()->searchBar();
    EXPECT_EQ(bar->superview(), l->view());
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(l->tableView()->frame().origin.y, 44);
    EXPECT_FALSE(driver.find(host::ViewQuery::withTag(SupplyViewController_Shop::kSearchButtonTag)));
    auto row = std::dynamic_pointer_cast<ProductCell>(
        l->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->frame().size.height, 80);
    EXPECT_EQ(row->lCountOfFavorater()->text(),
              ListThumbnailCell::recordText(l->dataSourceForTable()[0], "countOfFavorater"));
    screenshot("plain_supply_list.png");

    // A row opens the plain item page with DetailType 1; the list is its delegate.
    ASSERT_TRUE(tapRow(*l->tableView(), 0));
    auto item = top<DetailViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->delegate().get(), l.get());
    EXPECT_TRUE(l->hidesBottomBarWhenPushed());
    tapBack();
    EXPECT_FALSE(l->hidesBottomBarWhenPushed());
    tapBack();
    EXPECT_EQ(stack(plain_tabs::kCategoryTab).size(), 1u);
}

TEST_F(PlainCategoryTest, ListSearchesProductsOnlyAndCancelPutsTheListBackUnderTheBar)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("普洱茶")));
    driver.advance(1);
    auto l = list();
    ASSERT_TRUE(l);
    ASSERT_TRUE(waitForReplies(*l));
    auto search = l->search();

    tapView(*search->searchBar()->searchField());
    driver.advance(0.5);
    EXPECT_EQ(search->searchState(), ListSearch::kHistory);
    EXPECT_EQ(l->tableView()->alpha(), 0);
    EXPECT_EQ(l->tableView()->frame().origin.y, 0);
    searchFor(*search->searchBar()->searchField(), "普洱");
    ASSERT_TRUE(waitForReplies(*l));
    auto searchs = newRequestsFor("searchs");
    ASSERT_EQ(searchs.size(), 1u);
    EXPECT_EQ(arg(searchs[0], "type"), "1");
    EXPECT_TRUE(std::filesystem::exists(others() + "/keywords/普洱.kp"));
    ASSERT_EQ(search->searchState(), ListSearch::kResults);
    ASSERT_FALSE(search->dataSourceForSearching().empty());
    auto result = std::dynamic_pointer_cast<ProductCell>(
        search->resultsTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frame().size.height, 80);
    EXPECT_EQ(result->lCountOfFavorater()->text(),
              ListThumbnailCell::recordText(search->dataSourceForSearching()[0], "countOfFavorater"));

    // A result opens the plain item page with DetailType 1.
    tapView(*result);
    auto item = top<DetailViewController>(plain_tabs::kCategoryTab);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    tapBack();

    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(0.5);
    EXPECT_EQ(search->searchState(), ListSearch::kList);
    EXPECT_EQ(l->tableView()->frame().origin.y, 44);
    EXPECT_EQ(l->tableView()->alpha(), 1);
    EXPECT_EQ(search->searchBar()->text(), "");
    EXPECT_EQ(search->searchBar()->frame().origin.y, 0);
}

TEST_F(PlainCategoryTest, AFailedFirstPageShowsTheCopyUnderQiugou)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    // A copy under "求购" for 普洱茶 (id 104), and a different one under "供应" that must not show
    // (written once the menus have come and the application has made its folders again).
    const std::string copy = SupplyViewController_Shop::offlineCopyPath(Value("104"), -1);
    const std::string other = SupplyViewController_Shop::offlineCopyPath(Value("104"), 0);
    for (const auto& [path, name] : {std::pair{copy, "求购的副本"}, std::pair{other, "供应的副本"}}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(plist::writeFile(path, Value::array({{{"id", "1"}, {"name", name}, {"imageUrls", ""}}})));
    }
    // (libcurl sends a request again once when a kept-alive connection drops it.)
    addFault("gqlist", peers::FaultKind::Drop, 10);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("普洱茶")));
    driver.advance(1);
    auto l = list();
    ASSERT_TRUE(l);
    ASSERT_TRUE(waitForReplies(*l));
    ASSERT_EQ(l->dataSourceForTable().size(), 1u);
    EXPECT_EQ(l->dataSourceForTable()[0]["name"], "求购的副本");
}

TEST_F(PlainCategoryTest, EveryFailedOrRefusedPageOfTheListAndItsSearchIsSaidAndAskedAgain)
{
    auto tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("普洱茶")));
    driver.advance(1);
    auto l = list();
    ASSERT_TRUE(l);
    ASSERT_TRUE(waitForReplies(*l));
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    const paged_list::List supply{"gqlist", [l] { return l.get(); }, [l] { return l->tableView().get(); },
                                  [l] { return std::size_t(l->dataSourceForTable().size()); }};
    for (auto fault : paged_list::everyFault())
        walker.prove(supply, fault, "recovery_plain_supply_" + paged_list::nameOf(fault) + ".png");

    auto field = l->search()->searchBar()->searchField();
    searchFor(*field, "普洱");
    ASSERT_TRUE(waitForReplies(*l));
    const paged_list::Search search{[l] { return l.get(); }, [l] { return l->search().get(); },
                                    [&] {
                                        tapView(*field);
                                        driver.type("\n");
                                    }};
    for (auto fault : paged_list::everyFault())
        walker.prove(search, fault, "recovery_plain_supply_search_" + paged_list::nameOf(fault) + ".png");
}

}  // namespace
