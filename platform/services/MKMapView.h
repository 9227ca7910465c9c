#pragma once
// The map view stand-in. No map tiles are reachable here, so the map is drawn
// plainly: a grid of latitude and longitude lines, a few roads as lines, the
// user's position as a blue dot and the annotations as pins, the selected one
// with a callout of its title and subtitle. The geometry is what callers rely
// on: the region (centre and span) and how it is fitted to the view's shape.

#include "platform/services/CLLocationManager.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>
#include <vector>

struct MKCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};
inline MKCoordinateSpan MKCoordinateSpanMake(double latitudeDelta, double longitudeDelta)
{
    return {latitudeDelta, longitudeDelta};
}

struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
};
inline MKCoordinateRegion MKCoordinateRegionMake(CLLocationCoordinate2D center, MKCoordinateSpan span)
{
    return {center, span};
}

enum class MKMapType { Standard = 0, Satellite = 1, Hybrid = 2 };

struct MKAnnotation {
    virtual ~MKAnnotation() = default;
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
};

class MKPointAnnotation : public MKAnnotation {
public:
    CLLocationCoordinate2D coordinate() const override { return m_coordinate; }
    std::string title() const override { return m_title; }
    std::string subtitle() const override { return m_subtitle; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { m_coordinate = coordinate; }
    void setTitle(std::string title) { m_title = std::move(title); }
    void setSubtitle(std::string subtitle) { m_subtitle = std::move(subtitle); }

private:
    CLLocationCoordinate2D m_coordinate;
    std::string m_title;
    std::string m_subtitle;
};

class MKMapView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    MKMapType mapType() const { return m_mapType; }
    void setMapType(MKMapType type)
    {
        m_mapType = type;
        setNeedsDisplay();
    }
    // Showing the user's position follows the simulated device (see CLLocationManager.h).
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool shows);
    std::optional<CLLocationCoordinate2D> userLocation() const;

    // The region shown: always fitted to the view's shape, so a requested span
    // is the least the view shows in both directions.
    MKCoordinateRegion region() const { return m_region; }
    void setRegion(const MKCoordinateRegion& region) { setRegion_animated(region, false); }
    // Animated, the region reaches the fitted value at once (the model value) and
    // the map redraws over the view animation's duration.
    void setRegion_animated(const MKCoordinateRegion& region, bool animated);
    // The region with the same centre whose span covers `region` and has the view's shape.
    MKCoordinateRegion regionThatFits(const MKCoordinateRegion& region) const;
    void setCenterCoordinate_animated(CLLocationCoordinate2D center, bool animated);

    void addAnnotation(std::shared_ptr<MKAnnotation> annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MKAnnotation>>& annotations);
    const std::vector<std::shared_ptr<MKAnnotation>>& annotations() const { return m_annotations; }
    void selectAnnotation_animated(const std::shared_ptr<MKAnnotation>& annotation, bool animated);
    std::shared_ptr<MKAnnotation> selectedAnnotation() const { return m_selected.lock(); }

    CGPoint convertCoordinate_toPointToView(CLLocationCoordinate2D coordinate, const UIView* view) const;
    CLLocationCoordinate2D convertPoint_toCoordinateFromView(CGPoint point, const UIView* view) const;

    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;

private:
    MKMapType m_mapType = MKMapType::Standard;
    bool m_showsUserLocation = false;
    MKCoordinateRegion m_region{{39.9042, 116.4074}, {0.1, 0.1}};
    std::vector<std::shared_ptr<MKAnnotation>> m_annotations;
    std::weak_ptr<MKAnnotation> m_selected;
};
