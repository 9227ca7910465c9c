// The area tree: building a product's tree from its deliverable regions with the cached full
// tree filling the gaps (a table of cases), the "PcdJson" reply writing outtimed/areas and
// publishing the whole tree, a msg that is no array, and the order of background builds.
#include "AppShellFixture.h"
#include "app/AreaTree.h"

namespace {

// The plain tests call AreaTree::categorify directly and compare its result as outline text or as
// parsed JSON; the fixture tests launch the application and drive it with replies, a stored areas
// file and categorifyAreas. cachedTree() serves both groups, as the function's second argument and
// as the content of that file. Builds finish in the background, so a test that starts them waits
// for the running count to reach zero and drains the main loop before it reads app->areas().
Value region(int type, Value id, const char* name, Value parent)
{
    // Both ids are taken as Values so that a case can mix the number 10 with the text "10".
    return {{"region_type", type}, {"id", std::move(id)}, {"region_name", name}, {"parent_id", std::move(parent)}};
}

// Province 10 with cities 101 (districts 1011, 1012) and 102 (district 1021); province 20 with
// city 201 and no districts. Ids are texts, as the server sends them.
Value cachedTree()
{
    // City 201 holds a text under "districts", which gives the table its case of a value that is
    // no array.
    return Value::parse(R"([
      {"id": "10", "provice": "浙江", "parent_id": "0", "cities": [
        {"id": "101", "city": "杭州", "parent_id": "10", "districts": [
          {"id": "1011", "district": "西湖", "parent_id": "101"},
          {"id": "1012", "district": "上城", "parent_id": "101"}]},
        {"id": "102", "city": "宁波", "parent_id": "10", "districts": [
          {"id": "1021", "district": "海曙", "parent_id": "102"}]}]},
      {"id": "20", "provice": "福建", "parent_id": "0", "cities": [
        {"id": "201", "city": "福州", "parent_id": "20", "districts": "none"}]}
    ])");
}

// The id passes through an integer, so 10 and "10" print alike and an outline cannot tell them
// apart.
std::string idText(const Value& record) { return std::to_string(value::integerValue(record["id"])); }

// "province(city:district,district;city:…)…" of a tree, for compact expectations.
std::string outline(const Value& tree)
{
    std::string out;
    for (const Value& p : tree) {
        out += idText(p) + "(";
        bool firstCity = true;
        for (const Value& c : p["cities"]) {
            out += (firstCity ? "" : ";") + idText(c) + ":";
            firstCity = false;
            bool firstDistrict = true;
            // Absent districts and districts that are no array both print nothing after the colon,
            // so city 201 gives "201:".
            if (c.contains("districts") && c["districts"].is_array())
                for (const Value& d : c["districts"]) {
                    out += (firstDistrict ? "" : ",") + idText(d);
                    firstDistrict = false;
                }
        }
        out += ")";
    }
    return out;
}

struct TreeCase {
    const char* name;
    Value available;
    bool withCache;
    std::string expected;
};

TEST(AreaTree, CategorifyFillsGapsFromTheCachedTree)
{
    // A gap is judged level by level. With only 1012 listed under city 101, the cached 1011 stays
    // out; with no district listed, both come from the cache. Without a region of type 1, the
    // listed cities and districts count for nothing and the whole cached tree is expected.
    const TreeCase cases[] = {
        {"province and city: the city's cached districts",
         Value::array({region(1, "10", "浙江", "0"), region(2, "101", "杭州", "10")}), true, "10(101:1011,1012)"},
        {"province only: all its cached cities with their districts", Value::array({region(1, "10", "浙江", "0")}),
         true, "10(101:1011,1012;102:1021)"},
        {"no province: the whole cached tree",
         Value::array({region(2, "101", "杭州", "10"), region(3, "1011", "西湖", "101")}), true,
         "10(101:1011,1012;102:1021)20(201:)"},
        {"listed districts win over the cache",
         Value::array({region(1, "10", "浙江", "0"), region(2, "101", "杭州", "10"), region(3, "1012", "上城", "101")}),
         true, "10(101:1012)"},
        {"region type 0 is a district",
         Value::array({region(1, "10", "浙江", "0"), region(2, "101", "杭州", "10"), region(0, "1011", "西湖", "101")}),
         true, "10(101:1011)"},
        {"numbers and texts are the same id", Value::array({region(1, 10, "浙江", 0), region(2, "101", "杭州", 10)}),
         true, "10(101:1011,1012)"},
        {"a cached city whose districts are no array",
         Value::array({region(1, "20", "福建", "0"), region(2, "201", "福州", "20")}), true, "20(201:)"},
        {"a region missing from the cache stays bare",
         Value::array({region(1, "30", "江西", "0"), region(2, "301", "南昌", "30")}), true, "30(301:)"},
        {"no cache and no province: empty", Value::array({region(2, "101", "杭州", "10")}), false, ""},
        {"no cache, nothing available: empty", Value::array(), false, ""},
        {"no cache: the listed regions only", Value::array({region(1, "10", "浙江", "0")}), false, "10()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value tree = AreaTree::categorify(c.available, c.withCache ? cachedTree() : Value());
        // An empty array also has the outline "", so this check makes the empty cases insist on an
        // array.
        ASSERT_TRUE(tree.is_array());
        EXPECT_EQ(outline(tree), c.expected);
    }
}

TEST(AreaTree, RecordsCarryTheKeysThePickerReads)
{
    // Each level is listed and the cache is null, so the whole result comes from the regions, with
    // region_name moved to a different key at each level.
    const Value tree = AreaTree::categorify(
        Value::array({region(1, "10", "浙江", "0"), region(2, "101", "杭州", "10"), region(3, "1011", "西湖", "101")}),
        Value());
    // Whole records are compared: a leftover region_type or an id turned into a number would fail
    // here, though not in an outline.
    EXPECT_EQ(tree[0], Value::parse(R"({"id": "10", "provice": "浙江", "parent_id": "0", "cities": [
        {"id": "101", "city": "杭州", "parent_id": "10", "districts": [
          {"id": "1011", "district": "西湖", "parent_id": "101"}]}]})"));
}

class AreaTreeAppTest : public AppShellTest {
protected:
    void waitForBuilds()
    {
        // A timeout here fails the test but leaves only this helper; the caller runs on.
        ASSERT_TRUE(driver.waitFor([&] { return app->areaBuildsRunning() == 0; }));
        main.loop.runUntilIdle();
    }
    std::string areasFile() const { return outtimed() + "/areas"; }
    void reply(const std::string& operate, const Value& msg)
    {
        // The msg travels as text inside the answer. A string goes in as it is, because dumping it
        // would add quotes and turn "not json" into valid JSON.
        Value answer = {{"flag", 1}, {"msg", msg.is_string() ? msg : Value(msg.dump())}};
        app->kxDataCenter_loadingFinishedWithDataString_withUserInfo(app->dataCenter().get(), answer.dump(),
                                                                     {{"operate", operate}});
    }
};

TEST_F(AreaTreeAppTest, PcdJsonReplyWritesTheCopyAndPublishesTheWholeTree)
{
    startPeers();
    launch();
    ASSERT_TRUE(driver.waitFor([&] { return app->areaTreesPublished() >= 1; }));
    auto stored = plist::readFile(areasFile());
    ASSERT_TRUE(stored && stored->is_array());
    // Two empty arrays would pass the comparison below, and reading the first record needs one to
    // exist.
    EXPECT_FALSE(stored->empty());
    EXPECT_EQ(app->areas(), *stored);
    EXPECT_TRUE(app->areas()[0].contains("provice"));
}

TEST_F(AreaTreeAppTest, AMsgThatIsNoArrayWritesNothing)
{
    // With no server, the replies handed in below are the only ones that can succeed.
    peersDown();
    launch();
    // This msg parses but is an object; the next one does not parse at all.
    reply("PcdJson", Value::object({{"id", "10"}}));
    reply("PcdJson", Value("not json"));
    driver.settle(1);
    EXPECT_FALSE(files::exists(areasFile()));
    EXPECT_EQ(app->areaTreesPublished(), 0);
    EXPECT_EQ(app->areas(), Value::array());
}

// Builds run on their own threads and may finish in any order; the tree of the build started
// last is what stays, and a tree set directly is not replaced by a build started before it.
TEST_F(AreaTreeAppTest, ALaterBuildOrADirectSetIsNeverOverwrittenByAnOlderBuild)
{
    peersDown();
    launch();
    files::makeFolders(outtimed());
    ASSERT_TRUE(plist::writeFile(areasFile(), cachedTree()));
    // Thread timing varies, so the race is repeated to give the older build chances to finish
    // last.
    for (int round = 0; round < 20; ++round) {
        // The two builds have different outlines, 10(101:1011,1012;102:1021) and 20(201:), so the
        // result shows which one stayed.
        app->availableAreas() = Value::array({region(1, "10", "浙江", "0")});
        app->categorifyAreas();
        app->availableAreas() = Value::array({region(1, "20", "福建", "0")});
        app->categorifyAreas();
        // Refilled while the builds run: they work on their snapshots.
        app->availableAreas() = Value::array();
        waitForBuilds();
        ASSERT_EQ(outline(app->areas()), "20(201:)") << "round " << round;
    }
    app->categorifyAreas();  // the whole cached tree, once it lands
    // The build just started may still be running; if it landed over this tree, the first id would
    // be "10" instead of "99".
    app->setAreas(Value::array({region(1, "99", "direct", "0")}));
    waitForBuilds();
    EXPECT_EQ(app->areas()[0]["id"], "99");
}

}  // namespace
