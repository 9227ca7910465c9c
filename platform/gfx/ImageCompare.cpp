/*
 * Walks both pictures in one pass, gathering the difference count, the largest delta and a picture
 * of where they differ; an early return leaves defaults that alike() rejects.
 */
#include "platform/gfx/ImageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace gfx {

ImageDifference compareImages(const Image& actual, const Image& expected, int channelTolerance)
{
    ImageDifference result;
    // Two null pictures also end here, so they never count as alike.
    if (actual.isNull() || expected.isNull())
        return result;
    const int w = expected.pixelWidth(), h = expected.pixelHeight();
    result.sameSize = actual.pixelWidth() == w && actual.pixelHeight() == h;
    if (!result.sameSize)
        return result;
    std::vector<std::uint8_t> diff(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba8 a = actual.pixelAt(x, y), e = expected.pixelAt(x, y);
            const int delta =
                std::max({std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b), std::abs(a.a - e.a)});
            // Taken before the tolerance test: a delta of 5 under a tolerance of 8 is still
            // reported.
            result.maxChannelDelta = std::max(result.maxChannelDelta, delta);
            // Premultiplied native words: a faded grey of the expected picture, or opaque red.
            auto* out = reinterpret_cast<std::uint32_t*>(&diff[(static_cast<size_t>(y) * w + x) * 4]);
            if (delta > channelTolerance) {
                ++result.differingPixels;
                *out = 0xffff0000u;
            } else {
                // The weights add up to 256, so black gives 128 and white 128 + 127 = 255, which
                // still fits one byte.
                const std::uint32_t grey = 128 + (e.r * 77 + e.g * 150 + e.b * 29) / 512;
                *out = 0xff000000u | (grey << 16) | (grey << 8) | grey;
            }
        }
    }
    if (result.differingPixels > 0)
        result.diff = Image::fromPremultipliedPixels(w, h, diff.data(), w * 4, expected.scale());
    return result;
}

}  // namespace gfx
