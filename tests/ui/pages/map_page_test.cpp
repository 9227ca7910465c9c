/*
 * Opens the map page on a navigation stack and checks its pins, its region, its loading overlay
 * and the route URL it hands to the application. A page given usable coordinates pins them at
 * once, while any other page looks its title up at the geocoding peer, whose answers the tests
 * delay, hold or spoil through faults. The simulated phone position and the manual clock decide
 * when a location fix arrives relative to that answer. Faults must be added before a page is
 * opened, because opening starts the lookup. Opened URLs collect in `opened` and pops are counted
 * in `log`.
 */
#include "tests/ui/pages/PagePeers.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "ui/Annotation.h"
#include "ui/MapViewController.h"

#include <cmath>
#include <cstdlib>

namespace {

// Used both to aim faults at the geocoder and to pick its requests out of everything the server
// recorded.
constexpr const char* kGeocodePath = "/maps/api/geocode/json";

struct PopLog : KXViewControllerDelegate {
    int popped = 0;
    void kxViewControllerWillBePopped(KXViewController*) override { ++popped; }
};

class MapPageTest : public PagePeers {
protected:
    MapPageTest()
    {
        // Set before any page opens, so that a page's first fix is already available at kPhone.
        locationDevice::setPosition(kPhone);
        UIApplication::sharedApplication()->setURLHandlerForScheme("http", [this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    // Longitude comes before latitude here. Both are floats, so tests compare map centres with a
    // tolerance. The second on the clock lets the push finish and the first fix arrive.
    std::shared_ptr<MapViewController> open(const std::string& title, float longitude, float latitude)
    {
        auto page = alloc<MapViewController>();
        page->initWithTitle_longitude_latitude(title, longitude, latitude);
        page->setDelegate(log);
        nav->pushViewController_animated(page, true);
        advance(1);
        return page;
    }
    // Holds every geocoding answer back a while, so that the phone's first fix (delivered
    // on the manual clock as the page opens) comes before it, even under a sanitizer on a
    // loaded machine. A test that looks at the page while the lookup runs holds the answer
    // until it releases it instead (holdGeocoding).
    static constexpr int kAnswerDelayMs = 1500;
    // The 60000 ms is only an upper bound; releaseGeocodingAndWait normally ends the wait much
    // sooner.
    void holdGeocoding() { addFault(peers::FaultKind::Stall, kGeocodePath, 0, 60000); }
    // Lets the held answer go and waits for the page to take it. The release is repeated until
    // then: a request recorded but not yet held when the first one went out would otherwise
    // wait for the bound.
    void releaseGeocodingAndWait(const std::shared_ptr<MapViewController>& page)
    {
        ASSERT_TRUE(main.loop.runUntil([&] { return !geocodeRequests().empty(); }));
        // Clears the stall rule first, so that a later request isn't held as well. Requests
        // already held still need releaseStalled.
        server->faults().clear();
        ASSERT_TRUE(main.loop.runUntil([&] {
            server->releaseStalled();
            return overlayHidden(*page) || overlayShows(*page, "网络错误");
        }));
    }
    // With the default kind the service gives its own answer, only later; other kinds spoil the
    // answer after the same delay.
    void slowGeocoding(peers::FaultKind kind = peers::FaultKind::Normal)
    {
        addFault(kind, kGeocodePath, 0, kAnswerDelayMs);
    }
    std::vector<peers::RecordedRequest> geocodeRequests() const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(0))
            if (r.path == kGeocodePath)
                out.push_back(r);
        return out;
    }
    bool overlayShows(const MapViewController& page, const std::string& text) const
    {
        return page.loadingView() && page.loadingView()->isShowing() && page.loadingView()->labelText() == text;
    }
    // A page without a loading view counts as hidden, so the view need not exist for this to hold.
    bool overlayHidden(const MapViewController& page) const
    {
        return !page.loadingView() || !page.loadingView()->isShowing();
    }
    // Returns on success or on the network error; the caller checks which one it was. A hidden
    // overlay counts as answered, so the lookup must already have put it up, which open() has seen
    // to.
    void waitForAnswer(const std::shared_ptr<MapViewController>& page)
    {
        ASSERT_TRUE(main.loop.runUntil([&] { return overlayHidden(*page) || overlayShows(*page, "网络错误"); }));
    }
    static std::vector<std::string> pinTitles(const MapViewController& page)
    {
        std::vector<std::string> out;
        for (auto& pin : page.map()->annotations())
            out.push_back(pin->title());
        return out;
    }
    static std::string queryValue(const std::string& url, const std::string& name)
    {
        for (auto& [key, value] : serviceURL::queryPairsOfURL(url))
            if (key == name)
                return value;
        return "<none>";
    }

    static constexpr CLLocationCoordinate2D kPhone{31.2304, 121.4737};
    std::shared_ptr<PopLog> log = std::make_shared<PopLog>();
    std::vector<std::string> opened;
};

TEST_F(MapPageTest, AShopWithCoordinatesIsPinnedWithoutALookup)
{
    auto page = open("杭州市西湖区中山路13号", 120.15f, 30.28f);
    EXPECT_EQ(page->navigationItem()->title(), "地理位置");
    ASSERT_TRUE(page->navigationItem()->leftBarButtonItem());
    ASSERT_TRUE(page->navigationItem()->rightBarButtonItem());
    // Loaded at the full height under the status bar, less the navigation bar: the area under the bar.
    EXPECT_EQ(page->map()->frame(), CGRectMake(0, 0, 320, 480 - 20 - 44));
    EXPECT_TRUE(page->map()->showsUserLocation());

    ASSERT_EQ(pinTitles(*page), std::vector<std::string>{"杭州市西湖区中山路13号"});
    auto pin = page->map()->annotations()[0];
    // Compared with the float literal on purpose: 30.28f widened to double isn't exactly 30.28,
    // and this check allows almost no difference. The region checks below use 1e-5 instead.
    EXPECT_DOUBLE_EQ(pin->coordinate().latitude, 30.28f);
    EXPECT_DOUBLE_EQ(pin->coordinate().longitude, 120.15f);
    EXPECT_TRUE(pin->subtitle().empty());
    // The map stays on the shop when the phone's fix comes.
    EXPECT_TRUE(page->located());
    EXPECT_FALSE(page->locationManager()->isUpdating());
    EXPECT_NEAR(page->map()->region().center.latitude, 30.28, 1e-5);
    EXPECT_NEAR(page->map()->region().center.longitude, 120.15, 1e-5);
    // Only a lower bound: the map may widen the span beyond 0.1 degrees, and the 1e-9 absorbs
    // rounding.
    EXPECT_GE(page->map()->region().span.latitudeDelta, 0.1 - 1e-9);
    EXPECT_GE(page->map()->region().span.longitudeDelta, 0.1 - 1e-9);
    EXPECT_TRUE(geocodeRequests().empty());
    EXPECT_TRUE(overlayHidden(*page));
}

TEST_F(MapPageTest, OneResultIsPinnedAndShownWithTheAddressEncodedAsOneValue)
{
    // Held rather than delayed, because the test looks at the overlay and the region while the
    // lookup is still running.
    holdGeocoding();
    auto shop = sample->shops("")[0];
    const std::string address = shop["address"].get<std::string>();
    // Latitude 0 with a longitude counts as no coordinate.
    auto page = open(address, 120.0f, 0);
    EXPECT_TRUE(overlayShows(*page, "正在加载..."));
    // Until the answer comes the map follows the phone.
    EXPECT_NEAR(page->map()->region().center.latitude, kPhone.latitude, 1e-6);
    releaseGeocodingAndWait(page);
    EXPECT_TRUE(overlayHidden(*page));

    ASSERT_EQ(geocodeRequests().size(), 1u);
    auto query = geocodeRequests()[0].query;
    EXPECT_EQ(query.value("address", ""), address);
    EXPECT_EQ(query.value("sensor", ""), "true");
    EXPECT_EQ(query.value("language", ""), "zh-CN");

    ASSERT_EQ(pinTitles(*page), std::vector<std::string>{address});
    // The sample stores coordinates as text. They are parsed to float because the page keeps
    // floats too.
    const float lat = std::stof(shop["latitude"].get<std::string>());
    const float lng = std::stof(shop["longitude"].get<std::string>());
    EXPECT_FLOAT_EQ(page->latitude(), lat);
    EXPECT_FLOAT_EQ(page->longitude(), lng);
    EXPECT_NEAR(page->map()->region().center.latitude, lat, 1e-5);
    EXPECT_NEAR(page->map()->region().center.longitude, lng, 1e-5);
    EXPECT_EQ(page->title(), address);
}

TEST_F(MapPageTest, HostileTextStaysOneQueryValue)
{
    slowGeocoding();
    auto page = open("中山路&sensor=false#x", 0, 0);
    waitForAnswer(page);
    ASSERT_EQ(geocodeRequests().size(), 1u);
    auto query = geocodeRequests()[0].query;
    // Unescaped, "&sensor=false" would become a parameter of its own and '#' would cut off the
    // rest as a fragment. The whole title must come back as one value, with `sensor` still "true".
    EXPECT_EQ(query.value("address", ""), "中山路&sensor=false#x");
    EXPECT_EQ(query.value("sensor", ""), "true");
}

TEST_F(MapPageTest, ThreeResultsArePinnedAndTheRouteGoesToTheShownOne)
{
    slowGeocoding();
    auto page = open("中山路", 0, 0);
    waitForAnswer(page);
    EXPECT_TRUE(overlayHidden(*page));
    auto titles = pinTitles(*page);
    ASSERT_EQ(titles.size(), 3u);
    for (auto& t : titles)
        EXPECT_NE(t.find("中山路"), std::string::npos) << t;
    // The map moved (animated) to the first result, and the page routes there.
    auto first = page->map()->annotations()[0]->coordinate();
    EXPECT_NEAR(page->map()->region().center.latitude, first.latitude, 1e-5);
    EXPECT_NEAR(page->map()->region().center.longitude, first.longitude, 1e-5);
    EXPECT_FLOAT_EQ(page->latitude(), float(first.latitude));
    EXPECT_EQ(page->title(), titles[0]);

    page->showWay(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(opened[0].rfind(server->baseUrl() + "/maps?", 0), 0u) << opened[0];
    EXPECT_EQ(queryValue(opened[0], "daddr"), titles[0]);
    // The start is the phone's fix as latitude, then longitude, with six decimals: 31.2304 becomes
    // "31.230400".
    EXPECT_EQ(queryValue(opened[0], "saddr"), "31.230400,121.473700");
}

TEST_F(MapPageTest, FailedLookupsShowNetworkErrorAndFollowThePhoneAgain)
{
    // Each row is a different way to fail, and all must end in the same state. The lower-case
    // "zero_results" row shows that a well-formed reply with an unknown status is a failure too.
    struct Case {
        const char* name;
        peers::FaultKind kind;  // Normal: the service's own answer
        int status;
        const char* body;
    } cases[] = {
        {"status other than OK", peers::FaultKind::Normal, 0, ""},
        {"status in another case", peers::FaultKind::Reply, 200, R"({"status":"zero_results","results":[]})"},
        {"bad JSON", peers::FaultKind::BadJson, 0, ""},
        {"JSON without a status", peers::FaultKind::WrongType, 0, ""},
        {"error page", peers::FaultKind::Html, 500, ""},
        {"dropped connection", peers::FaultKind::Drop, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass left its own fault on the server and moved the phone to 30.5, 114.3;
        // both are put back so that each case starts alike.
        server->faults().clear();
        locationDevice::setPosition(kPhone);
        addFault(c.kind, kGeocodePath, c.status, kAnswerDelayMs, c.body, "application/json");
        auto page = open("没有这个地方", 0, 0);
        ASSERT_TRUE(page->located());
        waitForAnswer(page);
        EXPECT_TRUE(overlayShows(*page, "网络错误"));
        EXPECT_TRUE(page->loadingView()->detailsLabelText().empty());
        EXPECT_TRUE(page->map()->annotations().empty());
        // It was true before the answer came, so the failure itself cleared it and started
        // location updates again.
        EXPECT_FALSE(page->located());
        EXPECT_TRUE(page->locationManager()->isUpdating());
        // The next fix centres the map on the phone; the message goes two seconds later.
        locationDevice::setPosition({30.5, 114.3});
        // The two steps bracket the two seconds: the message is still up at 1.9 and gone at 2.1.
        advance(1.9);
        EXPECT_TRUE(page->loadingView()->isShowing());
        EXPECT_NEAR(page->map()->region().center.latitude, 30.5, 1e-9);
        EXPECT_FALSE(page->locationManager()->isUpdating());
        advance(0.2);
        EXPECT_FALSE(page->loadingView()->isShowing());
        // The route starts from the fix the map follows now.
        page->showWay(nullptr);
        // URLs pile up over the passes, so only the last one belongs to this case.
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(queryValue(opened.back(), "saddr"), "30.500000,114.300000");
        page->back();
        advance(1);
    }
}

TEST_F(MapPageTest, BackCancelsASlowLookupWithoutAWordReachingThePage)
{
    addFault(peers::FaultKind::Stall, kGeocodePath, 0, 10000);
    auto page = open("中山路", 0, 0);
    ASSERT_TRUE(main.loop.runUntil([&] { return !geocodeRequests().empty(); }));
    // Makes sure a request really is in flight, otherwise the zero after back() would prove
    // nothing.
    ASSERT_EQ(page->networkQueue()->runningCount(), 1u);
    page->back();
    EXPECT_EQ(log->popped, 1);
    EXPECT_EQ(page->networkQueue()->runningCount(), 0u);
    EXPECT_FALSE(page->locationManager()->isUpdating());
    // The server answers only after the page has gone back, so a late reply gets its chance to
    // reach the page before the checks below.
    server->releaseStalled();
    advance(3);
    main.loop.runUntilIdle();
    EXPECT_FALSE(overlayShows(*page, "网络错误"));
    EXPECT_TRUE(page->map()->annotations().empty());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Freed while a lookup runs: nothing reaches the freed page either.
    std::weak_ptr<MapViewController> gone;
    {
        // The inner scope drops the test's own reference. The page is popped without back(), so
        // the lookup has to end with the page's destruction.
        auto other = open("中山路", 0, 0);
        gone = other;
        nav->popViewControllerAnimated(false);
    }
    advance(1);
    // Neither the running lookup nor the navigation stack may keep the page alive. The answer is
    // released only after this, when there is no page left to take it.
    EXPECT_TRUE(gone.expired());
    server->releaseStalled();
    advance(1);
}

TEST_F(MapPageTest, WithoutAFixTheRouteHasNoStartAddress)
{
    // Must come before open(), so that the page never gets a fix.
    locationDevice::setServicesEnabled(false);
    auto page = open("杭州 西湖&龙井", 120.15f, 30.28f);
    EXPECT_FALSE(page->locationManager()->isUpdating());
    page->showWay(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(queryValue(opened[0], "saddr"), "<none>");
    EXPECT_EQ(queryValue(opened[0], "daddr"), "杭州 西湖&龙井");
    // Comparing the whole URL shows that the start parameter is left out rather than sent empty,
    // and that the space and '&' are escaped inside the destination.
    EXPECT_EQ(opened[0], server->baseUrl() + "/maps?daddr=" + text::percentEncodeComponent("杭州 西湖&龙井"));
}

}  // namespace
