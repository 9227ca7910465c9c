// One request per tap on every button that changes something the portal keeps: the favourite
// buttons of the item and shop pages of both families, the deletes of the member's lists, the
// log-in and registration, and the feedback form. Each button is tapped as a person does, and
// what the portal received is counted in peers' log: a request dropped on its way is said and the
// button takes the next tap; while a request is held a second tap sends nothing, and the held
// request, once answered, has done its work once.
#include "MemberFixture.h"

#include "peers/PortalStore.h"
#include "peers/SampleData.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/commerce/FavorateViewController.h"
#include "screens/member/SuggestViewController_Shop.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/ShopViewController.h"
#include "ui/KXGrowingTextView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using ::testing::ElementsAre;

constexpr long long kDemoMember = 1;

class SendOnceTest;

// The screen a case opens, and one tap on its button as a person makes it (a tap that finds no
// button to tap does nothing).
struct Tapping {
    std::function<void()> tap;
    // True once the held request has done its work.
    std::function<bool()> done;
};

struct Case {
    const char* name;
    const char* operate;
    std::function<Tapping(SendOnceTest&)> open;
};

class SendOnceTest : public MemberTest, public ::testing::WithParamInterface<Case> {
public:
    // For the cases' openers.
    using AppShellTest::app;
    using AppShellTest::driver;
    using AppShellTest::server;
    using MemberTest::openEntry;
    using MemberTest::openMemberCentre;
    using MemberTest::tapTag;
    using MemberTest::topAs;
    using MemberTest::typeInto;

    void SetUp() override
    {
        UIKeyboard::sharedKeyboard().resetForTesting();
        launchOnMoreTab();
        sample = std::make_unique<peers::SampleData>(server->baseUrl());
    }

    void logInDemoMember() { app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}}); }
    // Pushes a page over the More tab as its grid does: the navigation strip slides away.
    void push(const std::shared_ptr<KXViewController>& page)
    {
        page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(more()));
        moreNav()->pushViewController_animated(page, true);
        more()->setBarHided(true);
        driver.advance(1);
        driver.settleWithRequests(20, 0.1);
        driver.advance(1);
    }
    void tapOn(const std::shared_ptr<UIView>& view)
    {
        ASSERT_TRUE(view);
        driver.tap(host::ScriptedDriver::centerOnScreen(*view));
    }

    // A product the demo member has not kept, as the lists deliver it.
    Value freshProduct()
    {
        const auto kept = server->store().favourites(kDemoMember, 1);
        for (const auto& item : sample->searchProducts(""))
            if (std::find(kept.begin(), kept.end(), item["id"].get<std::string>()) == kept.end())
                return Value::parse(item.dump());
        return Value::object();
    }
    Value freshShop()
    {
        const auto kept = server->store().favourites(kDemoMember, 4);
        for (const auto& shop : sample->shops(""))
            if (std::find(kept.begin(), kept.end(), shop["shopId"].get<std::string>()) == kept.end())
                return Value::parse(shop.dump());
        return Value::object();
    }
    std::function<bool()> keptOneMore(int type)
    {
        const auto before = server->store().favourites(kDemoMember, type).size();
        return [this, type, before] { return server->store().favourites(kDemoMember, type).size() == before + 1; };
    }

    template <class Page> std::shared_ptr<Page> itemPage(const Value& item)
    {
        auto page = alloc<Page>();
        page->initWithType_detail(DetailTypeProduct, item);
        push(page);
        return page;
    }
    template <class Page> std::shared_ptr<Page> shopPage(const Value& shop)
    {
        auto page = alloc<Page>();
        page->initWithShop(shop);
        push(page);
        return page;
    }

    // A member list opened from the member centre's rows after a log-in by the form.
    std::shared_ptr<FavorateViewController_Shop> memberList(const char* caption, const char* operate)
    {
        auto centre = openMemberCentre();
        if (!centre)
            return nullptr;
        logIn(centre, "13800138000", "demo123456");
        driver.advance(2.5);
        const auto before = requestsFor(operate).size();
        if (!driver.tap(host::ViewQuery::withText(caption)))
            return nullptr;
        driver.advance(1);
        waitForRequests(operate, before + 1);
        driver.settleWithRequests(20, 0.1);
        driver.advance(1);
        return topAs<FavorateViewController_Shop>();
    }
    // Swipes the row sideways and taps its delete button when the row offers one.
    void swipeAndDelete(UITableView& table, const NSIndexPath& path)
    {
        auto cell = table.cellForRowAtIndexPath(path);
        if (!cell)
            return;
        const CGRect f = cell->convertRect_toView(cell->bounds(), nullptr);
        host::ScriptedDriver::DragOptions options;
        options.steps = 5;
        options.seconds = 0.1;
        driver.drag({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, -80, 0, options);
        if (auto button = cell->deleteConfirmationButton())
            driver.tap(host::ScriptedDriver::centerOnScreen(*button));
    }
    Tapping deleting(const std::shared_ptr<FavorateViewController_Shop>& list, long section = 0)
    {
        if (!list)
            return {};
        const long rowsBefore = list->tableView_numberOfRowsInSection(list->tableView().get(), section);
        const long groupsBefore = list->numberOfSectionsInTableView(list->tableView().get());
        return {[this, list, section] {
                    swipeAndDelete(*list->tableView(), {section, 0});
                },
                [list, section, rowsBefore, groupsBefore] {
                    return list->numberOfSectionsInTableView(list->tableView().get()) < groupsBefore ||
                        list->tableView_numberOfRowsInSection(list->tableView().get(), section) < rowsBefore;
                }};
    }

    std::unique_ptr<peers::SampleData> sample;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"ItemPageFavourite", "collection",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         auto page = t.itemPage<DetailViewController_Shop>(t.freshProduct());
         return {[&t] { t.driver.tap(host::ViewQuery::withTag(DetailViewController_Shop::kFavouriteButtonTag)); },
                 t.keptOneMore(1)};
     }},
    {"PlainItemPageFavourite", "collection",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         auto page = t.itemPage<DetailViewController>(t.freshProduct());
         return {[&t, page] { t.tapOn(page->growingTextView()->viewWithTag(KXGrowingTextView::kFavorateButtonTag)); },
                 t.keptOneMore(1)};
     }},
    {"ShopPageFavourite", "collection",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         auto page = t.shopPage<ShopViewController_Shop>(t.freshShop());
         return {[&t, page] { t.tapOn(page->favorateButton()); }, t.keptOneMore(4)};
     }},
    {"PlainShopPageFavourite", "collection",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         auto page = t.shopPage<ShopViewController>(t.freshShop());
         return {[&t, page] { t.tapOn(page->favorateButton()); }, t.keptOneMore(4)};
     }},
    {"FavouriteDeleted", "delcollection",
     [](SendOnceTest& t) { return t.deleting(t.memberList("产品收藏", "showcollection")); }},
    {"OrderDeleted", "DelOrder", [](SendOnceTest& t) { return t.deleting(t.memberList("我的订单", "OrderLists")); }},
    {"CartRowDeleted", "DelShopCar",
     [](SendOnceTest& t) { return t.deleting(t.memberList("购物车", "ShopCarList"), 1); }},
    {"PlainFavouriteDeleted", "delcollection",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         auto list = alloc<FavorateViewController>();
         list->initWithUserId_favorateType(kDemoMember, FavorateViewController_Shop::kShops);
         t.push(list);
         return t.deleting(list);
     }},
    {"LogIn", "chklogin",
     [](SendOnceTest& t) -> Tapping {
         auto centre = t.openMemberCentre();
         if (!centre)
             return {};
         t.typeInto(centre->tfAccount(), "13800138000");
         t.typeInto(centre->tfPassword(), "demo123456");
         return {[&t] { t.driver.tap(host::ViewQuery::withTag(UserViewController_Shop::kTagLogin)); },
                 [&t] { return t.app->userId() == kDemoMember; }};
     }},
    {"Registration", "register",
     [](SendOnceTest& t) -> Tapping {
         auto centre = t.openMemberCentre();
         if (!centre)
             return {};
         t.tapTag(UserViewController_Shop::kTagToggle);
         t.typeInto(centre->tfAccount(), "13912345678");
         t.typeInto(centre->tfPassword(), "tea-pass-1");
         t.typeInto(centre->tfEnsuringPassword(), "tea-pass-1");
         return {[&t] { t.driver.tap(host::ViewQuery::withTag(UserViewController_Shop::kTagLogin)); },
                 [&t] { return t.server->store().checkLogin("13912345678", "tea-pass-1").has_value(); }};
     }},
    {"Feedback", "submitcomments",
     [](SendOnceTest& t) -> Tapping {
         t.logInDemoMember();
         t.openEntry(MoreViewController_Shop::kFeedback);
         auto form = t.topAs<SuggestViewController_Shop>();
         if (!form)
             return {};
         t.driver.type("希望能增加普洱茶的分类。");
         auto send = form->navigationItem()->rightBarButtonItem()->customView();
         return {[&t, send] { t.tapOn(send); }, [&t] { return t.server->store().events("feedback").size() == 1; }};
     }},
};

TEST_P(SendOnceTest, OneRequestPerTapWhetherTheRequestIsDroppedOrHeld)
{
    const Case& c = GetParam();
    Tapping screen = c.open(*this);
    ASSERT_TRUE(screen.tap) << "the screen did not open";
    const auto before = requestsFor(c.operate).size();
    auto sent = [&] { return requestsFor(c.operate).size() - before; };

    // Dropped on its way: one request, and the failure leaves the button live for the next tap.
    addFault(c.operate, peers::FaultKind::Drop);
    screen.tap();
    ASSERT_TRUE(waitForRequests(c.operate, before + 1));
    driver.settleWithRequests(20, 0.1);
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(screen.done());
    dismissAlerts();
    driver.advance(3);

    // Held: the second tap sends nothing; answered, the one request has done its work once.
    addFault(c.operate, peers::FaultKind::Stall);
    screen.tap();
    ASSERT_TRUE(waitForRequests(c.operate, before + 2)) << "the button took no tap after the failure";
    driver.advance(0.5);
    screen.tap();
    driver.advance(0.5);
    EXPECT_EQ(sent(), 2u);
    screenshot(std::string("send_once_") + c.name + ".png");
    server->releaseStalled();
    driver.settleWithRequests(20, 0.1);
    driver.advance(0.5);
    EXPECT_EQ(sent(), 2u);
    EXPECT_TRUE(screen.done());
}

INSTANTIATE_TEST_SUITE_P(EveryButtonThatChangesSomething, SendOnceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
