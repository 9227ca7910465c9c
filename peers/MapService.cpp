#include "peers/MapService.h"

#include "peers/SoapEnvelope.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace peers {
namespace {

Json result(const std::string& formatted, const Place& p) {
    return {{"formatted_address", formatted},
            {"geometry", {{"location", {{"lat", p.latitude}, {"lng", p.longitude}}}, {"location_type", "ROOFTOP"}}},
            {"types", Json::array({"street_address"})}};
}

}  // namespace

std::string MapService::geocode(const std::string& address) const {
    Json out = {{"results", Json::array()}, {"status", "ZERO_RESULTS"}};
    if (address.empty()) {
        out["status"] = "INVALID_REQUEST";
        return out.dump();
    }
    auto book = data_.addressBook();
    for (const auto& [name, place] : book) {
        if (name == address) {
            // "中国 浙江省 杭州市..." — the client takes the first piece before a blank as the title.
            out["results"].push_back(result(name + " " + place.province + " 中国", place));
            break;
        }
    }
    if (out["results"].empty()) {
        for (const auto& [name, place] : book) {
            if (name.find(address) == std::string::npos) continue;
            out["results"].push_back(result(name + " " + place.province + " 中国", place));
            if (out["results"].size() == 3) break;
        }
    }
    if (!out["results"].empty()) out["status"] = "OK";
    return out.dump();
}

std::string MapService::reverseGeocode(const std::string& latlng) const {
    Json out = {{"results", Json::array()}, {"status", "INVALID_REQUEST"}};
    auto comma = latlng.find(',');
    if (comma == std::string::npos) return out.dump();
    char* end = nullptr;
    double lat = std::strtod(latlng.c_str(), &end);
    if (end != latlng.c_str() + comma) return out.dump();
    const char* lngText = latlng.c_str() + comma + 1;
    double lng = std::strtod(lngText, &end);
    if (end == lngText || *end != '\0' || !std::isfinite(lat) || !std::isfinite(lng) || std::fabs(lat) > 90 ||
        std::fabs(lng) > 180) {
        return out.dump();
    }
    const std::pair<std::string, Place>* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    auto book = data_.addressBook();
    for (const auto& entry : book) {
        double d = std::hypot(entry.second.latitude - lat, entry.second.longitude - lng);
        if (d < best) {
            best = d;
            nearest = &entry;
        }
    }
    out["status"] = "ZERO_RESULTS";
    if (nearest) {
        const Place& p = nearest->second;
        Json r = result(p.province + p.city + " 中国", p);
        r["address_components"] = Json::array({
            {{"long_name", p.city}, {"short_name", p.city}, {"types", Json::array({"locality", "political"})}},
            {{"long_name", p.province}, {"short_name", p.province},
             {"types", Json::array({"administrative_area_level_1", "political"})}},
            {{"long_name", "中国"}, {"short_name", "CN"}, {"types", Json::array({"country", "political"})}}});
        out["results"].push_back(r);
        out["status"] = "OK";
    }
    return out.dump();
}

std::string MapService::directionsPage(const std::string& saddr, const std::string& daddr) const {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>路线</title></head><body><h1>路线</h1><p>从 " +
           escapeXmlText(saddr) + " 到 " + escapeXmlText(daddr) + "</p><ol><li>向东步行200米</li><li>右转进入" +
           escapeXmlText(daddr) + "</li></ol></body></html>";
}

}  // namespace peers
