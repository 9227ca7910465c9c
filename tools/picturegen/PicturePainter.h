#pragma once
// Draws one picture of the table: simple flat shapes in the client's colours, with a Chinese
// caption where the picture carries text. Every shape fills the picture's whole size, so the
// layouts that size views and buttons by their picture get the size the table promises.

#include "platform/gfx/BitmapContext.h"
#include "tools/picturegen/PictureTable.h"

#include <string_view>

namespace picturegen {

bool isKnownShape(std::string_view shape);

// The picture at `scale` pixels a point (its size in points times the scale, rounded up).
gfx::BitmapContext paintPicture(const PictureSpec& spec, double scale);

}  // namespace picturegen
