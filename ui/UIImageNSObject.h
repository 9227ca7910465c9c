#pragma once
// UIImage(UIImage_NSObject): stretching a picture to a size by cutting it into
// a top half, a one-point middle row and a bottom half and stretching only the
// middle row, so that rounded top and bottom edges keep their shape (the
// category list stretches its cell frame this way).

#include "platform/uikit/Geometry.h"

#include <memory>

class UIImage;

namespace UIImage_NSObject {

// Part 1 the top half (height cut to whole points), 2 the middle row (one
// point high), 3 the bottom half; null for any other part or no picture.
std::shared_ptr<UIImage> getPart_Image(int part, const std::shared_ptr<UIImage>& image);

// The picture redrawn at `size` with only its middle row stretched. A size
// narrower than the picture keeps the picture's width and doubles the height.
std::shared_ptr<UIImage> amplificationImage_size(const std::shared_ptr<UIImage>& image, CGSize size);

}  // namespace UIImage_NSObject
