/*
 * Shows a place on a map, either pinned from given coordinates or found by geocoding the title.
 * The init method prepares the location manager and the request queue, so it has to run before
 * viewDidLoad, which uses both. A lookup's reply overwrites the title and the coordinates with the
 * first result, and from then on the page behaves as if it had been opened with them. Position
 * fixes arrive separately and serve as the start of the route; they move the map only while no
 * place is known.
 */
#include "ui/MapViewController.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "ui/Annotation.h"
#include "ui/WebViewController.h"

namespace {

// The first piece of a formatted address split at single spaces ("西湖区 杭州市 浙江省 中国"
// → "西湖区"): the short address the page shows and routes to.
std::string shortAddress(const std::string& formatted) { return formatted.substr(0, formatted.find(' ')); }

// A dictionary's value for `key`; null for a missing key or a value that is no dictionary.
const Value& member(const Value& dictionary, const char* key)
{
    // Static, so that the returned reference stays valid after the call. Returning null also lets
    // calls be nested: if "geometry" is missing, looking up "location" and then "lat" in the
    // result still ends in null.
    static const Value none;
    if (!dictionary.is_object())
        return none;
    auto it = dictionary.find(key);
    return it == dictionary.end() ? none : *it;
}

}  // namespace

MapViewController::~MapViewController()
{
    // The queue is null when the page was never initialised. The delegate goes first, because
    // cancelling reports failures and the page is already being destroyed.
    if (m_networkQueue) {
        m_networkQueue->setDelegate({});
        m_networkQueue->cancelAll();
    }
    stopAndDetachLocationManager(m_locationManager);
}

void MapViewController::initWithTitle_longitude_latitude(const std::string& title, float longitude, float latitude)
{
    init();
    m_title = title;
    m_longitude = longitude;
    m_latitude = latitude;
    m_located = false;
    auto self = selfAs<MapViewController>();
    m_locationManager = alloc<CLLocationManager>();
    m_locationManager->init();
    m_locationManager->setDelegate(std::static_pointer_cast<CLLocationManagerDelegate>(self));
    m_locationManager->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
    // In metres: smaller movements bring no new update.
    m_locationManager->setDistanceFilter(10);
    m_networkQueue = HttpRequestQueue::queue();
    m_networkQueue->setDelegate(
        HttpDelegate::of(self, &MapViewController::requestFinished, &MapViewController::requestFailed));
    // The queue is started while still empty; search adds its request later without starting it
    // again.
    m_networkQueue->go();
}

void MapViewController::setNavigationItem()
{
    navigationItem()->setTitle(localized("地理位置"));
    auto self = selfAs<MapViewController>();
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", self, &MapViewController::back));
    navigationItem()->setRightBarButtonItem(
        themedBarButtonItem("商铺-底图导航@2x", "商铺-底图导航-点击@2x", self, &MapViewController::showWay));
}

void MapViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto v = view();
    m_map = alloc<MKMapView>();
    m_map->initWithFrame(CGRectMake(0, 0, 320, pageContentHeight(*v)));
    m_map->setShowsUserLocation(true);
    m_map->setMapType(MKMapType::Standard);
    v->addSubview(m_map);

    // With location services off, no fix arrives, and the directions then have no start address.
    if (CLLocationManager::locationServicesEnabled())
        m_locationManager->startUpdatingLocation();

    if (hasShopCoordinate()) {
        // Latitude comes first here, the reverse of the order in the init method.
        CLLocationCoordinate2D shop = CLLocationCoordinate2DMake(m_latitude, m_longitude);
        showRegionAround(shop, false);
        auto pin = alloc<Annotation>();
        pin->initWithCoordinate_title_subtitle(shop, m_title, "");
        m_map->addAnnotation(pin);
    } else {
        search();
    }
}

void MapViewController::showRegionAround(CLLocationCoordinate2D center, bool animated)
{
    // regionThatFits adapts the square span to the map's shape, so the visible area can be wider
    // or taller than kSpanDegrees.
    auto region = MKCoordinateRegionMake(center, MKCoordinateSpanMake(kSpanDegrees, kSpanDegrees));
    m_map->setRegion_animated(m_map->regionThatFits(region), animated);
}

std::string MapViewController::geocodingURL(const std::string& address)
{
    // The address is the shop's own text: encoded as one value, so "&" or "#" in
    // it cannot add or cut query parameters.
    return settings::mapServiceURL() + "/maps/api/geocode/json?address=" + text::percentEncodeComponent(address) +
        "&sensor=true&language=zh-CN";
}

void MapViewController::search()
{
    // The overlay stays until the reply comes: requestFinished hides it, and geocodingFailed
    // replaces it with an error text.
    showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    m_networkQueue->addRequest(HttpRequest::requestWithURL(geocodingURL(m_title)));
}

std::string MapViewController::directionsURL() const
{
    // Stays empty until the first fix, since m_currentLocation holds no real position before that.
    // The destination is passed as text, not as coordinates.
    std::optional<CLLocationCoordinate2D> from;
    if (m_hasFix)
        from = m_currentLocation;
    return WebViewController::directionsURL(from, m_title);
}

void MapViewController::showWay(UIButton*) { UIApplication::sharedApplication()->openURL(directionsURL()); }

void MapViewController::back()
{
    // Keeps the page alive to the end of the method, as leaving it may release the last other
    // reference.
    auto keep = selfAs<MapViewController>();
    // Cancelled requests are reported as failures: the page must not hear them.
    m_networkQueue->setDelegate({});
    m_networkQueue->cancelAll();
    stopAndDetachLocationManager(m_locationManager);
    KXViewController::back();
}

void MapViewController::locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager,
                                                                         const CLLocation& newLocation,
                                                                         const std::optional<CLLocation>&)
{
    // Only the first fix counts. Updates already under way when the manager is stopped end here,
    // until a failed lookup clears the flag.
    if (m_located)
        return;
    m_located = true;
    m_hasFix = true;
    m_currentLocation = newLocation.coordinate;
    logging::debug("当前位置纬度[%f]经度[%f]", newLocation.coordinate.latitude, newLocation.coordinate.longitude);
    manager->stopUpdatingLocation();
    // A known shop keeps the map on the shop.
    if (hasShopCoordinate() || !m_map)
        return;
    // Reached only without known coordinates. A finished lookup fills them in, so a fix that comes
    // after it leaves the map on the result, while an earlier one shows the phone's surroundings
    // for the time being.
    showRegionAround(newLocation.coordinate, false);
}

void MapViewController::requestFinished(const HttpRequestPtr& request)
{
    const std::string reply = request->responseString();
    logging::debug("addresses--->%@", reply);
    // An unreadable reply becomes null, has no "status" and so takes the same failure path as a
    // refused lookup.
    const Value json = json::read(reply).value_or(Value());
    const Value& status = member(json, "status");
    // Compared without regard to case, so "OK" and "ok" both pass; any other status counts as a
    // failure.
    if (!status.is_string() || serviceURL::asciiLower(status.get<std::string>()) != "ok") {
        geocodingFailed();
        return;
    }
    hideLoadingView();
    const Value& results = member(json, "results");
    if (!results.is_array())
        return;
    bool first = true;
    // The new title is collected here and stored after the loop. Changing m_title at the first
    // result would give that result's address to later pins that have no address of their own.
    std::string shownTitle = m_title;
    for (const Value& result : results) {
        // A skipped element does not use up the first place: the next usable result is the one
        // shown.
        if (!result.is_object())
            continue;
        const float lat = value::floatValue(member(member(member(result, "geometry"), "location"), "lat"));
        const float lng = value::floatValue(member(member(member(result, "geometry"), "location"), "lng"));
        std::string pinTitle = m_title;
        auto formatted = result.find("formatted_address");
        // An address starting with a space, such as " 杭州市", has an empty first piece; the pin then
        // keeps the title that was looked up.
        if (formatted != result.end() && formatted->is_string() && !shortAddress(formatted->get<std::string>()).empty())
            pinTitle = shortAddress(formatted->get<std::string>());
        auto pin = alloc<Annotation>();
        pin->initWithCoordinate_title_subtitle(CLLocationCoordinate2DMake(lat, lng), pinTitle, "");
        if (m_map)
            m_map->addAnnotation(pin);
        if (first) {
            // The page routes to the place it shows: the first result, not the last pinned.
            first = false;
            shownTitle = pinTitle;
            m_latitude = lat;
            m_longitude = lng;
            if (m_map)
                showRegionAround(CLLocationCoordinate2DMake(lat, lng), true);
        }
    }
    m_title = shownTitle;
}

void MapViewController::requestFailed(const HttpRequestPtr&) { geocodingFailed(); }

void MapViewController::geocodingFailed()
{
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("网络错误"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
    // The map centres on the phone's position when the next fix comes.
    m_located = false;
    // A manager without a delegate has been detached from the page and is not started again.
    if (m_locationManager && m_locationManager->delegate())
        m_locationManager->startUpdatingLocation();
}
