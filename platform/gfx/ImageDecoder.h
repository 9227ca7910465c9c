#pragma once
// Decoding picture bytes into cairo surfaces (internal to the drawing layer).
// PNG goes through cairo's libpng reader and JPEG through libjpeg-turbo: both keep all their state in
// the call, so pictures decode on many worker threads at once. Anything else (GIF, BMP …) goes to
// gdk-pixbuf, one picture at a time.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace gfx {

// A new surface (ARGB32, or RGB24 when the picture has no alpha), or nullptr with a reason.
cairo_surface_t* decodeImageBytes(std::span<const std::uint8_t> bytes, std::string* error);

// Whether the bytes are a JPEG picture's, which decodes to RGB24: JPEG has no transparency.
bool isJPEG(std::span<const std::uint8_t> bytes);

// Whether the bytes are a PNG picture that decodes to RGB24: one without an alpha channel (grey,
// colour or a palette) and without a transparent colour (a "tRNS" chunk before its pixels).
bool isPNGWithoutAlpha(std::span<const std::uint8_t> bytes);

// Width and height of a PNG picture from its header, without decoding it; none for other bytes
// or a picture too large to decode.
std::optional<std::pair<int, int>> pngSize(std::span<const std::uint8_t> bytes);

}  // namespace gfx
