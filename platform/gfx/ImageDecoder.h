#pragma once
// Decoding picture bytes into cairo surfaces (internal to the drawing layer).
// PNG goes through cairo's libpng reader and JPEG through libjpeg-turbo: both keep all their state in
// the call, so pictures decode on many worker threads at once. Anything else (GIF, BMP …) goes to
// gdk-pixbuf, one picture at a time.

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>

namespace gfx {

// A new surface (ARGB32, or RGB24 when the picture has no alpha), or nullptr with a reason.
cairo_surface_t* decodeImageBytes(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace gfx
