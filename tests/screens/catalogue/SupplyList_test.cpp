// The supply and demand list of one category against peers/: pages by pulling the table, the
// offline copy of the first page and when it is shown, every fault on a first and on a next page,
// and a deep-link landing that the list's going away cancels.
#include "CatalogueFixture.h"
#include "platform/foundation/Plist.h"
#include "tests/app/PagedListRecovery.h"

namespace {

class SupplyListTest : public CatalogueTest {
protected:
    // The list of 普洱茶 (25 items: pages of 10, 10 and 5).
    void openList()
    {
        ASSERT_TRUE(tapText("普洱茶"));
        settleAnimations();
        ASSERT_TRUE(list());
    }
    void pullDown()
    {
        driver.advance(0.5);
        auto table = list()->tableView();
        table->setContentOffset(CGPointMake(0, 0));
        driver.drag(host::ViewQuery::ofClass("KXTableView"), 0, 200, {10, 0.4, false});
        driver.advance(0.1);
    }
    void pullUp()
    {
        // The footer takes its place 0.02 s after a reload, and the loading overlay needs its
        // moment to fade before touches reach the table again.
        driver.advance(0.5);
        auto table = list()->tableView();
        table->layoutIfNeeded();
        table->setContentOffset(
            CGPointMake(0, std::max(0.0, table->contentSize().height - table->frame().size.height)));
        driver.drag(host::ViewQuery::ofClass("KXTableView"), 0, -200, {10, 0.4, false});
        driver.advance(0.1);
    }
    std::vector<std::string> pagesAsked()
    {
        std::vector<std::string> out;
        for (const auto& r : newRequests("gqlist"))
            out.push_back(r.args["page"].get<std::string>());
        return out;
    }
    std::string copyPath() const { return Supply::offlineCopyPath("104", 0); }
    Value copy() const
    {
        auto v = plist::readFile(copyPath());
        return v ? *v : Value();
    }
    // Waits until the list's requests have come back (its overlays are gone and the loop is quiet).
    void settleList() { driver.settle(3, 0.3); }
};

TEST_F(SupplyListTest, PullingUpPagesOnAndPullingDownStartsOver)
{
    openCategoryTab();
    openList();
    ASSERT_TRUE(waitForRows(10));
    EXPECT_EQ(pagesAsked(), std::vector<std::string>{"1"});
    EXPECT_EQ(copy().size(), 10u);
    settleList();

    pullUp();
    ASSERT_TRUE(waitForRows(20));
    EXPECT_EQ(list()->page(), 2);
    settleList();
    pullUp();
    ASSERT_TRUE(waitForRows(25));
    EXPECT_EQ(list()->page(), 3);
    settleList();
    // An empty next page leaves the page number, so the next pull asks for the same page again.
    pullUp();
    settleList();
    EXPECT_EQ(list()->page(), 3);
    driver.advance(1);
    pullUp();
    settleList();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"2", "3", "4", "4"}));
    EXPECT_EQ(list()->dataSourceForTable().size(), 25u);

    // A pull-down asks for page 1 and shows exactly that page.
    pullDown();
    ASSERT_TRUE(waitForRows(10));
    EXPECT_EQ(list()->page(), 1);
    EXPECT_EQ(pagesAsked(), std::vector<std::string>{"1"});
}

// What a fault on the first page of a list shows: the copy for a transport failure only.
struct FirstPageCase {
    const char* name;
    peers::FaultKind kind;
    bool copyShown;
};

class SupplyFirstPageFaultTest : public SupplyListTest, public ::testing::WithParamInterface<FirstPageCase> { };

TEST_P(SupplyFirstPageFaultTest, TheCopyIsShownOnATransportFailureOnly)
{
    const FirstPageCase& c = GetParam();
    openCategoryTab();
    // A first visit leaves the copy; the second visit's first page meets the fault.
    openList();
    ASSERT_TRUE(waitForRows(10));
    settleList();
    const Value good = copy();
    ASSERT_EQ(good.size(), 10u);
    ASSERT_TRUE(driver.back());
    settleAnimations();
    addFault("gqlist", c.kind, 3);
    openList();
    settleList();
    EXPECT_EQ(list()->dataSourceForTable().size(), c.copyShown ? 10u : 0u);
    // Nothing that failed overwrote the good copy.
    EXPECT_EQ(copy(), good);
    EXPECT_FALSE(list()->tableView()->reloading());
}

INSTANTIATE_TEST_SUITE_P(Faults, SupplyFirstPageFaultTest,
                         ::testing::Values(FirstPageCase{"Drop", peers::FaultKind::Drop, true},
                                           FirstPageCase{"SoapFault", peers::FaultKind::SoapFault, false},
                                           FirstPageCase{"Flag0", peers::FaultKind::Flag0, false},
                                           FirstPageCase{"BadJson", peers::FaultKind::BadJson, false},
                                           FirstPageCase{"WrongType", peers::FaultKind::WrongType, false},
                                           FirstPageCase{"NoMarkers", peers::FaultKind::NoMarkers, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SupplyListTest, AFirstVisitWithoutServerOrCopyIsAnEmptyListWithoutAMessage)
{
    openCategoryTab();
    // Every attempt is dropped, however often it is made: libcurl sends a request again once when
    // a kept-alive connection drops it, and on a loaded machine a connection can drop twice.
    addFault("gqlist", peers::FaultKind::Drop, 1000);
    openList();
    settleList();
    EXPECT_TRUE(list()->dataSourceForTable().empty());
    EXPECT_FALSE(files::exists(copyPath()));
    EXPECT_TRUE(alertMessages().empty());
}

class SupplyNextPageFaultTest : public SupplyListTest, public ::testing::WithParamInterface<peers::FaultKind> { };

TEST_P(SupplyNextPageFaultTest, AFailedNextPageKeepsRowsAndPage)
{
    openCategoryTab();
    openList();
    ASSERT_TRUE(waitForRows(10));
    settleList();
    const Value rows = list()->dataSourceForTable();
    // (libcurl sends a read again when a kept-alive connection drops it, once for each kept connection
    // it may try: every attempt is dropped until the faults are cleared.)
    addFault("gqlist", GetParam(), GetParam() == peers::FaultKind::Drop ? 0 : 1);
    pullUp();
    settleList();
    EXPECT_EQ(list()->dataSourceForTable(), rows);
    EXPECT_EQ(list()->page(), 1);
    EXPECT_EQ(copy(), rows);
    // The footer closed, so the user can pull again, and the same page comes (a pull that starts
    // while the table still springs back may take a second try, as it would for a person).
    driver.advance(1);
    EXPECT_FALSE(list()->tableView()->reloading());
    server->faults().clear();
    for (int tries = 0; tries < 3 && list()->dataSourceForTable().size() < 20; ++tries) {
        pullUp();
        driver.waitFor([&] { return list()->dataSourceForTable().size() == 20; }, 5);
    }
    ASSERT_EQ(list()->dataSourceForTable().size(), 20u);
    EXPECT_EQ(list()->page(), 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, SupplyNextPageFaultTest,
                         ::testing::Values(peers::FaultKind::Drop, peers::FaultKind::SoapFault, peers::FaultKind::Flag0,
                                           peers::FaultKind::BadJson, peers::FaultKind::WrongType,
                                           peers::FaultKind::NoMarkers),
                         [](const auto& info) { return std::string(peers::faultKindName(info.param)); });

TEST_F(SupplyListTest, EveryFailedOrRefusedPageIsSaidAndAskedAgainOnTheNextPull)
{
    openCategoryTab();
    openList();
    ASSERT_TRUE(waitForRows(10));
    paged_list::Walker walker(driver, *server, [&](const std::string& name) { screenshot(name); });
    const paged_list::List supply{"gqlist", [&] { return list().get(); }, [&] { return list()->tableView().get(); },
                                  [&] { return list()->dataSourceForTable().size(); }};
    for (auto fault : paged_list::everyFault())
        walker.prove(supply, fault, "recovery_supply_" + paged_list::nameOf(fault) + ".png");
}

TEST_F(SupplyListTest, TheLinkedItemDoesNotOpenOnceTheListHasGone)
{
    openCategoryTab();
    app->splashMenu()->LinkerToNewView(
        {{"type", "supply_demand"}, {"ceng", 2}, {"key", Value::array({"1", "104"})}, {"title", "104002"}});
    ASSERT_TRUE(list());
    ASSERT_TRUE(driver.waitFor([&] { return !list()->array_Linker().empty(); }));
    ASSERT_TRUE(list()->linkerTimer());
    auto timer = list()->linkerTimer();
    // The user goes back within the half second.
    ASSERT_TRUE(driver.back());
    EXPECT_FALSE(timer->isValid());
    driver.advance(1);
    EXPECT_EQ(stack().size(), 1u);
    for (const auto& r : newRequests("gqlist")) {
        if (r.args.contains("subjectid")) {
            EXPECT_EQ(r.args["stype"], "104");
        }
    }
}

}  // namespace
