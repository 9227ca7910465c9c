#pragma once
// How an Image holds its pixels inside the drawing layer. A picture made by drawing (a bitmap's
// snapshot, a scaled or grey copy) owns one immutable cairo image surface (ARGB32 premultiplied,
// or RGB24 for opaque pictures). A picture that came as encoded bytes (a file, a download) keeps
// its bytes, and its decoded pixels live in the picture cache (PictureCache.h): decoded when
// drawn, let go when the cache needs the room, decoded again when next drawn. Shared read-only
// between threads.

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {

// One counted reference to a cairo surface (or none), let go when it ends.
class SurfaceRef {
public:
    SurfaceRef() = default;
    // Takes over a reference the caller holds.
    static SurfaceRef adopt(cairo_surface_t* surface) { return SurfaceRef(surface); }
    static SurfaceRef share(cairo_surface_t* surface)
    {
        return SurfaceRef(surface ? cairo_surface_reference(surface) : nullptr);
    }
    SurfaceRef(SurfaceRef&& other) noexcept : m_surface(std::exchange(other.m_surface, nullptr)) { }
    SurfaceRef& operator=(SurfaceRef&& other) noexcept
    {
        std::swap(m_surface, other.m_surface);
        return *this;
    }
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;
    ~SurfaceRef()
    {
        if (m_surface)
            cairo_surface_destroy(m_surface);
    }
    cairo_surface_t* get() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }

private:
    explicit SurfaceRef(cairo_surface_t* surface) : m_surface(surface) { }
    cairo_surface_t* m_surface = nullptr;
};

struct Image::Pixels {
    // Pixels drawn or made in memory; takes over the reference to `surface`.
    explicit Pixels(cairo_surface_t* surface);
    // A picture's encoded bytes, `width` × `height` pixels once decoded.
    Pixels(std::vector<std::uint8_t> encoded, int width, int height);
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // The whole picture; none when its bytes no longer decode.
    SurfaceRef surface() const;
    // Pixels [x, y, w, h] as a surface of their own, cut once and then kept in the picture cache.
    // Not a cairo sub-surface: making one flushes the picture's surface, which changes state that
    // every thread drawing the same shared picture (a cell frame, a placeholder) would race on.
    SurfaceRef patch(int x, int y, int w, int h) const;
    // The whole picture scaled to `scaledW` × `scaledH` pixels with `filter` (the one such a
    // scale always draws with), made once and then kept in the picture cache: a list draws its
    // 600 × 600 pictures as thumbnails frame after frame, and scaling costs far more than copying.
    SurfaceRef scaled(int scaledW, int scaledH, cairo_filter_t filter) const;
    // That copy if the cache holds it now; none otherwise (nothing is made).
    SurfaceRef scaledIfHeld(int scaledW, int scaledH) const;
    // Whether the picture was last drawn scaled to this size too (and remembers it): a copy pays
    // once a picture keeps its size from frame to frame, not while it grows or shrinks.
    bool scaledToTheSameSizeAgain(int scaledW, int scaledH) const;

    const std::uint64_t id;  // the picture's key in the picture cache
    const int width, height;
    // Whether no pixel lets anything beneath show through: pixels without alpha (RGB24), or JPEG
    // bytes or PNG bytes without alpha, which always decode to such pixels.
    const bool opaque;
    // The bytes it was decoded from; empty for pixels drawn or made in memory.
    const std::vector<std::uint8_t>& encoded() const { return m_encoded; }

private:
    cairo_surface_t* const owned_ = nullptr;
    const std::vector<std::uint8_t> m_encoded;
    mutable std::atomic<std::uint64_t> m_lastScaledSize{0};
};

struct ImageAccess {
    // Takes over the reference to `surface`.
    static Image make(cairo_surface_t* surface, double scale, EdgeInsets caps = {});
    // A picture of encoded bytes whose decoded pixels (`decoded`, adopted) go into the picture cache
    // now, since they were decoded anyway.
    static Image makeEncoded(std::vector<std::uint8_t> encoded, cairo_surface_t* decoded, double scale);
    static const Image::Pixels* pixels(const Image& image) { return image.m_pixels.get(); }
    static SurfaceRef surface(const Image& image) { return image.m_pixels ? image.m_pixels->surface() : SurfaceRef(); }
};

// The picture cache's entries: a picture's whole pixels or one of its patches [x, y, w, h], or
// such pixels scaled to `scaledW` × `scaledH`.
struct PictureKey {
    std::uint64_t picture = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int scaledW = 0, scaledH = 0;
    auto operator<=>(const PictureKey&) const = default;
};
namespace picture_cache {
// The surface under `key`, made by `make` (a new reference, or nullptr) and kept when not held.
// While another thread makes the same key, this one waits for it instead of making it again.
SurfaceRef find(const PictureKey& key, const std::function<cairo_surface_t*()>& make);
// How many finds are waiting now for another's making (for tests).
int waitingForTesting();
// Keeps `surface` (adopted) under `key`.
void keep(const PictureKey& key, cairo_surface_t* surface);
// The surface under `key` if it is held; none otherwise.
SurfaceRef held(const PictureKey& key);
// Lets go of every entry of a picture.
void forget(std::uint64_t picture);
// The picture most recently made from exactly these encoded bytes, while it is among the last few
// made; none otherwise.
std::shared_ptr<const Image::Pixels> sameBytes(std::span<const std::uint8_t> encoded);
// Decodes a picture of encoded bytes into the cache now, unless it is held or would oust pictures
// drawn since: a picture made again (a hidden pager reloading its pages) is not drawn yet, and
// may never be.
void decodeIfRoom(const Image::Pixels& pixels);
// Remembers a picture made from encoded bytes for sameBytes.
void rememberBytes(std::shared_ptr<const Image::Pixels> pixels);
}  // namespace picture_cache

// The whole file at `path`, in one read of the size it has (and more reads if it grew meanwhile):
// a launch reads some thirty pictures of the bundle, and the font configuration, on the main
// thread. None when it cannot be opened (`error` says so); what a failed read left is returned.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string* error = nullptr);

// Loaders report why a picture could not be made through an optional out-parameter.
inline void setError(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
}

// Neither helper flushes: shared picture surfaces are complete when made, and a bitmap being drawn
// into flushes itself first.
// PNG bytes of a whole surface (with alpha unless the surface is RGB24).
std::vector<std::uint8_t> encodeSurfacePNG(cairo_surface_t* surface);
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);
Rgba8 surfacePixel(cairo_surface_t* surface, int x, int y);

}  // namespace gfx
