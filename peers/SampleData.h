#pragma once
// The sample portal: a tea-trade portal in Chinese whose menus, categories, items, shops, news,
// adverts, areas and messages agree with each other (a shortcut tile links to an item that the
// linked list really holds, an item's shop exists, a shop's position lies in its city).
// Everything here is read-only and deterministic; what members change lives in PortalStore.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace peers {

using Json = nlohmann::ordered_json;

// One picture the sample data names; served by the picture host under /pictures/<name>, in the
// shape of the place the client shows it in (a banner 312 × 127 points is served 624 × 254).
struct PictureSpec {
    // A photo or banner carries its caption on a plate in its upper middle: pagers draw their page
    // dots along the foot of the picture. A shop's logo is a seal with the brand in its upper half:
    // the tiles that show it lay the shop's name over its lower part.
    enum class Look { Photo, Logo };
    int width = 0;
    int height = 0;
    std::string caption;
    int hue = 0;  // 0..359, the background colour
    bool jpeg = false;
    Look look = Look::Photo;
};

// A price in cents as the portal writes it: "12.50".
std::string money(long long cents);

// Great-circle distance in metres between two positions in degrees.
double distanceMetres(double lat1, double lng1, double lat2, double lng2);

struct Place {
    std::string province;
    std::string city;
    double latitude = 0;
    double longitude = 0;
};

class SampleData {
public:
    static constexpr int kPageSize = 10;

    // `baseUrl` is the server's own root ("http://127.0.0.1:PORT"); picture and page addresses in
    // the records start with it.
    explicit SampleData(std::string baseUrl);

    const std::string& baseUrl() const { return m_baseUrl; }

    Json menus() const { return menus_; }
    Json areaTree() const { return areaTree_; }
    Json adverts() const { return adverts_; }
    Json messages() const { return messages_; }
    Json topicPages(const std::string& topicId) const;

    // Lists, whole (callers page them with page()).
    std::vector<Json> supplyItems(const std::string& categoryId) const;  // gqlist type 0
    std::vector<Json> demandItems(const std::string& categoryId) const;  // gqlist type 1
    std::vector<Json> shopItems(const std::string& shopId, bool demands) const;
    std::vector<Json> news(const std::string& menuId) const;
    std::vector<Json> shops(const std::string& shopMenuType) const;  // "" = all
    std::vector<Json> recommendedShops() const;
    std::vector<Json> recommendedItems() const;  // gqlist ifcommend 1: supply items marked recommended
    // Shops of a nearby category that have a position, in one city ("" = every city); unsorted.
    std::vector<Json> nearbyShops(const std::string& lbsTypeId, const std::string& cityId = "") const;
    std::vector<Json> searchProducts(const std::string& keyword) const;
    std::vector<Json> searchShops(const std::string& keyword) const;
    std::vector<Json> sampleComments(const std::string& subjectId, int type) const;

    std::optional<Json> item(const std::string& id) const;  // product, demand or news
    std::optional<Json> shop(const std::string& shopId) const;
    std::optional<Json> productAttributes(const std::string& goodsId) const;

    // Places for geocoding: shop addresses and city names.
    std::vector<std::pair<std::string, Place>> addressBook() const;

    // The portal's web page /pages/<name>: the advert, nearby-advert, shop, message and about pages
    // the records link to, each with its own heading, picture and text; any other name is the
    // portal's welcome page.
    std::string webPage(const std::string& name) const;

    std::optional<PictureSpec> picture(const std::string& name) const;
    std::string pictureUrl(const std::string& name) const;

    static std::vector<Json> page(const std::vector<Json>& all, int page);

private:
    void buildAreas();
    void buildCategories();
    void buildShops();
    void buildNeighbourhoodShops();
    // One shop: number `i` (its id), in the city of that index, of the nearby category given;
    // `name` and its `brand` (the part of the name its logo shows) where given.
    void addShop(int i, std::size_t cityIndex, const std::string& name, const std::string& brand,
                 const std::string& lbsTypeId);
    void buildItems();
    void buildNews();
    void buildMenus();
    void buildAdverts();
    void buildMessages();
    // The items of every leaf category under `categoryId` (itself when it is a leaf), in menu order.
    std::vector<Json> itemsUnder(const std::map<std::string, std::vector<Json>>& byLeaf,
                                 const std::string& categoryId) const;
    std::string addPicture(const std::string& name, int w, int h, const std::string& caption, int hue,
                           bool jpeg = false, PictureSpec::Look look = PictureSpec::Look::Photo);

    std::string m_baseUrl;
    Json menus_, areaTree_, adverts_, messages_;
    Json m_categoryMenus;  // supply_demand "menus"
    std::map<std::string, std::vector<std::string>> m_leafCategories;  // category id → leaf ids
    std::map<std::string, std::vector<Json>> supplyByLeaf_, demandByLeaf_, newsByMenu_;
    std::vector<Json> m_shops;
    std::map<std::string, Json> m_itemsById;
    std::map<std::string, Json> m_shopsById;
    std::vector<std::pair<std::string, Place>> m_places;
    std::map<std::string, PictureSpec> m_pictures;
};

}  // namespace peers
