// The location road against peers/: fixes from the simulated device, each
// handed to the reverse geocoder, which asks peers/' map service over loopback.

#include "platform/services/MKReverseGeocoder.h"
#include "tests/platform/services/PeersServicesFixture.h"

#include <vector>

namespace {

// One object is the delegate of both the location manager and the geocoders: a fix comes in,
// starts a geocoder, and that geocoder's answer returns to the same recorder.
struct GeocoderRecorder : MKReverseGeocoderDelegate, CLLocationManagerDelegate {
    std::vector<MKPlacemark> placemarks;
    std::vector<ServiceError> failures;
    // Holds the geocoders past the callback that made them. The local pointer ends with the
    // callback, while the answer arrives on a later turn of the loop.
    std::vector<std::shared_ptr<MKReverseGeocoder>> started;
    std::shared_ptr<HttpTransport> transport;
    // Weak, because a shared pointer to itself would keep the recorder from ever being freed. The
    // fixture fills it in before a fix can arrive.
    std::weak_ptr<GeocoderRecorder> self;

    void reverseGeocoder_didFindPlacemark(MKReverseGeocoder*, const MKPlacemark& placemark) override
    {
        placemarks.push_back(placemark);
    }
    void reverseGeocoder_didFailWithError(MKReverseGeocoder*, const ServiceError& error) override
    {
        failures.push_back(error);
    }
    // Every fix starts its own geocoding, as the location screen does.
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager*, const CLLocation& location,
                                                          const std::optional<CLLocation>&) override
    {
        auto geocoder = alloc<MKReverseGeocoder>();
        geocoder->initWithCoordinate(location.coordinate);
        geocoder->setDelegate(self);
        geocoder->start(transport);
        started.push_back(geocoder);
    }
    // Counts successes and failures together, so a wait on it ends on either outcome instead of
    // running to its limit.
    std::size_t answers() const { return placemarks.size() + failures.size(); }
};

class GeocoderTest : public PeersServicesTest {
protected:
    GeocoderTest()
    {
        // Members are initialised before the constructor body runs, so the recorder already exists
        // here although it is declared further down.
        recorder->transport = transport;
        recorder->self = recorder;
    }
    void answerWith(const std::string& body)
    {
        // The qualified name is needed: this overload hides the base method of the same name,
        // which takes the path and the kind of reply as well.
        PeersServicesTest::answerWith("/maps/api/geocode/json", peers::FaultKind::Reply, body);
    }

    std::shared_ptr<GeocoderRecorder> recorder = std::make_shared<GeocoderRecorder>();
};

TEST_F(GeocoderTest, EachFixIsGeocodedIntoCityAndProvince)
{
    // The types of each component pick the placemark field, not its position in the list. The
    // country gives its short name, "CN", while its long name differs.
    answerWith(R"({"status":"OK","results":[{"formatted_address":"中国浙江省杭州市西湖区龙井路",
        "address_components":[{"long_name":"龙井路","short_name":"龙井路","types":["route"]},
        {"long_name":"西湖区","short_name":"西湖区","types":["sublocality","political"]},
        {"long_name":"杭州市","short_name":"杭州市","types":["locality","political"]},
        {"long_name":"浙江省","short_name":"浙江省","types":["administrative_area_level_1","political"]},
        {"long_name":"中国","short_name":"CN","types":["country","political"]}]}]})");
    auto manager = alloc<CLLocationManager>();
    manager->init();
    manager->setDelegate(recorder);
    // The position is set before updates start, so the first fix already carries it.
    locationDevice::setPosition({30.2489, 120.1292});
    manager->startUpdatingLocation();
    // The answer travels over loopback, so the test waits for a condition, with 20 as the limit,
    // rather than for a fixed time.
    ASSERT_TRUE(main.loop.runUntil([&] { return recorder->answers() == 1; }, 20));
    ASSERT_EQ(recorder->placemarks.size(), 1u);
    const MKPlacemark& placemark = recorder->placemarks[0];
    EXPECT_EQ(placemark.locality, "杭州市");
    EXPECT_EQ(placemark.administrativeArea, "浙江省");
    EXPECT_EQ(placemark.subLocality, "西湖区");
    EXPECT_EQ(placemark.countryCode, "CN");
    // The reply holds no coordinates, so this value can only be the one the geocoder was started
    // with.
    EXPECT_DOUBLE_EQ(placemark.coordinate.latitude, 30.2489);

    auto requests = server->requests().since(0);
    bool asked = false;
    // The query must hold latitude first and six decimals each: 30.2489 is sent as 30.248900.
    for (const auto& request : requests)
        asked = asked ||
            (request.path == "/maps/api/geocode/json" && request.query.value("latlng", "") == "30.248900,120.129200");
    EXPECT_TRUE(asked);
}

TEST_F(GeocoderTest, FailuresOfTheServiceReachTheDelegate)
{
    const char* answers[] = {R"({"status":"ZERO_RESULTS","results":[]})", "not json", R"({"status":"REQUEST_DENIED"})"};
    for (const char* body : answers) {
        // Removes the previous round's reply first, so that the new body is the one being served.
        server->faults().clear();
        answerWith(body);
        auto geocoder = alloc<MKReverseGeocoder>();
        geocoder->initWithCoordinate({0, 0});
        geocoder->setDelegate(recorder);
        // Failures add up over the rounds, so each round waits for one more than before. The
        // geocoder lives only until the end of the round, which is why the wait belongs inside the
        // loop.
        std::size_t before = recorder->failures.size();
        geocoder->start(transport);
        ASSERT_TRUE(main.loop.runUntil([&] { return recorder->failures.size() == before + 1; }, 20)) << body;
    }
    // The indexes follow the order of the bodies: an empty result is "not found", while text that
    // isn't JSON is a server failure.
    EXPECT_EQ(recorder->failures[0].code, MKErrorPlacemarkNotFound);
    EXPECT_EQ(recorder->failures[1].code, MKErrorServerFailure);
    EXPECT_TRUE(recorder->placemarks.empty());
}

TEST_F(GeocoderTest, ACancelledGeocoderSaysNothing)
{
    // A reply is made ready, so the silence below comes from the cancel and not from a service
    // with nothing to say.
    answerWith(R"({"status":"OK","results":[{"address_components":[]}]})");
    auto geocoder = alloc<MKReverseGeocoder>();
    geocoder->initWithCoordinate({30, 120});
    geocoder->setDelegate(recorder);
    geocoder->start(transport);
    // Still querying right after start(): the answer is not delivered inside that call.
    EXPECT_TRUE(geocoder->isQuerying());
    geocoder->cancel();
    // The condition is never true, so the loop runs for the full 0.3 and a late answer has time to
    // show up.
    main.loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder->answers(), 0u);
}

}  // namespace
