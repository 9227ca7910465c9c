#pragma once
// The reverse geocoder: asks the map service which place lies at a coordinate
// and hands the delegate a placemark (city and province among its fields) or a
// failure, on the main loop. One geocoder answers once; start it again for a
// new answer.
//
// The map service is the settings' map_service_url, asked the way its public
// geocoding interface is: GET /maps/api/geocode/json?latlng=LAT,LNG&language=zh-CN,
// whose first result's address components name the place.

#include "platform/net/HttpRequest.h"
#include "platform/services/CLLocationManager.h"

#include <memory>
#include <string>
#include <variant>

struct MKPlacemark {
    CLLocationCoordinate2D coordinate;
    std::string name;  // the formatted address
    std::string thoroughfare;  // route
    std::string subLocality;  // district
    std::string locality;  // city
    std::string administrativeArea;  // province
    std::string country;
    std::string countryCode;
};

class MKReverseGeocoder;

struct MKReverseGeocoderDelegate {
    virtual ~MKReverseGeocoderDelegate() = default;
    virtual void reverseGeocoder_didFindPlacemark(MKReverseGeocoder* geocoder, const MKPlacemark& placemark) = 0;
    virtual void reverseGeocoder_didFailWithError(MKReverseGeocoder* geocoder, const ServiceError& error) = 0;
};

inline const char* const MKErrorDomain = "MKErrorDomain";
enum MKErrorCode {
    MKErrorUnknown = 1,
    MKErrorServerFailure = 2,
    MKErrorLoadingThrottled = 3,
    MKErrorPlacemarkNotFound = 4
};

class MKReverseGeocoder : public std::enable_shared_from_this<MKReverseGeocoder> {
public:
    void initWithCoordinate(CLLocationCoordinate2D coordinate) { m_coordinate = coordinate; }
    CLLocationCoordinate2D coordinate() const { return m_coordinate; }
    void setDelegate(std::weak_ptr<MKReverseGeocoderDelegate> delegate) { m_delegate = std::move(delegate); }

    // Asks the map service. The geocoder keeps itself alive until it has answered.
    void start(std::shared_ptr<HttpTransport> transport = HttpTransport::shared());
    void cancel();
    bool isQuerying() const { return m_request != nullptr; }

    // Reads the service's JSON answer: the placemark, or the failure to report.
    static std::variant<MKPlacemark, ServiceError> placemarkFromAnswer(const std::string& json,
                                                                       CLLocationCoordinate2D coordinate);

private:
    void requestFinished(const HttpRequestPtr& request);
    void requestFailed(const HttpRequestPtr& request);

    CLLocationCoordinate2D m_coordinate;
    std::weak_ptr<MKReverseGeocoderDelegate> m_delegate;
    HttpRequestPtr m_request;
    std::shared_ptr<MKReverseGeocoder> m_keepAlive;
};
