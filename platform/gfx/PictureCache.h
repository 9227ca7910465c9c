#pragma once
// The picture cache: the decoded pixels of pictures that came as encoded bytes (files, downloads),
// and the patches cut out of pictures for their caps. It is bounded by bytes and lets go of what
// was drawn least recently first; a picture it let go of is decoded again from its bytes when next
// drawn, so a screen holding many pictures costs their bytes, not their pixels. A memory warning
// empties it.

#include <cstddef>
#include <cstdint>
#include <span>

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
    // held: a worker can make ready a picture the main thread is about to draw. Nor is a picture
    // decoded that a screen change let go of (see screenChanged) until it is drawn or shown again:
    // a screen behind, its banner turning, makes its pictures again for nobody to see.
    static void decode(const Image& image);
    // Lets go of everything.
    static void clear();

    // How many times the pixels of a picture were decoded from its bytes (none for a picture made
    // by drawing), and how many pictures the calling thread decoded so far: what a screen costs to
    // show again, and whether the main thread paid for it.
    static unsigned timesDecoded(const Image& image);
    static std::uint64_t decodesOnThisThread();

    // The same, and only into room to spare, ousting no picture drawn since: a picture made ready
    // ahead of its screen turning to it.
    static void decodeIfRoom(const Image& image);

    // Another screen is in front (a tab chosen, the launch cover gone): what the screen behind
    // showed need not stay. Pictures not drawn from now until the next whole frame (nor made ready
    // for drawing since, nor shown by the screen in front, see wholeScreenDrawn) are let go of
    // once that frame is drawn, and the memory they held goes back to the system, instead of
    // waiting, decoded, until newer pictures oust them.
    static void screenChanged();
    // Whether the next whole frame lets go of pictures: a screen changed since the last one.
    static bool sweepDue();
    // A frame of the whole screen was drawn: every picture in front was drawn in it, or is one of
    // `shown`, the pictures of every view in front that the frame did not draw (a banner's pages
    // beside the one in view, a banner below the fold), which the screen turns or scrolls to
    // without loading them again. Those stay.
    static void wholeScreenDrawn(std::span<const Image> shown = {});
};

}  // namespace gfx
