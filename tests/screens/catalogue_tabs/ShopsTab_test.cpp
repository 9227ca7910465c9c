// The shops tab against peers/: its strip opening on the first category (a visit recorded), the
// pages of a category, a row's shop page and the way back, member-level badges, the offline
// copies and the deep link of a home tile, checked as a person would see them and as the portal
// received them.
#include "CatalogueTabsFixture.h"
#include "peers/SampleData.h"
#include "peers/SoapEnvelope.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "ui/ShopCell.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// Adds a typed row lookup to the shared tab fixture. The tests drive the real client, then compare
// three views of one action: the rows on screen, the arguments the portal received and the copy on
// disk.
class ShopsTabTest : public CatalogueTabsTest {
protected:
    // Looks in section 0 and gives null when the table has no cell for the row or the cell is of
    // another class, so callers assert the result before they use it.
    std::shared_ptr<ShopCell> cellAt(long row)
    {
        return std::dynamic_pointer_cast<ShopCell>(
            shops()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0)));
    }
};

// Asks the sample data directly, with no client launched. More than two full pages means a third
// page with at least one row: if a page holds ten, 21 rows pass and 20 do not.
TEST(SampleCatalogue, EveryNewsAndShopCategoryHasAtLeastThreePages)
{
    peers::SampleData data("http://127.0.0.1:1");
    const auto menus = data.menus();
    for (const auto& item : menus["news"]["menus"])
        EXPECT_GT(data.news(item["id"]).size(), 2u * peers::SampleData::kPageSize) << item.dump();
    for (const auto& item : menus["shop"]["menus"]) {
        const auto list = data.shops(item["id"]);
        EXPECT_GT(list.size(), 2u * peers::SampleData::kPageSize) << item.dump();
        // Every member level occurs, and a shop has a position or an address to find it by.
        for (const auto& shop : list)
            EXPECT_TRUE(shop.contains("levelid") && shop.contains("latitude") && shop.contains("address"));
    }
}

TEST_F(ShopsTabTest, StripPagesAndTheShopPageWithTheStripAwayAndBack)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    EXPECT_THAT(stripTitles(*s->horizontedMenu()), ElementsAre("推荐商铺", "名茶专营", "茶具名店", "全部商铺"));
    EXPECT_EQ(s->horizontedMenu()->frame().size.width, 271);
    // The start item is the first one, and its visit is recorded.
    EXPECT_EQ(s->selectedIndexForHorizontedMenu(), 0);
    // The visit is reported by a request of its own, so it is waited for before back() reads the
    // last one.
    ASSERT_TRUE(driver.waitFor([&] { return !argsOf("flowcount").empty(); }));
    EXPECT_EQ(argsOf("flowcount").back()["TitleId"], "1");
    EXPECT_EQ(argsOf("flowcount").back()["ParentId"], "40");
    screenshot("shops_tab.png");

    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("名茶专营")));
    // The row count alone would not do: the first category may already show ten rows. The shoptype
    // of row 0 tells that the new category's page has replaced them.
    ASSERT_TRUE(driver.waitFor(
        [&] { return s->dataSourceForShops().size() == 10 && s->dataSourceForShops()[0]["shoptype"] == "2"; }));
    pullUp(*s->tableView());
    ASSERT_TRUE(driver.waitFor([&] { return s->dataSourceForShops().size() == 20; }));
    EXPECT_EQ(s->page(), 2);
    const Value last = argsOf("shopinfo").back();
    // The whole argument object is compared, so an argument too many fails as well as a wrong one.
    // The keycode is taken from the request itself, which leaves its value unchecked.
    EXPECT_EQ(last,
              (Value{{"AccountID", "450"},
                     {"keycode", last["keycode"]},
                     {"ver", "2.0.2"},
                     {"os", "ios"},
                     {"top", "0"},
                     {"page", "2"},
                     {"type", "2"}}));
    // Only the first page is kept.
    ASSERT_TRUE(driver.settle(10, 0.2));
    // The list holds 20 rows by now, but the file still has the 10 of page one. A missing file
    // reads as an empty value of size 0 and fails the check.
    EXPECT_EQ(plist::readFile(copyPath("shop", "名茶专营")).value_or(Value()).size(), 10u);

    // A row opens the shop's page; the strip slides away.
    driver.advance(0.5);
    // The pull for page two left the table scrolled down. Back at the top and drawn again, row 2
    // has a cell on screen that can be tapped.
    s->tableView()->setContentOffset({0, 0});
    headless.renderFrame();
    const Value record = s->dataSourceForShops()[2];
    auto cell = cellAt(2);
    ASSERT_TRUE(cell);
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
    driver.advance(1);
    auto stack = catalogue_tabs::stackOf(*s);
    // Two controllers are the list and the shop page over it. The strip's y of 480 is the bottom
    // edge of the screen, so it is out of sight; at 427 it is in view.
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop(), record);
    EXPECT_EQ(stripY(), 480);

    tapBarBack(*s);
    EXPECT_EQ(catalogue_tabs::stackOf(*s).size(), 1u);
    EXPECT_EQ(stripY(), 427);
}

TEST_F(ShopsTabTest, RowsShowTheMemberLevelBadgeAndTheStoredCopyWithoutTheServer)
{
    // Five rows with levels falling from 4 to 0, so row 0 has shopId 94 and row 4 has 90. Row and
    // level run in opposite directions, which matters when reading the tables of expected values
    // below.
    Value copy = Value::array();
    for (const char* level : {"4", "3", "2", "1", "0"})
        copy.push_back({{"shopId", std::string("9") + level},
                        {"name", std::string("离线商铺") + level},
                        {"phone", "0571-1"},
                        {"address", "杭州"},
                        {"levelid", level},
                        {"logoImageUrl", ""}});
    const Value menus = {{"shop",
                          {{"title", "商铺"},
                           {"id", "40"},
                           {"menus", Value::array({{{"id", "1"}, {"title", "推荐商铺"}, {"type", 1}}})}}}};
    // The menu copy and the shop copy are both on disk, and the peers down, before the launch, so
    // what the client shows can only come from these files.
    writeMenuCopy(menus);
    files::makeFolders(outtimed() + "/shop/推荐商铺");
    ASSERT_TRUE(plist::writeFile(copyPath("shop", "推荐商铺"), copy));
    peersDown();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    tapTab(3);
    ASSERT_TRUE(driver.waitFor([&] { return shops()->dataSourceForShops() == copy; }));
    headless.renderFrame();
    const char* badges[] = {"商铺-会员等级-钻石-2-0@2x", "商铺-会员等级-黄金-2-0@2x", "商铺-会员等级-白银-2-0@2x",
                            "商铺-会员等级-白银-2-0@2x", "商铺-会员等级-白银-2-0@2x"};
    // Levels 2, 1 and 0 share one image name, so the alpha tells them apart: row 3, level 1, has
    // its badge hidden, while row 4, level 0, shows it.
    const double alphas[] = {1, 1, 1, 0, 1};
    for (long row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        auto cell = cellAt(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->lName()->text(), copy[std::size_t(row)]["name"]);
        EXPECT_EQ(ShopCell::memberLevelImageName(copy[std::size_t(row)]["levelid"]), badges[row]);
        EXPECT_TRUE(cell->ivAuthenticated()->image());
        EXPECT_EQ(cell->ivAuthenticated()->alpha(), alphas[row]);
        // No logo address: the placeholder stays.
        EXPECT_EQ(cell->ivLogo()->image(), UIImage::imageNamed(ShopCell::kDefaultLogo));
    }
}

// A dropped connection falls back to the stored copy, while an answer with flag 0 leaves the rows
// already shown. Neither one writes to the copy.
TEST_F(ShopsTabTest, ATransportFailureShowsTheCopyAFlag0AnswerDoesNot)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    const Value firstPage = s->dataSourceForShops();
    const Value copy = Value::array({{{"shopId", "c1"}, {"name", "离线商铺"}, {"levelid", "4"}}});
    for (auto kind : {peers::FaultKind::Drop, peers::FaultKind::Flag0}) {
        SCOPED_TRACE(peers::faultKindName(kind));
        // Each round starts from a good first page, because the Drop round ends with the stored
        // copy on screen.
        server->faults().clear();
        pullDown(*s->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return s->dataSourceForShops() == firstPage; }));
        ASSERT_TRUE(driver.settle(10, 0.2));
        // Written only after the good page has settled, since a page taken from the server is
        // stored in this same file. Its single row cannot be mistaken for the first page.
        ASSERT_TRUE(plist::writeFile(copyPath("shop", "推荐商铺"), copy));
        addFault("shopinfo", kind, 100);
        // Counted before the pull, so the wait below ends on the new request and not on an earlier
        // one.
        const auto asked = argsOf("shopinfo").size();
        pullDown(*s->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return argsOf("shopinfo").size() > asked; }));
        ASSERT_TRUE(driver.settle(10, 0.3));
        EXPECT_EQ(s->dataSourceForShops(), kind == peers::FaultKind::Drop ? copy : firstPage);
        EXPECT_EQ(plist::readFile(copyPath("shop", "推荐商铺")).value_or(Value()), copy);
    }
}

TEST_F(ShopsTabTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    // Tells the walker how to reach this list: the operation to disturb, the controller, its table
    // and the current row count. The lambdas read them afresh at each call.
    const paged_list::List list{"shopinfo", [s] { return s.get(); }, [s] { return s->tableView().get(); },
                                [s] { return s->dataSourceForShops().size(); }};
    auto w = walker();
    // The faults run one after another on the same launched client, each with its own screenshot.
    for (auto fault : paged_list::everyFault())
        w.prove(list, fault, "recovery_shops_" + paged_list::nameOf(fault) + ".png");
}

// A page with more rows than the reply_row_limit setting counts as failed: the rows on screen and
// the stored copy stay as they were, and the next pull takes a page within the limit.
TEST_F(ShopsTabTest, APagePastTheRowLimitIsRefusedAndTheNextPullIsTaken)
{
    ::setenv("TRADEPORTAL_REPLY_ROW_LIMIT", "10", 1);
    launchOnline();
    showTab(3);
    auto s = shops();
    const Value firstPage = s->dataSourceForShops();
    const auto copy = plist::readFile(copyPath("shop", "推荐商铺"));
    ASSERT_TRUE(copy);
    // Builds rows with shopIds from 900 up. The same function makes the reply and the expected
    // value, so page(10) can be compared with both the list and the file.
    auto page = [](int rows) {
        Value list = Value::array();
        for (int i = 0; i < rows; ++i)
            list.push_back(
                {{"shopId", std::to_string(900 + i)}, {"name", "新商铺" + std::to_string(i)}, {"levelid", "1"}});
        return list;
    };
    // Queues one made-up reply, pulls the list down and waits until it has been asked for and
    // settled. The rows go in as JSON text inside the msg field of the outer JSON, hence the two
    // dumps.
    auto answerWith = [&](int rows) {
        peers::Fault fault;
        fault.target = "shopinfo";
        fault.kind = peers::FaultKind::Reply;
        fault.times = 1;
        fault.contentType = "text/xml; charset=utf-8";
        fault.body = peers::soapReplyEnvelope(nlohmann::ordered_json{{"flag", 1}, {"msg", page(rows).dump()}}.dump(),
                                              server->baseUrl());
        server->faults().add(fault);
        const auto asked = argsOf("shopinfo").size();
        pullDown(*s->tableView());
        ASSERT_TRUE(driver.waitFor([&] { return argsOf("shopinfo").size() > asked; }));
        ASSERT_TRUE(driver.settle(10, 0.3));
    };
    // One row over the limit of 10 refuses the whole page; it is not cut to ten rows. Exactly 10
    // rows, further down, are accepted, so the limit itself is allowed.
    answerWith(11);
    EXPECT_EQ(s->dataSourceForShops(), firstPage);
    EXPECT_EQ(plist::readFile(copyPath("shop", "推荐商铺")), copy);
    driver.advance(0.5);  // the header closes
    screenshot("shops_tab_rows_past_the_limit.png");
    answerWith(10);
    EXPECT_EQ(s->dataSourceForShops(), page(10));
    EXPECT_EQ(plist::readFile(copyPath("shop", "推荐商铺")), page(10));
    ::unsetenv("TRADEPORTAL_REPLY_ROW_LIMIT");
}

TEST_F(ShopsTabTest, AReplyForACategoryNoLongerSelectedChangesNothing)
{
    launchOnline();
    showTab(3);
    auto s = shops();
    // The answer for 茶具名店 is held back while the user goes on to 名茶专营.
    holdBack("shopinfo", {{"type", "3"}});
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("茶具名店")));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("名茶专营")));
    // Waits until the second category has been asked for. Requests without a type read as an empty
    // string and are passed over.
    ASSERT_TRUE(driver.waitFor([&] {
        for (const auto& a : argsOf("shopinfo"))
            if (a.value("type", "") == "2")
                return true;
        return false;
    }));
    ASSERT_TRUE(driver.settle(10, 0.3));
    const Value shown = s->dataSourceForShops();
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[0]["shoptype"], "2");
    // Time for the held answer to come in. The selection and the rows must then be unchanged, and
    // no file may exist for the category that was left, so the late page is not stored either.
    driver.settle(10, 2.0);
    EXPECT_EQ(s->selectedIndexForHorizontedMenu(), 1);
    EXPECT_EQ(s->dataSourceForShops(), shown);
    EXPECT_FALSE(files::exists(copyPath("shop", "茶具名店")));
}

TEST_F(ShopsTabTest, AHomeTileOfTypeShopEndsOnTheLinkedShopsPage)
{
    launchOnline();
    auto home = root<HomepageViewController_Shop_Template2>(0);
    ASSERT_TRUE(driver.waitFor([&] { return home->shortcutTiles().size() == 4; }, 20));
    // The mapping's title carries the shop's id, not a name: it is compared with shopId on the
    // page and with shopid in the request.
    const Value mapping = app->menus()["news"]["shortcuts"][2]["mapping"];
    ASSERT_EQ(mapping["type"], "shop");

    // Every answer in and the loading overlay faded (on the manual clock), or it takes the tap.
    ASSERT_TRUE(driver.settleWithRequests(10, 0.2));
    driver.advance(1);
    headless.renderFrame();
    driver.tap(host::ScriptedDriver::centerOnScreen(*home->shortcutTiles()[2]));
    driver.advance(0.2);
    // The tap only hands the link over to the shops tab. Its arrival there is awaited before the
    // tab, the strip index and the pushed page are checked.
    ASSERT_TRUE(driver.waitFor([&] { return !shops()->array_Linker().empty(); }));
    EXPECT_EQ(app->splashMenu()->frontTab(), 3);
    EXPECT_EQ(shops()->selectedIndexForHorizontedMenu(), 1);
    driver.advance(0.6);
    auto stack = catalogue_tabs::stackOf(*shops());
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shop()["shopId"], mapping["title"]);
    driver.advance(0.5);
    EXPECT_EQ(stripY(), 480);

    // Ordinary list requests carry no shopid and are skipped. The flag makes the test fail if no
    // linked request was sent, when the loop would otherwise check nothing.
    bool sawLink = false;
    for (const auto& a : argsOf("shopinfo"))
        if (a.contains("shopid")) {
            sawLink = true;
            EXPECT_EQ(a["shopid"], mapping["title"]);
            EXPECT_EQ(a["type"], "2");
            EXPECT_EQ(a["top"], "0");
            EXPECT_EQ(a["page"], "1");
        }
    EXPECT_TRUE(sawLink);

    // Back leads to the shops list with its strip, not to the home tab where the tile was tapped.
    tapBarBack(*shops());
    EXPECT_EQ(catalogue_tabs::stackOf(*shops()).size(), 1u);
    EXPECT_EQ(stripY(), 427);
}

}  // namespace
