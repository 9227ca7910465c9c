// A hostile or broken portal: replies nested 100,000 deep, menus of 300,000 items, answers past
// the size limit. The client survives each, stays within a bounded amount of memory, counts the
// request as failed and leaves every stored copy exactly as it was. Also: the copies of sections
// the home tab has not refreshed yet survive a successful menu reply, a menu reply without a
// tab's section fails and keeps every copy, a menu reply that lacks some tabs' sections (or gives
// them without menus) keeps those tabs' menus and copies, and a menu reply whose msg is no
// dictionary does not leave the user under the launch cover.
#include "AppShellFixture.h"
#include "peers/SampleData.h"
#include "peers/SoapEnvelope.h"
#include "platform/foundation/Threads.h"
#include "platform/net/HttpTransport.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>

namespace {

// The peak resident size of the process since the last reset, in bytes; nullopt where the
// system cannot reset the peak.
std::optional<long long> resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    if (!clear)
        return std::nullopt;
    return 0;
}

long long peakBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A portal answer around this ServerReply text, as the portal escapes it.
std::string answer(const std::string& serverReply) { return peers::soapReplyEnvelope(serverReply, "urn:portal"); }

// A ServerReply with flag 1 whose msg is this JSON text (the doubly encoded form).
std::string withMsgText(const std::string& msgJson)
{
    return nlohmann::ordered_json{{"flag", 1}, {"msg", msgJson}, {"info", "000"}}.dump();
}

std::string hugeMenus(int sections, int items)
{
    std::string text = "{";
    for (int s = 0; s < sections; ++s) {
        text += (s ? ",\"" : "\"") +
            std::string(s == 0       ? "news"
                            : s == 1 ? "shop"
                                     : "more") +
            "\":{\"title\":\"t\",\"menus\":[";
        for (int i = 0; i < items; ++i)
            text += (i ? ",{\"title\":\"" : "{\"title\":\"") + std::to_string(i) + "\"}";
        text += "]}";
    }
    return text + "}";
}

class HostileRepliesTest : public AppShellTest {
protected:
    // A complete offline copy of an earlier run.
    // A fresh application whose menu request is answered with `body`; every other portal request
    // fails, so only the menu reply can touch the copies.
    void answerOnlyTheMenusWith(const std::string& body)
    {
        UIApplication::sharedApplication()->resetForTesting();
        server->faults().clear();
        addFault("/Interface*", peers::FaultKind::Drop, 0);
        peers::Fault fault;
        fault.target = "gettype";
        fault.kind = peers::FaultKind::Reply;
        fault.status = 200;
        fault.contentType = "text/xml; charset=utf-8";
        fault.body = body;
        server->faults().add(fault);
    }
    void writeGoodCopies()
    {
        writeMenuCopy(
            {{"page", {{"title", "本地首页"}}},
             {"news", {{"title", "本地资讯"}, {"menus", Value::array({{{"title", "茶文化"}, {"type", 2}}})}}}});
        files::makeFolders(outtimed() + "/advertisements");
        files::makeFolders(outtimed() + "/recommended_shops");
        files::makeFolders(outtimed() + "/news/茶文化");
        ASSERT_TRUE(plist::writeFile(
            outtimed() + "/advertisements/info",
            {{"top", Value::array({{{"imageUrl", "http://127.0.0.1:9/a.png"}}})}, {"bottom", Value::array()}}));
        ASSERT_TRUE(plist::writeFile(outtimed() + "/recommended_shops/info",
                                     Value::array({{{"shopId", "1"}, {"name", "离线商铺"}}})));
        ASSERT_TRUE(
            plist::writeFile(outtimed() + "/news/茶文化/info", Value::array({{{"id", "3"}, {"title", "离线新闻"}}})));
        ASSERT_TRUE(plist::writeFile(outtimed() + "/areas", Value::array({{{"id", "1"}, {"name", "浙江"}}})));
    }
    // Every file under the offline folder with its bytes.
    std::map<std::string, std::string> storedFiles() const
    {
        std::map<std::string, std::string> out;
        for (const auto& path : files::walk(outtimed()))
            if (auto bytes = files::readWhole(path))
                out[path] = *bytes;
        return out;
    }
    // Puts the offline folder back to exactly these files.
    void restoreFiles(const std::map<std::string, std::string>& files) const
    {
        files::removeTree(outtimed());
        for (const auto& [path, bytes] : files) {
            files::makeFolders(std::filesystem::path(path).parent_path().string());
            std::ofstream(path, std::ios::binary) << bytes;
        }
    }
    // The files of `before` that are gone or hold other bytes now, and the files that are new.
    std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before) const
    {
        const auto now = storedFiles();
        std::vector<std::string> out;
        for (const auto& [path, bytes] : before)
            if (auto it = now.find(path); it == now.end() || it->second != bytes)
                out.push_back(path.substr(outtimed().size()) + (it == now.end() ? " gone" : " changed"));
        for (const auto& [path, bytes] : now)
            if (!before.count(path))
                out.push_back(path.substr(outtimed().size()) + " new");
        return out;
    }
};

TEST_F(HostileRepliesTest, EveryHostileMenuReplyFailsAndLeavesTheCopiesUntouched)
{
    ::setenv("TRADEPORTAL_REPLY_BYTE_LIMIT", "6000000", 1);
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"msg text nested 100,000 deep", answer(withMsgText(nestedArrays(100000)))},
        {"reply nested 100,000 deep", answer("{\"flag\":1,\"msg\":" + nestedArrays(100000) + "}")},
        {"msg object nested 65,000 deep", answer("{\"flag\":1,\"msg\":{\"page\":" + nestedArrays(65000) + "}}")},
        {"menu entry nested 30,000 deep",
         answer(withMsgText("{\"page\":{\"title\":\"x\",\"menus\":[{\"title\":" + nestedArrays(30000) + "}]}}"))},
        // Within what the reader takes, but deeper than a stored copy may be.
        {"menu entry nested 200 deep",
         answer(withMsgText("{\"page\":{\"title\":\"x\",\"menus\":[{\"title\":\"a\",\"sub\":" + nestedArrays(200) +
                            "}]}}"))},
        {"3 × 100,000 menu items", answer(withMsgText(hugeMenus(3, 100000)))},
        {"7 MB past the 6 MB reply limit",
         answer(withMsgText("{\"page\":{\"title\":\"" + std::string(7000000, 'x') + "\"}}"))},
    };
    startPeers();
    writeGoodCopies();
    const auto before = storedFiles();
    ASSERT_FALSE(before.empty());
    const bool peakKnown = resetPeak().has_value();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerOnlyTheMenusWith(c.body);
        if (peakKnown)
            resetPeak();
        const long long start = peakBytes();
        launch();
        // The copy stands in for the refused menus, and the request is not repeated.
        ASSERT_TRUE(waitForMenus());
        driver.settle(5, 0.2);
        EXPECT_EQ(caption(0), "本地首页");
        EXPECT_EQ(app->menuRequestsSent(), 1);
        EXPECT_EQ(storedFiles(), before);
        if (peakKnown) {
            EXPECT_LT(peakBytes() - start, 256ll << 20);
        }
        app.reset();
    }
    ::unsetenv("TRADEPORTAL_REPLY_BYTE_LIMIT");
}

TEST_F(HostileRepliesTest, CopiesOfSectionsStayUntilTheirOwnReplyReplacesThem)
{
    // The menus arrive; every reply that would refresh a copy then fails in its own way.
    startPeers();
    writeGoodCopies();
    const auto before = storedFiles();
    addFault("adinfo", peers::FaultKind::Drop, 0);
    addFault("shopinfo", peers::FaultKind::Flag0, 0);
    addFault("getmessinfo", peers::FaultKind::SoapFault, 0);
    addFault("PcdJson", peers::FaultKind::Drop, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForRequests("PcdJson", 1));
    driver.settle(5, 0.3);
    const std::string o = outtimed();
    EXPECT_NE(files::readWhole(o + "/info"), before.at(o + "/info"));  // the menus are the server's now
    for (const char* copy : {"/advertisements/info", "/recommended_shops/info", "/areas"})
        EXPECT_EQ(files::readWhole(o + copy), before.at(o + copy)) << copy;

    // The next launch without the server shows them.
    UIApplication::sharedApplication()->resetForTesting();
    server->stop();
    server.reset();
    peersDown();
    launch();
    ASSERT_TRUE(waitForMenus());
    auto home = root<HomepageViewController_Shop_Template2>(0);
    ASSERT_TRUE(driver.waitFor([&] { return home->images().size() == 1 && home->shopTiles().size() == 1; }));
}

TEST_F(HostileRepliesTest, AMenuReplyWithoutADictionaryLiftsTheCoverWhenThereIsNoCopy)
{
    startPeers();
    peers::Fault fault;
    fault.target = "gettype";
    fault.kind = peers::FaultKind::Reply;
    fault.status = 200;
    fault.contentType = "text/xml; charset=utf-8";
    fault.body = answer(withMsgText("[1,2,3]"));
    server->faults().add(fault);
    launch();
    ASSERT_TRUE(waitForRequests("gettype", 1));
    driver.settle(5, 0.2);
    fadeCover();
    driver.advance(AppDelegate::kMenuRetryInterval * 3);
    EXPECT_FALSE(app->defaultiMageView());
    EXPECT_EQ(app->menuRequestsSent(), 1);
    EXPECT_TRUE(app->menus().is_object());
    EXPECT_TRUE(app->menus().empty());
    // No copy of menus that were never there.
    EXPECT_FALSE(files::exists(outtimed() + "/info"));
}

TEST_F(HostileRepliesTest, AMenuReplyWithoutSectionsFailsAndKeepsTheMenusAndEveryCopy)
{
    // A run with the portal leaves the copies of the menus and of the first pages it showed.
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    const std::string o = outtimed();
    ASSERT_TRUE(driver.waitFor(
        [&] {
            return files::exists(o + "/news/最新资讯/info") && files::exists(o + "/news/首页/info") &&
                files::exists(o + "/shop/推荐商铺/info") && files::exists(o + "/areas");
        },
        20));
    driver.settle(5, 0.3);
    const std::string captionBefore = caption(4);
    app.reset();
    const auto before = storedFiles();
    ASSERT_TRUE(before.count(o + "/info"));

    // The portal's "msg" as it came, and the ServerReply around it.
    const std::string empty = R"({"flag":1,"msg":"{}"})";
    const std::string textFlag = R"({"flag":"1","msg":"{}"})";
    const std::string doubled = answer(empty);
    const std::size_t close = doubled.find("</parameters>") + std::string("</parameters>").size();
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"msg {}", answer(empty)},
        {"flag as text", answer(textFlag)},
        {"byte order mark", answer("\xEF\xBB\xBF" + empty)},
        {"doubled parameters",
         doubled.substr(0, close) + "<parameters>" + empty + "</parameters>" + doubled.substr(close)},
        {"msg [] ", answer(R"({"flag":1,"msg":"[]"})")},
        {"only the company page", answer(withMsgText(R"({"aboutus":{"description":"x"}})"))},
        {"sections that are no dictionaries", answer(withMsgText(R"({"page":"首页","news":[]})"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerOnlyTheMenusWith(c.body);
        const auto sent = requestsFor("gettype").size();
        launch();
        ASSERT_TRUE(waitForRequests("gettype", sent + 1));
        driver.settle(5, 0.2);
        // The copy stands in for the empty menus, and the request is not repeated.
        EXPECT_FALSE(app->menus().empty());
        EXPECT_EQ(caption(4), captionBefore);
        EXPECT_EQ(app->menuRequestsSent(), 1);
        EXPECT_THAT(changedFiles(before), ::testing::IsEmpty());
        app.reset();
    }
}

// A reply that carries some tabs' sections but lacks others, or gives them without menus: the
// tabs it lacks keep the menus they had and every offline copy, byte for byte, and still show
// their strip and their rows (from the copies, while the lists cannot be fetched). No tab is
// left blank.
TEST_F(HostileRepliesTest, AMenuReplyLackingATabsSectionKeepsThatTabsMenusAndCopies)
{
    // A run with the portal leaves the copies of the menus and of the first pages it showed.
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    const std::string o = outtimed();
    ASSERT_TRUE(driver.waitFor(
        [&] {
            return files::exists(o + "/news/最新资讯/info") && files::exists(o + "/news/首页/info") &&
                files::exists(o + "/shop/推荐商铺/info") && files::exists(o + "/areas");
        },
        20));
    driver.settle(5, 0.3);
    const std::string newsCaption = caption(4), shopCaption = caption(3);
    app.reset();
    const auto before = storedFiles();
    ASSERT_TRUE(before.count(o + "/news/行业动态/info") || before.count(o + "/news/最新资讯/info"));

    // The portal's menus, shaped by each case.
    const Value menus = Value::parse(peers::SampleData(server->baseUrl()).menus().dump());
    const auto without = [&](std::initializer_list<const char*> keys) {
        Value m = menus;
        for (const char* key : keys)
            m.erase(key);
        return m;
    };
    const auto withMenusOf = [&](std::initializer_list<const char*> keys, const Value* items) {
        Value m = menus;
        for (const char* key : keys) {
            if (items)
                m[key]["menus"] = *items;
            else
                m[key].erase("menus");
        }
        return m;
    };
    const Value emptyList = Value::array();
    const Value onlyPage = Value{{"page", menus["page"]}};
    // Nulls where the news section and the shop section's menus were, and an escaped null in a
    // title.
    Value nullShop = menus;
    nullShop["news"] = nullptr;
    nullShop["shop"]["menus"] = nullptr;
    nullShop["page"]["title"] = std::string("首页\0", 7);
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"every section but news", answer(withMsgText(without({"news"}).dump()))},
        {"every section but shop", answer(withMsgText(without({"shop"}).dump()))},
        {"only the home section", answer(withMsgText(onlyPage.dump()))},
        {"only the home section, after a byte order mark", answer("\xEF\xBB\xBF" + withMsgText(onlyPage.dump()))},
        {"news and shop without menus", answer(withMsgText(withMenusOf({"news", "shop"}, nullptr).dump()))},
        {"the four sections of lists with empty menus",
         answer(withMsgText(withMenusOf({"supply_demand", "lbs", "shop", "news"}, &emptyList).dump()))},
        {"escaped nulls", answer(withMsgText(nullShop.dump()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreFiles(before);
        answerOnlyTheMenusWith(c.body);
        const auto sent = requestsFor("gettype").size();
        launch();
        ASSERT_TRUE(waitForRequests("gettype", sent + 1));
        // Until the lists' refused requests have failed too: each tab then shows its copy.
        driver.settleWithRequests(5, 0.2);
        fadeCover();
        EXPECT_EQ(app->menuRequestsSent(), 1);
        // Every copy stays as it was; only the copy of the menus may be the reply's now.
        for (const auto& change : changedFiles(before))
            EXPECT_EQ(change, "/info changed");
        EXPECT_EQ(caption(4), newsCaption);
        EXPECT_EQ(caption(3), shopCaption);
        // The news tab and the shops tab show their strips and rows.
        tapTab(4);
        driver.settle(5, 0.2);
        auto news = root<InformationViewController_Shop>(4);
        ASSERT_TRUE(news);
        EXPECT_GT(news->horizontedMenu()->itemCount(), 0) << "no news strip";
        EXPECT_GT(news->tableView()->numberOfRowsInSection(0), 0) << "no news rows";
        EXPECT_FALSE(news->tableView()->visibleCells().empty());
        tapTab(3);
        driver.settle(5, 0.2);
        auto shops = root<ShopsViewController_Shop>(3);
        ASSERT_TRUE(shops);
        EXPECT_GT(shops->horizontedMenu()->itemCount(), 0) << "no shops strip";
        EXPECT_GT(shops->tableView()->numberOfRowsInSection(0), 0) << "no shop rows";
        app.reset();
    }
}

// The exit while pictures still load: the workers are stopped and joined while the application
// object is whole, and nothing is written after.
TEST_F(HostileRepliesTest, TheExitStopsThePictureWorkersBeforeAnythingGoes)
{
    startPeers();
    // Pictures come slowly, so loads are under way at the exit.
    peers::Fault slow;
    slow.target = "/pictures/*";
    slow.delayMs = 300;
    server->faults().add(slow);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(driver.waitFor([&] {
        for (auto& r : server->requests().since(0))
            if (r.service == "pictures")
                return true;
        return false;
    }));
    auto pool = std::dynamic_pointer_cast<ThreadPool>(Executor::shared());
    ASSERT_TRUE(pool);
    UIApplication::sharedApplication()->terminate();
    EXPECT_EQ(pool->threadCount(), 0u);
    const std::string pictures = (m_root / "home" / "Library" / "Caches" / "images").string();
    const auto written = files::walk(pictures);
    driver.settle(2, 0.5);
    EXPECT_EQ(files::walk(pictures), written);
    // The next test of this process gets working picture workers and transfers again.
    Executor::setShared(std::make_shared<ThreadPool>(4));
    HttpTransport::setShared(nullptr);
}

}  // namespace
