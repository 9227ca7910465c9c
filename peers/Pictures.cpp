#include "peers/Pictures.h"

#include <cairo.h>
#include <jpeglib.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

namespace peers {
namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

void hsv(double h, double s, double v, double& r, double& g, double& b)
{
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double rr = 0, gg = 0, bb = 0;
    if (h < 60)
        rr = c, gg = x;
    else if (h < 120)
        rr = x, gg = c;
    else if (h < 180)
        gg = c, bb = x;
    else if (h < 240)
        gg = x, bb = c;
    else if (h < 300)
        rr = x, bb = c;
    else
        rr = c, bb = x;
    r = rr + m, g = gg + m, b = bb + m;
}

// One line of `text` in the bold CJK face at `px` pixels, cut with an ellipsis past `maxWidth` (none: -1).
struct TextLine {
    PangoLayout* layout = nullptr;
    PangoRectangle box{};  // logical extents, pixels
    ~TextLine()
    {
        if (layout)
            g_object_unref(layout);
    }
};

void layOut(TextLine& line, PangoContext* context, const std::string& text, int px, int maxWidth)
{
    line.layout = pango_layout_new(context);
    std::string font = "Noto Sans CJK SC Bold " + std::to_string(px) + "px";
    PangoFontDescription* desc = pango_font_description_from_string(font.c_str());
    pango_layout_set_font_description(line.layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(line.layout, text.c_str(), -1);
    if (maxWidth > 0) {
        pango_layout_set_width(line.layout, maxWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(line.layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_single_paragraph_mode(line.layout, TRUE);
    pango_layout_get_pixel_extents(line.layout, nullptr, &line.box);
}

// Paints the line in `r, g, b` centred on (cx, cy). FreeType writes its coverage straight into an
// alpha surface, through which the colour is painted.
void paintLine(cairo_t* cr, const PictureSpec& spec, const TextLine& line, double cx, double cy, double r, double g,
               double b)
{
    Surface coverage(cairo_image_surface_create(CAIRO_FORMAT_A8, spec.width, spec.height));
    cairo_surface_flush(coverage.get());
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(spec.height);
    bitmap.width = static_cast<unsigned>(spec.width);
    bitmap.pitch = cairo_image_surface_get_stride(coverage.get());
    bitmap.buffer = cairo_image_surface_get_data(coverage.get());
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    pango_ft2_render_layout(&bitmap, line.layout, static_cast<int>(std::lround(cx - line.box.width / 2.0 - line.box.x)),
                            static_cast<int>(std::lround(cy - line.box.height / 2.0 - line.box.y)));
    cairo_surface_mark_dirty(coverage.get());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_mask_surface(cr, coverage.get(), 0, 0);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A photo or banner: a coloured field with a few soft circles (so that pictures differ and scaling
// faults show), and its caption on a dark plate in the upper middle. The lower third stays free of
// text: the pagers that show these pictures put their page dots there.
void drawPhoto(cairo_t* cr, const PictureSpec& spec, PangoContext* context)
{
    const double w = spec.width, h = spec.height;
    double r, g, b;
    hsv(spec.hue, 0.45, 0.85, r, g, b);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    hsv(std::fmod(spec.hue + 40, 360), 0.35, 0.95, r, g, b);
    cairo_set_source_rgba(cr, r, g, b, 0.7);
    const double unit = std::min(w, h);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, w * (0.2 + 0.3 * i), h * (0.3 + 0.2 * (i % 2)), unit * (0.12 + 0.05 * i), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    if (spec.caption.empty())
        return;
    // A strip of a banner takes a larger share of its height, still clear of its lower third.
    const bool strip = w >= 4 * h;
    const double share = strip ? 0.28 : 0.16;
    // The caption's share of the height, smaller where it would be wider than four fifths of the
    // picture.
    int px = std::max(10, static_cast<int>(h * share));
    {
        TextLine natural;
        layOut(natural, context, spec.caption, px, -1);
        if (natural.box.width > w * 0.75)
            px = std::max(10, static_cast<int>(px * w * 0.75 / natural.box.width));
    }
    TextLine line;
    layOut(line, context, spec.caption, px, static_cast<int>(w * 0.9));
    const double cy = h * (strip ? 0.36 : 0.4), padX = line.box.height * 0.45, padY = line.box.height * 0.1;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    roundedRect(cr, w / 2 - line.box.width / 2.0 - padX, cy - line.box.height / 2.0 - padY, line.box.width + 2 * padX,
                line.box.height + 2 * padY, line.box.height * 0.25);
    cairo_fill(cr);
    paintLine(cr, spec, line, w / 2, cy, 1, 1, 1);
}

// A shop's logo: a seal bearing the shop's brand in the upper half of a pale field. Nothing is
// written in the lower part, where the home tab's tiles lay the shop's name over the logo.
void drawLogo(cairo_t* cr, const PictureSpec& spec, PangoContext* context)
{
    const double w = spec.width, h = spec.height;
    double r, g, b;
    hsv(spec.hue, 0.28, 0.95, r, g, b);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    // Leaves of tea behind the seal, in the brand's colour.
    hsv(spec.hue, 0.35, 0.85, r, g, b);
    cairo_set_source_rgba(cr, r, g, b, 0.8);
    for (int i = 0; i < 2; ++i) {
        cairo_save(cr);
        cairo_translate(cr, w * (0.22 + 0.56 * i), h * 0.72);
        cairo_rotate(cr, i ? -0.5 : 0.5);
        cairo_scale(cr, w * 0.2, h * 0.12);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    const double cx = w / 2, cy = h * 0.31, radius = h * 0.23;
    double ir, ig, ib;
    hsv(spec.hue, 0.65, 0.55, ir, ig, ib);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, ir, ig, ib);
    cairo_set_line_width(cr, radius * 0.09);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, radius * 0.8, 0, 2 * M_PI);
    cairo_set_line_width(cr, radius * 0.03);
    cairo_stroke(cr);
    if (spec.caption.empty())
        return;
    TextLine line;
    layOut(line, context, spec.caption, std::max(8, static_cast<int>(radius * 0.62)), static_cast<int>(radius * 1.5));
    paintLine(cr, spec, line, cx, cy, ir, ig, ib);
}

Surface draw(const PictureSpec& spec, PangoFontMap* fonts)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, spec.width, spec.height));
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    PangoContext* context = pango_font_map_create_context(fonts);
    if (spec.look == PictureSpec::Look::Logo)
        drawLogo(cr.get(), spec, context);
    else
        drawPhoto(cr.get(), spec, context);
    g_object_unref(context);
    cairo_surface_flush(surface.get());
    return surface;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One font map for all drawing: pango's default map is per thread, and the server's worker threads
// would each build (and leave behind) their own.
//
// It is pango's FreeType map, which lays out and rasterises with a FreeType library of its own,
// not a cairo one: the client draws its text through pango's cairo backend, and when the tests
// start peers in the client's process both would otherwise meet in cairo's process-wide caches
// of font faces and scaled fonts, which are not safe for two threads taking and releasing the
// same font at once (a rare crash). Captions need nothing of cairo's text machinery.
PangoFontMap* sharedFontMap()
{
    static PangoFontMap* map = pango_ft2_font_map_new();
    return map;
}

std::mutex& drawingMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

Pictures::Pictures(const SampleData& data, std::string cacheFolder) : m_data(data), m_folder(std::move(cacheFolder)) { }

std::string Pictures::renderPng(const PictureSpec& spec)
{
    std::lock_guard lock(drawingMutex());
    Surface s = draw(spec, sharedFontMap());
    std::string out;
    cairo_surface_write_to_png_stream(s.get(), appendBytes, &out);
    return out;
}

std::string Pictures::renderJpeg(const PictureSpec& spec)
{
    Surface s = [&] {
        std::lock_guard lock(drawingMutex());
        return draw(spec, sharedFontMap());
    }();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const unsigned char* pixels = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    std::vector<unsigned char> row(static_cast<size_t>(spec.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(pixels + cinfo.next_scanline * stride);
        for (int x = 0; x < spec.width; ++x) {
            row[x * 3] = (src[x] >> 16) & 0xff;
            row[x * 3 + 1] = (src[x] >> 8) & 0xff;
            row[x * 3 + 2] = src[x] & 0xff;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::optional<PictureFile> Pictures::get(const std::string& name)
{
    auto spec = m_data.picture(name);
    if (!spec)
        return std::nullopt;
    PictureFile file{"", spec->jpeg ? "image/jpeg" : "image/png"};
    // Names come from the sample data's own table, so they stay inside the cache folder.
    std::filesystem::path path = std::filesystem::path(m_folder) / name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        file.bytes = readFile(path);
        if (!file.bytes.empty())
            return file;
    }
    file.bytes = spec->jpeg ? renderJpeg(*spec) : renderPng(*spec);
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ostringstream tmpName;
    tmpName << path.filename().string() << ".tmp." << std::this_thread::get_id();
    std::filesystem::path tmp = path.parent_path() / tmpName.str();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    }
    std::filesystem::rename(tmp, path, ec);
    return file;
}

}  // namespace peers

// NOTE: fontconfig keeps what pango hands it in caches that LeakSanitizer cannot see into, owned by
// the process-lifetime font map; without this every sanitizer run that draws a picture reports them
// at exit. Weak, so a program that also links the client's drawing library (which says the same)
// takes either definition.
extern "C" __attribute__((weak, used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// NOTE: pango initialises fontconfig on a GLib thread of its own, and fontconfig's internal
// reference counting is not visible to ThreadSanitizer; the races it reports lie wholly inside
// fontconfig. Weak for the same reason as above.
extern "C" __attribute__((weak, used, visibility("default"))) const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\n";
}
