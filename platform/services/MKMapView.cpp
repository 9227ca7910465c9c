/*
 * Keeps one region, a centre and a span in degrees, and maps it linearly onto the view's points.
 * Changes to the region after setup pass through setRegion_animated, which refits the span to the
 * view's shape and asks for a redraw. Drawing and touch handling place the pins with the same
 * conversion, so a tap is tested against what was painted. The map owns its annotations but holds
 * the selected one weakly.
 */
#include "platform/services/MKMapView.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <cmath>

namespace {

// East-west degrees shrink with the cosine of the latitude; the map keeps one
// scale in both directions, as a Mercator map does near its centre.
double longitudeScale(double latitude) { return std::max(0.01, std::cos(latitude * M_PI / 180.0)); }

}  // namespace

void MKMapView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(0.93, 0.92, 0.88, 1));
    setClipsToBounds(true);
    // The default region can be fitted only now, because the fit reads the bounds that the frame
    // has just set.
    m_region = regionThatFits(m_region);
}

void MKMapView::setShowsUserLocation(bool shows)
{
    m_showsUserLocation = shows;
    setNeedsDisplay();
}

// Empty while the display is switched off, access is denied or location services are off. The
// position is asked for afresh on each call and not stored.
std::optional<CLLocationCoordinate2D> MKMapView::userLocation() const
{
    if (!m_showsUserLocation || locationDevice::isDenied() || !CLLocationManager::locationServicesEnabled())
        return std::nullopt;
    return locationDevice::currentPosition();
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& region) const
{
    CGSize size = bounds().size;
    MKCoordinateRegion fitted = region;
    // A view without area or a span that is not positive has no shape to fit and would lead to
    // divisions by zero, so the region comes back unchanged.
    if (size.width <= 0 || size.height <= 0 || region.span.latitudeDelta <= 0 || region.span.longitudeDelta <= 0)
        return fitted;
    // The scale never falls below 0.01, which keeps the division by it finite at the poles.
    double scale = longitudeScale(region.center.latitude);
    // Degrees of latitude per point that each requested delta needs; the larger wins.
    double perPointForLatitude = region.span.latitudeDelta / size.height;
    double perPointForLongitude = region.span.longitudeDelta * scale / size.width;
    double perPoint = std::max(perPointForLatitude, perPointForLongitude);
    fitted.span.latitudeDelta = std::min(180.0, perPoint * size.height);
    fitted.span.longitudeDelta = std::min(360.0, perPoint * size.width / scale);
    return fitted;
}

void MKMapView::setRegion_animated(const MKCoordinateRegion& region, bool animated)
{
    // An invalid centre leaves the current region in place, without a redraw.
    if (!CLLocationCoordinate2DIsValid(region.center))
        return;
    m_region = regionThatFits(region);
    (void)animated;
    setNeedsDisplay();
}

void MKMapView::setCenterCoordinate_animated(CLLocationCoordinate2D center, bool animated)
{
    // The span is carried over and refitted, since the scale depends on latitude. Moving a fitted
    // region from the equator to latitude 60 keeps its latitude delta and doubles its longitude
    // delta.
    MKCoordinateRegion region = m_region;
    region.center = center;
    setRegion_animated(region, animated);
}

void MKMapView::addAnnotation(std::shared_ptr<MKAnnotation> annotation)
{
    // Null is refused because drawing and hit testing dereference each entry. Duplicates are found
    // by pointer, so two separate annotations at one place are both kept.
    if (annotation && std::find(m_annotations.begin(), m_annotations.end(), annotation) == m_annotations.end())
        m_annotations.push_back(std::move(annotation));
    setNeedsDisplay();
}

void MKMapView::addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations)
{
    for (const auto& annotation : annotations)
        addAnnotation(annotation);
}

void MKMapView::removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation)
{
    std::erase(m_annotations, annotation);
    setNeedsDisplay();
}

void MKMapView::removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations)
{
    for (const auto& annotation : annotations)
        removeAnnotation(annotation);
}

void MKMapView::selectAnnotation_animated(const std::shared_ptr<MKAnnotation>& annotation, bool)
{
    // A null annotation clears the selection.
    m_selected = annotation;
    setNeedsDisplay();
}

CGPoint MKMapView::convertCoordinate_toPointToView(CLLocationCoordinate2D c, const UIView* view) const
{
    CGSize size = bounds().size;
    double x = (c.longitude - m_region.center.longitude) / m_region.span.longitudeDelta * size.width + size.width / 2;
    double y = (m_region.center.latitude - c.latitude) / m_region.span.latitudeDelta * size.height + size.height / 2;
    return view ? convertPoint_toView(CGPoint{x, y}, view) : CGPoint{x, y};
}

// The inverse of the conversion above: y = 120 in that example gives 39.9 + 120/480 * 0.1 =
// 39.925.
CLLocationCoordinate2D MKMapView::convertPoint_toCoordinateFromView(CGPoint point, const UIView* view) const
{
    CGPoint p = view ? convertPoint_fromView(point, view) : point;
    CGSize size = bounds().size;
    return {m_region.center.latitude - (p.y - size.height / 2) / size.height * m_region.span.latitudeDelta,
            m_region.center.longitude + (p.x - size.width / 2) / size.width * m_region.span.longitudeDelta};
}

void MKMapView::drawRect(CGRect)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    CGSize size = bounds().size;
    // Grid: a line every tenth of the span, on round coordinates so it moves with the map.
    gfx::Color gridColor = gfx::Color::white(0.8);
    double latStep = m_region.span.latitudeDelta / 10, lngStep = m_region.span.longitudeDelta / 10;
    // A step of zero would never advance the loops below.
    if (latStep > 0 && lngStep > 0) {
        double south = m_region.center.latitude - m_region.span.latitudeDelta / 2;
        double west = m_region.center.longitude - m_region.span.longitudeDelta / 2;
        // Starts at the first multiple of the step inside the region: a south edge of 39.874 with
        // a step of 0.01 gives 39.88.
        for (double lat = std::ceil(south / latStep) * latStep; lat < south + m_region.span.latitudeDelta;
             lat += latStep) {
            double y = convertCoordinate_toPointToView({lat, west}, nullptr).y;
            context->strokeLine({0, y}, {size.width, y}, gridColor, 0.5);
        }
        for (double lng = std::ceil(west / lngStep) * lngStep; lng < west + m_region.span.longitudeDelta;
             lng += lngStep) {
            double x = convertCoordinate_toPointToView({south, lng}, nullptr).x;
            context->strokeLine({x, 0}, {x, size.height}, gridColor, 0.5);
        }
    }
    // Roads: two main roads through the centre of the region and a diagonal one.
    gfx::Color roadColor = gfx::Color::rgb(1, 0.87, 0.55);
    // The roads are placed as fractions of the view, so they stay still when the region moves.
    context->strokeLine({0, size.height * 0.5}, {size.width, size.height * 0.45}, roadColor, 6);
    context->strokeLine({size.width * 0.4, 0}, {size.width * 0.45, size.height}, roadColor, 6);
    context->strokeLine({0, size.height * 0.9}, {size.width, size.height * 0.15}, gfx::Color::white(1), 4);

    if (auto user = userLocation()) {
        CGPoint p = convertCoordinate_toPointToView(*user, nullptr);
        // The white disc is 4 points wider than the blue one on top of it, which leaves a rim of 2
        // points.
        context->fillEllipse({{p.x - 8, p.y - 8}, {16, 16}}, gfx::Color::white(1));
        context->fillEllipse({{p.x - 6, p.y - 6}, {12, 12}}, gfx::Color::rgb(0.1, 0.45, 0.95));
    }
    // With nothing selected this is null and matches no entry, as the list holds no nulls.
    auto selected = m_selected.lock();
    for (const auto& annotation : m_annotations) {
        CGPoint p = convertCoordinate_toPointToView(annotation->coordinate(), nullptr);
        // The coordinate is the foot of the pin: the stem rises 14 points and the head fills the
        // 12 above it. The touch area in touchesEnded_withEvent is built around these sizes, so
        // change them together.
        context->strokeLine({p.x, p.y}, {p.x, p.y - 14}, gfx::Color::white(0.3), 2);
        context->fillEllipse({{p.x - 6, p.y - 26}, {12, 12}}, gfx::Color::rgb(0.85, 0.1, 0.1));
        if (annotation != selected)
            continue;
        UIFont font = UIFont::systemFontOfSize(13);
        // The wider text decides, up to 200 points, plus 8 of padding on each side, so the callout
        // is at most 216 wide.
        double width = 16 +
            std::min(200.0,
                     std::max(UIStringDrawing::sizeWithFont(annotation->title(), font).width,
                              UIStringDrawing::sizeWithFont(annotation->subtitle(), font).width));
        // The box spans 72 to 32 points above the coordinate, 6 clear of the pin's head.
        CGRect box = CGRectMake(p.x - width / 2, p.y - 72, width, 40);
        context->fillRect(toGfx(box), gfx::Color::white(1, 0.95));
        drawTextLine(*context, annotation->title(), CGRectMake(box.origin.x + 8, box.origin.y + 2, width - 16, 18),
                     font, UIColor::blackColor());
        drawTextLine(*context, annotation->subtitle(), CGRectMake(box.origin.x + 8, box.origin.y + 20, width - 16, 18),
                     UIFont::systemFontOfSize(11), UIColor::darkGrayColor());
    }
}

bool MKMapView::addDrawingState(DrawingState& state) const
{
    // The user's place comes from the location service and the annotations answer their own
    // coordinates and titles: either can move without the map hearing of it.
    (void)state;
    return false;
}

void MKMapView::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    auto touch = touches.anyObject();
    if (!touch) {
        UIView::touchesEnded_withEvent(touches, event);
        return;
    }
    CGPoint at = touch->locationInView(this);
    std::shared_ptr<MKAnnotation> hit;
    // The search does not stop at the first hit: where pins overlap, the last one wins, which is
    // also the one drawn on top.
    for (const auto& annotation : m_annotations) {
        CGPoint p = convertCoordinate_toPointToView(annotation->coordinate(), nullptr);
        // Accepts 12 points to either side, 30 above and 4 below the coordinate, a little more
        // than the 26-point pin.
        if (std::abs(at.x - p.x) <= 12 && at.y >= p.y - 30 && at.y <= p.y + 4)
            hit = annotation;
    }
    // A touch that hits no pin passes null and so closes the callout.
    selectAnnotation_animated(hit, true);
}
