#pragma once
// A pin on the map page: where it stands and the texts of its callout.
#include "platform/services/MKMapView.h"

#include <string>

class Annotation : public MKAnnotation {
public:
    void initWithCoordinate_title_subtitle(CLLocationCoordinate2D coordinate, const std::string& title,
                                           const std::string& subtitle);

    CLLocationCoordinate2D coordinate() const override { return m_coordinate; }
    std::string title() const override { return m_title; }
    std::string subtitle() const override { return m_subtitle; }

private:
    CLLocationCoordinate2D m_coordinate;
    std::string m_title;
    std::string m_subtitle;
};
