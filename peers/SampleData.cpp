/*
 * Builds the data of a sample tea-trade portal in memory and then answers lookups, searches and
 * web page requests from it. The constructor runs the build steps once, in an order they depend
 * on: shops before items, menus last. Values come from loop counters and a string hash, not from
 * chance or the clock, so ids, prices and texts repeat from run to run. A record that needs a
 * picture calls addPicture, which stores the drawing data under a name and returns the address.
 * The queries are const and hand out copies.
 */
#include "peers/SampleData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace peers {
namespace {

// The arguments go through C varargs, so text has to be passed as a char pointer and integer
// widths must match the format. Output past 511 characters is cut off.
std::string fmt(const char* format, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Days before the portal's "today" (a fixed date, so the sample data never changes).
std::string dateTime(int hoursBack)
{
    // The argument counts hours, and a larger one gives an earlier time. 30 gives day 13, hour 17
    // and minute 210 % 60 = 30, so 2026-12-13 17:30:00.
    int day = 14 - hoursBack / 24;
    int month = 12;
    // Months count as 30 days here: 400 hours are 16 days, so day -2 becomes 28 and the month 11.
    while (day < 1) {
        day += 30;
        --month;
    }
    return fmt("2026-%02d-%02d %02d:%02d:00", month, day, 23 - hoursBack % 24, (hoursBack * 7) % 60);
}

// The FNV-1a hash. std::hash could not stand in, as its values may differ between libraries, which
// would move items to other shops and change hues. Unsigned overflow wraps as the algorithm
// expects, and bytes are read as unsigned so that those above 127 do not sign-extend.
unsigned stableHash(const std::string& s)
{
    unsigned h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// The first district must be set, as addShop falls back on it. Empty slots are nullptr and come
// last, because buildAreas stops at the first one.
struct CityInfo {
    const char* id;
    const char* province;
    const char* provinceId;
    const char* city;
    double lat, lng;
    std::array<const char*, 4> districts;
};

// Position counts: addShop is given an index into this table, and buildNeighbourhoodShops relies
// on Hangzhou standing at 2. Every city name ends in 市, which addShop cuts off. Cities with the
// same provinceId are merged under one province by buildAreas.
const std::array<CityInfo, 12> kCities{{
    {"1101", "北京市", "11", "北京市", 39.9042, 116.4074, {"东城区", "西城区", "朝阳区", "海淀区"}},
    {"3101", "上海市", "31", "上海市", 31.2304, 121.4737, {"黄浦区", "徐汇区", "浦东新区", nullptr}},
    {"3301", "浙江省", "33", "杭州市", 30.2741, 120.1551, {"西湖区", "上城区", "拱墅区", nullptr}},
    {"3302", "浙江省", "33", "宁波市", 29.8683, 121.5440, {"海曙区", "江北区", nullptr, nullptr}},
    {"3501", "福建省", "35", "福州市", 26.0745, 119.2965, {"鼓楼区", "台江区", nullptr, nullptr}},
    {"3505", "福建省", "35", "泉州市", 24.8741, 118.6757, {"鲤城区", "安溪县", nullptr, nullptr}},
    {"4401", "广东省", "44", "广州市", 23.1291, 113.2644, {"天河区", "越秀区", nullptr, nullptr}},
    {"4403", "广东省", "44", "深圳市", 22.5431, 114.0579, {"福田区", "南山区", nullptr, nullptr}},
    {"5101", "四川省", "51", "成都市", 30.5728, 104.0668, {"锦江区", "武侯区", nullptr, nullptr}},
    {"5301", "云南省", "53", "昆明市", 25.0389, 102.7183, {"五华区", "盘龙区", nullptr, nullptr}},
    {"5308", "云南省", "53", "普洱市", 22.8252, 100.9660, {"思茅区", nullptr, nullptr, nullptr}},
    {"4201", "湖北省", "42", "武汉市", 30.5928, 114.3055, {"江汉区", "武昌区", nullptr, nullptr}},
}};

constexpr std::array<const char*, 10> kBrands{"明前", "御茗", "云雾", "清风", "古韵",
                                              "茗香", "雅集", "福鼎", "翠峰", "紫竹"};
constexpr std::array<const char*, 5> kShopKinds{"茶业有限公司", "茶庄", "茶行", "茶具坊", "茶馆"};
constexpr std::array<const char*, 6> kStreets{"中山路", "解放路", "人民路", "茶园路", "湖滨路", "建设路"};
constexpr std::array<const char*, 8> kPeople{"王先生", "李女士", "张经理", "刘先生",
                                             "陈女士", "杨经理", "赵先生", "黄女士"};
constexpr std::array<const char*, 5> kGrades{"特级", "一级", "精选", "明前", "老树"};
constexpr std::array<const char*, 4> kWeights{"250克", "500克", "礼盒装", "散装"};

// A middle category. With an empty sub it is a leaf itself, and items then hang on its own id. Ids
// have to be decimal numbers, since buildItems computes item ids from them, and they begin with
// the top category's digit, which productAttributes looks at.
struct Category {
    const char* id;
    const char* title;
    const char* subtitle;
    long long basePriceCents;
    std::vector<std::pair<const char*, const char*>> sub;  // leaves (id, title)
};
struct TopCategory {
    const char* id;
    const char* title;
    std::vector<Category> children;
};

const std::vector<TopCategory>& categoryTree()
{
    static const std::vector<TopCategory> tree{
        {"1",
         "茶叶",
         {{"101", "绿茶", "清香鲜爽", 16800, {{"10101", "西湖龙井"}, {"10102", "碧螺春"}, {"10103", "黄山毛峰"}}},
          {"102", "红茶", "醇厚甘甜", 12800, {{"10201", "祁门红茶"}, {"10202", "正山小种"}, {"10203", "滇红"}}},
          {"103", "乌龙茶", "兰香馥郁", 15800, {{"10301", "铁观音"}, {"10302", "大红袍"}}},
          {"104", "普洱茶", "越陈越香", 29800, {}},
          {"105", "白茶", "清甜毫香", 19800, {}}}},
        {"2",
         "茶具",
         {{"201", "紫砂壶", "宜兴原矿", 58000, {{"20101", "朱泥壶"}, {"20102", "紫泥壶"}}},
          {"202", "瓷器茶具", "景德镇出品", 26800, {}},
          {"203", "茶盘", "实木石材", 36800, {}}}},
        {"3", "茶食品", {{"301", "茶点", "配茶小食", 3800, {}}, {"302", "茶饮料", "即饮茶", 600, {}}}},
    };
    return tree;
}

const char* kNewsMenus[][3] = {{"1", "首页", "1"},     {"2", "最新资讯", "2"}, {"3", "行业动态", "0"},
                               {"4", "市场行情", "0"}, {"5", "展会信息", "0"}, {"6", "茶文化", "0"}};
// The ids double as the argument of shops(): 1 gives the recommended shops, 4 all of them, and 2
// and 3 are compared with a shop's shoptype.
const char* kShopMenus[][3] = {
    {"1", "推荐商铺", "1"}, {"2", "名茶专营", "2"}, {"3", "茶具名店", "0"}, {"4", "全部商铺", "0"}};
const char* kLbsMenus[][3] = {{"1", "茶馆", "品茶休闲好去处"},
                              {"2", "茶叶店", "新茶上市 就近选购"},
                              {"3", "茶具店", "壶杯盘器一站购齐"},
                              {"4", "茶楼餐饮", "茶点茶宴 宴请会友"}};

// The shapes the client shows the pictures in, in pixels at two a point: a picture served in another
// shape would be squashed into its place.
constexpr int kPagerWidth = 640, kPagerHeight = 380;  // item and shop pagers, video stills: 320 × 190
constexpr int kTopBannerWidth = 624, kTopBannerHeight = 254;  // the home tab's top banner: 312 × 127
constexpr int kLowBannerWidth = 624, kLowBannerHeight = 98;  // the home tab's foot and the nearby tab's: 312 × 49
constexpr int kLogoWidth = 308, kLogoHeight = 228;  // shop tiles and rows: 154 × 114, 77 × 57
constexpr int kThumbWidth = 154, kThumbHeight = 114;  // category rows and shortcut tiles: 77 × 57
constexpr int kTopicWidth = 448, kTopicHeight = 572;  // the professional home's topic cards: 224 × 286
constexpr int kTopicPageWidth = 420, kTopicPageHeight = 564;  // its topic pages' pictures: 210 × 282

constexpr int kShopCount = 100;
constexpr int kNeighbourhoodShops = 26;
// Supply ids start at leaf * 1000 and demand ids at leaf * 1000 + 500, so neither count may pass
// 500 or two records would share an id.
constexpr int kSupplyPerLeaf = 25;
constexpr int kDemandPerLeaf = 22;
constexpr int kNewsPerMenu = 30;

}  // namespace

// Whole cents avoid rounding: 16850 gives 168.50, and the padded remainder turns 5 into 0.05. The
// amount must not be negative, since the remainder would print a minus sign of its own.
std::string money(long long cents) { return fmt("%lld.%02lld", cents / 100, cents % 100); }

// Great-circle distance by the haversine formula, with the inputs in degrees. One degree of
// latitude comes to about 111,195 m.
double distanceMetres(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double kRadius = 6371000.0, kRad = M_PI / 180.0;
    double dLat = (lat2 - lat1) * kRad, dLng = (lng2 - lng1) * kRad;
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push a slightly above 1 for points on opposite sides of the globe, and asin
    // would then return NaN.
    return 2 * kRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

// Items choose their shop by hash modulo the number of shops, so moving buildNeighbourhoodShops
// ahead of buildItems would change the owners, and having no shops yet would divide by zero.
// buildMenus copies the category menus and looks up the first news and supply records, so it needs
// those three steps done. The base address takes no trailing slash, as paths that start with one
// are appended.
SampleData::SampleData(std::string baseUrl) : m_baseUrl(std::move(baseUrl))
{
    buildAreas();
    buildShops();
    buildCategories();
    buildItems();
    buildNeighbourhoodShops();
    buildNews();
    buildAdverts();
    buildMessages();
    buildMenus();
}

// Registers a picture and returns its address in one step, so an address obtained here is one that
// picture() can answer for. Using a name again replaces the earlier entry.
std::string SampleData::addPicture(const std::string& name, int w, int h, const std::string& caption, int hue,
                                   bool jpeg, PictureSpec::Look look)
{
    // Callers pass hues such as i * 29 + 80 that run past 360. The double modulo brings them into
    // 0 to 359, negative ones included: 400 becomes 40 and -30 becomes 330.
    m_pictures[name] = PictureSpec{w, h, caption, ((hue % 360) + 360) % 360, jpeg, look};
    return pictureUrl(name);
}

std::string SampleData::pictureUrl(const std::string& name) const { return m_baseUrl + "/pictures/" + name; }

std::optional<PictureSpec> SampleData::picture(const std::string& name) const
{
    auto it = m_pictures.find(name);
    if (it == m_pictures.end())
        return std::nullopt;
    return it->second;
}

// Folds the flat city table into levels of province, city and district, and starts the address
// book with the city centres.
void SampleData::buildAreas()
{
    areaTree_ = Json::array();
    for (const auto& c : kCities) {
        // A pointer, so that the city is added to the entry inside areaTree_ and not to a copy. It
        // is looked up anew for each city, since a push_back may move the entries.
        Json* province = nullptr;
        for (auto& p : areaTree_)
            if (p["id"] == c.provinceId)
                province = &p;
        if (province == nullptr) {
            areaTree_.push_back(
                {{"id", c.provinceId}, {"provice", c.province}, {"parent_id", "0"}, {"cities", Json::array()}});
            province = &areaTree_.back();
        }
        Json city = {{"id", c.id}, {"city", c.city}, {"parent_id", c.provinceId}, {"districts", Json::array()}};
        int n = 1;
        for (const char* d : c.districts) {
            if (d == nullptr)
                break;
            // District ids are the city id plus two digits counted from 1: 3301 gives 330101,
            // 330102 and 330103.
            city["districts"].push_back({{"id", fmt("%s%02d", c.id, n++)}, {"district", d}, {"parent_id", c.id}});
        }
        (*province)["cities"].push_back(city);
        m_places.push_back({c.city, Place{c.province, c.city, c.lat, c.lng}});
    }
}

// Shops go round the twelve cities and the lbstypeid round 1 to 4. Since 4 divides 12, a city's
// shops in this batch share one type: Hangzhou has 3, 15, 27 and so on, all of type 3. The empty
// name and brand tell addShop to make them up.
void SampleData::buildShops()
{
    for (int i = 1; i <= kShopCount; ++i)
        addShop(i, (i - 1) % kCities.size(), "", "", std::to_string(1 + (i - 1) % 4));
}

// The tea street of Hangzhou: tea shops and tea houses enough for the nearby list of one city to
// run to three pages. Added after the items, which belong to the first kShopCount shops only.
void SampleData::buildNeighbourhoodShops()
{
    constexpr std::size_t kHangzhou = 2;
    for (int n = 1; n <= kNeighbourhoodShops; ++n) {
        // 6, 12, 18 and 24 are tea houses, which leaves 22 tea shops.
        const bool teaHouse = n % 6 == 0;
        const std::string brand = kBrands[(n * 7) % kBrands.size()];
        // The number n keeps the names apart, as the brands repeat every ten. n = 1 takes brand 7
        // and kind 1, which gives 杭州福鼎1号茶庄.
        std::string name = std::string("杭州") + brand + std::to_string(n) + "号" +
            (teaHouse ? "茶馆" : kShopKinds[(n % 3) == 0 ? 0 : (n % 3 == 1 ? 1 : 2)]);
        addShop(kShopCount + n, kHangzhou, name, brand, teaHouse ? "1" : "2");
    }
}

// Creates one shop and files it in m_shops, m_shopsById and m_places. The variation comes from i,
// which is also the id and so must not be used twice. With a givenName, givenBrand has to be
// passed as well, because it becomes the caption of the logo.
void SampleData::addShop(int i, std::size_t cityIndex, const std::string& givenName, const std::string& givenBrand,
                         const std::string& lbsTypeId)
{
    const CityInfo& c = kCities[cityIndex];
    // Switches between a city's first two districts from one dozen shops to the next. 普洱市 has just
    // one, so its second choice falls back on the first.
    const char* district =
        c.districts[(i / kCities.size()) % 2] ? c.districts[(i / kCities.size()) % 2] : c.districts[0];
    // 市 takes three bytes in UTF-8, so 杭州市 is cut to 杭州.
    std::string cityShort = std::string(c.city).substr(0, std::string(c.city).size() - 3);
    // A given name counts as kind 0, so such a shop is described as a tea seller and gets shoptype
    // 2 unless i is a multiple of 7.
    int kind = givenName.empty() ? int((i - 1) % kShopKinds.size()) : 0;
    // The logo shows the brand the shop's name carries.
    std::string brand = i > 50 ? kBrands[(i * 7) % kBrands.size()] : kBrands[(i * 3) % kBrands.size()];
    std::string name = cityShort + brand + kShopKinds[kind];
    // Shop 65 has the same city, brand and kind as shop 5. From 51 on the tens of i tell such
    // pairs apart: 福州茗香第6茶馆 against 福州茗香茶馆.
    if (i > 50)
        name = cityShort + brand + "第" + std::to_string(i / 10) + kShopKinds[kind];
    if (!givenName.empty()) {
        name = givenName;
        brand = givenBrand;
    }
    std::string id = std::to_string(i);
    std::string address =
        std::string(c.city) + district + kStreets[i % kStreets.size()] + std::to_string(10 + i * 3) + "号";
    // Spreads the shops around the city centre: the factor runs from -50 to 49, which is up to
    // 0.03 degrees, or some 3.3 km north or south. 37 and 53 share no factor with 100, so a
    // hundred shops in a row all get different offsets.
    double lat = c.lat + ((i * 37) % 100 - 50) * 0.0006;
    double lng = c.lng + ((i * 53) % 100 - 50) * 0.0006;
    // Runs 4, 3, 2, 1 over the shops and starts again; recommendedShops takes levels 3 and 4.
    int level = 1 + (i * 7) % 4;
    // Ids, levels and coordinates are stored as text, and the queries compare them as text. The
    // picture addresses are joined with commas, and webPage shows the first. Shop 1 gets the phone
    // number 0120-8100731.
    Json shop = {
        {"shopId", id},
        {"name", name},
        {"logoImageUrl",
         addPicture("logo/" + id + ".png", kLogoWidth, kLogoHeight, brand, i * 29, false, PictureSpec::Look::Logo)},
        {"levelid", std::to_string(level)},
        {"level", std::to_string(level)},
        {"address", address},
        {"phone", fmt("0%d-8%06d", 20 + (i % 7) * 100, 100000 + i * 731)},
        {"site_url", m_baseUrl + "/pages/shop-" + id + ".html"},
        {"description",
         "<p>" + name + "创办于" + std::to_string(1990 + i % 30) + "年，专营" +
             (kind == 3 ? "紫砂、瓷器茶具" : "名优茶叶") +
             "。&ldquo;诚信经营，品质第一&rdquo;是我们的宗旨。</p><p>地址：" + address + "&nbsp;欢迎光临。</p>"},
        {"imageUrls",
         addPicture("shop/" + id + "-1.jpg", kPagerWidth, kPagerHeight, name, i * 29, true) + "," +
             addPicture("shop/" + id + "-2.jpg", kPagerWidth, kPagerHeight, name + " 店内", i * 29 + 40, true) + "," +
             addPicture("shop/" + id + "-3.jpg", kPagerWidth, kPagerHeight, name + " 茶品", i * 29 + 80, true)},
        {"latitude", fmt("%.6f", lat)},
        {"longitude", fmt("%.6f", lng)},
        {"province", c.province},
        {"city", c.city},
        {"cityid", c.id},
        {"lbstypeid", lbsTypeId},
        {"shoptype", kind == 3 || i % 7 == 0 ? "3" : "2"},
    };
    // Some shops have no position on record; the client geocodes their address instead.
    if (i % 25 == 0 && i <= kShopCount) {
        // Hits 25, 50, 75 and 100. nearbyShops passes over them, while the address book below
        // still gets the coordinates, so their addresses lead to a position.
        shop["latitude"] = nullptr;
        shop["longitude"] = nullptr;
    }
    if (i % 10 == 4)
        shop["site_url"] = nullptr;
    // Stored twice, for lookup by id and for lists in number order. Both are copies, so the record
    // must be complete by now.
    m_shopsById[id] = shop;
    m_shops.push_back(shop);
    m_places.push_back({address, Place{c.province, c.city, lat, lng}});
}

// Makes the menu tree and, alongside it, m_leafCategories, which maps an id of any level to the
// leaves beneath it. A list for 1, 101 or 10101 then needs one lookup, giving ten leaves, three
// leaves or the leaf itself.
void SampleData::buildCategories()
{
    m_categoryMenus = Json::array();
    for (const auto& top : categoryTree()) {
        Json topItem = {{"id", top.id}, {"title", top.title}, {"type", 0}, {"sub", Json::array()}};
        for (const auto& mid : top.children) {
            Json midItem = {{"id", mid.id},
                            {"title", mid.title},
                            {"type", 0},
                            {"subtitle", mid.subtitle},
                            {"pic",
                             addPicture(std::string("category/") + mid.id + ".png", kThumbWidth, kThumbHeight,
                                        mid.title, static_cast<int>(stableHash(mid.id) % 360))}};
            if (!mid.sub.empty()) {
                midItem["sub"] = Json::array();
                for (const auto& [leafId, leafTitle] : mid.sub) {
                    midItem["sub"].push_back({{"id", leafId}, {"title", leafTitle}, {"type", 0}});
                    m_leafCategories[leafId] = {leafId};
                    m_leafCategories[mid.id].push_back(leafId);
                    m_leafCategories[top.id].push_back(leafId);
                }
            } else {
                // Without leaves the middle category plays the leaf: 104 is entered for itself and
                // for 1, and its menu entry has no sub key.
                m_leafCategories[mid.id] = {mid.id};
                m_leafCategories[top.id].push_back(mid.id);
            }
            topItem["sub"].push_back(midItem);
        }
        m_categoryMenus.push_back(topItem);
    }
}

// Gives each leaf 25 supply and 22 demand records, 400 and 352 over the 16 leaves. Each record
// goes into its leaf's list and into m_itemsById.
void SampleData::buildItems()
{
    for (const auto& top : categoryTree()) {
        for (const auto& mid : top.children) {
            // Follows the same leaf rule as buildCategories; a leaf known there but not filled
            // here would make itemsUnder throw.
            std::vector<std::pair<std::string, std::string>> leaves;
            for (const auto& [id, title] : mid.sub)
                leaves.emplace_back(id, title);
            if (leaves.empty())
                leaves.emplace_back(mid.id, mid.title);
            for (const auto& [leafId, leafTitle] : leaves) {
                long long leafNum = std::stoll(leafId);
                for (int n = 0; n < kSupplyPerLeaf; ++n) {
                    // Leaf 10101 gives 10101000 to 10101024. productAttributes takes the last
                    // three digits back out as n.
                    std::string id = std::to_string(leafNum * 1000 + n);
                    // The hash scatters the items over the shops, the same way on each run. Name,
                    // phone and site are copied from the shop below, so item and shop record
                    // agree.
                    const Json& shop = m_shops[stableHash(id) % m_shops.size()];
                    std::string name =
                        leafTitle + " " + kGrades[n % kGrades.size()] + " " + kWeights[(n / 2) % kWeights.size()];
                    // Six steps of 15.00 plus up to 1.00: with a base of 16800, n = 5 gives 16800
                    // + 7500 + 100 = 24400, shown as 244.00.
                    long long cents = mid.basePriceCents + (n % 6) * 1500 + (n % 3) * 50;
                    int hue = static_cast<int>(stableHash(leafId) % 360);
                    std::string pics;
                    for (int k = 1; k <= 3; ++k) {
                        if (k > 1)
                            pics += ",";
                        pics += addPicture("item/" + id + "-" + std::to_string(k) + ".jpg", kPagerWidth, kPagerHeight,
                                           leafTitle + " 图" + std::to_string(k), hue + k * 25, true);
                    }
                    // name and title hold the same text, and so do date and time. type is 0 for
                    // supply, 1 for demand and 3 for news. recommended is a number and not text,
                    // and recommendedItems compares it as one; every fifth n makes 80 such items
                    // in all.
                    Json item = {
                        {"id", id},
                        {"shopid", shop["shopId"]},
                        {"name", name},
                        {"title", name},
                        {"subtitle", std::string(top.title) + " · " + mid.title},
                        {"description",
                         "产地直供，" + leafTitle + "，" + kGrades[n % kGrades.size()] + "品质。&ldquo;" +
                             shop["name"].get<std::string>() + "&rdquo;出品，支持七天无理由退换。"},
                        {"price", money(cents)},
                        {"countOfFavorater", std::to_string((n * 13 + 5) % 97)},
                        {"recommended", n % 5 == 0 ? 1 : 0},
                        {"imageUrls", pics},
                        {"picture", pics.substr(0, pics.find(','))},
                        {"media_type", "1"},
                        {"video_img", ""},
                        {"youku_vid", ""},
                        {"phone", shop["phone"]},
                        {"company", shop["name"]},
                        {"contactor", kPeople[n % kPeople.size()]},
                        {"site_url", shop["site_url"]},
                        {"date", dateTime(n * 5)},
                        {"time", dateTime(n * 5)},
                        {"source", shop["name"]},
                        {"stype", leafId},
                        {"type", "0"},
                    };
                    // n = 3, 10, 17 and 24 become videos. They keep their three pictures and gain
                    // a still in the opposite hue.
                    if (n % 7 == 3) {
                        item["media_type"] = "2";
                        item["video_img"] = addPicture("video/" + id + ".jpg", kPagerWidth, kPagerHeight,
                                                       leafTitle + " 视频", hue + 180, true);
                        item["youku_vid"] = "XMTY" + id;
                    }
                    supplyByLeaf_[leafId].push_back(item);
                    m_itemsById[id] = item;
                }
                for (int n = 0; n < kDemandPerLeaf; ++n) {
                    std::string id = std::to_string(leafNum * 1000 + 500 + n);
                    const Json& shop = m_shops[stableHash(id) % m_shops.size()];
                    std::string title = "求购" + leafTitle + " " + std::to_string((n + 1) * 50) + "件";
                    // A demand has no pictures, and its price is a word for "negotiable", so it
                    // can't be parsed as a number. The keys recommended and picture are missing
                    // altogether.
                    Json item = {
                        {"id", id},
                        {"shopid", shop["shopId"]},
                        {"title", title},
                        {"name", title},
                        {"description",
                         "长期求购" + leafTitle + "，要求品质稳定、包装完好，" + "有意者请联系" +
                             kPeople[n % kPeople.size()] + "。&nbsp;价格面议。"},
                        {"time", dateTime(n * 9 + 2)},
                        {"date", dateTime(n * 9 + 2)},
                        {"source", shop["name"]},
                        {"contactor", kPeople[n % kPeople.size()]},
                        {"phone", shop["phone"]},
                        {"company", shop["name"]},
                        {"media_type", "1"},
                        {"imageUrls", ""},
                        {"price", "面议"},
                        {"stype", leafId},
                        {"type", "1"},
                    };
                    demandByLeaf_[leafId].push_back(item);
                    m_itemsById[id] = item;
                }
            }
        }
    }
}

// Gives the six menus thirty articles each, from newest to oldest. They also enter m_itemsById, so
// item() finds news as well as goods.
void SampleData::buildNews()
{
    constexpr std::array<const char*, 6> kTopics{"春茶开采", "茶博会开幕", "茶叶出口",
                                                 "茶园管理", "斗茶大赛",   "茶文化节"};
    for (int m = 0; m < 6; ++m) {
        std::string menuId = kNewsMenus[m][0];
        for (int n = 0; n < kNewsPerMenu; ++n) {
            // Menu 2 gets 900200 to 900229. With at most 100 articles a menu the blocks stay
            // apart, and no category's item ids fall among them.
            int idNum = 900000 + (m + 1) * 100 + n;
            std::string id = std::to_string(idNum);
            const CityInfo& c = kCities[(m + n) % kCities.size()];
            // City and topic both advance with m + n, so each menu starts one step further on. m =
            // 1, n = 0 gives 上海市茶博会开幕：名茶价格平稳3成.
            std::string title = std::string(c.city) + kTopics[(m + n) % kTopics.size()] + "：" +
                (n % 2 ? "产量同比增长" : "名茶价格平稳") + std::to_string(3 + n % 9) + "成";
            Json item = {
                {"id", id},
                {"title", title},
                {"subtitle", std::string(kNewsMenus[m][1]) + " · 第" + std::to_string(n + 1) + "期"},
                {"date", dateTime(n * 6 + m)},
                {"headed", n < 2 ? 1 : 0},
                {"imageUrl",
                 addPicture("news/" + id + ".jpg", 600, 400, kTopics[(m + n) % kTopics.size()], (m * 60 + n * 11) % 360,
                            true)},
                {"content",
                 "<p>本网讯&nbsp;" + title + "。</p><p>业内人士表示，&ldquo;今年" + kTopics[(m + n) % kTopics.size()] +
                     "形势良好&rdquo;，&lt;优质茶&gt;供不应求。</p>"},
                {"source", n % 4 == 3 ? Json(nullptr) : Json("中国茶叶商贸网")},
                {"shopid", "0"},
                {"phone", "400-800-1234"},
                {"media_type", "1"},
                {"type", "3"},
            };
            // Articles 5, 10, 15 and so on show no picture: it is registered above, but the record
            // does not point to it.
            if (n % 5 == 4)
                item["imageUrl"] = "";
            newsByMenu_[menuId].push_back(item);
            m_itemsById[id] = item;
        }
    }
}

// webPage finds an advert by position: advert-top-3.html takes entry 2 of this list and entry 2 of
// kTopAdvertTexts. Captions and texts must therefore keep the same order and number.
void SampleData::buildAdverts()
{
    adverts_ = {{"top", Json::array()}, {"bottom", Json::array()}};
    constexpr std::array<const char*, 4> kTop{"新茶上市 限时特惠", "茶博会 十二月盛大开幕", "紫砂名壶 大师作品展",
                                              "会员专享 满百包邮"};
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i + 1);
        adverts_["top"].push_back(
            {{"imageUrl",
              addPicture("advert/top-" + n + ".jpg", kTopBannerWidth, kTopBannerHeight, kTop[i], i * 80 + 20, true)},
             // Every top advert has its page: the banner turns on its own, so a
             // person (or a tour) tapping it cannot choose which one is shown.
             {"url", m_baseUrl + "/pages/advert-top-" + n + ".html"},
             {"title", kTop[i]}});
    }
    constexpr std::array<const char*, 3> kBottom{"品牌茶企入驻", "茶叶质量检测服务", "产地直供专区"};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        adverts_["bottom"].push_back({{"imageUrl",
                                       addPicture("advert/bottom-" + n + ".jpg", kLowBannerWidth, kLowBannerHeight,
                                                  kBottom[i], i * 90 + 200, true)},
                                      {"url", m_baseUrl + "/pages/advert-bottom-" + n + ".html"},
                                      {"title", kBottom[i]}});
    }
}

// Twelve messages, 500 to 511, eleven hours apart from the newest back. Every third, beginning
// with 500, links to its page; the others have an empty url, though webPage answers for their
// names too.
void SampleData::buildMessages()
{
    messages_ = Json::array();
    constexpr std::array<const char*, 4> kTexts{"您关注的商铺上架了新品，快去看看吧。",
                                                "春茶预售开始，会员可享九折优惠。", "您的订单已发货，请注意查收。",
                                                "茶博会门票免费领取中。"};
    for (int i = 0; i < 12; ++i) {
        messages_.push_back(
            {{"id", std::to_string(500 + i)},
             {"content", kTexts[i % kTexts.size()]},
             {"time", dateTime(i * 11)},
             {"url", i % 3 == 0 ? m_baseUrl + "/pages/message-" + std::to_string(500 + i) + ".html" : ""}});
    }
}

void SampleData::buildMenus()
{
    Json newsMenus = Json::array();
    for (const auto& m : kNewsMenus)
        newsMenus.push_back({{"id", m[0]}, {"title", m[1]}, {"type", std::stoi(m[2])}});
    Json shopMenus = Json::array();
    for (const auto& m : kShopMenus)
        shopMenus.push_back({{"id", m[0]}, {"title", m[1]}, {"type", std::stoi(m[2])}});
    Json lbsMenus = Json::array();
    for (const auto& m : kLbsMenus)
        lbsMenus.push_back({{"id", m[0]}, {"Name", m[1]}, {"Mark", m[2]}});
    // webPage takes these by position for lbs-1.html to lbs-3.html. Its upper bound of 3 is
    // written out there and has to follow this loop.
    Json lbsPics = Json::array();
    for (int i = 1; i <= 3; ++i) {
        std::string n = std::to_string(i);
        lbsPics.push_back({{"pic",
                            addPicture("lbs/advert-" + n + ".jpg", kLowBannerWidth, kLowBannerHeight,
                                       "周边好店 第" + n + "期", i * 100, true)},
                           {"url", m_baseUrl + "/pages/lbs-" + n + ".html"},
                           {"title", "周边好店 第" + n + "期"}});
    }

    // Shortcut tiles link to records that the linked lists really hold.
    const Json& firstNews = newsByMenu_.at("2").front();
    const Json& firstLongjing = supplyByLeaf_.at("10101").front();
    // The first fitting shop wins. Shop 1 has shoptype 2, lbstypeid 1 and a position, so both come
    // out as 1.
    std::string famousShop, teaHouse;
    for (const auto& s : m_shops) {
        if (famousShop.empty() && s["shoptype"] == "2")
            famousShop = s["shopId"];
        if (teaHouse.empty() && s["lbstypeid"] == "1" && !s["latitude"].is_null())
            teaHouse = s["shopId"];
    }
    // In a mapping, key is the path of menu ids and title holds the id of the record, not a
    // caption. In all four, ceng is one more than the length of key: 1, 101 and 10101 plus the
    // item make 4.
    Json shortcuts = Json::array({
        {{"title", "今日头条"},
         {"imageUrl", addPicture("shortcut/1.png", kThumbWidth, kThumbHeight, "头条", 0)},
         {"mapping", {{"type", "news"}, {"ceng", 2}, {"key", Json::array({"2"})}, {"title", firstNews["id"]}}}},
        {{"title", "龙井上新"},
         {"imageUrl", addPicture("shortcut/2.png", kThumbWidth, kThumbHeight, "龙井", 120)},
         {"mapping",
          {{"type", "supply_demand"},
           {"ceng", 4},
           {"key", Json::array({"1", "101", "10101"})},
           {"title", firstLongjing["id"]}}}},
        {{"title", "名店推荐"},
         {"imageUrl", addPicture("shortcut/3.png", kThumbWidth, kThumbHeight, "名店", 220)},
         {"mapping", {{"type", "shop"}, {"ceng", 2}, {"key", Json::array({"2"})}, {"title", famousShop}}}},
        {{"title", "附近茶馆"},
         {"imageUrl", addPicture("shortcut/4.png", kThumbWidth, kThumbHeight, "附近", 300)},
         {"mapping", {{"type", "lbs"}, {"ceng", 2}, {"key", Json::array({"1"})}, {"title", teaHouse}}}},
    });

    Json topics = Json::array();
    constexpr std::array<const char*, 3> kThemes{"龙井之乡", "普洱溯源", "紫砂名家"};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        Json t = {{"theme_name", kThemes[i]},
                  {"theme_img", addPicture("topic/" + n + ".jpg", kTopicWidth, kTopicHeight, kThemes[i], i * 70, true)},
                  {"id", n}};
        // Only registers the pictures. topicPages later forms the same names, such as
        // topic/2-3.jpg, so both must agree on the pattern and on four pages.
        for (int k = 1; k <= 4; ++k)
            addPicture("topic/" + n + "-" + std::to_string(k) + ".jpg", kTopicPageWidth, kTopicPageHeight,
                       std::string(kThemes[i]) + " " + std::to_string(k), i * 70 + k * 20, true);
        if (i == 0)
            t["mapping"] = shortcuts[1]["mapping"];
        topics.push_back(t);
    }

    addPicture("portrait/demo.png", 120, 120, "会员", 30);

    menus_ = {
        {"page", {{"title", "首页"}, {"id", "10"}, {"menus", Json::array()}}},
        {"supply_demand", {{"title", "供求"}, {"id", "20"}, {"menus", m_categoryMenus}}},
        {"lbs", {{"title", "周边"}, {"id", "30"}, {"menus", lbsMenus}, {"pic", lbsPics}}},
        {"shop", {{"title", "商铺"}, {"id", "40"}, {"menus", shopMenus}}},
        {"news", {{"title", "资讯"}, {"id", "50"}, {"menus", newsMenus}, {"shortcuts", shortcuts}}},
        {"more", {{"title", "更多"}, {"id", "60"}, {"menus", Json::array()}}},
        {"aboutus",
         {{"name", "中国茶叶商贸网"},
          {"description",
           "中国茶叶商贸网是茶叶行业的企业对企业交易平台，汇集茶企、茶商与茶具厂家，提供供求信息、产品展示与在线交易服"
           "务。"},
          {"logoImageUrl", addPicture("about/logo.png", 200, 200, "茶商网", 100)},
          {"phone", "400-800-1234"},
          {"email", "service@tea-portal.example"},
          {"officialWebsite", m_baseUrl + "/pages/about.html"},
          {"address", "浙江省杭州市西湖区茶园路1号"}}},
        {"topic", {{"Info", topics}}},
    };
}

namespace {

// Works in one pass, so an ampersand put in by an escape is not escaped again. Single quotes stay
// as they are, which suffices while webPage writes its attributes in double quotes. The bytes of
// Chinese text in UTF-8 never equal one of these characters.
std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The number after `prefix` in a page name ("advert-top-3.html" → 3), or 0.
int pageNumber(const std::string& name, const std::string& prefix)
{
    // 6 is one digit plus the five characters of the ending. advert-top-3.html has 17 characters,
    // 11 of them prefix, so it just passes.
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 6 || name.substr(name.size() - 5) != ".html")
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    // Six digits at most keep stoi in range; signs and spaces are refused. As 0 means no match,
    // pages count from 1.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(digits);
}

struct PageText {
    const char* lead;
    const char* detail;
};
constexpr std::array<PageText, 4> kTopAdvertTexts{{
    {"明前龙井、碧螺春等春茶新品陆续上市。即日起至月底，精选新茶八五折起，单笔满三百元再送青瓷茶具一套。",
     "活动商品以页面标价为准，数量有限，售完即止。"},
    {"第十届中国茶叶博览会将于十二月在杭州国际博览中心开幕，三百余家茶企携新品参展，现场设斗茶大赛与茶艺表演。",
     "会员凭电子票免费入场，展会期间在线下单享专属优惠。"},
    {"宜兴十余位紫砂名家携代表作品参展，朱泥、紫泥、段泥名壶集中呈现，现场可预约大师定制。",
     "展期内每件作品附大师亲笔证书，支持分期付款。"},
    {"注册会员购买任意茶叶、茶具，单笔满一百元即享全国包邮（偏远地区除外）。",
     "会员积分可抵现金，生日当月再享双倍积分。"},
}};
constexpr std::array<PageText, 3> kBottomAdvertTexts{{
    {"面向全国茶叶生产、加工与贸易企业开放入驻，提供店铺装修、产品展示与在线交易一站式服务。",
     "入驻咨询热线 400-800-1234，工作日 9:00—18:00。"},
    {"联合省级茶叶质检机构，提供农残、重金属与感官品质检测，七个工作日内出具检测报告。", "平台商家送检享八折优惠。"},
    {"直连西湖、安溪、武夷山、勐海等核心产区茶园，从茶园到茶杯，减少中间环节。", "每批次附产地证明，品质可追溯。"},
}};

}  // namespace

// Chooses heading, texts and picture by page name, then puts them into one layout. They start as a
// general welcome, so an unknown name or number still gets a full page.
std::string SampleData::webPage(const std::string& name) const
{
    std::string heading = "欢迎访问中国茶叶商贸网";
    std::string picture, when,
        lead = "中国茶叶商贸网汇集全国茶企、茶商与茶具厂家，提供供求信息、产品展示与在线交易服务。",
        detail = "下载商贸通客户端，随时随地查看最新茶叶行情。";
    // A name with another prefix yields 0, fails the lower bound and moves on to the next test.
    // The table size caps n before it is used as an index, where page 1 is entry 0.
    if (int n = pageNumber(name, "advert-top-"); n >= 1 && n <= int(kTopAdvertTexts.size())) {
        const Json& advert = adverts_["top"][n - 1];
        heading = advert["title"];
        picture = advert["imageUrl"];
        lead = kTopAdvertTexts[n - 1].lead;
        detail = kTopAdvertTexts[n - 1].detail;
        when = "活动时间：2026年12月1日—12月31日";
    } else if (int n = pageNumber(name, "advert-bottom-"); n >= 1 && n <= int(kBottomAdvertTexts.size())) {
        const Json& advert = adverts_["bottom"][n - 1];
        heading = advert["title"];
        picture = advert["imageUrl"];
        lead = kBottomAdvertTexts[n - 1].lead;
        detail = kBottomAdvertTexts[n - 1].detail;
    } else if (int n = pageNumber(name, "lbs-"); n >= 1 && n <= 3) {
        const Json& advert = menus_["lbs"]["pic"][n - 1];
        heading = advert["title"];
        picture = advert["pic"];
        lead = "本期为您推荐城中口碑茶馆与茶叶店：环境雅致，茶品地道，适合品茶会友。";
        detail = "到店出示本页面，可获赠当季茶点一份。";
    } else if (int n = pageNumber(name, "shop-"); n >= 1) {
        if (auto found = shop(std::to_string(n))) {
            heading = (*found)["name"];
            // Cuts the list after its first address. With no comma, find gives npos and the whole
            // text is kept.
            const std::string urls = (*found)["imageUrls"];
            picture = urls.substr(0, urls.find(','));
            lead =
                "地址：" + (*found)["address"].get<std::string>() + "　电话：" + (*found)["phone"].get<std::string>();
            detail = "诚信经营，品质第一。欢迎新老客户光临选购。";
        }
    } else if (int n = pageNumber(name, "message-"); n >= 1) {
        for (const auto& message : messages_) {
            if (message["id"] == std::to_string(n)) {
                heading = "消息通知";
                when = message["time"];
                lead = message["content"];
                detail = "感谢您对中国茶叶商贸网的关注。";
            }
        }
    } else if (name == "about.html") {
        heading = "关于我们";
        picture = menus_["aboutus"]["logoImageUrl"];
        lead = menus_["aboutus"]["description"];
        detail = "客服电话 400-800-1234　邮箱 service@tea-portal.example";
    }
    // Each inserted value is escaped, in the title, the text and the attributes alike, so a quote
    // or angle bracket in a name does not break the markup.
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml(heading) +
        " - 中国茶叶商贸网</title></head><body><h1><font color=\"#c8282d\">中国茶叶商贸网</font></h1><h2>" +
        escapeHtml(heading) + "</h2>";
    if (!when.empty())
        html += "<p><font color=\"#8c8c8c\">" + escapeHtml(when) + "</font></p>";
    if (!picture.empty())
        html += "<p><img src=\"" + escapeHtml(picture) + "\" alt=\"" + escapeHtml(heading) + "\"></p>";
    html += "<p>" + escapeHtml(lead) + "</p><p>" + escapeHtml(detail) + "</p>";
    if (name != "about.html")
        html += "<p><a href=\"" + escapeHtml(m_baseUrl) + "/pages/about.html\">关于中国茶叶商贸网</a></p>";
    html += "<p><font color=\"#8c8c8c\">好茶好器，尽在茶商网。</font></p></body></html>";
    return html;
}

Json SampleData::topicPages(const std::string& topicId) const
{
    Json pages = Json::array();
    // atoi gives 0 for text that is not a number, which then gets the same empty list as an
    // unknown topic.
    int t = std::atoi(topicId.c_str());
    if (t < 1 || t > 3)
        return pages;
    for (int i = 1; i <= 4; ++i) {
        std::string name = "topic/" + topicId + "-" + std::to_string(i) + ".jpg";
        pages.push_back({{"intheme_img", pictureUrl(name)},
                         {"intheme_content", "专题第" + std::to_string(i) + "页：走进茶乡，品味好茶。"}});
    }
    return pages;
}

// Joins the lists of the leaves under a category, in menu order. 101 covers three leaves and gives
// 75 supply or 66 demand items; an unknown id gives none.
std::vector<Json> SampleData::itemsUnder(const std::map<std::string, std::vector<Json>>& byLeaf,
                                         const std::string& categoryId) const
{
    std::vector<Json> out;
    auto it = m_leafCategories.find(categoryId);
    if (it == m_leafCategories.end())
        return out;
    for (const auto& leaf : it->second) {
        const auto& items = byLeaf.at(leaf);
        out.insert(out.end(), items.begin(), items.end());
    }
    return out;
}

std::vector<Json> SampleData::supplyItems(const std::string& categoryId) const
{
    return itemsUnder(supplyByLeaf_, categoryId);
}

std::vector<Json> SampleData::demandItems(const std::string& categoryId) const
{
    return itemsUnder(demandByLeaf_, categoryId);
}

// Walks through the whole map, as no index by shop is kept. Shops 101 to 126 own no items and get
// an empty list.
std::vector<Json> SampleData::shopItems(const std::string& shopId, bool demands) const
{
    std::vector<Json> out;
    const auto& byLeaf = demands ? demandByLeaf_ : supplyByLeaf_;
    for (const auto& [leaf, items] : byLeaf)
        for (const auto& item : items)
            if (item["shopid"] == shopId)
                out.push_back(item);
    return out;
}

std::vector<Json> SampleData::news(const std::string& menuId) const
{
    auto it = newsByMenu_.find(menuId);
    return it == newsByMenu_.end() ? std::vector<Json>{} : it->second;
}

// Type 1 goes by level and not by shoptype. An empty type gives all shops, as 4 does, and a value
// that no shop carries gives an empty list.
std::vector<Json> SampleData::shops(const std::string& type) const
{
    if (type == "1")
        return recommendedShops();
    std::vector<Json> out;
    for (const auto& s : m_shops)
        if (type.empty() || type == "4" || s["shoptype"] == type)
            out.push_back(s);
    return out;
}

// Shops 1, 2, 5, 6, 9 and so on qualify, 64 of the 126.
std::vector<Json> SampleData::recommendedShops() const
{
    std::vector<Json> out;
    for (const auto& s : m_shops)
        if (s["levelid"] == "4" || s["levelid"] == "3")
            out.push_back(s);
    return out;
}

std::vector<Json> SampleData::recommendedItems() const
{
    std::vector<Json> out;
    for (const auto& [leaf, items] : supplyByLeaf_)
        for (const auto& item : items)
            if (item["recommended"] == 1)
                out.push_back(item);
    return out;
}

// An empty cityId means all cities. The result is in shop order, not sorted by distance, and a
// shop without a position is left out.
std::vector<Json> SampleData::nearbyShops(const std::string& lbsTypeId, const std::string& cityId) const
{
    std::vector<Json> out;
    for (const auto& s : m_shops)
        if (s["lbstypeid"] == lbsTypeId && !s["latitude"].is_null() && (cityId.empty() || s["cityid"] == cityId))
            out.push_back(s);
    return out;
}

// Looks at supply items only, by an exact byte match within the name. An empty keyword is found in
// every name and so gives all 400.
std::vector<Json> SampleData::searchProducts(const std::string& keyword) const
{
    std::vector<Json> out;
    for (const auto& [leaf, items] : supplyByLeaf_)
        for (const auto& item : items)
            if (item["name"].get<std::string>().find(keyword) != std::string::npos)
                out.push_back(item);
    return out;
}

// Generated names begin with the city without its 市, so 杭州 finds the shops there while 杭州市 finds
// none.
std::vector<Json> SampleData::searchShops(const std::string& keyword) const
{
    std::vector<Json> out;
    for (const auto& s : m_shops)
        if (s["name"].get<std::string>().find(keyword) != std::string::npos)
            out.push_back(s);
    return out;
}

// The comments are made up at each call and not stored. Hashing id and type together makes the
// answer the same each time, yet lets it differ between types of one subject.
std::vector<Json> SampleData::sampleComments(const std::string& subjectId, int type) const
{
    std::vector<Json> out;
    // Every third subject has no comments, the first items of each list have plenty.
    unsigned h = stableHash(subjectId + "/" + std::to_string(type));
    // Gives 0, 12 or 24. A subject ending in 0, such as item 10101010, gets 24 whatever the hash
    // says.
    int count = static_cast<int>(h % 3) * 12;
    if (!subjectId.empty() && subjectId.back() == '0')
        count = 24;
    constexpr std::array<const char*, 5> kSays{"茶叶很新鲜，回甘明显。", "包装精美，送人很体面。",
                                               "发货快，客服态度好。", "价格实惠，会回购的。", "汤色清亮，香气持久。"};
    for (int i = 0; i < count; ++i) {
        // The last two digits of the id are the comment's index, which works while there are fewer
        // than 100. The number in the name stays within 1000 to 9999.
        out.push_back({{"id", std::to_string(h % 100000 * 100 + i)},
                       {"username", "茶友" + std::to_string(1000 + (h + i * 17) % 9000)},
                       {"time", dateTime(i * 3 + 1)},
                       {"content", kSays[(h + i) % kSays.size()]}});
    }
    return out;
}

// Finds supply, demand and news records alike, so a caller that wants one kind has to look at
// type.
std::optional<Json> SampleData::item(const std::string& id) const
{
    auto it = m_itemsById.find(id);
    if (it == m_itemsById.end())
        return std::nullopt;
    return it->second;
}

std::optional<Json> SampleData::shop(const std::string& shopId) const
{
    auto it = m_shopsById.find(shopId);
    if (it == m_shopsById.end())
        return std::nullopt;
    return it->second;
}

std::optional<Json> SampleData::productAttributes(const std::string& goodsId) const
{
    auto found = item(goodsId);
    if (!found)
        return std::nullopt;
    // A demand or news record leaves with these empty lists and a fee of 0, whereas an unknown id
    // gives nullopt.
    Json result = {{"attrs", Json::array()}, {"areas", Json::array()}, {"fee", "0"}};
    if ((*found)["type"] != "0")
        return result;
    // The first digit of the leaf id is the top category: 20101 and 202 are teaware and get colour
    // and capacity. Everything else gets weight and packaging, snacks and drinks included.
    std::string stype = (*found)["stype"];
    bool teaware = !stype.empty() && stype[0] == '2';
    if (teaware) {
        result["attrs"].push_back({{"id", "3"},
                                   {"name", "颜色"},
                                   {"sub",
                                    {{{"id", "301"}, {"name", "朱红"}},
                                     {{"id", "302"}, {"name", "紫褐"}},
                                     {{"id", "303"}, {"name", "青灰"}}}}});
        result["attrs"].push_back(
            {{"id", "4"},
             {"name", "容量"},
             {"sub", {{{"id", "401"}, {"name", "200毫升"}}, {{"id", "402"}, {"name", "350毫升"}}}}});
    } else {
        result["attrs"].push_back({{"id", "1"},
                                   {"name", "规格"},
                                   {"sub",
                                    {{{"id", "101"}, {"name", "250克"}},
                                     {{"id", "102"}, {"name", "500克"}},
                                     {{"id", "103"}, {"name", "1000克"}}}}});
        result["attrs"].push_back({{"id", "2"},
                                   {"name", "包装"},
                                   {"sub", {{{"id", "201"}, {"name", "礼盒装"}}, {{"id", "202"}, {"name", "简装"}}}}});
    }
    // Deliverable regions: the shop's own province with its cities, plus one more province whole;
    // every fourth product delivers everywhere (no list).
    long long n = std::stoll(goodsId) % 1000;
    // n is the item's number within its leaf. 10101006 gives 6, so regions are listed, and as 6 is
    // divisible by 3 the fee below is 0.
    if (n % 4 != 0) {
        auto shopRecord = shop((*found)["shopid"]);
        std::string provinceName = shopRecord ? (*shopRecord)["province"].get<std::string>() : "";
        for (const auto& p : areaTree_) {
            bool own = p["provice"] == provinceName;
            // 11 is Beijing, the extra province. For a Beijing shop it is also the own one, so it
            // appears once, with its city.
            if (!own && p["id"] != "11")
                continue;
            // region_type 1 is a province and 2 a city, which names its province in parent_id. A
            // Hangzhou shop gives Beijing, then Zhejiang with its two cities.
            result["areas"].push_back(
                {{"region_type", "1"}, {"id", p["id"]}, {"region_name", p["provice"]}, {"parent_id", "0"}});
            if (!own)
                continue;
            for (const auto& c : p["cities"])
                result["areas"].push_back(
                    {{"region_type", "2"}, {"id", c["id"]}, {"region_name", c["city"]}, {"parent_id", p["id"]}});
        }
    }
    result["fee"] = n % 3 == 0 ? "0" : "10";
    return result;
}

// The 12 city centres come first, then the 126 shop addresses in shop order.
std::vector<std::pair<std::string, Place>> SampleData::addressBook() const { return m_places; }

// Pages count from 1, and anything lower is taken as 1. Past the end the loop does not start and
// the page is empty; the last page may be short.
std::vector<Json> SampleData::page(const std::vector<Json>& all, int page)
{
    if (page < 1)
        page = 1;
    std::vector<Json> out;
    // Cast before multiplying, so that a large page number does not overflow int.
    size_t start = static_cast<size_t>(page - 1) * kPageSize;
    for (size_t i = start; i < all.size() && i < start + kPageSize; ++i)
        out.push_back(all[i]);
    return out;
}

}  // namespace peers
