#include "platform/gfx/ImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gfx/CairoImage.h"

namespace gfx {
namespace {

// Pictures beyond this many pixels are refused instead of allocating gigabytes for a hostile header.
constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

bool tooLarge(std::int64_t w, std::int64_t h)
{
    return w <= 0 || h <= 0 || w > 32767 || h > 32767 || w * h > kMaxPixels;
}

// --- PNG -----------------------------------------------------------------------------------------

struct ByteReader {
    std::span<const std::uint8_t> bytes;
    size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->bytes.size() - reader->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPNG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0;
}

cairo_surface_t* decodePNG(std::span<const std::uint8_t> bytes, std::string* error)
{
    if (!pngSize(bytes)) {
        setError(error, "cannot decode PNG: bad or too large header");
        return nullptr;
    }
    ByteReader reader{bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        setError(error, std::string("cannot decode PNG: ") + cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// --- JPEG ----------------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    // A file that ends early (a download cut short) would otherwise decode with a grey bottom and
    // count as a picture; it is refused like any other broken file.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jpegFail(info);
}

// NOTE: no object with a destructor may live between setjmp and a longjmp out of libjpeg, so this
// function keeps only plain pointers (volatile: they change after setjmp) and frees them itself.
cairo_surface_t* decodeJPEG(std::span<const std::uint8_t> bytes, std::string* error)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    cairo_surface_t* volatile surface = nullptr;
    unsigned char* volatile cmykRow = nullptr;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface)
            cairo_surface_destroy(surface);
        std::free(cmykRow);
        setError(error, std::string("cannot decode JPEG: ") + errors.message);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;  // BGRX bytes are cairo's RGB24 words
    jpeg_start_decompress(&info);
    if (tooLarge(info.output_width, info.output_height)) {
        std::snprintf(errors.message, sizeof errors.message, "picture too large");
        std::longjmp(errors.jump, 1);
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (cmyk)
        cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(info.output_width) * 4));
    // Photoshop writes CMYK inverted, and says so with its Adobe marker.
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        unsigned char* row = data + static_cast<ptrdiff_t>(info.output_scanline) * stride;
        JSAMPROW target = cmyk ? cmykRow : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (!cmyk)
            continue;
        auto* out = reinterpret_cast<std::uint32_t*>(row);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            if (!inverted)
                c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            out[x] = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(cmykRow);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// --- anything else -------------------------------------------------------------------------------

// A GdkPixbuf's straight RGB(A) bytes become cairo's premultiplied native words.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* surface = cairo_image_surface_create(hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const guchar* s = src + static_cast<ptrdiff_t>(y) * srcStride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride);
        for (int x = 0; x < w; ++x, s += channels) {
            const std::uint32_t a = hasAlpha ? s[3] : 255;
            std::uint32_t r = s[0], g = s[1], b = s[2];
            if (a != 255)
                r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* decodeWithPixbuf(std::span<const std::uint8_t> bytes, std::string* error)
{
    // gdk-pixbuf's object machinery is not meant for many threads at once; the formats that come
    // here are rare, so one at a time is fine.
    static std::mutex pixbufMutex;
    std::lock_guard lock(pixbufMutex);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* gerror = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &gerror) &&
        gdk_pixbuf_loader_close(loader, &gerror)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf)
            g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);  // a loader must be closed even after an error
    }
    g_object_unref(loader);
    if (!pixbuf) {
        setError(error, gerror ? gerror->message : "cannot decode image");
        if (gerror)
            g_error_free(gerror);
        return nullptr;
    }
    cairo_surface_t* surface = nullptr;
    if (tooLarge(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)))
        setError(error, "picture too large");
    else
        surface = surfaceFromPixbuf(pixbuf);
    g_object_unref(pixbuf);
    return surface;
}

}  // namespace

cairo_surface_t* decodeImageBytes(std::span<const std::uint8_t> bytes, std::string* error)
{
    if (bytes.empty()) {
        setError(error, "no image data");
        return nullptr;
    }
    if (isPNG(bytes))
        return decodePNG(bytes, error);
    if (isJPEG(bytes))
        return decodeJPEG(bytes, error);
    return decodeWithPixbuf(bytes, error);
}

bool isJPEG(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool isPNGWithoutAlpha(std::span<const std::uint8_t> bytes)
{
    // The header chunk comes first; its colour type is byte 25: 0 grey, 2 colour, 3 palette, and
    // 4 and 6 the same with alpha. cairo's reader turns a "tRNS" chunk into alpha as well.
    if (!isPNG(bytes) || bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint8_t colourType = bytes[25];
    if (colourType != 0 && colourType != 2 && colourType != 3)
        return false;
    // Chunks: a 4-byte length, a 4-byte type, the data and a 4-byte check. A transparent colour must
    // come before the first pixels; a file that ends or breaks before them is taken to have one.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint64_t length =
            (std::uint64_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
        if (std::memcmp(type, "tRNS", 4) == 0)
            return false;
        if (std::memcmp(type, "IDAT", 4) == 0)
            return true;
        at += 12 + length;
    }
    return false;
}

std::optional<std::pair<int, int>> pngSize(std::span<const std::uint8_t> bytes)
{
    // The header chunk comes first: width and height are big-endian words at bytes 16 and 20.
    auto word = [&](size_t at) {
        return (std::int64_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    if (!isPNG(bytes) || bytes.size() < 24 || tooLarge(word(16), word(20)))
        return std::nullopt;
    return std::pair{int(word(16)), int(word(20))};
}

}  // namespace gfx
