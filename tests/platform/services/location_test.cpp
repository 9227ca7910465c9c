/*
 * Drives a location manager from the simulated device and checks which fixes and failures reach
 * its delegate, and when. The manager reports on later turns of the event loop, so each test
 * starts it, runs or advances the loop, and then reads the recorder. The default position comes
 * from environment variables that the fixture sets before a test body runs. A last test checks the
 * distance calculation by itself, with no device.
 */
#include "tests/platform/services/ServicesTestSupport.h"

#include <vector>

namespace {

struct Recorder : CLLocationManagerDelegate {
    std::vector<CLLocation> fixes;
    // Grows together with fixes, so the same index in both gives a fix and the location passed as
    // its predecessor.
    std::vector<std::optional<CLLocation>> previous;
    std::vector<ServiceError> failures;
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager*, const CLLocation& location,
                                                          const std::optional<CLLocation>& old) override
    {
        fixes.push_back(location);
        previous.push_back(old);
    }
    void locationManager_didFailWithError(CLLocationManager*, const ServiceError& error) override
    {
        failures.push_back(error);
    }
};

class LocationTest : public ServicesTest {
protected:
    // Delegate and filter are set before updates start. The caller must keep the returned pointer,
    // since a released manager reports nothing.
    std::shared_ptr<CLLocationManager> startManager(double distanceFilter = kCLDistanceFilterNone)
    {
        auto manager = alloc<CLLocationManager>();
        manager->init();
        manager->setDelegate(recorder);
        manager->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
        manager->setDistanceFilter(distanceFilter);
        manager->startUpdatingLocation();
        return manager;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    ScopedEnv latitude{"TRADEPORTAL_DEFAULT_LATITUDE", "30.25"};
    ScopedEnv longitude{"TRADEPORTAL_DEFAULT_LONGITUDE", "120.17"};
};

TEST_F(LocationTest, FirstFixIsTheDefaultPositionOnALaterTurn)
{
    auto manager = startManager();
    EXPECT_TRUE(recorder->fixes.empty()) << "never inside startUpdatingLocation";
    main.loop.runUntilIdle();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->fixes[0].coordinate.latitude, 30.25);
    EXPECT_DOUBLE_EQ(recorder->fixes[0].coordinate.longitude, 120.17);
    // The first fix has no predecessor, so the delegate gets an empty optional and not a zero
    // coordinate.
    EXPECT_FALSE(recorder->previous[0].has_value());
    ASSERT_TRUE(manager->location());
}

TEST_F(LocationTest, ScriptedFixesArriveInTimeAndHonourTheDistanceFilter)
{
    // The first fix, at the default position, is delivered here and becomes the point from which
    // the filter measures.
    auto manager = startManager(10);
    main.loop.runUntilIdle();
    // 0.00005° of latitude is about 5.6 m: under the 10 m filter.
    locationDevice::playFixes({{30.25005, 120.17}, {30.26, 120.17}, {31.23, 121.47}}, 1.0);
    // The first scripted fix is due without any time passing; the others follow at steps of 1.0.
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->fixes.size(), 1u) << "the near fix is filtered out";
    main.loop.advanceBy(1.0);
    ASSERT_EQ(recorder->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->fixes[1].coordinate.latitude, 30.26);
    // The predecessor is the last fix that was reported, 30.25, and not the filtered 30.25005.
    // From there 30.26 is about 1.1 km away, well past the filter.
    ASSERT_TRUE(recorder->previous[1]);
    EXPECT_DOUBLE_EQ(recorder->previous[1]->coordinate.latitude, 30.25);
    // The third fix is still to come, far beyond the filter, so only the stop can hold it back.
    manager->stopUpdatingLocation();
    main.loop.advanceBy(1.0);
    EXPECT_EQ(recorder->fixes.size(), 2u) << "nothing after stop";
}

TEST_F(LocationTest, DeniedAccessIsAFailureNotAFix)
{
    locationDevice::setDenied(true);
    auto manager = startManager();
    main.loop.runUntilIdle();
    EXPECT_TRUE(recorder->fixes.empty());
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0].code, kCLErrorDenied);
    EXPECT_EQ(recorder->failures[0].domain, kCLErrorDomain);
}

TEST_F(LocationTest, AFreedManagerHearsNothing)
{
    auto manager = startManager();
    // Drops the test's pointer while the first fix is still waiting for a turn of the loop.
    // Neither that fix nor the new position may be delivered afterwards.
    manager.reset();
    locationDevice::setPosition({31.0, 121.0});
    main.loop.runUntilIdle();
    EXPECT_TRUE(recorder->fixes.empty());
}

TEST(LocationDistance, GreatCircle)
{
    CLLocation beijing, shanghai;
    beijing.coordinate = {39.9042, 116.4074};
    shanghai.coordinate = {31.2304, 121.4737};
    // Distances are in metres: about 1,067 km, with 5 km of room for the choice of Earth radius.
    EXPECT_NEAR(beijing.distanceFromLocation(shanghai), 1067000, 5000);
    EXPECT_DOUBLE_EQ(beijing.distanceFromLocation(beijing), 0);
}

}  // namespace
