#pragma once
// How an Image holds its pixels inside the drawing layer: one immutable cairo image surface
// (ARGB32 premultiplied, or RGB24 for opaque pictures). Shared read-only between threads.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {

struct Image::Pixels {
  explicit Pixels(cairo_surface_t* s) : surface(s) {}
  ~Pixels() { cairo_surface_destroy(surface); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  cairo_surface_t* surface;
};

struct ImageAccess {
  // Takes over the reference to `surface`.
  static Image make(cairo_surface_t* surface, double scale, EdgeInsets caps = {});
  static cairo_surface_t* surface(const Image& image) { return image.pixels_ ? image.pixels_->surface : nullptr; }
};

// Loaders report why a picture could not be made through an optional out-parameter.
inline void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Neither helper flushes: shared picture surfaces are complete when made, and a bitmap being drawn
// into flushes itself first.
// PNG bytes of a whole surface (with alpha unless the surface is RGB24).
std::vector<std::uint8_t> encodeSurfacePNG(cairo_surface_t* surface);
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
Rgba8 surfacePixel(cairo_surface_t* surface, int x, int y);

}  // namespace gfx
