#include "peers/MapService.h"

#include "peers/SoapEnvelope.h"

#include <cstdio>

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

std::string MapService::directionsPage(const std::string& saddr, const std::string& daddr) const {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>路线</title></head><body><h1>路线</h1><p>从 " +
           escapeXmlText(saddr) + " 到 " + escapeXmlText(daddr) + "</p><ol><li>向东步行200米</li><li>右转进入" +
           escapeXmlText(daddr) + "</li></ol></body></html>";
}

}  // namespace peers
