/*
 * Holds an offscreen cairo image surface, either allocated here or laid over the caller's memory,
 * and pairs it with a drawing context scaled so that callers work in points. Both constructors
 * choose the surface and then run Impl::start, which clears it and builds that context; clear()
 * and restart() go through start again on the same surface. Drawing passes through cairo, while
 * pixel access goes to the surface's bytes, so flushing comes before those bytes are read or
 * changed, and marking dirty after they are changed.
 */
#include "platform/gfx/BitmapContext.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gfx/CairoGraphicsContext.h"
#include "platform/gfx/CairoImage.h"

namespace gfx {

struct BitmapContext::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<CairoGraphicsContext> context;
    bool opaque = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // The context goes first because its destructor closes transparency layers still open, which
    // paints into the surface. With borrowed pixels that memory must therefore still be alive
    // here.
    ~Impl()
    {
        context.reset();
        cairo_surface_destroy(surface);
    }

    // Needs `surface` and `opaque` set beforehand. The SOURCE operator replaces pixels; painting
    // transparent with OVER would leave old ones in place.
    void start(double scale, bool clear = true)
    {
        cairo_t* cr = cairo_create(surface);
        if (clear) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cr, 0, 0, 0, opaque ? 1 : 0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        cairo_scale(cr, scale, scale);
        context = std::make_unique<CairoGraphicsContext>(cr, scale);
        // Drops only the local reference, as CairoGraphicsContext took its own.
        cairo_destroy(cr);
    }
};

namespace {

// Rounds up to at least one pixel: 33.4 points at scale 2 give 66.8, so 67, and a zero or negative
// length gives 1. The small subtraction stops floating-point noise just above a whole number from
// adding a pixel.
int pixelsFor(double points, double scale)
{
    return std::max(1, static_cast<int>(std::ceil(std::max(0.0, points) * scale - 1e-9)));
}

}  // namespace

BitmapContext::BitmapContext(Size points, double scale, bool opaque)
    : m_impl(std::make_unique<Impl>()), m_size(points), m_scale(scale > 0 ? scale : 1)
{
    const int w = pixelsFor(points.width, m_scale), h = pixelsFor(points.height, m_scale);
    m_impl->opaque = opaque;
    // Ordinary pages, not huge ones: clearing a new frame in a huge page took one page fault
    // instead of six hundred, but a huge page fresh from the system costs far more on a virtual
    // machine whose host has taken back the free memory behind it. There, half the launches spent
    // 30 ms clearing the launch frame, against a few milliseconds for the faults of small pages.
    m_impl->surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    m_impl->start(m_scale);
}

BitmapContext::BitmapContext(Size points, double scale, std::uint8_t* pixels, int stride)
    : m_impl(std::make_unique<Impl>()), m_size(points), m_scale(scale > 0 ? scale : 1)
{
    const int w = pixelsFor(points.width, m_scale), h = pixelsFor(points.height, m_scale);
    m_impl->opaque = true;
    // Rows cairo cannot address (too short, misaligned) give an error surface, which draws nothing.
    m_impl->surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, w, h, stride);
    m_impl->start(m_scale);
}

bool BitmapContext::valid() const { return cairo_surface_status(m_impl->surface) == CAIRO_STATUS_SUCCESS; }

// Defaulted here, where Impl is complete. A moved-from object has no Impl, so calls that reach the
// surface or context need a new value assigned first.
BitmapContext::BitmapContext(BitmapContext&&) noexcept = default;
BitmapContext& BitmapContext::operator=(BitmapContext&&) noexcept = default;

BitmapContext::~BitmapContext() = default;

// The reference lasts until clear() without an area, or restart(), replaces the context object;
// fetch it again after either.
GraphicsContext& BitmapContext::context() { return *m_impl->context; }

int BitmapContext::pixelWidth() const { return cairo_image_surface_get_width(m_impl->surface); }
int BitmapContext::pixelHeight() const { return cairo_image_surface_get_height(m_impl->surface); }

const std::uint8_t* BitmapContext::pixelData() const
{
    cairo_surface_flush(m_impl->surface);
    return cairo_image_surface_get_data(m_impl->surface);
}

int BitmapContext::stride() const { return cairo_image_surface_get_stride(m_impl->surface); }

void BitmapContext::writePixels(const std::function<void(std::uint8_t* pixels, int stride)>& write)
{
    cairo_surface_flush(m_impl->surface);
    if (std::uint8_t* pixels = cairo_image_surface_get_data(m_impl->surface))
        write(pixels, stride());
    cairo_surface_mark_dirty(m_impl->surface);
}

void BitmapContext::clear()
{
    // Ending the old context first lets its open layers paint before the pixels are wiped.
    // Assigning the new one directly would destroy the old one last, painting those layers over
    // the cleared surface.
    m_impl->context.reset();
    m_impl->start(m_scale);
}

void BitmapContext::restart()
{
    // Layers still open are painted in here and stay, since no clearing follows.
    m_impl->context.reset();
    m_impl->start(m_scale, false);
}

void BitmapContext::clear(const Rect& area)
{
    // At scale 2, an x range of 1.3 to 4.6 points becomes 2.6 to 9.2, widened to pixels 2 to 10.
    const double x0 = std::floor(area.minX() * m_scale), y0 = std::floor(area.minY() * m_scale);
    const double x1 = std::ceil(area.maxX() * m_scale), y1 = std::ceil(area.maxY() * m_scale);
    if (x1 <= x0 || y1 <= y0)
        return;
    cairo_surface_flush(m_impl->surface);
    // A temporary cairo context works in device pixels, free of the main context's clip and
    // transform.
    cairo_t* cr = cairo_create(m_impl->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, m_impl->opaque ? 1 : 0);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void BitmapContext::movePixels(const PixelBox& area, int dx, int dy)
{
    // With an area of x 0 to 100 and dx 10, `to` spans 10 to 100, read from 0 to 90, and columns 0
    // to 9 keep their pixels. A shift as large as the area leaves `to` empty.
    const PixelBox whole = PixelBox{0, 0, pixelWidth(), pixelHeight()}.intersection(area);
    // Where pixels land: within the area, and come from within it.
    const PixelBox to = whole.intersection({whole.x0 + dx, whole.y0 + dy, whole.x1 + dx, whole.y1 + dy});
    if (to.isEmpty() || (dx == 0 && dy == 0))
        return;
    cairo_surface_flush(m_impl->surface);
    std::uint8_t* data = cairo_image_surface_get_data(m_impl->surface);
    const int rowBytes = stride();
    if (!data)
        return;
    const std::size_t length = static_cast<std::size_t>(to.x1 - to.x0) * 4;
    // With dy 0 a row overlaps itself, which memmove allows.
    auto row = [&](int y) {
        std::memmove(data + static_cast<std::ptrdiff_t>(y) * rowBytes + to.x0 * 4,
                     data + static_cast<std::ptrdiff_t>(y - dy) * rowBytes + (to.x0 - dx) * 4, length);
    };
    // Rows are taken in the order that reads each before it is written over.
    if (dy > 0)
        for (int y = to.y1 - 1; y >= to.y0; --y)
            row(y);
    else
        for (int y = to.y0; y < to.y1; ++y)
            row(y);
    cairo_surface_mark_dirty_rectangle(m_impl->surface, to.x0, to.y0, to.x1 - to.x0, to.y1 - to.y0);
}

Rgba8 BitmapContext::pixelAt(int x, int y) const
{
    cairo_surface_flush(m_impl->surface);
    return surfacePixel(m_impl->surface, x, y);
}

Image BitmapContext::makeImage() const
{
    // Copying into another RGB24 surface keeps the image without alpha.
    if (m_impl->opaque) {
        cairo_surface_flush(m_impl->surface);
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth(), pixelHeight());
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, m_impl->surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        return ImageAccess::make(copy, m_scale);
    }
    return Image::fromPremultipliedPixels(pixelWidth(), pixelHeight(), pixelData(), stride(), m_scale);
}

std::vector<std::uint8_t> BitmapContext::encodePNG() const
{
    cairo_surface_flush(m_impl->surface);
    return encodeSurfacePNG(m_impl->surface);
}

bool BitmapContext::writePNG(const std::string& path, std::string* error) const
{
    return writeBytes(path, encodePNG(), error);
}

}  // namespace gfx
