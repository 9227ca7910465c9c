// Visit statistics: the public address from the lookup service goes into "flowcount" with the
// menu entry's values; an HTML page or a failed lookup gives an empty address, and the record
// is sent all the same.
#include "AppShellFixture.h"
#include "peers/MapService.h"

namespace {

class StatisticsTest : public AppShellTest {
protected:
    ~StatisticsTest() override { ::unsetenv("TRADEPORTAL_IP_LOOKUP_URL"); }
    void send(const char* id, const char* name, const char* parent)
    {
        app->sendStatisticsRequestWithMenuId_name_parentId(id, name, parent);
    }
    void addIpFault(peers::FaultKind kind, int status)
    {
        peers::Fault fault;
        fault.target = "/ip";
        fault.kind = kind;
        fault.status = status;
        fault.times = 1;
        server->faults().add(fault);
    }
};

TEST_F(StatisticsTest, TheRecordCarriesTheLookedUpAddressAndTheEntrysValues)
{
    startPeers();
    launch();
    send("7", "普洱", "3");
    ASSERT_TRUE(waitForRequests("flowcount", 1));
    const auto record = requestsFor("flowcount")[0];
    EXPECT_EQ(record.args["TitleId"], "7");
    EXPECT_EQ(record.args["TitleName"], "普洱");
    EXPECT_EQ(record.args["ParentId"], "3");
    EXPECT_EQ(record.args["IpAddress"], peers::kPublicAddress);
    EXPECT_EQ(record.args["PhoneType"], "2");
    EXPECT_EQ(record.args["AccountID"], "450");
    EXPECT_EQ(record.args["ver"], "2.0.2");
    EXPECT_EQ(record.args["os"], "ios");
    EXPECT_EQ(record.args["CreateDate"].get<std::string>().size(), std::string("yyyy-MM-dd HH:mm:ss").size());
}

TEST_F(StatisticsTest, TwoQuickTapsSendTwoRecordsEachWithItsOwnEntry)
{
    startPeers();
    launch();
    send("7", "普洱", "3");
    send("8", "龙井", "3");
    // The tabs record visits of their own at launch (the shops tab's first item): only ours count,
    // so the wait is for two of ours, not for any two records.
    auto ours = [&] {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : requestsFor("flowcount"))
            if (r.args["ParentId"] == "3")
                out.push_back(std::move(r));
        return out;
    };
    ASSERT_TRUE(driver.waitFor([&] { return ours().size() >= 2; }));
    std::set<std::string> titles;
    for (const auto& r : ours())
        titles.insert(r.args["TitleId"].get<std::string>() + r.args["TitleName"].get<std::string>());
    EXPECT_EQ(titles, (std::set<std::string>{"7普洱", "8龙井"}));
}

TEST_F(StatisticsTest, AnHtmlAnswerOrAnErrorStatusIsNoAddress)
{
    startPeers();
    launch();
    // The tabs' own launch visits look the address up first; the faults are for ours.
    ASSERT_TRUE(waitForMenus());
    driver.settle(5, 0.5);
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        addIpFault(peers::FaultKind::Html, status);
        auto ours = [&] {
            std::vector<peers::RecordedRequest> out;
            for (const auto& r : requestsFor("flowcount"))
                if (r.args["TitleName"] == "普洱")
                    out.push_back(r);
            return out;
        };
        const std::size_t before = ours().size();
        send("7", "普洱", "3");
        ASSERT_TRUE(driver.waitFor([&] { return ours().size() >= before + 1; }));
        EXPECT_EQ(ours().back().args["IpAddress"], "");
    }
}

TEST_F(StatisticsTest, AFailedLookupStillSendsTheRecordWithoutAnAddress)
{
    startPeers();
    // A lookup service where nobody listens.
    peers::PeersOptions options;
    options.dataDir = (m_root / "peers2").string();
    std::filesystem::create_directories(options.dataDir);
    options.logRequests = false;
    {
        peers::PeersServer gone(options);
        gone.start();
        ::setenv("TRADEPORTAL_IP_LOOKUP_URL", (gone.baseUrl() + "/ip").c_str(), 1);
        gone.stop();
    }
    launch();
    send("7", "普洱", "3");
    ASSERT_TRUE(waitForRequests("flowcount", 1));
    EXPECT_EQ(requestsFor("flowcount")[0].args["IpAddress"], "");
}

}  // namespace
