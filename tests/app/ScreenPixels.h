#pragma once
// What a person can read on a screenshot: the colour most of an area shows (the background under
// a label's text) and how well white or another colour stands out on it (the contrast ratio of
// the web's accessibility guidelines: 4.5 and more reads as body text).
#include "platform/gfx/Image.h"
#include "platform/uikit/Geometry.h"

#include <cmath>
#include <map>
#include <tuple>

namespace screen_pixels {

inline double luminance(gfx::Rgba8 c)
{
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrast(gfx::Rgba8 a, gfx::Rgba8 b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest pixel of `area` (points, in the shot's coordinates).
inline gfx::Rgba8 commonestColour(const gfx::Image& shot, CGRect area)
{
    std::map<std::tuple<int, int, int>, int> counts;
    const double s = shot.scale();
    for (int y = int(area.origin.y * s); y < int((area.origin.y + area.size.height) * s); ++y)
        for (int x = int(area.origin.x * s); x < int((area.origin.x + area.size.width) * s); ++x) {
            const gfx::Rgba8 p = shot.pixelAt(x, y);
            ++counts[{p.r, p.g, p.b}];
        }
    std::tuple<int, int, int> best{};
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most)
            best = colour, most = n;
    return {std::uint8_t(std::get<0>(best)), std::uint8_t(std::get<1>(best)), std::uint8_t(std::get<2>(best)), 255};
}

}  // namespace screen_pixels
