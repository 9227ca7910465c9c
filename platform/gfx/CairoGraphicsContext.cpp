#include "platform/gfx/CairoGraphicsContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <list>
#include <mutex>
#include <numbers>
#include <string>
#include <unordered_map>

#include "platform/gfx/CairoImage.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

void roundedRectPath(cairo_t* c, const Rect& r, double radius)
{
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(c, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(c);
    cairo_arc(c, x1 - radius, y0 + radius, radius, -pi / 2, 0);
    cairo_arc(c, x1 - radius, y1 - radius, radius, 0, pi / 2);
    cairo_arc(c, x0 + radius, y1 - radius, radius, pi / 2, pi);
    cairo_arc(c, x0 + radius, y0 + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(c);
}

Rect outset(const Rect& r, double d)
{
    return {{r.origin.x - d, r.origin.y - d}, {r.size.width + 2 * d, r.size.height + 2 * d}};
}

// One pass of a running-sum box blur over rows (or columns) of an A8 mask.
void boxBlurPass(std::uint8_t* data, int stride, int w, int h, int radius, bool horizontal)
{
    const int length = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const ptrdiff_t step = horizontal ? 1 : stride;
    const ptrdiff_t lineStep = horizontal ? stride : 1;
    std::vector<std::uint8_t> copy(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* p = data + l * lineStep;
        for (int i = 0; i < length; ++i)
            copy[static_cast<size_t>(i)] = p[i * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length)
                sum += copy[static_cast<size_t>(i)];
        for (int i = 0; i < length; ++i) {
            p[i * step] = static_cast<std::uint8_t>((sum + window / 2) / window);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0)
                sum -= copy[static_cast<size_t>(out)];
            if (in < length)
                sum += copy[static_cast<size_t>(in)];
        }
    }
}

// Three box passes approximate a Gaussian of the shadow's blur.
void blurMask(cairo_surface_t* mask, double blurPixels)
{
    const int radius = std::max(1, static_cast<int>(std::lround(blurPixels / 2 - 0.5)));
    cairo_surface_flush(mask);
    std::uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(data, stride, w, h, radius, true);
        boxBlurPass(data, stride, w, h, radius, false);
    }
    cairo_surface_mark_dirty(mask);
}

// Where a whole picture drawn while moving lands: on the nearest whole device pixels, at its size
// rounded to whole pixels, so that it looks the same drawn from its scaled copy or from itself, and
// what it covers can be told before it is drawn. None where the transform `m` (user space of
// the picture's pixels to device) turns or mirrors it.
struct Snapped {
    int x = 0, y = 0, w = 0, h = 0;
    explicit operator bool() const { return w > 0 && h > 0; }
};

Snapped snapped(const cairo_matrix_t& m, int width, int height)
{
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
        return {};
    const double x = std::round(m.x0), y = std::round(m.y0);
    const double w = std::round(m.xx * width), h = std::round(m.yy * height);
    if (w < 1 || h < 1 || w > 16384 || h > 16384 || std::abs(x) > 1e6 || std::abs(y) > 1e6)
        return {};
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

// The transform from a whole picture's pixels (`width` × `height`) to device pixels when it is
// drawn into `dest` (points) under `user`, as drawPatch makes it.
cairo_matrix_t patchMatrix(cairo_matrix_t user, int width, int height, const Rect& dest)
{
    cairo_matrix_translate(&user, dest.origin.x, dest.origin.y);
    cairo_matrix_scale(&user, dest.size.width / width, dest.size.height / height);
    return user;
}

// Fills `at` (device pixels) with `source` (its pixels scaled to `at`'s size), under no transform.
void fillSnapped(cairo_t* c, cairo_surface_t* source, int width, int height, const Snapped& at, cairo_filter_t filter,
                 double alpha)
{
    cairo_identity_matrix(c);
    cairo_rectangle(c, at.x, at.y, at.w, at.h);
    cairo_set_source_surface(c, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(c);
    cairo_matrix_t toPicture;
    cairo_matrix_init_scale(&toPicture, double(width) / at.w, double(height) / at.h);
    cairo_matrix_translate(&toPicture, -at.x, -at.y);
    cairo_pattern_set_matrix(pattern, &toPicture);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filter);
    if (alpha >= 1) {
        cairo_fill(c);
    } else {
        cairo_clip(c);
        cairo_paint_with_alpha(c, alpha);
    }
}

// Draws a whole picture, moving, through its scaled copy (see GraphicsContext::setMoving). False
// where no copy is to be used: the picture is drawn at another size than the last time (a page of
// a pager growing as it comes to the middle) and none of this size is held.
bool drawScaledCopy(cairo_t* c, const Image::Pixels& pixels, const Snapped& at, cairo_filter_t filter, double alpha)
{
    // A copy made before (a banner turning back to an advert it showed) is used at once; a new one
    // is made only once the picture is drawn at the same size again.
    SurfaceRef copy;
    if (pixels.scaledToTheSameSizeAgain(at.w, at.h)) {
        copy = pixels.scaled(at.w, at.h, filter);
        if (!copy)
            return true;  // nothing to draw, as from the picture itself
    } else if (!(copy = pixels.scaledIfHeld(at.w, at.h))) {
        return false;
    }
    fillSnapped(c, copy.get(), at.w, at.h, at, CAIRO_FILTER_FAST, alpha);
    return true;
}

// Draws pixels [sx, sy, sw, sh] of a picture into `dest` (points), stretched to fill it, or along an
// axis that tiles, repeated at `tileScale` pixels per point. A part of the picture is drawn from a
// patch of its own (rounded inwards), so that its edges pad rather than blend with the next part.
void drawPatch(cairo_t* c, const Image::Pixels& pixels, double sx, double sy, double sw, double sh, const Rect& dest,
               double alpha, bool moving, bool tileX = false, bool tileY = false, double tileScale = 1)
{
    if (sw <= 0 || sh <= 0 || dest.isEmpty())
        return;
    const bool whole = sx == 0 && sy == 0 && sw == pixels.width && sh == pixels.height;
    cairo_save(c);
    cairo_translate(c, dest.origin.x, dest.origin.y);
    const double scaleX = tileX ? 1 / tileScale : dest.size.width / sw;
    const double scaleY = tileY ? 1 / tileScale : dest.size.height / sh;
    cairo_scale(c, scaleX, scaleY);
    cairo_matrix_t m;
    cairo_get_matrix(c, &m);
    const double rx = std::hypot(m.xx, m.yx), ry = std::hypot(m.xy, m.yy);
    const bool axisAligned = m.xy == 0 && m.yx == 0;
    cairo_filter_t filter = CAIRO_FILTER_BILINEAR;
    if (axisAligned && std::abs(rx - 1) < 1e-3 && std::abs(ry - 1) < 1e-3)
        filter = CAIRO_FILTER_FAST;
    else if (rx < 0.5 || ry < 0.5)
        filter = CAIRO_FILTER_GOOD;
    if (const Snapped at = moving && whole && !tileX && !tileY ? snapped(m, pixels.width, pixels.height) : Snapped{}) {
        if (filter == CAIRO_FILTER_FAST || !drawScaledCopy(c, pixels, at, filter, alpha)) {
            if (SurfaceRef source = pixels.surface())
                fillSnapped(c, source.get(), pixels.width, pixels.height, at, filter, alpha);
        }
        cairo_restore(c);
        return;
    }
    SurfaceRef source;
    if (whole) {
        source = pixels.surface();
    } else {
        const int x0 = static_cast<int>(std::ceil(sx)), y0 = static_cast<int>(std::ceil(sy));
        const int w = std::max(0, static_cast<int>(std::floor(sx + sw)) - x0);
        const int h = std::max(0, static_cast<int>(std::floor(sy + sh)) - y0);
        source = pixels.patch(x0, y0, w, h);
    }
    if (!source) {
        cairo_restore(c);
        return;
    }
    cairo_set_source_surface(c, source.get(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(c);
    // Pad keeps the edges of a stretched picture (and of each cap patch) from fading into nothing.
    cairo_pattern_set_extend(pattern, tileX || tileY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filter);
    cairo_rectangle(c, 0, 0, dest.size.width / scaleX, dest.size.height / scaleY);
    if (alpha >= 1) {
        cairo_fill(c);
    } else {
        cairo_clip(c);
        cairo_paint_with_alpha(c, alpha);
    }
    cairo_restore(c);
}

// A picture into a rect, its caps kept and its middle stretched or tiled.
void drawImageOn(cairo_t* c, const Image& image, const Rect& r, double alpha, bool moving)
{
    const Image::Pixels& pixels = *ImageAccess::pixels(image);
    const double pw = image.pixelWidth(), ph = image.pixelHeight();
    const EdgeInsets& caps = image.capInsets();
    if (caps.isZero() && image.resizingMode() == ResizingMode::Stretch) {
        drawPatch(c, pixels, 0, 0, pw, ph, r, alpha, moving);
        return;
    }
    const double s = image.scale();
    // Caps larger than the target shrink together, as the toolkit does.
    auto axis = [](double first, double last, double room) {
        const double total = first + last;
        if (total > room && total > 0)
            return std::pair{first * room / total, last * room / total};
        return std::pair{first, last};
    };
    const auto [left, right] = axis(caps.left, caps.right, r.size.width);
    const auto [top, bottom] = axis(caps.top, caps.bottom, r.size.height);
    const double srcX[4] = {0, std::min(pw, caps.left * s), std::max(0.0, pw - caps.right * s), pw};
    const double srcY[4] = {0, std::min(ph, caps.top * s), std::max(0.0, ph - caps.bottom * s), ph};
    const double dstX[4] = {r.minX(), r.minX() + left, r.maxX() - right, r.maxX()};
    const double dstY[4] = {r.minY(), r.minY() + top, r.maxY() - bottom, r.maxY()};
    const bool tiles = image.resizingMode() == ResizingMode::Tile;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect dest{{dstX[col], dstY[row]}, {dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]}};
            drawPatch(c, pixels, srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row], dest,
                      alpha, moving, tiles && col == 1, tiles && row == 1, s);
        }
    }
}

}  // namespace

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr, double pixelScale)
    : m_cr(cairo_reference(cr)), m_pixelScale(pixelScale)
{
}

CairoGraphicsContext::~CairoGraphicsContext()
{
    while (!m_layers.empty())
        endTransparencyLayer();
    while (!m_saved.empty())
        restore();
    cairo_destroy(m_cr);
}

void CairoGraphicsContext::setSource(cairo_t* c, const Color& color) const
{
    cairo_set_source_rgba(c, color.red, color.green, color.blue, color.alpha * m_state.alpha);
}

template <class Op> void CairoGraphicsContext::paint(const Rect& userBounds, const Op& op, Painted painted)
{
    if (m_state.shadow.isVisible())
        paintShadow(
            userBounds, [](cairo_t* c, const void* o) { (*static_cast<const Op*>(o))(c); }, &op, painted);
    op(m_cr);
}

namespace {

// Blurred masks of shadowed rects and text, by everything that makes them: the device
// transform's scale, where the rect or text lies in device space, its size, corner radius or
// laid-out text, alpha, and the blur. A view's shadow, or a caption's, is drawn the same way frame
// after frame; blurring it anew each time was most of its cost.
class ShadowMasks {
public:
    using Key = std::string;
    static constexpr size_t kKept = 64;

    SurfaceRef find(const Key& key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_index.find(key);
        if (it == m_index.end())
            return {};
        m_masks.splice(m_masks.begin(), m_masks, it->second);
        return SurfaceRef::share(it->second->second);
    }
    void keep(const Key& key, cairo_surface_t* mask)
    {
        cairo_surface_t* dropped = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_index.count(key))
                return;
            m_masks.emplace_front(key, cairo_surface_reference(mask));
            m_index[key] = m_masks.begin();
            if (m_masks.size() > kKept) {
                dropped = m_masks.back().second;
                m_index.erase(m_masks.back().first);
                m_masks.pop_back();
            }
        }
        if (dropped)
            cairo_surface_destroy(dropped);
    }

private:
    std::mutex m_mutex;
    std::list<std::pair<Key, cairo_surface_t*>> m_masks;  // most recently drawn first
    std::unordered_map<Key, std::list<std::pair<Key, cairo_surface_t*>>::iterator> m_index;
};

ShadowMasks& shadowMasks()
{
    static ShadowMasks* masks = new ShadowMasks;
    return *masks;
}

}  // namespace

void CairoGraphicsContext::paintShadow(const Rect& userBounds, void (*run)(cairo_t*, const void*), const void* op,
                                       Painted painted)
{
    const Shadow& shadow = m_state.shadow;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const double linearScale = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
    const double blurPixels = shadow.blur * linearScale;
    const double pad = std::ceil(blurPixels) + 2;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    const Point corners[4] = {userBounds.origin,
                              {userBounds.maxX(), userBounds.minY()},
                              {userBounds.minX(), userBounds.maxY()},
                              {userBounds.maxX(), userBounds.maxY()}};
    for (const Point& p : corners) {
        double x = p.x, y = p.y;
        cairo_user_to_device(m_cr, &x, &y);
        minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
    const double x0 = std::floor(minX) - pad, y0 = std::floor(minY) - pad;
    const double w = std::ceil(maxX) + pad - x0, h = std::ceil(maxY) + pad - y0;
    // A shadow bigger than any screen is a caller's mistake; skip it rather than allocate gigabytes.
    if (!(w > 0 && h > 0) || w * h > 16.0 * 1024 * 1024)
        return;

    const bool keepable = (painted.radius >= 0 || painted.text) && blurPixels > 0.5 && m.xy == 0 && m.yx == 0;
    std::string key;
    if (keepable) {
        key = painted.text ? "text " + *painted.text : "rect";
        for (double v : {m.xx, m.yy, minX, minY, maxX - minX, maxY - minY, painted.radius, painted.alpha, blurPixels})
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    SurfaceRef mask = keepable ? shadowMasks().find(key) : SurfaceRef();
    if (!mask) {
        mask = SurfaceRef::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h)));
        cairo_t* mc = cairo_create(mask.get());
        cairo_translate(mc, -x0, -y0);
        cairo_transform(mc, &m);
        // A path being filled was built on m_cr (shape calls start from an empty one); the mask gets a copy.
        cairo_path_t* path = cairo_copy_path(m_cr);
        cairo_append_path(mc, path);
        cairo_path_destroy(path);
        run(mc, op);
        cairo_destroy(mc);
        if (blurPixels > 0.5)
            blurMask(mask.get(), blurPixels);
        if (keepable)
            shadowMasks().keep(key, mask.get());
    }

    const double dx = m.xx * shadow.offset.width + m.xy * shadow.offset.height;
    const double dy = m.yx * shadow.offset.width + m.yy * shadow.offset.height;
    // cairo keeps the path across save/restore and the mask does not use it, so it survives for op.
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    setSource(m_cr, shadow.color);
    cairo_mask_surface(m_cr, mask.get(), x0 + dx, y0 + dy);
    cairo_restore(m_cr);
}

void CairoGraphicsContext::save()
{
    m_saved.push_back(m_state);
    cairo_save(m_cr);
}

void CairoGraphicsContext::restore()
{
    // An unbalanced restore would pop cairo state a transparency layer or the owner relies on.
    const size_t floor = m_layers.empty() ? 0 : m_layers.back().depth;
    if (m_saved.size() <= floor)
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
    cairo_restore(m_cr);
}

void CairoGraphicsContext::translate(double dx, double dy) { cairo_translate(m_cr, dx, dy); }
void CairoGraphicsContext::scale(double sx, double sy)
{
    if (sx != 0 && sy != 0)
        cairo_scale(m_cr, sx, sy);
}
void CairoGraphicsContext::rotate(double radians) { cairo_rotate(m_cr, radians); }

void CairoGraphicsContext::concatTransform(const AffineTransform& t)
{
    if (t.a * t.d - t.b * t.c == 0)
        return;  // a degenerate transform would put cairo in an error state
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

void CairoGraphicsContext::clipToRect(const Rect& r)
{
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, r.origin.x, r.origin.y, std::max(0.0, r.size.width), std::max(0.0, r.size.height));
    cairo_clip(m_cr);
}

void CairoGraphicsContext::clipToRoundedRect(const Rect& r, double radius)
{
    cairo_new_path(m_cr);
    roundedRectPath(m_cr, r, radius);
    cairo_clip(m_cr);
}

void CairoGraphicsContext::clipToPixels(const std::vector<PixelBox>& boxes)
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    for (const PixelBox& b : boxes)
        if (!b.isEmpty())
            cairo_rectangle(m_cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    cairo_clip(m_cr);
    cairo_set_matrix(m_cr, &m);
}

Rect CairoGraphicsContext::clipBounds() const
{
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return {{x1, y1}, {x2 - x1, y2 - y1}};
}

bool CairoGraphicsContext::fillHidesAllBeneath(const Rect& r) const
{
    const auto at = placement();
    if (!at)
        return false;
    const PixelBox fill = at->pixelsOf(r);
    if (fill.isEmpty())
        return false;
    const auto clip = wholePixelClip();
    if (!clip)
        return false;
    return std::all_of(clip->begin(), clip->end(), [&](const PixelBox& box) { return box.intersection(fill) == box; });
}

namespace {

constexpr double kPixelSlack = 1e-6;

// A device coordinate as a whole pixel edge, kept within what an int holds.
int pixelEdge(double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

}  // namespace

std::optional<std::vector<PixelBox>> CairoGraphicsContext::wholePixelClip() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0)
        return std::nullopt;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(m_cr);
    std::optional<std::vector<PixelBox>> boxes;
    if (clip->status == CAIRO_STATUS_SUCCESS)
        boxes.emplace();
    auto whole = [](double v) { return std::abs(v - std::round(v)) < kPixelSlack; };
    for (int i = 0; boxes && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& c = clip->rectangles[i];
        double x0 = c.x, y0 = c.y, x1 = c.x + c.width, y1 = c.y + c.height;
        cairo_user_to_device(m_cr, &x0, &y0);
        cairo_user_to_device(m_cr, &x1, &y1);
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        // A clip edge inside a pixel lets the pixel keep part of what lay beneath.
        if (whole(x0) && whole(y0) && whole(x1) && whole(y1))
            boxes->push_back({pixelEdge(std::round(x0)), pixelEdge(std::round(y0)), pixelEdge(std::round(x1)),
                              pixelEdge(std::round(y1))});
        else
            boxes.reset();
    }
    cairo_rectangle_list_destroy(clip);
    return boxes;
}

std::optional<DevicePlacement> CairoGraphicsContext::placement() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0)
        return std::nullopt;
    return DevicePlacement(m.xx, m.yy, m.x0, m.y0);
}

// The arithmetic is cairo's own (cairo_matrix_translate, cairo_matrix_transform_point), so that a
// placement lands on the same pixels as the context drawing there.
namespace {

cairo_matrix_t matrixOf(double xx, double yy, double x0, double y0)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, xx, 0, 0, yy, x0, y0);
    return m;
}

}  // namespace

void DevicePlacement::translate(double dx, double dy)
{
    cairo_matrix_t m = matrixOf(xx_, yy_, x0_, y0_);
    cairo_matrix_translate(&m, dx, dy);
    x0_ = m.x0, y0_ = m.y0;
}

PixelBox DevicePlacement::pixelsOf(const Rect& r, bool touched) const
{
    if (r.isEmpty())
        return {};
    const cairo_matrix_t m = matrixOf(xx_, yy_, x0_, y0_);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (touched)
        return {pixelEdge(std::floor(x0 + kPixelSlack)), pixelEdge(std::floor(y0 + kPixelSlack)),
                pixelEdge(std::ceil(x1 - kPixelSlack)), pixelEdge(std::ceil(y1 - kPixelSlack))};
    return {pixelEdge(std::ceil(x0 - kPixelSlack)), pixelEdge(std::ceil(y0 - kPixelSlack)),
            pixelEdge(std::floor(x1 + kPixelSlack)), pixelEdge(std::floor(y1 + kPixelSlack))};
}

PixelBox DevicePlacement::opaquePixelsOfImage(const Image& image, const Rect& r, bool moving) const
{
    if (image.isNull() || r.isEmpty() || !image.capInsets().isZero() || image.resizingMode() != ResizingMode::Stretch)
        return {};
    const Image::Pixels& pixels = *ImageAccess::pixels(image);
    if (!pixels.opaque)
        return {};
    // Where drawImage puts it (see drawPatch): moving, on whole pixels; still, exactly where it lies.
    const cairo_matrix_t m = patchMatrix(matrixOf(xx_, yy_, x0_, y0_), pixels.width, pixels.height, r);
    if (moving)
        if (const Snapped at = snapped(m, pixels.width, pixels.height))
            return {at.x, at.y, at.x + at.w, at.y + at.h};
    return pixelsOf(r);
}

void CairoGraphicsContext::setAlpha(double alpha) { m_state.alpha = std::clamp(alpha, 0.0, 1.0); }

namespace {

std::atomic<std::uint64_t> g_layerPixels{0};

}  // namespace

std::uint64_t CairoGraphicsContext::layerPixels() { return g_layerPixels.load(std::memory_order_relaxed); }

void CairoGraphicsContext::beginTransparencyLayer(double alpha)
{
    m_layers.push_back({std::clamp(alpha, 0.0, 1.0), m_state, m_saved.size()});
    // Inside the layer everything starts opaque and unshadowed; both apply to the layer as a whole.
    const bool moving = m_state.moving;
    m_state = State{};
    m_state.moving = moving;
    cairo_push_group(m_cr);
    cairo_surface_t* layer = cairo_get_group_target(m_cr);
    if (cairo_surface_get_type(layer) == CAIRO_SURFACE_TYPE_IMAGE)
        g_layerPixels.fetch_add(std::uint64_t(cairo_image_surface_get_width(layer)) *
                                    std::uint64_t(cairo_image_surface_get_height(layer)),
                                std::memory_order_relaxed);
}

void CairoGraphicsContext::endTransparencyLayer()
{
    if (m_layers.empty())
        return;
    const Layer layer = m_layers.back();
    while (m_saved.size() > layer.depth)
        restore();
    m_layers.pop_back();
    m_state = layer.outer;
    cairo_pattern_t* group = cairo_pop_group(m_cr);
    const double alpha = layer.alpha * m_state.alpha;
    paint(clipBounds(), [&](cairo_t* c) {
        cairo_set_source(c, group);
        cairo_paint_with_alpha(c, alpha);
    });
    cairo_pattern_destroy(group);
}

void CairoGraphicsContext::setShadow(const Shadow& shadow) { m_state.shadow = shadow; }
void CairoGraphicsContext::clearShadow() { m_state.shadow = Shadow{}; }

void CairoGraphicsContext::fillRect(const Rect& r, const Color& c)
{
    if (r.isEmpty() || c.isClear())
        return;
    cairo_new_path(m_cr);
    paint(r,
          [&](cairo_t* t) {
              setSource(t, c);
              cairo_rectangle(t, r.origin.x, r.origin.y, r.size.width, r.size.height);
              cairo_fill(t);
          },
          {0, c.alpha * m_state.alpha});
}

void CairoGraphicsContext::strokeRect(const Rect& r, const Color& c, double lineWidth)
{
    if (lineWidth <= 0 || c.isClear())
        return;
    cairo_new_path(m_cr);
    paint(outset(r, lineWidth), [&](cairo_t* t) {
        setSource(t, c);
        cairo_set_line_width(t, lineWidth);
        cairo_rectangle(t, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_stroke(t);
    });
}

void CairoGraphicsContext::fillRoundedRect(const Rect& r, double radius, const Color& c)
{
    if (r.isEmpty() || c.isClear())
        return;
    cairo_new_path(m_cr);
    paint(r,
          [&](cairo_t* t) {
              setSource(t, c);
              roundedRectPath(t, r, radius);
              cairo_fill(t);
          },
          {std::max(0.0, radius), c.alpha * m_state.alpha});
}

void CairoGraphicsContext::strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth)
{
    if (lineWidth <= 0 || c.isClear())
        return;
    cairo_new_path(m_cr);
    paint(outset(r, lineWidth), [&](cairo_t* t) {
        setSource(t, c);
        cairo_set_line_width(t, lineWidth);
        roundedRectPath(t, r, radius);
        cairo_stroke(t);
    });
}

void CairoGraphicsContext::fillEllipse(const Rect& r, const Color& c)
{
    if (r.isEmpty() || c.isClear())
        return;
    cairo_new_path(m_cr);
    paint(r, [&](cairo_t* t) {
        setSource(t, c);
        cairo_save(t);
        cairo_translate(t, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
        cairo_scale(t, r.size.width / 2, r.size.height / 2);
        cairo_arc(t, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(t);
        cairo_fill(t);
    });
}

void CairoGraphicsContext::strokeLine(Point from, Point to, const Color& c, double lineWidth)
{
    if (lineWidth <= 0 || c.isClear())
        return;
    cairo_new_path(m_cr);
    const Rect bounds{{std::min(from.x, to.x), std::min(from.y, to.y)},
                      {std::abs(to.x - from.x), std::abs(to.y - from.y)}};
    paint(outset(bounds, lineWidth), [&](cairo_t* t) {
        setSource(t, c);
        cairo_set_line_width(t, lineWidth);
        cairo_move_to(t, from.x, from.y);
        cairo_line_to(t, to.x, to.y);
        cairo_stroke(t);
    });
}

void CairoGraphicsContext::clearRect(const Rect& r)
{
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CairoGraphicsContext::fillLinearGradient(const Rect& r, Point start, Point end,
                                              std::span<const GradientStop> stops)
{
    if (r.isEmpty() || stops.empty())
        return;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const GradientStop& s : stops)
        cairo_pattern_add_color_stop_rgba(gradient, s.location, s.color.red, s.color.green, s.color.blue,
                                          s.color.alpha * m_state.alpha);
    cairo_new_path(m_cr);
    paint(r, [&](cairo_t* t) {
        cairo_set_source(t, gradient);
        cairo_rectangle(t, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_fill(t);
    });
    cairo_pattern_destroy(gradient);
}

void CairoGraphicsContext::beginPath() { cairo_new_path(m_cr); }
void CairoGraphicsContext::moveTo(Point p) { cairo_move_to(m_cr, p.x, p.y); }
void CairoGraphicsContext::lineTo(Point p) { cairo_line_to(m_cr, p.x, p.y); }

void CairoGraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (clockwise)
        cairo_arc(m_cr, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(m_cr, center.x, center.y, radius, startAngle, endAngle);
}

void CairoGraphicsContext::closePath() { cairo_close_path(m_cr); }

void CairoGraphicsContext::fillPath(const Color& c)
{
    double x1, y1, x2, y2;
    cairo_fill_extents(m_cr, &x1, &y1, &x2, &y2);
    // The shadow's mask receives a copy of the path; the fill itself uses (and consumes) m_cr's.
    paint({{x1, y1}, {x2 - x1, y2 - y1}}, [&](cairo_t* t) {
        setSource(t, c);
        cairo_fill(t);
    });
}

void CairoGraphicsContext::strokePath(const Color& c, double lineWidth)
{
    cairo_set_line_width(m_cr, lineWidth);
    double x1, y1, x2, y2;
    cairo_stroke_extents(m_cr, &x1, &y1, &x2, &y2);
    paint({{x1, y1}, {x2 - x1, y2 - y1}}, [&](cairo_t* t) {
        setSource(t, c);
        cairo_set_line_width(t, lineWidth);
        cairo_stroke(t);
    });
}

void CairoGraphicsContext::drawImage(const Image& image, const Rect& r)
{
    if (image.isNull() || r.isEmpty() || m_state.alpha <= 0)
        return;
    cairo_new_path(m_cr);
    const double alpha = m_state.alpha;
    const bool moving = m_state.moving;
    paint(r, [&](cairo_t* t) { drawImageOn(t, image, r, alpha, moving); });
}

Size CairoGraphicsContext::drawText(std::string_view text, const Rect& r, const TextStyle& style)
{
    Size drawn;
    TextEngine::shared().withLayout(
        text, style.font, r.size, style.lineBreakMode, style.numberOfLines, [&](const LaidOutText& laid) {
            drawn = laid.size;
            if (laid.lines.empty() || style.color.isClear())
                return;
            TextEngine::noteDrawn(laid);
            cairo_save(m_cr);
            cairo_new_path(m_cr);
            const double lineHeight = laid.metrics.lineHeight;
            if (laid.clips) {
                cairo_rectangle(m_cr, r.origin.x, r.origin.y - lineHeight, r.size.width,
                                laid.size.height + 2 * lineHeight);
                cairo_clip(m_cr);
            }
            const State before = m_state;
            if (style.shadow.isVisible())
                m_state.shadow = style.shadow;
            const double width =
                r.size.width < kUnconstrained / 2 ? std::max(r.size.width, laid.size.width) : laid.size.width;
            const Rect bounds{{r.origin.x - 2, r.origin.y - 2}, {width + 4, laid.size.height + lineHeight / 2 + 4}};
            // The text's shadow mask is kept by what places its glyphs: the layout, the rect's origin
            // and the alignment (the rest is in the device position and size of `bounds`).
            std::string shadowed;
            if (m_state.shadow.isVisible()) {
                shadowed = TextEngine::layoutKey(text, style.font, r.size, style.lineBreakMode, style.numberOfLines);
                for (double v : {r.origin.x, r.origin.y, static_cast<double>(style.alignment)})
                    shadowed.append(reinterpret_cast<const char*>(&v), sizeof v);
            }
            paint(bounds,
                  [&](cairo_t* t) {
                      setSource(t, style.color);
                      TextEngine::showLines(t, laid, r, style.alignment);
                  },
                  {-1, style.color.alpha * m_state.alpha, shadowed.empty() ? nullptr : &shadowed});
            m_state = before;
            cairo_restore(m_cr);
        });
    return drawn;
}

}  // namespace gfx
