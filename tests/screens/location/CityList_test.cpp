// The province and city list read with the XML parser, the matching of geocoded names against it,
// the distance texts of the nearby-shop list, and what peers/ answers for positions.
#include "peers/MapService.h"
#include "peers/PortalService.h"
#include "peers/SampleData.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "screens/location/CitySeletct.h"
#include "screens/location/LBSShopViewController_Shop.h"
#include "screens/location/LBSViewController_Shop.h"
#include "tests/ui/UiTestSupport.h"

#include <gmock/gmock.h>

namespace {

class CityListTest : public UiTest {
protected:
    // Each call uses a new tab, so no entries carry over from an earlier document. The list is
    // returned by value and outlives that tab.
    Value parse(const std::string& xml)
    {
        auto tab = alloc<LBSViewController_Shop>();
        tab->init();
        tab->parseCityList(xml);
        return tab->cityInfo();
    }
};

TEST_F(CityListTest, TheBundledListNamesEveryCityOfThePortalWithItsId)
{
    NSBundle::setMainBundlePath("");  // the application's own bundle, not the test's
    auto tab = alloc<LBSViewController_Shop>();
    tab->init();
    const Value& list = tab->cityInfo();
    // Eight provinces and the empty entry that closes the list.
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.back(), Value({{"citys", Value::array()}}));
    peers::SampleData data("http://127.0.0.1:1");
    std::size_t cities = 0;
    for (const auto& province : data.areaTree())
        for (const auto& city : province["cities"]) {
            ++cities;
            // Looks up by names alone, as the app does after geocoding. Two cities of a province
            // that the matching confused would show up here as a wrong id.
            const Value found = CitySeletct::getCityInfoWithProvince_cityName_dataSource(
                province["provice"].get<std::string>(), city["city"].get<std::string>(), list);
            EXPECT_EQ(found["id"], city["id"]) << city["city"];
        }
    // Proves that the loops ran over the whole tree; with an empty one the checks inside would
    // pass unseen.
    EXPECT_EQ(cities, 12u);
}

TEST_F(CityListTest, EntriesFollowTheFileAndTheParserFetchesNothingOutside)
{
    const Value list = parse(R"(<?xml version="1.0"?><root>
        <city name="孤城" id="9"/>
        <province name="甲省" code="1"><city name="甲市" id="0101"/><other/><city name="乙市" id="0102"/></province>
        <province><city name="丙市" id="3"/></province>
        </root>)");
    // Two provinces plus the closing entry; the unknown element between the cities adds nothing.
    ASSERT_EQ(list.size(), 3u);
    // A city before any province joins the entry being filled: the first province's.
    EXPECT_EQ(list[0]["province"], Value({{"name", "甲省"}, {"code", "1"}}));
    // The stray city and the two of the first province.
    ASSERT_EQ(list[0]["citys"].size(), 3u);
    EXPECT_EQ(list[0]["citys"][0]["name"], "孤城");
    // Ids stay texts as written, leading zeros included.
    EXPECT_EQ(list[0]["citys"][1], Value({{"name", "甲市"}, {"id", "0101"}}));
    // A province without attributes still gets its key, holding an empty object.
    EXPECT_EQ(list[1]["province"], Value::object());
    EXPECT_EQ(list[2], Value({{"citys", Value::array()}}));

    // An external entity is not read: the document stops there, what came before stays.
    writeBundleFile("secret.txt", "在外面");
    // The file really exists, so a parser that did resolve the entity would find the text and fail
    // the search for it below.
    const std::string secret = bundlePath() + "/secret.txt";
    const Value stopped = parse("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
                                "\">]><r><province name=\"甲省\"><city name=\"&x;\" id=\"1\"/></province>"
                                "<province name=\"乙省\"/></r>");
    ASSERT_GE(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["province"]["name"], "甲省");
    // Searches the whole list as text, so a leak into any field would be noticed.
    EXPECT_EQ(stopped.dump().find("在外面"), std::string::npos);
    // Neither the second province nor a closing entry is there: the first province was never
    // closed.
    EXPECT_EQ(stopped.size(), 1u);
    // A document broken part-way keeps the entries read so far.
    const Value broken = parse(R"(<r><province name="甲省"><city name="甲市" id="1"/></province><province name="乙)");
    // The first province was closed, so the entry after it had already begun when the text broke
    // off inside the second one's name. That makes two, against one for the stopped document
    // above.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0]["citys"].size(), 1u);
}

TEST_F(CityListTest, GeocodedNamesMatchOnTheirFirstTwoCharacters)
{
    // Two provinces share their first two characters, and the last one has no name at all, which
    // the lookup must pass over.
    const Value list = parse(R"(<r>
        <province name="北京"><city name="北京市" id="1101"/></province>
        <province name="浙江省"><city name="杭州市" id="3301"/></province>
        <province name="浙江东部"><city name="宁波市" id="3302"/></province>
        <province><city name="无名" id="0"/></province></r>)");
    // The third case needs the search to go on: "浙江" fits the province of 杭州市 first, which has no
    // 宁波, and then the one that does. A single character never matches, though "北" alone is
    // already three bytes in UTF-8, so the count is of characters and not bytes.
    struct Case {
        const char* province;
        const char* city;
        const char* id;  // "" for no city
    } cases[] = {
        {"北京市", "北京市", "1101"},
        {"浙江省", "杭州", "3301"},
        {"浙江", "宁波地区", "3302"},
        {"浙江省", "温州市", ""},
        {"北", "北京市", ""},
        {"北京市", "北", ""},
        {"", "", ""},
        {"ZheJiang", "Hangzhou", ""},
        {"上海市", "北京市", ""},
    };
    for (const auto& c : cases) {
        const Value found = CitySeletct::getCityInfoWithProvince_cityName_dataSource(c.province, c.city, list);
        // Tests the first character: an empty id means that the lookup must give null.
        if (*c.id)
            EXPECT_EQ(found["id"], c.id) << c.province << c.city;
        else
            EXPECT_TRUE(found.is_null()) << c.province << c.city;
    }
    EXPECT_TRUE(CitySeletct::getCityInfoWithProvince_cityName_dataSource("北京", "北京", Value::array()).is_null());
}

TEST_F(CityListTest, DistanceTexts)
{
    // 950 m is 0.95 km, stored in binary as slightly less, so one decimal gives 0.9. 49999 m still
    // rounds up to 50.0km, while the wording takes over at exactly 50000. Negative distances are
    // formatted like the others.
    const std::pair<long long, const char*> cases[] = {
        {0, "0.0km"}, {950, "0.9km"}, {1234, "1.2km"}, {49999, "50.0km"}, {50000, "更远"}, {-1500, "-1.5km"},
    };
    for (const auto& [metres, text] : cases)
        EXPECT_EQ(LBSShopViewController_Shop::calDistance(metres), text) << metres;
}

TEST(NearbyPeersTest, ReverseGeocodingInsideOutsideAndBetweenCities)
{
    peers::SampleData data("http://127.0.0.1:1");
    peers::MapService map(data);
    // Flattens an answer into one map: the status, then each component's long name under its first
    // type. If a type occurs in several results, the last one wins.
    auto components = [&](const std::string& latlng) {
        const auto answer = nlohmann::ordered_json::parse(map.reverseGeocode(latlng));
        std::map<std::string, std::string> out{{"status", answer["status"]}};
        for (const auto& r : answer["results"])
            for (const auto& c : r["address_components"])
                out[c["types"][0]] = c["long_name"];
        return out;
    };
    auto hangzhou = components("30.2741,120.1551");
    EXPECT_EQ(hangzhou["locality"], "杭州市");
    EXPECT_EQ(hangzhou["administrative_area_level_1"], "浙江省");
    auto lhasa = components("29.6525,91.1721");
    EXPECT_EQ(lhasa["locality"], "拉萨市");
    // A position can be answered "OK" and still name no city, which differs from having no results
    // at all.
    auto sea = components("35.0,123.5");
    EXPECT_EQ(sea["status"], "OK");
    // Uses count because indexing the map would insert an empty entry for the missing key.
    EXPECT_EQ(sea.count("locality"), 0u);
    EXPECT_EQ(sea["country"], "中国");
    EXPECT_EQ(components("0,0")["status"], "ZERO_RESULTS");
}

}  // namespace
