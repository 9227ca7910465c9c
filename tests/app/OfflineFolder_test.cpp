// The offline folder after a launch: its layout, property lists another reader can read, old
// copies gone, and server texts that cannot leave the folder.
#include "AppShellFixture.h"

#include "platform/foundation/Threads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace {

bool readableByPython(const std::string& path)
{
    const std::string command =
        "python3 -c 'import plistlib,sys; plistlib.load(open(sys.argv[1],\"rb\"))' '" + path + "'";
    return std::system(command.c_str()) == 0;
}

TEST_F(AppShellTest, OuttimedAfterLaunchHoldsTheMenusAndOneFolderPerMenu)
{
    // Copies of an earlier run: that of a menu item the new menus no longer have goes with the
    // rebuild; those of sections still there stay until their own fresh reply replaces them.
    files::makeFolders(outtimed() + "/news/旧栏目");
    files::writeAtomically(outtimed() + "/news/旧栏目/info", "x");
    files::makeFolders(outtimed() + "/news/茶文化");
    files::writeAtomically(outtimed() + "/news/茶文化/info", "kept");
    files::writeAtomically(outtimed() + "/areas", "x");
    startPeers();
    addFault("PcdJson", peers::FaultKind::Drop, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_TRUE(waitForRequests("PcdJson", 1));
    driver.settle(5, 0.2);

    const std::string o = outtimed();
    for (const char* folder :
         {"advertisements", "recommended_shops", "page", "supply_demand", "lbs", "shop", "news", "more", "aboutus",
          "topic", "supply_demand/供应", "supply_demand/求购", "supply_demand/供应/茶叶", "supply_demand/求购/茶叶",
          "shop/推荐商铺", "shop/名茶专营", "news/最新资讯", "news/茶文化"})
        EXPECT_TRUE(files::isFolder(o + "/" + folder)) << folder;
    // The areas reply failed: the last tree stays.
    EXPECT_EQ(files::readWhole(o + "/areas"), "x");
    EXPECT_FALSE(files::exists(o + "/news/旧栏目"));
    // The news tab keeps a list of its own: the configuration and its copy hold the type-1 item,
    // whose folder takes the home tab's news copy.
    EXPECT_TRUE(files::isFolder(o + "/news/首页"));
    auto copy = plist::readFile(o + "/info");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, app->menus());
    EXPECT_EQ(value::intValue((*copy)["news"]["menus"][0]["type"]), 1);
    // A copy of an item that is still there stays until the item's own reply replaces it.
    EXPECT_TRUE(files::exists(o + "/news/茶文化/info"));
    // No left-overs of the swap beside the folder.
    for (const auto& name : files::list(others()))
        EXPECT_TRUE(name == "outtimed" || name == "keywords") << name;
    EXPECT_TRUE(readableByPython(o + "/info"));
}

TEST_F(AppShellTest, MenuTitlesStayInsideOuttimed)
{
    peersDown();
    launch();
    const std::string o = outtimed();
    const std::string others = this->others();
    app->menus() = Value{
        {"shop", {{"title", "x"}, {"menus", Value::array({{{"title", "../x"}}, {{"title", ".."}}, {{"id", "1"}}})}}},
        {"../escape", {{"title", "y"}}}};
    app->createDirectionaries();
    for (const auto& path : files::walk(others))
        EXPECT_TRUE(path.rfind(o, 0) == 0 || path.rfind(others + "/keywords", 0) == 0) << path;
    EXPECT_FALSE(files::exists(others + "/x"));
    EXPECT_FALSE(files::exists(others + "/escape"));
    EXPECT_EQ(files::list(o + "/shop").size(), 3u);  // "../x", ".." and the missing title
    EXPECT_TRUE(files::isFolder(files::childPath(o + "/shop", "../x")));
    EXPECT_TRUE(readableByPython(o + "/info"));
}

// The old copy leaves on a worker after each swap: rebuilds one after another, each before the
// last one's removal has run, end with the newest copy in place and nothing left beside it.
TEST_F(AppShellTest, RebuildsInARowKeepTheNewestCopyAndLeaveNothingBeside)
{
    peersDown();
    launch();
    for (const char* title : {"一", "二", "三"}) {
        app->menus() = Value{{"news", {{"title", title}, {"menus", Value::array({{{"title", title}}})}}}};
        app->createDirectionaries();
    }
    ASSERT_TRUE(driver.settle());
    auto copy = plist::readFile(outtimed() + "/info");
    ASSERT_TRUE(copy);
    EXPECT_EQ((*copy)["news"]["title"], "三");
    EXPECT_TRUE(files::isFolder(outtimed() + "/news/三"));
    EXPECT_FALSE(files::exists(outtimed() + "/news/二"));
    for (const auto& name : files::list(others()))
        EXPECT_TRUE(name == "outtimed" || name == "keywords") << name;
}

// The rebuild follows the frame with the new captions by a turn: a run that ends in between keeps
// the last complete copy, and the next launch's reply rebuilds it.
TEST_F(AppShellTest, ARunThatEndsBeforeTheRebuildKeepsTheLastCopyForTheNextLaunch)
{
    const Value oldMenus = {{"news", {{"title", "旧资讯"}, {"menus", Value::array({{{"title", "茶文化"}}})}}}};
    writeMenuCopy(oldMenus);
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    ASSERT_NE(app->menus()["news"]["title"], "旧资讯");
    // The reply's turn is over: the captions are the reply's, the copy still the last one.
    EXPECT_EQ(plist::readFile(outtimed() + "/info"), std::optional<Value>(oldMenus));
    app.reset();
    UIApplication::sharedApplication()->resetForTesting();
    main.loop.runUntilIdle();
    EXPECT_EQ(plist::readFile(outtimed() + "/info"), std::optional<Value>(oldMenus));

    launch();
    ASSERT_TRUE(waitForMenus());
    EXPECT_TRUE(
        driver.waitFor([&] { return plist::readFile(outtimed() + "/info") == std::optional<Value>(app->menus()); }));
    EXPECT_TRUE(files::isFolder(outtimed() + "/news"));
}

// A run that ends at any step of a rebuild leaves a complete copy where the next launch reads it,
// and the next launch clears what the rebuild left beside it.
TEST_F(AppShellTest, ARebuildCutShortLeavesACompleteCopyAndTheNextLaunchTidiesUp)
{
    const Value oldMenus = {{"news", {{"title", "旧资讯"}, {"menus", Value::array({{{"title", "茶文化"}}})}}}};
    const Value newMenus = {{"news", {{"title", "新资讯"}, {"menus", Value::array({{{"title", "茶文化"}}})}}}};
    struct Case {
        const char* crashAfter;
        bool withoutExchange;
        const char* menusAfterwards;  // the news caption of the copy the next launch finds
    } cases[] = {
        {"built", false, "旧资讯"},    {"swapped", false, "新资讯"}, {"built", true, "旧资讯"},
        {"set-aside", true, "旧资讯"}, {"swapped", true, "新资讯"},  {"", true, "新资讯"},
    };
    peersDown();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crashAfter) + (c.withoutExchange ? " (two renames)" : " (exchange)"));
        files::removeTree(outtimed());
        writeMenuCopy(oldMenus);
        files::makeFolders(outtimed() + "/news/茶文化");
        ASSERT_TRUE(files::writeAtomically(outtimed() + "/news/茶文化/info", "old list"));
        UIApplication::sharedApplication()->resetForTesting();
        launch();
        ASSERT_TRUE(waitForMenus());
        AppDelegate::offlineRebuildTesting() = {c.crashAfter, c.withoutExchange};
        app->menus() = newMenus;
        app->createDirectionaries();
        AppDelegate::offlineRebuildTesting() = {};
        // Whatever the step, one complete copy is readable under outtimed, or set aside for the
        // next launch to bring back.
        AppDelegate::recoverOfflineFolder();
        ASSERT_TRUE(driver.settle());
        auto copy = plist::readFile(outtimed() + "/info");
        ASSERT_TRUE(copy);
        EXPECT_EQ((*copy)["news"]["title"], c.menusAfterwards);
        EXPECT_EQ(files::readWhole(outtimed() + "/news/茶文化/info"), "old list");
        for (const auto& name : files::list(others()))
            EXPECT_TRUE(name == "outtimed" || name == "keywords") << name;
    }
}

// A run that ended before the old copies' removal ran left them beside the folder. The next
// launch does not remove them itself: each moves to a name of this run's own and is removed on a
// worker, and a rebuild meanwhile builds beside them.
TEST_F(AppShellTest, CopiesLeftBesideTheFolderAreRemovedOffTheLaunch)
{
    peersDown();
    launch();
    ASSERT_TRUE(driver.settle());
    const std::string o = outtimed();
    writeMenuCopy({{"news", {{"title", "旧资讯"}, {"menus", Value::array({{{"title", "茶文化"}}})}}}});
    for (const char* leftover : {"/outtimed.new-99999-3/news/茶文化", "/outtimed.old-99999/news"}) {
        ASSERT_TRUE(files::makeFolders(others() + leftover));
        ASSERT_TRUE(files::writeAtomically(others() + leftover + "/info", "old list"));
    }
    const std::string mine = "outtimed.new-" + std::to_string(::getpid()) + "-0-";
    {
        ScopedManualExecutor workers;
        AppDelegate::recoverOfflineFolder();
        std::vector<std::string> beside;
        for (const auto& name : files::list(others()))
            if (name != "outtimed" && name != "keywords")
                beside.push_back(name);
        ASSERT_EQ(beside.size(), 2u);
        for (const auto& name : beside) {
            EXPECT_TRUE(name.starts_with(mine)) << name;
            EXPECT_FALSE(files::walk(others() + "/" + name).empty()) << name;
        }
        EXPECT_EQ(workers.executor().pending(), 2u);
        // A rebuild before the removals ran builds a complete copy of its own.
        app->menus() = {{"news", {{"title", "新资讯"}, {"menus", Value::array({{{"title", "茶文化"}}})}}}};
        app->createDirectionaries();
        auto copy = plist::readFile(o + "/info");
        ASSERT_TRUE(copy);
        EXPECT_EQ((*copy)["news"]["title"], "新资讯");
        workers.executor().runAll();
    }
    for (const auto& name : files::list(others()))
        EXPECT_TRUE(name == "outtimed" || name == "keywords") << name;
}

// The first reply of a run is merged with the copy of the menus that a worker read during the
// launch, while the file is still the copy that was read; a copy written since, or one the worker
// has not read yet, is read when the reply comes.
TEST_F(AppShellTest, TheFirstReplyTakesTheMenuCopyReadDuringTheLaunchWhileTheFileIsThatCopy)
{
    peersDown();
    launch();
    const std::string info = outtimed() + "/info";
    const auto withNews = [](const char* title) {
        return Value{{"news", {{"title", title}, {"menus", Value::array({{{"title", "茶文化"}}})}}}};
    };
    // Rewritten in place with as many bytes and its times put back: still the version that was
    // read, so what was read is what the merge takes (a read now would find the new title).
    const auto rewriteUnnoticed = [&] {
        struct stat before { };
        ASSERT_EQ(::stat(info.c_str(), &before), 0);
        auto bytes = files::readWhole(info);
        ASSERT_TRUE(bytes);
        const auto at = bytes->find("读时资讯");
        ASSERT_NE(at, std::string::npos);
        bytes->replace(at, std::string("读后资讯").size(), "读后资讯");
        std::ofstream(info, std::ios::binary | std::ios::trunc) << *bytes;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, info.c_str(), times, 0), 0);
    };
    struct Case {
        const char* name;
        bool readAhead;
        std::function<void()> change;
        const char* news;  // the news title the merge keeps; null: none
    } cases[] = {
        {"unchanged", true, [] {}, "读时资讯"},
        {"rewritten unnoticed", true, rewriteUnnoticed, "读时资讯"},
        {"written anew", true, [&] { writeMenuCopy(withNews("新写资讯")); }, "新写资讯"},
        {"removed", true, [&] { files::removeTree(info); }, nullptr},
        {"not read yet", false, [&] { writeMenuCopy(withNews("新写资讯")); }, "新写资讯"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeMenuCopy(withNews("读时资讯"));
        {
            ScopedManualExecutor workers;
            app->readMenuCopyAhead();
            if (c.readAhead)
                workers.executor().runAll();
        }
        c.change();
        app->menus() = Value::object();
        const Value merged = app->menusKeepingWhatTheReplyLacks(Value{{"page", {{"title", "首页"}}}});
        EXPECT_EQ(merged["page"]["title"], "首页");
        if (c.news)
            EXPECT_EQ(merged.contains("news") ? merged["news"]["title"] : Value(), c.news);
        else
            EXPECT_FALSE(merged.contains("news"));
    }
}

}  // namespace
