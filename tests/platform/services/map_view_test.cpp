/*
 * Checks how a map view turns a requested region into the one it shows, and how it converts
 * between coordinates and points. Each view gets its frame first, because the fitted region
 * depends on the width and height. The last test covers the annotation list and the user's
 * location, which follows the simulated device and its denied state.
 */
#include "platform/services/MKMapView.h"
#include "tests/platform/services/ServicesTestSupport.h"

#include <cmath>

namespace {

class MapViewTest : public ServicesTest {
protected:
    std::shared_ptr<MKMapView> map(CGSize size)
    {
        auto view = alloc<MKMapView>();
        view->initWithFrame(CGRectMake(0, 0, size.width, size.height));
        return view;
    }
};

TEST_F(MapViewTest, ARegionIsFittedToTheViewsShapeCoveringTheRequestedSpan)
{
    struct Case {
        CGSize size;
        double latitude;
    };
    // A wide, a tall and a square view, then a narrow one at 60°, where a degree of longitude is
    // half as long as one of latitude.
    const Case cases[] = {{{320, 240}, 30.25}, {{320, 480}, 30.25}, {{320, 320}, 0}, {{100, 400}, 60}};
    for (const auto& c : cases) {
        auto view = map(c.size);
        // The wider views ask for animation and the 100-point one doesn't. The region is read
        // straight after, so it must already be the final one in both cases.
        view->setRegion_animated(MKCoordinateRegionMake({c.latitude, 120.17}, MKCoordinateSpanMake(0.1, 0.1)),
                                 c.size.width > 200);
        MKCoordinateRegion region = view->region();
        EXPECT_DOUBLE_EQ(region.center.latitude, c.latitude);
        EXPECT_GE(region.span.latitudeDelta, 0.1 - 1e-12);
        EXPECT_GE(region.span.longitudeDelta, 0.1 - 1e-12);
        EXPECT_TRUE(std::abs(region.span.latitudeDelta - 0.1) < 1e-12 ||
                    std::abs(region.span.longitudeDelta - 0.1) < 1e-12)
            << "one direction is exactly the request";
        // Equal scale both ways: east-west degrees shrink with the latitude's cosine.
        double scale = std::cos(c.latitude * M_PI / 180);
        // Example for 100 by 400 at 60°: longitude needs 0.1 * 0.5 / 100 = 0.0005 per point,
        // latitude only 0.1 / 400 = 0.00025. The larger scale wins, so longitude stays at 0.1 and
        // latitude grows to 0.0005 * 400 = 0.2.
        EXPECT_NEAR(region.span.longitudeDelta * scale / c.size.width, region.span.latitudeDelta / c.size.height,
                    1e-12);
    }
}

TEST_F(MapViewTest, CoordinatesAndPointsConvertBothWays)
{
    auto view = map({320, 240});
    view->setRegion(MKCoordinateRegionMake({30.25, 120.17}, MKCoordinateSpanMake(0.1, 0.1)));
    CGPoint centre = view->convertCoordinate_toPointToView({30.25, 120.17}, nullptr);
    EXPECT_DOUBLE_EQ(centre.x, 160);
    EXPECT_DOUBLE_EQ(centre.y, 120);
    // In this 320 by 240 view the height is the tighter side, so the latitude span is exactly 0.1.
    // Going 0.05 north of the centre lands on y = 0, as y grows downwards.
    CGPoint north = view->convertCoordinate_toPointToView({30.30, 120.17}, nullptr);
    EXPECT_NEAR(north.y, 0, 1e-9) << "the top edge is half a span north";
    // An off-centre point with x and y on different sides of the middle, so a swapped or mirrored
    // axis can't pass unnoticed in one direction alone.
    CLLocationCoordinate2D back = view->convertPoint_toCoordinateFromView({40, 200}, nullptr);
    CGPoint again = view->convertCoordinate_toPointToView(back, nullptr);
    EXPECT_NEAR(again.x, 40, 1e-9);
    EXPECT_NEAR(again.y, 200, 1e-9);
}

TEST_F(MapViewTest, AnnotationsAndUserLocation)
{
    auto view = map({320, 240});
    auto shop = std::make_shared<MKPointAnnotation>();
    shop->setCoordinate({30.25, 120.17});
    shop->setTitle("茶香阁");
    shop->setSubtitle("杭州市西湖区龙井路1号");
    view->addAnnotation(shop);
    // Adding the same annotation again leaves one entry.
    view->addAnnotation(shop);
    EXPECT_EQ(view->annotations().size(), 1u);
    view->selectAnnotation_animated(shop, true);
    EXPECT_EQ(view->selectedAnnotation(), shop);
    view->removeAnnotation(shop);
    EXPECT_TRUE(view->annotations().empty());

    EXPECT_FALSE(view->userLocation());
    view->setShowsUserLocation(true);
    locationDevice::setPosition({31.23, 121.47});
    // No turn of the loop is needed: the view gives the device's new position at once.
    ASSERT_TRUE(view->userLocation());
    EXPECT_DOUBLE_EQ(view->userLocation()->latitude, 31.23);
    locationDevice::setDenied(true);
    // Denied access takes the location away even though showing it is still switched on.
    EXPECT_FALSE(view->userLocation());
}

}  // namespace
