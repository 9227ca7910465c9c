// Visit statistics: the public address from the lookup service goes into "flowcount" with the
// menu entry's values; any answer but one literal address, or a failed lookup, gives an empty
// address, and the record is sent all the same.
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
    // The "flowcount" records peers/ has received whose argument `key` is `value`, oldest first:
    // the tabs record visits of their own at launch, so a test looks at its own only.
    std::vector<peers::RecordedRequest> records(const char* key, const char* value) const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : requestsFor("flowcount"))
            if (r.args[key] == value)
                out.push_back(std::move(r));
        return out;
    }
    bool waitForRecords(const char* key, const char* value, std::size_t count)
    {
        return driver.waitFor([&] { return records(key, value).size() >= count; });
    }
};

TEST_F(StatisticsTest, TheRecordCarriesTheLookedUpAddressAndTheEntrysValues)
{
    startPeers();
    launch();
    send("7", "普洱", "3");
    ASSERT_TRUE(waitForRecords("TitleName", "普洱", 1));
    const auto record = records("TitleName", "普洱")[0];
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
    // The tabs record visits of their own at launch (the shops tab's first item): the wait is for
    // two of ours, not for any two records.
    ASSERT_TRUE(waitForRecords("ParentId", "3", 2));
    std::set<std::string> titles;
    for (const auto& r : records("ParentId", "3"))
        titles.insert(r.args["TitleId"].get<std::string>() + r.args["TitleName"].get<std::string>());
    EXPECT_EQ(titles, (std::set<std::string>{"7普洱", "8龙井"}));
}

TEST_F(StatisticsTest, OnlyALiteralAddressIsSentAsTheAddress)
{
    startPeers();
    launch();
    // The tabs' own launch visits look the address up first; the faults are for ours.
    ASSERT_TRUE(waitForMenus());
    driver.settle(5, 0.5);
    struct Case {
        const char* name;
        peers::FaultKind kind;
        int status;
        std::string body, address;
    };
    const Case cases[] = {
        {"an address and a line break", peers::FaultKind::Reply, 200, "198.51.100.23\n", "198.51.100.23"},
        {"an IPv6 address", peers::FaultKind::Reply, 200, "2001:db8::23", "2001:db8::23"},
        {"an error page", peers::FaultKind::Html, 200, "", ""},
        {"an error status", peers::FaultKind::Html, 500, "", ""},
        {"an address with an error status", peers::FaultKind::Reply, 503, "198.51.100.23", ""},
        {"a SOAP envelope", peers::FaultKind::Reply, 200,
         R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">)"
         R"(<soap:Body><ip>198.51.100.23</ip></soap:Body></soap:Envelope>)",
         ""},
        {"a sentence", peers::FaultKind::Reply, 200, "Your IP address is 198.51.100.23", ""},
        {"a text past what an address can be", peers::FaultKind::Reply, 200, std::string(20000, '9'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::Fault fault;
        fault.target = "/ip";
        fault.kind = c.kind;
        fault.status = c.status;
        fault.body = c.body;
        fault.times = 1;
        server->faults().add(fault);
        const std::size_t before = records("TitleName", "普洱").size();
        send("7", "普洱", "3");
        ASSERT_TRUE(waitForRecords("TitleName", "普洱", before + 1));
        EXPECT_EQ(records("TitleName", "普洱").back().args["IpAddress"], c.address);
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
    ASSERT_TRUE(waitForRecords("TitleName", "普洱", 1));
    EXPECT_EQ(records("TitleName", "普洱")[0].args["IpAddress"], "");
}

}  // namespace
