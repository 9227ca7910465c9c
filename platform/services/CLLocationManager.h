#pragma once
// The location stand-in. A manager delivers fixes to its delegate on the main
// loop while it is updating. The fixes come from the simulated device below:
// the position given on the command line or by the scripted driver, else the
// default position of the settings; the driver can also move the device
// through a sequence of fixes, or deny access.

#include "platform/services/ServiceError.h"

#include <memory>
#include <optional>
#include <vector>

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};
inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude)
{
    return {latitude, longitude};
}
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);

struct CLLocation {
    CLLocationCoordinate2D coordinate;
    double horizontalAccuracy = 5;  // metres
    double timestamp = 0;  // main-loop clock seconds
    // Great-circle distance in metres.
    double distanceFromLocation(const CLLocation& other) const;
};

inline constexpr double kCLLocationAccuracyBestForNavigation = -2;
inline constexpr double kCLLocationAccuracyBest = -1;
inline constexpr double kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr double kCLLocationAccuracyKilometer = 1000;
inline constexpr double kCLDistanceFilterNone = -1;

inline const char* const kCLErrorDomain = "kCLErrorDomain";
enum CLError { kCLErrorLocationUnknown = 0, kCLErrorDenied = 1 };

class CLLocationManager;

struct CLLocationManagerDelegate {
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager,
                                                                  const CLLocation& newLocation,
                                                                  const std::optional<CLLocation>& oldLocation)
    {
        (void)manager;
        (void)newLocation;
        (void)oldLocation;
    }
    virtual void locationManager_didFailWithError(CLLocationManager* manager, const ServiceError& error)
    {
        (void)manager;
        (void)error;
    }
};

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
public:
    ~CLLocationManager();
    void init() { }

    // Whether the phone's location services are on (the driver may turn them off).
    static bool locationServicesEnabled();

    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return m_delegate.lock(); }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double accuracy) { m_desiredAccuracy = accuracy; }
    // Metres a fix must lie from the last delivered one to be delivered; none when negative.
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }

    // The current position is delivered on a later turn of the main loop, then every
    // new fix of the device, until stopUpdatingLocation. Denied access (or services
    // switched off) is reported as a failure instead.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return m_updating; }
    // The last fix delivered to this manager.
    const std::optional<CLLocation>& location() const { return m_location; }

    // Main thread: hands a fix or a failure to this manager if it is updating.
    void deliverFix(const CLLocation& fix);
    void deliverFailure(const ServiceError& error);

private:
    std::weak_ptr<CLLocationManagerDelegate> m_delegate;
    double m_desiredAccuracy = kCLLocationAccuracyBest;
    double m_distanceFilter = kCLDistanceFilterNone;
    bool m_updating = false;
    std::optional<CLLocation> m_location;
};

// The simulated device. Main thread.
namespace locationDevice {

// The device's current position: the last fix set here, else the settings'
// default position.
CLLocationCoordinate2D currentPosition();
// Moves the device; every updating manager hears of it on a later turn.
void setPosition(CLLocationCoordinate2D coordinate);
// Moves through the fixes one after another, `intervalSeconds` apart on the main loop clock.
void playFixes(const std::vector<CLLocationCoordinate2D>& fixes, double intervalSeconds);
// The user refuses (or allows again) the client's use of the position.
void setDenied(bool denied);
bool isDenied();
void setServicesEnabled(bool enabled);
// Back to the defaults (tests).
void reset();

}  // namespace locationDevice
