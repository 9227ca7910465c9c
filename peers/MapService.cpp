#include "peers/MapService.h"

#include "peers/SoapEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace peers {
namespace {

// How far from a city's centre a position still counts as in the city.
constexpr double kCityReachKm = 60;

double distanceKm(double lat1, double lng1, double lat2, double lng2)
{
    return distanceMetres(lat1, lng1, lat2, lng2) / 1000;
}

// Cities the map knows where the portal has no shops (and the province and city list names none).
const std::vector<Place>& otherCities()
{
    static const std::vector<Place> cities{{"西藏自治区", "拉萨市", 29.6525, 91.1721},
                                           {"新疆维吾尔自治区", "乌鲁木齐市", 43.8256, 87.6168},
                                           {"黑龙江省", "哈尔滨市", 45.8038, 126.5350},
                                           {"陕西省", "西安市", 34.3416, 108.9398}};
    return cities;
}

Json result(const std::string& formatted, const Place& p)
{
    return {{"formatted_address", formatted},
            {"geometry", {{"location", {{"lat", p.latitude}, {"lng", p.longitude}}}, {"location_type", "ROOFTOP"}}},
            {"types", Json::array({"street_address"})}};
}

}  // namespace

std::string MapService::geocode(const std::string& address) const
{
    Json out = {{"results", Json::array()}, {"status", "ZERO_RESULTS"}};
    if (address.empty()) {
        out["status"] = "INVALID_REQUEST";
        return out.dump();
    }
    auto book = m_data.addressBook();
    for (const auto& [name, place] : book) {
        if (name == address) {
            // "中国 浙江省 杭州市..." — the client takes the first piece before a blank as the title.
            out["results"].push_back(result(name + " " + place.province + " 中国", place));
            break;
        }
    }
    if (out["results"].empty()) {
        for (const auto& [name, place] : book) {
            if (name.find(address) == std::string::npos)
                continue;
            out["results"].push_back(result(name + " " + place.province + " 中国", place));
            if (out["results"].size() == 3)
                break;
        }
    }
    if (!out["results"].empty())
        out["status"] = "OK";
    return out.dump();
}

std::string MapService::reverseGeocode(const std::string& latlng) const
{
    Json out = {{"results", Json::array()}, {"status", "INVALID_REQUEST"}};
    auto comma = latlng.find(',');
    if (comma == std::string::npos)
        return out.dump();
    char* end = nullptr;
    double lat = std::strtod(latlng.c_str(), &end);
    if (end != latlng.c_str() + comma)
        return out.dump();
    const char* lngText = latlng.c_str() + comma + 1;
    double lng = std::strtod(lngText, &end);
    if (end == lngText || *end != '\0' || !std::isfinite(lat) || !std::isfinite(lng) || std::fabs(lat) > 90 ||
        std::fabs(lng) > 180) {
        return out.dump();
    }
    // The nearest sample place answers when it lies within a city's reach; past that, one of the
    // cities where the portal has no shops, so that a client far from every sample city hears of
    // a city it cannot match. A position in the country but near no city gets a result without
    // a locality; one outside the country gets no result at all.
    const Place* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    auto book = m_data.addressBook();
    for (const auto& entry : book) {
        double d = distanceKm(lat, lng, entry.second.latitude, entry.second.longitude);
        if (d < best) {
            best = d;
            nearest = &entry.second;
        }
    }
    if (!nearest || best > kCityReachKm) {
        nearest = nullptr;
        best = std::numeric_limits<double>::max();
        for (const Place& other : otherCities()) {
            double d = distanceKm(lat, lng, other.latitude, other.longitude);
            if (d < best && d <= kCityReachKm) {
                best = d;
                nearest = &other;
            }
        }
    }
    out["status"] = "ZERO_RESULTS";
    const Json country = {
        {"long_name", "中国"}, {"short_name", "CN"}, {"types", Json::array({"country", "political"})}};
    if (nearest) {
        const Place& p = *nearest;
        Json r = result(p.province + p.city + " 中国", p);
        r["address_components"] = Json::array(
            {{{"long_name", p.city}, {"short_name", p.city}, {"types", Json::array({"locality", "political"})}},
             {{"long_name", p.province},
              {"short_name", p.province},
              {"types", Json::array({"administrative_area_level_1", "political"})}},
             country});
        out["results"].push_back(r);
        out["status"] = "OK";
    } else if (lat >= 18 && lat <= 54 && lng >= 73 && lng <= 135) {
        Json r = result("中国", Place{"", "", lat, lng});
        r["types"] = Json::array({"country", "political"});
        r["address_components"] = Json::array({country});
        out["results"].push_back(r);
        out["status"] = "OK";
    }
    return out.dump();
}

std::string MapService::directionsPage(const std::string& saddr, const std::string& daddr) const
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>路线</title></head><body><h1>路线</h1><p>从 " +
        escapeXmlText(saddr) + " 到 " + escapeXmlText(daddr) + "</p><ol><li>向东步行200米</li><li>右转进入" +
        escapeXmlText(daddr) + "</li></ol></body></html>";
}

}  // namespace peers
