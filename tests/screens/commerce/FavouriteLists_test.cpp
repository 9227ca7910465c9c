// The member's demand and news favourites and the deleting of orders, in the whole client against
// peers/: the rows the portal lists, the item page each row opens (and the way back), and deletes
// by a swipe that succeed (the row goes, the portal forgets it) or fail (the row stays, and so does
// the portal's record). What the portal received is read from its own request log.
#include "peers/PortalStore.h"
#include "platform/uikit/UITableViewCell.h"
#include "screens/commerce/FavorateViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "tests/screens/member/MemberListsFixture.h"
#include "ui/HomepageCell.h"
#include "ui/KXImageLoadingOperation.h"

#include <gtest/gtest.h>

namespace {

class FavouriteListsTest : public MemberListsTest {
protected:
    // The demand favourites have no row of their own in the member centre; the list is pushed
    // the way the centre pushes its lists, and is used from there on as a person does.
    std::shared_ptr<Lists> openDemandFavourites()
    {
        const auto before = requestsFor("showcollection").size();
        auto list = alloc<Lists>();
        list->initWithUserId_favorateType(member, Lists::kDemands);
        moreNav()->pushViewController_animated(list, true);
        awaitFirstAnswer("showcollection", before);
        return list;
    }

    // The first row opens the item page of its record with `type`; the back button returns.
    void expectFirstRowOpens(const std::shared_ptr<Lists>& list, int type)
    {
        const Value record = list->dataSource()[0];
        tapRow(*list, {0, 0});
        auto page = topAs<DetailViewController_Shop>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->type(), type);
        EXPECT_EQ(page->detail()["id"], record["id"]);
        tapBack();
        EXPECT_EQ(top(), list);
    }
};

TEST_F(FavouriteListsTest, NewsFavouritesShowTheirRowsAndOpenTheNewsPage)
{
    auto list = openList("资讯收藏", "showcollection");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type(), Lists::kNews);
    EXPECT_EQ(list->title(), "资讯收藏");
    const auto asked = requestsFor("showcollection").back().args;
    EXPECT_EQ(asked["CuserId"], member);
    EXPECT_EQ(asked["Type"], 3);
    EXPECT_EQ(asked["page"], "1");

    const auto stored = server->store().favourites(member, Lists::kNews);
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(rows(*list), long(stored.size()));
    EXPECT_EQ(list->dataSource()[0]["id"].get<std::string>(), stored[0]);
    auto cell = std::dynamic_pointer_cast<HomepageCell>(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lTitle()->text(), list->dataSource()[0]["title"].get<std::string>());
    driver.waitFor([] { return KXImageLoadingOperation::loadsInFlight() == 0; }, 20);
    driver.advance(0.5);
    screenshot("favourites_news.png");

    expectFirstRowOpens(list, DetailTypeNews);
}

TEST_F(FavouriteListsTest, DemandFavouritesShowTheirRowsOpenTheDemandPageAndDelete)
{
    auto list = openDemandFavourites();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "求购收藏");
    EXPECT_EQ(requestsFor("showcollection").back().args["Type"], 2);
    const auto stored = server->store().favourites(member, Lists::kDemands);
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(rows(*list), long(stored.size()));
    const Value record = list->dataSource()[0];
    EXPECT_EQ(record["id"].get<std::string>(), stored[0]);
    auto cell = list->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), record["title"].get<std::string>());
    // The portal's description carries an entity; the row shows it decoded, as the page does.
    std::string description = record["description"].get<std::string>();
    ASSERT_NE(description.find("&nbsp;"), std::string::npos);
    description.replace(description.find("&nbsp;"), 6, " ");
    EXPECT_EQ(cell->detailTextLabel()->text(), description);
    screenshot("favourites_demands.png");

    expectFirstRowOpens(list, DetailTypeDemand);

    const auto tries = requestsFor("delcollection").size();
    deleteRow(*list, 0, "删除");
    ASSERT_TRUE(waitForRequests("delcollection", tries + 1));
    driver.settleWithRequests(20, 0.1);
    const auto args = requestsFor("delcollection").back().args;
    EXPECT_EQ(args["SubjectId"], record["id"]);
    EXPECT_EQ(args["Type"], "2");
    EXPECT_EQ(args["UserId"], std::to_string(member));
    EXPECT_EQ(rows(*list), long(stored.size()) - 1);
    EXPECT_EQ(server->store().favourites(member, Lists::kDemands).size(), stored.size() - 1);
}

TEST_F(FavouriteListsTest, AnOrderIsDeletedByItsIdAndAFailedDeleteKeepsIt)
{
    auto list = openList("我的订单", "OrderLists");
    ASSERT_TRUE(list);
    const long before = rows(*list);
    ASSERT_GE(before, 2);
    const auto stored = server->store().orders(member, false).size();
    ASSERT_EQ(std::size_t(before), stored);

    // The connection closes before the portal acts (every try of it): the row and the order stay.
    addFault("DelOrder", peers::FaultKind::Drop, 5);
    const Value first = list->dataSource()[0];
    deleteRow(*list, 0, "取消");
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*list) == "提交失败"; }));
    EXPECT_EQ(rows(*list), before);
    EXPECT_EQ(list->dataSource()[0], first);
    EXPECT_EQ(server->store().orders(member, false).size(), stored);
    server->faults().clear();
    driver.advance(3);

    // The second row this time: the request names that order, and only that row goes.
    const Value second = list->dataSource()[1];
    const auto tries = requestsFor("DelOrder").size();
    deleteRow(*list, 1, "取消");
    ASSERT_TRUE(waitForRequests("DelOrder", tries + 1));
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*list) == "提交成功"; }));
    const auto args = requestsFor("DelOrder").back().args;
    EXPECT_EQ(args["orderid"], Value::array({second["orderid"]}));
    EXPECT_EQ(args["UserId"], std::to_string(member));
    EXPECT_EQ(rows(*list), before - 1);
    EXPECT_EQ(list->dataSource()[0], first);
    EXPECT_NE(list->dataSource()[1], second);
    EXPECT_EQ(server->store().orders(member, false).size(), stored - 1);
}

}  // namespace
