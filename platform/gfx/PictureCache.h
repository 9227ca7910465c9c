#pragma once
// The picture cache: the decoded pixels of pictures that came as encoded bytes (files, downloads),
// and the patches cut out of pictures for their caps. It is bounded by bytes and lets go of what
// was drawn least recently first; a picture it let go of is decoded again from its bytes when next
// drawn, so a screen holding many pictures costs their bytes, not their pixels. A memory warning
// empties it.

#include <cstddef>

namespace gfx {

class Image;

class PictureCache {
 public:
  // Enough for every picture of a busy screen and the screen before it (a list of 600 × 600
  // pictures, the adverts of the home tab), so that drawing does not decode again frame after frame.
  static constexpr std::size_t kDefaultByteLimit = 24u * 1024 * 1024;

  static std::size_t byteLimit();
  // Lets go of the least recently drawn entries until the rest fit.
  static void setByteLimit(std::size_t bytes);
  static std::size_t bytesHeld();
  // Whether the whole decoded pixels of a picture of encoded bytes are held now.
  static bool holds(const Image& image);
  // Lets go of everything.
  static void clear();
};

}  // namespace gfx
