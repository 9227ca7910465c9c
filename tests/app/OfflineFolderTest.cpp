// The offline folder after a launch: its layout, property lists another reader can read, old
// copies gone, and server texts that cannot leave the folder.
#include "AppShellFixture.h"

#include <cstdio>

namespace {

bool readableByPython(const std::string& path)
{
    const std::string command = "python3 -c 'import plistlib,sys; plistlib.load(open(sys.argv[1],\"rb\"))' '" + path + "'";
    return std::system(command.c_str()) == 0;
}

TEST_F(AppShellTest, OuttimedAfterLaunchHoldsTheMenusAndOneFolderPerMenu)
{
    // Copies of an earlier run, which a successful reply removes.
    files::makeFolders(outtimed() + "/news/旧栏目");
    files::writeAtomically(outtimed() + "/news/旧栏目/info", "x");
    files::writeAtomically(outtimed() + "/areas", "x");
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());

    const std::string o = outtimed();
    for (const char* folder : {"advertisements", "recommended_shops", "page", "supply_demand", "lbs", "shop", "news",
                               "more", "aboutus", "topic", "supply_demand/供应", "supply_demand/求购",
                               "supply_demand/供应/茶叶", "supply_demand/求购/茶叶", "shop/推荐商铺", "shop/名茶专营",
                               "news/最新资讯", "news/茶文化"})
        EXPECT_TRUE(files::isFolder(o + "/" + folder)) << folder;
    EXPECT_FALSE(files::exists(o + "/areas"));
    EXPECT_FALSE(files::exists(o + "/news/旧栏目"));
    // The news tab keeps a list of its own: the configuration and its copy hold the type-1 item,
    // whose folder takes the home tab's news copy.
    EXPECT_TRUE(files::isFolder(o + "/news/首页"));
    auto copy = plist::readFile(o + "/info");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, app->menus());
    EXPECT_EQ(value::intValue((*copy)["news"]["menus"][0]["type"]), 1);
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
    app->menus() = Value{{"shop", {{"title", "x"}, {"menus", Value::array({{{"title", "../x"}}, {{"title", ".."}}, {{"id", "1"}}})}}},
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

}  // namespace
