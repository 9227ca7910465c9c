/*
 * Builds colour values, clamping the components passed in to 0…1, so 1.5 is stored as 1 and -0.2
 * as 0.
 */
#include "platform/uikit/UIColor.h"

#include <algorithm>

namespace {
double unit(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

UIColor UIColor::colorWithRed_green_blue_alpha(double red, double green, double blue, double alpha)
{
    UIColor c;
    c.m_red = unit(red);
    c.m_green = unit(green);
    c.m_blue = unit(blue);
    c.m_alpha = unit(alpha);
    return c;
}

UIColor UIColor::colorWithWhite_alpha(double white, double alpha)
{
    return colorWithRed_green_blue_alpha(white, white, white, alpha);
}

UIColor UIColor::colorWithPatternImage(std::shared_ptr<UIImage> image)
{
    UIColor c = whiteColor();
    c.m_pattern = std::move(image);
    return c;
}

UIColor UIColor::colorWithAlphaComponent(double alpha) const
{
    // The copy keeps a pattern image, so a pattern colour at alpha 0 still does not count as
    // clear.
    UIColor c = *this;
    c.m_alpha = unit(alpha);
    return c;
}
