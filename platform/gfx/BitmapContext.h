#pragma once
// An offscreen picture to draw into: the screen's frame buffer for the hosts, view snapshots,
// "draw into an image context", and PNG screenshots.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"

namespace gfx {

class BitmapContext {
public:
    // `points` × `scale` device pixels (rounded up), fully transparent. Opaque contexts start black
    // and encode without an alpha channel.
    BitmapContext(Size points, double scale = 2, bool opaque = false);
    // An opaque context drawing into `pixels`, memory the caller keeps alive for the context's
    // lifetime (a window's frame buffer): `points` × `scale` pixels of 32 bits, rows `stride` bytes
    // apart. It starts black. Valid() is false when cairo cannot draw into such rows.
    BitmapContext(Size points, double scale, std::uint8_t* pixels, int stride);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;
    BitmapContext(BitmapContext&&) noexcept;
    BitmapContext& operator=(BitmapContext&&) noexcept;

    // The drawing interface; its user space is points with the origin at the top left.
    GraphicsContext& context();

    bool valid() const;
    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;

    // Premultiplied 32-bit pixels (0xAARRGGBB words in native byte order, i.e. SDL's ARGB8888),
    // valid until the context is destroyed. Call after drawing; drawing state is flushed.
    const std::uint8_t* pixelData() const;
    int stride() const;
    // Hands `write` the pixels to fill in place (rows `stride` bytes apart, as pixelData has them):
    // a picture read from a file straight into a frame. The drawing state stays.
    void writePixels(const std::function<void(std::uint8_t* pixels, int stride)>& write);

    // Resets every pixel to transparent (black when opaque) and the drawing state to its start.
    void clear();
    // Resets the pixels of `area` (points, widened to whole pixels) only; the drawing state stays.
    void clear(const Rect& area);
    // Resets the drawing state to its start and keeps every pixel (for a frame about to be painted
    // over whole).
    void restart();

    // Moves the pixels of `area` (device pixels) by `dx`, `dy`, keeping to `area`: what would come
    // from outside it is left as it was. A frame whose list moved draws only what came into view.
    void movePixels(const PixelBox& area, int dx, int dy);

    Rgba8 pixelAt(int x, int y) const;  // device pixels; transparent outside

    // A copy of the current pixels as an image of this context's scale.
    Image makeImage() const;
    std::vector<std::uint8_t> encodePNG() const;
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Size m_size;
    double m_scale;
};

}  // namespace gfx
