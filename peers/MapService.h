#pragma once
// The public map service as the client uses it: geocoding JSON and the directions page; and the
// what-is-my-IP service (a plain-text address).

#include "peers/SampleData.h"

#include <string>

namespace peers {

inline constexpr const char* kPublicAddress = "203.0.113.7";  // a documentation address

class MapService {
public:
    explicit MapService(const SampleData& data) : m_data(data) { }

    // {"status": "OK" | "ZERO_RESULTS" | "INVALID_REQUEST", "results": [...]}: an exact shop address
    // or city name gives one result; a part of addresses ("中山路") gives up to three.
    std::string geocode(const std::string& address) const;

    // Reverse geocoding of "lat,lng": the nearest sample place within 60 km, else one of a few cities
    // without shops within 60 km, with the city as "locality" and the province as
    // "administrative_area_level_1" among its address components; elsewhere in the country a
    // result naming only the country (no locality), outside it "ZERO_RESULTS".
    std::string reverseGeocode(const std::string& latlng) const;

    // The HTML directions page for "saddr=lat,lng" and "daddr=<place>".
    std::string directionsPage(const std::string& saddr, const std::string& daddr) const;

private:
    const SampleData& m_data;
};

}  // namespace peers
