/*
 * Simulates a positioning device and passes its fixes to the managers that are updating. One
 * DeviceState holds the position, the access switches and a weak list of those managers. Changes
 * to it are posted to the main loop and arrive in deliverFix or deliverFailure, which drop them if
 * the manager has stopped by then. Scripted movement goes through setPosition as well, so it
 * follows the same path.
 */
#include "platform/services/CLLocationManager.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cmath>

namespace {

struct DeviceState {
    // Empty until a position is set; currentPosition then falls back to the settings.
    std::optional<CLLocationCoordinate2D> position;
    bool denied = false;
    bool servicesEnabled = true;
    std::vector<std::weak_ptr<CLLocationManager>> updating;
    // Names the current playFixes sequence; scheduled steps with an older number do nothing.
    std::uint64_t playGeneration = 0;
};

DeviceState& device()
{
    // Never destroyed: screens that stop their managers may go while the statics are torn down
    // at exit, after this state would otherwise be gone.
    static DeviceState* state = new DeviceState;
    return *state;
}

CLLocation fixAt(CLLocationCoordinate2D coordinate)
{
    CLLocation fix;
    fix.coordinate = coordinate;
    fix.timestamp = RunLoop::main().now();
    return fix;
}

ServiceError deniedError() { return {kCLErrorDomain, kCLErrorDenied, "The user denied the use of the position"}; }

// Tells every updating manager, on a later turn, through weak references: a manager
// freed in the meantime hears nothing.
void broadcastLater(const std::function<void(CLLocationManager&)>& tell)
{
    auto& managers = device().updating;
    // Managers do not remove themselves when destroyed, so dead entries are swept out here and in
    // stopUpdatingLocation.
    std::erase_if(managers, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : managers) {
        RunLoop::main().post([weak, tell] {
            if (auto manager = weak.lock())
                tell(*manager);
        });
    }
}

}  // namespace

bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c)
{
    // The limits themselves are valid: longitude 180 passes, 180.5 does not.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
        c.longitude >= -180 && c.longitude <= 180;
}

double CLLocation::distanceFromLocation(const CLLocation& other) const
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRadians = M_PI / 180.0;
    double lat1 = coordinate.latitude * kRadians, lat2 = other.coordinate.latitude * kRadians;
    double dLat = lat2 - lat1;
    double dLng = (other.coordinate.longitude - coordinate.longitude) * kRadians;
    // The haversine formula, which stays accurate for points close together. One degree of
    // latitude apart on the same meridian gives about 111195 metres.
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would return NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

CLLocationManager::~CLLocationManager() = default;

bool CLLocationManager::locationServicesEnabled() { return device().servicesEnabled; }

void CLLocationManager::startUpdatingLocation()
{
    // A second start would list the manager twice and deliver each broadcast to it twice.
    if (m_updating)
        return;
    m_updating = true;
    device().updating.push_back(weak_from_this());
    std::weak_ptr<CLLocationManager> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Access and position are read when the posted call runs, so a change made after the start
        // but before that turn already counts.
        if (device().denied || !device().servicesEnabled)
            self->deliverFailure(deniedError());
        else
            self->deliverFix(fixAt(locationDevice::currentPosition()));
    });
}

void CLLocationManager::stopUpdatingLocation()
{
    // Deliveries already posted cannot be withdrawn; this flag makes them end without effect.
    m_updating = false;
    std::erase_if(device().updating, [this](const auto& weak) {
        auto manager = weak.lock();
        return !manager || manager.get() == this;
    });
}

void CLLocationManager::deliverFix(const CLLocation& fix)
{
    if (!m_updating)
        return;
    // Measured from the last delivered fix, not the last one seen, so small steps add up: with a
    // filter of 10, two steps of 6 metres in a line drop the first and deliver the second at 12.
    // The first fix passes, and a filter of zero or less turns the test off.
    if (m_location && m_distanceFilter > 0 && fix.distanceFromLocation(*m_location) < m_distanceFilter)
        return;
    // Copied before m_location is overwritten, because the delegate receives both.
    std::optional<CLLocation> old = m_location;
    m_location = fix;
    // The manager stays alive through the call even if the delegate lets it go.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->locationManager_didUpdateToLocation_fromLocation(this, fix, old);
}

void CLLocationManager::deliverFailure(const ServiceError& error)
{
    // A failure does not end updating: the manager stays listed and can receive later fixes.
    if (!m_updating)
        return;
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->locationManager_didFailWithError(this, error);
}

namespace locationDevice {

CLLocationCoordinate2D currentPosition()
{
    if (device().position)
        return *device().position;
    return {settings::defaultLatitude(), settings::defaultLongitude()};
}

void setPosition(CLLocationCoordinate2D coordinate)
{
    // Stored even while access is denied, so it is the position found once access returns.
    device().position = coordinate;
    if (device().denied || !device().servicesEnabled)
        return;
    CLLocation fix = fixAt(coordinate);
    broadcastLater([fix](CLLocationManager& manager) { manager.deliverFix(fix); });
}

void playFixes(const std::vector<CLLocationCoordinate2D>& fixes, double intervalSeconds)
{
    // An empty list therefore just stops the sequence in progress.
    std::uint64_t generation = ++device().playGeneration;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        CLLocationCoordinate2D coordinate = fixes[i];
        // Times count from this call: three fixes at an interval of 2 play at 0, 2 and 4 seconds.
        RunLoop::main().schedule(intervalSeconds * static_cast<double>(i), [generation, coordinate] {
            // A newer sequence (or a reset) replaces this one.
            if (generation == device().playGeneration)
                setPosition(coordinate);
        });
    }
}

void setDenied(bool denied)
{
    device().denied = denied;
    // Allowing access again announces nothing; managers still updating hear of the next position
    // set.
    if (denied)
        broadcastLater([](CLLocationManager& manager) { manager.deliverFailure(deniedError()); });
}

bool isDenied() { return device().denied; }

// Sends no message to managers; the switch is consulted at the next start or move.
void setServicesEnabled(bool enabled) { device().servicesEnabled = enabled; }

void reset()
{
    DeviceState& state = device();
    state.position.reset();
    state.denied = false;
    state.servicesEnabled = true;
    state.updating.clear();
    // Raised, not set back to zero, so steps still scheduled cannot match a later sequence's
    // number.
    ++state.playGeneration;
}

}  // namespace locationDevice
