#pragma once
// Decoded pictures. An Image is a cheap value: copies share the same immutable pixels, so images
// decoded on a worker thread can be handed to the main thread and drawn there. A default-constructed
// Image is null (decoding failed, or no picture). A picture made from encoded bytes keeps them, and
// its decoded pixels live in the picture cache (PictureCache.h), which may let go of them and
// decode them again when they are next needed.
//
// Sizes: pixels are what the file holds; the natural size in points is pixels / scale, where a file
// named "…@2x.png" has scale 2.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

// One pixel, not premultiplied.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// Same values and order as the toolkit's view content modes.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Where a picture of natural size `content` is drawn inside `bounds` for a content mode. Aspect fill
// (and the unscaled modes) may overflow the bounds; the caller clips when its view clips.
Rect contentRect(Size content, Rect bounds, ContentMode mode);

// How the middle of a picture with caps fills a larger rect: repeated at its natural size (the
// toolkit's default for cap insets) or stretched (stretchable images).
enum class ResizingMode {
    Tile = 0,
    Stretch = 1,
};

class Image {
public:
    Image() = default;

    // PNG or JPEG bytes. Thread-safe. On failure returns a null image and, when asked, why.
    static Image fromData(std::span<const std::uint8_t> bytes, double scale = 1, std::string* error = nullptr);
    // A file; its scale comes from the name ("@2x" before the extension gives 2). Thread-safe.
    static Image fromFile(const std::string& path, std::string* error = nullptr);
    // The same, for pictures that may never be drawn (the bundle's): a PNG is only read, and decoded
    // when first drawn, so a picture nobody draws costs its file's bytes. Broken pixels after a
    // sound header then draw nothing instead of making a null image.
    static Image fromFileDecodedWhenDrawn(const std::string& path, std::string* error = nullptr);
    // Premultiplied 32-bit pixels in the drawing surface's native layout (0xAARRGGBB words), copied.
    static Image fromPremultipliedPixels(int pixelWidth, int pixelHeight, const std::uint8_t* data, int stride,
                                         double scale);
    // 2 for names such as "a@2x.png" or "a@2x", otherwise 1.
    static double scaleForName(std::string_view name);

    bool isNull() const { return !m_pixels; }
    explicit operator bool() const { return !isNull(); }

    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return m_scale; }
    Size size() const;  // natural size in points

    // Caps, in points. Drawing into a larger rect keeps the caps and fills the middle by the mode.
    const EdgeInsets& capInsets() const { return m_capInsets; }
    ResizingMode resizingMode() const { return m_resizingMode; }
    // resizableImageWithCapInsets: (tiles) and resizableImageWithCapInsets:resizingMode:.
    Image withCapInsets(EdgeInsets insets, ResizingMode mode = ResizingMode::Tile) const;
    // stretchableImageWithLeftCapWidth:topCapHeight: — the stretched middle is one point wide/tall;
    // a cap of 0 stretches the whole image along that axis.
    Image stretchable(double leftCapWidth, double topCapHeight) const;

    // A copy drawn at `points` with the given scale (caps are dropped).
    Image scaledToSize(Size points, double scale) const;
    // A grey copy as an 8-bit grey bitmap without alpha gives it: luminance, transparent parts black.
    Image grayscale() const;

    Rgba8 pixelAt(int x, int y) const;  // transparent outside the picture

    std::vector<std::uint8_t> encodePNG() const;  // empty when null
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

    // Identity of the shared pixels, for caches and tests.
    const void* pixelIdentity() const { return m_pixels.get(); }

    struct Pixels;  // defined by the drawing implementation
    const std::shared_ptr<const Pixels>& pixels() const { return m_pixels; }

private:
    Image(std::shared_ptr<const Pixels> pixels, double scale, EdgeInsets caps)
        : m_pixels(std::move(pixels)), m_scale(scale), m_capInsets(caps)
    {
    }
    friend struct ImageAccess;

    std::shared_ptr<const Pixels> m_pixels;
    double m_scale = 1;
    EdgeInsets m_capInsets;
    ResizingMode m_resizingMode = ResizingMode::Stretch;
};

}  // namespace gfx
