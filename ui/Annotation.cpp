/*
 * Stores the pin's place and callout texts together, replacing whatever an earlier call set.
 */
#include "ui/Annotation.h"

void Annotation::initWithCoordinate_title_subtitle(CLLocationCoordinate2D coordinate, const std::string& title,
                                                   const std::string& subtitle)
{
    m_coordinate = coordinate;
    m_title = title;
    m_subtitle = subtitle;
}
