#pragma once
// Comparing rendered pictures with expected ones (golden-image tests of screens and views).
// Anti-aliased edges and text move by a level or two between cairo and pixman versions, so a
// comparison counts only pixels whose channels differ by more than a tolerance.

#include "platform/gfx/Image.h"

namespace gfx {

struct ImageDifference {
    bool sameSize = false;
    int differingPixels = 0;  // pixels with a channel (alpha included) off by more than the tolerance
    int maxChannelDelta = 0;  // the largest difference of any channel at any pixel
    Image diff;  // differing pixels in red over a faded copy of `expected`; null when alike

    // Alike when the sizes match and at most `allowedPixels` pixels differ.
    bool alike(int allowedPixels = 0) const { return sameSize && differingPixels <= allowedPixels; }
};

ImageDifference compareImages(const Image& actual, const Image& expected, int channelTolerance = 8);

}  // namespace gfx
