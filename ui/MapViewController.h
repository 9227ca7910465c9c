#pragma once
// The map page: where a shop is. The map is centred on the shop's pin when the
// shop's record has coordinates; otherwise the shop's address is looked up with
// the map service's geocoding and every result is pinned, the map moving to the
// first. The route button hands the map service's directions page, from the
// phone's first position fix to the shown place, to the system (the user leaves
// the application).
//
// Leaving the page (`back`, or freeing it) cancels a lookup in flight without
// a word reaching the page, and stops the location updates.
#include "platform/net/HttpRequestQueue.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/MKMapView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class UIButton;

class MapViewController : public KXViewController, public CLLocationManagerDelegate {
public:
    ~MapViewController() override;

    // Note the order: longitude before latitude. A coordinate of 0 means the
    // record had none; both must be non-zero for the shop to be pinned at once.
    void initWithTitle_longitude_latitude(const std::string& title, float longitude, float latitude);

    // The place looked up and shown: the shop's address or name, replaced by the
    // shown geocoding result's short address. It is not the bar's title, which
    // stays "地理位置".
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title) override { m_title = title; }
    float longitude() const { return m_longitude; }
    void setLongitude(float longitude) { m_longitude = longitude; }
    float latitude() const { return m_latitude; }
    void setLatitude(float latitude) { m_latitude = latitude; }
    const std::shared_ptr<MKMapView>& map() const { return m_map; }
    CLLocationCoordinate2D currentLocation() const { return m_currentLocation; }
    const std::shared_ptr<CLLocationManager>& locationManager() const { return m_locationManager; }
    bool located() const { return m_located; }
    const std::shared_ptr<HttpRequestQueue>& networkQueue() const { return m_networkQueue; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    // Looks `title` up with the geocoding service, under the loading overlay.
    void search();
    // Opens the directions page to `title`, from the first position fix when
    // there was one (no start address otherwise).
    void showWay(UIButton* sender);
    void back() override;

    // The directions page address the route button opens.
    std::string directionsURL() const;
    // The geocoding address for `address`.
    static std::string geocodingURL(const std::string& address);
    // The span shown around the shop, a result or the phone, in degrees.
    static constexpr double kSpanDegrees = 0.1;

    // CLLocationManagerDelegate
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager, const CLLocation& newLocation,
                                                          const std::optional<CLLocation>& oldLocation) override;

    // The request queue's receivers.
    void requestFinished(const HttpRequestPtr& request);
    void requestFailed(const HttpRequestPtr& request);

private:
    bool hasShopCoordinate() const { return m_longitude != 0 && m_latitude != 0; }
    void showRegionAround(CLLocationCoordinate2D center, bool animated);
    void geocodingFailed();

    std::string m_title;
    float m_longitude = 0, m_latitude = 0;
    std::shared_ptr<MKMapView> m_map;
    CLLocationCoordinate2D m_currentLocation;
    // A position fix has come since the page opened; `located` is cleared again
    // by a failed lookup, this is not.
    bool m_hasFix = false;
    std::shared_ptr<CLLocationManager> m_locationManager;
    bool m_located = false;
    std::shared_ptr<HttpRequestQueue> m_networkQueue;
};
