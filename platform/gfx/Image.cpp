/*
 * Makes pictures from encoded bytes, files, raw pixels and Cairo surfaces, and derives capped,
 * resized and grey versions and PNG output from them. The shared pixel record comes in two kinds:
 * one owns a finished surface, the other keeps encoded bytes and gets its surface through the
 * picture cache, handing it a decoder to run when needed. Cached surfaces, patches and scaled
 * copies are keyed by the record's id, so that id links an Image to the cache until the record is
 * destroyed. Code that needs pixels asks for the surface at that moment and has to cope with a
 * null one, because decoding can fail long after the Image was made.
 */
#include "platform/gfx/Image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/gfx/CairoImage.h"
#include "platform/gfx/ImageDecoder.h"

namespace gfx {
namespace {

// Cairo hands over the PNG in successive chunks, so each one is appended; closure is the vector
// passed to the write call.
cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Atomic because pictures are made on several threads at once. A counter, unlike the record's
// address, is not reused after a record dies, so a new picture cannot match an old one's cache
// entries.
std::atomic<std::uint64_t> g_nextPictureId{1};

}  // namespace

// Takes over the caller's reference to the surface; the destructor releases it. Opacity is judged
// by format alone: an ARGB32 surface counts as not opaque even if each of its pixels has full
// alpha.
Image::Pixels::Pixels(cairo_surface_t* surface)
    : id(g_nextPictureId++),
      width(cairo_image_surface_get_width(surface)),
      height(cairo_image_surface_get_height(surface)),
      opaque(cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24),
      owned_(surface)
{
}

// Nothing is decoded here, so w and h must be the size the bytes decode to: cache keys and scale
// factors are built from them. Members initialise in declaration order, so m_encoded must be
// declared after opaque, or the bytes would be moved away before they are inspected.
Image::Pixels::Pixels(std::vector<std::uint8_t> encoded, int w, int h)
    : id(g_nextPictureId++),
      width(w),
      height(h),
      opaque(isJPEG(encoded) || isPNGWithoutAlpha(encoded)),
      m_encoded(std::move(encoded))
{
}

Image::Pixels::~Pixels()
{
    picture_cache::forget(id);
    if (owned_)
        cairo_surface_destroy(owned_);
}

// The key names the whole picture as a rectangle with no scaled size. The decoder gets no error
// pointer, so a failure here shows up only as a null surface, which callers must check.
SurfaceRef Image::Pixels::surface() const
{
    if (owned_)
        return SurfaceRef::share(owned_);
    return picture_cache::find({id, 0, 0, width, height}, [this] { return decodeImageBytes(m_encoded, nullptr); });
}

// The callback itself calls surface(), which may enter the cache again for the whole picture, so
// the cache has to allow a lookup from inside a callback. The patch keeps the source's format and
// with it its opacity.
SurfaceRef Image::Pixels::patch(int x, int y, int w, int h) const
{
    return picture_cache::find({id, x, y, w, h}, [&]() -> cairo_surface_t* {
        SurfaceRef whole = surface();
        if (!whole)
            return nullptr;
        cairo_surface_t* patch = cairo_image_surface_create(cairo_image_surface_get_format(whole.get()), w, h);
        cairo_t* c = cairo_create(patch);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        // The shift brings picture pixel (x, y) to the patch's (0, 0): for x = 10, y = 20 the
        // picture is placed at (-10, -20) and the surface's edges cut off the rest.
        cairo_set_source_surface(c, whole.get(), -x, -y);
        cairo_paint(c);
        cairo_destroy(c);
        return patch;
    });
}

// The key holds the target size but not the filter, so a copy still held comes back with the
// filter it was first made with.
SurfaceRef Image::Pixels::scaled(int scaledW, int scaledH, cairo_filter_t filter) const
{
    return picture_cache::find({id, 0, 0, width, height, scaledW, scaledH}, [&]() -> cairo_surface_t* {
        SurfaceRef source = surface();
        if (!source || width <= 0 || height <= 0)
            return nullptr;
        cairo_surface_t* out =
            cairo_image_surface_create(cairo_image_surface_get_format(source.get()), scaledW, scaledH);
        cairo_t* c = cairo_create(out);
        // Each axis has its own factor, so the proportions may change: 600 × 400 into 150 × 150
        // scales by 0.25 and 0.375.
        cairo_scale(c, double(scaledW) / width, double(scaledH) / height);
        cairo_set_source_surface(c, source.get(), 0, 0);
        // Without padding, the filter would mix in transparent pixels from beyond the picture's
        // edge and fade the border.
        cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(c), filter);
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
        return out;
    });
}

// Must build the same key as scaled(), or copies made there would not be found. No callback is
// given, so nothing is scaled here.
SurfaceRef Image::Pixels::scaledIfHeld(int scaledW, int scaledH) const
{
    return picture_cache::held({id, 0, 0, width, height, scaledW, scaledH});
}

bool Image::Pixels::scaledToTheSameSizeAgain(int scaledW, int scaledH) const
{
    // Both numbers are packed into one word so that a single exchange compares and replaces them
    // together, even between threads. For 150 × 100 the high half holds 150 and the low half 100.
    // Just the latest size is remembered, so alternating between two sizes gives false at each
    // change.
    const std::uint64_t size = std::uint64_t(std::uint32_t(scaledW)) << 32 | std::uint32_t(scaledH);
    return m_lastScaledSize.exchange(size) == size;
}

// The new record takes over the surface. A scale that is not positive becomes 1, since size()
// divides by it.
Image ImageAccess::make(cairo_surface_t* surface, double scale, EdgeInsets caps)
{
    return Image(std::make_shared<const Image::Pixels>(surface), scale > 0 ? scale : 1, caps);
}

Image ImageAccess::makeEncoded(std::vector<std::uint8_t> encoded, cairo_surface_t* decoded, double scale)
{
    auto pixels = std::make_shared<const Image::Pixels>(std::move(encoded), cairo_image_surface_get_width(decoded),
                                                        cairo_image_surface_get_height(decoded));
    // This is the key surface() looks up, so the first draw can use the pixels just decoded. Both
    // cache calls come before the record is moved into the Image.
    picture_cache::keep({pixels->id, 0, 0, pixels->width, pixels->height}, decoded);
    picture_cache::rememberBytes(pixels);
    return Image(std::move(pixels), scale > 0 ? scale : 1, {});
}

std::vector<std::uint8_t> encodeSurfacePNG(cairo_surface_t* surface)
{
    std::vector<std::uint8_t> out;
    if (!surface)
        return out;
    // A failure may come after some chunks have arrived; clearing them leaves an empty result as
    // the one sign of failure, which writeBytes() turns down.
    if (cairo_surface_write_to_png_stream(surface, appendToVector, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    if (bytes.empty()) {
        setError(error, "nothing to write");
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a picture.
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so an error that appears only then, such as a
        // full disk, is caught by the check below.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            setError(error, "cannot write " + path);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The message is built before the temporary file is removed, because that call may
        // overwrite errno.
        setError(error, "cannot write " + path + ": " + std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Gives the pixel with premultiplication undone, and transparent black for a null surface or a
// position outside it. Formats other than A8 are read as 32-bit words.
Rgba8 surfacePixel(cairo_surface_t* surface, int x, int y)
{
    if (!surface || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return {};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto format = cairo_image_surface_get_format(surface);
    if (format == CAIRO_FORMAT_A8)
        return {0, 0, 0, data[static_cast<ptrdiff_t>(y) * stride + x]};
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
    // The top byte of an RGB24 word is undefined, so alpha is taken as 255 instead of being read.
    std::uint32_t a = format == CAIRO_FORMAT_RGB24 ? 255 : v >> 24;
    if (a == 0)
        return {};
    // Divides by alpha, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 = 128.
    // The zero alpha case has returned already, and the cap covers channels larger than their
    // alpha.
    auto un = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return {un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff), static_cast<std::uint8_t>(a)};
}

Rect contentRect(Size content, Rect bounds, ContentMode mode)
{
    const double bw = bounds.size.width, bh = bounds.size.height;
    const double cw = content.width, ch = content.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        if (cw <= 0 || ch <= 0)
            return bounds;
        const double sx = bw / cw, sy = bh / ch;
        // For 200 × 100 content in 100 × 100 bounds the factors are 0.5 and 1. Fit takes 0.5 and
        // gives 100 × 50, moved down 25; fill takes 1 and gives 200 × 100, starting 50 left of the
        // bounds.
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const double w = cw * s, h = ch * s;
        return {{bounds.origin.x + (bw - w) / 2, bounds.origin.y + (bh - h) / 2}, {w, h}};
    }
    default: break;
    }
    // Unscaled modes place the picture by an edge or the centre.
    double x = bounds.origin.x + (bw - cw) / 2;
    double y = bounds.origin.y + (bh - ch) / 2;
    // Both axes start centred and each switch overrides one of them. Corner modes appear in both
    // switches, edge modes in one, and Center in neither. Content larger than the bounds gets a
    // negative offset: 150 wide, right-aligned in 100, starts at -50.
    switch (mode) {
    case ContentMode::Left:
    case ContentMode::TopLeft:
    case ContentMode::BottomLeft: x = bounds.origin.x; break;
    case ContentMode::Right:
    case ContentMode::TopRight:
    case ContentMode::BottomRight: x = bounds.origin.x + bw - cw; break;
    default: break;
    }
    switch (mode) {
    case ContentMode::Top:
    case ContentMode::TopLeft:
    case ContentMode::TopRight: y = bounds.origin.y; break;
    case ContentMode::Bottom:
    case ContentMode::BottomLeft:
    case ContentMode::BottomRight: y = bounds.origin.y + bh - ch; break;
    default: break;
    }
    return {{x, y}, content};
}

// Bytes already known share the existing record, so equal files have one pixel identity while each
// Image keeps its own scale. New bytes are decoded at once, which is how broken data is reported
// here, and then copied, since the span belongs to the caller.
Image Image::fromData(std::span<const std::uint8_t> bytes, double scale, std::string* error)
{
    if (auto same = picture_cache::sameBytes(bytes)) {
        // Decoded here, as a new picture would be, if the cache let go of its pixels meanwhile and
        // has room for them.
        picture_cache::decodeIfRoom(*same);
        return Image(std::move(same), scale > 0 ? scale : 1, {});
    }
    cairo_surface_t* surface = decodeImageBytes(bytes, error);
    if (!surface)
        return {};
    return ImageAccess::makeEncoded(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), surface, scale);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot open " + path);
        return std::nullopt;
    }
    struct stat status { };
    // The size is only a first guess for the buffer; if it is unknown, reading starts with one
    // byte and grows. An empty file gives an empty vector, not nullopt.
    const std::size_t size = ::fstat(fd, &status) == 0 && status.st_size > 0 ? std::size_t(status.st_size) : 0;
    // One byte more than the size, so that a file that grew shows it without a read past its end.
    std::vector<std::uint8_t> bytes(size + 1);
    std::size_t used = 0;
    for (;;) {
        // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
        // would look like the end of the file. A 10-byte file gets 11 bytes, reads 10, then 0, and
        // never grows.
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

Image Image::fromFile(const std::string& path, std::string* error)
{
    auto bytes = readWholeFile(path, error);
    return bytes ? fromData(*bytes, scaleForName(path), error) : Image();
}

Image Image::fromFileDecodedWhenDrawn(const std::string& path, std::string* error)
{
    auto bytes = readWholeFile(path, error);
    if (!bytes)
        return {};
    // Only a PNG tells its size in a header this reads without a decoder; others decode now.
    const auto size = pngSize(*bytes);
    if (!size)
        return fromData(*bytes, scaleForName(path), error);
    // The record enters no cache here; its pixels are first decoded when surface() is called. The
    // size had to be read before the bytes are moved.
    return Image(std::make_shared<const Pixels>(std::move(*bytes), size->first, size->second), scaleForName(path), {});
}

Image Image::fromPremultipliedPixels(int pixelWidth, int pixelHeight, const std::uint8_t* data, int stride,
                                     double scale)
{
    if (pixelWidth <= 0 || pixelHeight <= 0 || !data)
        return {};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    // Rows are copied one by one because the two strides may differ. The source stride is in bytes
    // and must cover at least four per pixel, so 12 for a width of 3.
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride, data + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(pixelWidth) * 4);
    // Cairo must be told that the pixels were written directly, or it may go on using what it knew
    // of the surface before.
    cairo_surface_mark_dirty(surface);
    return ImageAccess::make(surface, scale);
}

double Image::scaleForName(std::string_view name)
{
    const auto slash = name.find_last_of('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return name.ends_with("@2x") ? 2 : 1;
}

int Image::pixelWidth() const { return m_pixels ? m_pixels->width : 0; }
int Image::pixelHeight() const { return m_pixels ? m_pixels->height : 0; }
// The factories here keep the scale positive, so the division is sound; a null image is 0 × 0. 40
// pixels at scale 2 are 20 points.
Size Image::size() const { return {pixelWidth() / m_scale, pixelHeight() / m_scale}; }

// The copy shares the pixel record, so changing caps costs no pixels and cached surfaces still
// apply. Insets are stored unchecked.
Image Image::withCapInsets(EdgeInsets insets, ResizingMode mode) const
{
    Image copy = *this;
    copy.m_capInsets = insets;
    copy.m_resizingMode = mode;
    return copy;
}

Image Image::stretchable(double leftCapWidth, double topCapHeight) const
{
    const Size s = size();
    // Everything but the one point after the left/top cap is kept; a zero cap stretches the whole axis.
    EdgeInsets caps;
    // A 20-point width with a left cap of 9 gets a right cap of 10, leaving one point to stretch.
    // A cap of 20 or more is cut to 20 and leaves no middle.
    if (leftCapWidth > 0) {
        caps.left = std::min(leftCapWidth, s.width);
        caps.right = std::max(0.0, s.width - caps.left - 1);
    }
    if (topCapHeight > 0) {
        caps.top = std::min(topCapHeight, s.height);
        caps.bottom = std::max(0.0, s.height - caps.top - 1);
    }
    return withCapInsets(caps, ResizingMode::Stretch);
}

Image Image::scaledToSize(Size points, double scale) const
{
    if (isNull() || points.width <= 0 || points.height <= 0 || scale <= 0)
        return {};
    // Part of a pixel needs a whole one: 20.25 points at scale 2 are 40.5 pixels and become 41.
    // The tiny subtraction stops rounding noise just above 40 from adding a column, and the
    // minimum of 1 keeps the bitmap from being empty.
    const int w = std::max(1, static_cast<int>(std::ceil(points.width * scale - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(points.height * scale - 1e-9)));
    const SurfaceRef source = m_pixels->surface();
    if (!source)
        return {};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Factors come from the rounded bitmap size, not the requested points, so the picture reaches
    // the last row and column.
    cairo_scale(cr, static_cast<double>(w) / pixelWidth(), static_cast<double>(h) / pixelHeight());
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return ImageAccess::make(surface, scale);
}

Image Image::grayscale() const
{
    if (isNull())
        return {};
    const SurfaceRef source = m_pixels->surface();
    if (!source)
        return {};
    const int w = cairo_image_surface_get_width(source.get()), h = cairo_image_surface_get_height(source.get());
    // RGB24 has no alpha, so the grey copy counts as opaque whatever the source was.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    const unsigned char* src = cairo_image_surface_get_data(source.get());
    const int srcStride = cairo_image_surface_get_stride(source.get());
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const std::uint32_t*>(src + static_cast<ptrdiff_t>(y) * srcStride);
        auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride);
        for (int x = 0; x < w; ++x) {
            // Premultiplied channels are the picture composed over black, which is what a grey bitmap
            // without alpha ends up holding.
            const std::uint32_t v = s[x];
            // The weights add up to 256, so the shift divides by their sum and 128 rounds to
            // nearest. White stays 255 and pure red becomes 77.
            const std::uint32_t grey = (((v >> 16) & 0xff) * 77 + ((v >> 8) & 0xff) * 150 + (v & 0xff) * 29 + 128) >> 8;
            d[x] = 0xff000000u | (grey << 16) | (grey << 8) | grey;
        }
    }
    cairo_surface_mark_dirty(surface);
    return ImageAccess::make(surface, m_scale, m_capInsets);
}

Rgba8 Image::pixelAt(int x, int y) const { return surfacePixel(ImageAccess::surface(*this).get(), x, y); }

std::vector<std::uint8_t> Image::encodePNG() const { return encodeSurfacePNG(ImageAccess::surface(*this).get()); }

// A null image is turned down here to give its own message; a failed encoding reaches writeBytes()
// as empty bytes and is reported there.
bool Image::writePNG(const std::string& path, std::string* error) const
{
    if (isNull()) {
        setError(error, "no image");
        return false;
    }
    return writeBytes(path, encodePNG(), error);
}

}  // namespace gfx
