#pragma once
// The picture cache: the decoded pixels of pictures that came as encoded bytes (files, downloads),
// and the patches cut out of pictures for their caps. It is bounded by bytes and lets go of what
// was drawn least recently first; a picture it let go of is decoded again from its bytes when next
// drawn, so a screen holding many pictures costs their bytes, not their pixels. A memory warning
// empties it.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace gfx {

class Image;

class PictureCache {
public:
    // For decoded pictures and their cap patches: the pictures of a screen (the adverts and tiles of
    // the home tab, the three pictures of an item page), so that a still screen drawn again decodes
    // nothing. A list of 600 × 600 pictures shown as thumbnails needs them only to make its scaled
    // copies, and while it moves draws from those.
    static constexpr std::size_t kDefaultByteLimit = 6u * 1024 * 1024;
    // For scaled copies (GraphicsContext::setMoving), apart: a screenful of thumbnails many times,
    // or the four pages of a banner across the screen (624 × 254 pixels each), so that a banner
    // turning through its pages draws each from the copy made on its first round.
    static constexpr std::size_t kScaledCopyByteLimit = 2816u * 1024;

    // The limit for decoded pictures and patches.
    static std::size_t byteLimit();
    // Lets go of the least recently drawn pictures and patches until the rest fit.
    static void setByteLimit(std::size_t bytes);
    // Everything held, scaled copies too.
    static std::size_t bytesHeld();
    // Whether the whole decoded pixels of a picture of encoded bytes are held now.
    static bool holds(const Image& image);
    // Decodes a picture of encoded bytes into the cache now, on the calling thread, unless it is
    // held: a worker can make ready a picture the main thread is about to draw.
    static void decode(const Image& image);
    // Keeps as the decoded pixels of `image` the rows `fill` writes, when they are at hand exactly
    // as decoding would make them (a frame that showed nothing but the picture, whole and at its
    // own size): `image` is a picture of encoded bytes without transparency, not held yet, and
    // `fill` writes its height in rows of `stride` bytes, each of its width in 32-bit pixels in a
    // frame's own format (BitmapContext::pixelData), and answers whether it wrote them all. False,
    // and nothing kept, otherwise.
    static bool keepDecoded(const Image& image, const std::function<bool(std::uint8_t* rows, int stride)>& fill);
    // Lets go of everything.
    static void clear();

    // Another screen is in front (a tab chosen): what the screen behind showed need not stay.
    // Pictures not drawn from now until the next whole frame (nor made ready for drawing, as a
    // banner's next page is) are let go of once that frame is drawn, and the memory they held goes
    // back to the system, instead of waiting, decoded, until newer pictures oust them.
    static void screenChanged();
    // A frame of the whole screen was drawn: every picture in front was drawn in it.
    static void wholeScreenDrawn();
};

}  // namespace gfx
