#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/CairoImage.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/gfx/ImageDecoder.h"

namespace gfx {
namespace {

const Rgba8 kRed8{255, 0, 0, 255};
const Rgba8 kBlue8{0, 0, 255, 255};

// A 20×10-pixel picture: a red 4-pixel frame around a blue middle, half-transparent nowhere.
Image framedPicture(double scale)
{
    BitmapContext bitmap({20 / scale, 10 / scale}, scale);
    bitmap.context().fillRect({{0, 0}, {20 / scale, 10 / scale}}, Color::rgb(1, 0, 0));
    bitmap.context().fillRect({{4 / scale, 4 / scale}, {12 / scale, 2 / scale}}, Color::rgb(0, 0, 1));
    return bitmap.makeImage();
}

// Pictures in other encoders' hands: JPEG (and BMP, which goes through the fallback decoder).
std::vector<std::uint8_t> encodedBy(const char* type, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    gdk_pixbuf_fill(pixbuf, (guint32(r) << 24) | (guint32(g) << 16) | (guint32(b) << 8) | 0xff);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/gfx-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        m_dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::filesystem::path m_dir;
};

TEST(ImageTest, PngEncodeDecodeRoundTripKeepsEveryPixel)
{
    const Image original = framedPicture(1);
    const std::vector<std::uint8_t> png = original.encodePNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(0x89, png[0]);
    std::string error;
    const Image decoded = Image::fromData(png, 1, &error);
    ASSERT_FALSE(decoded.isNull()) << error;
    ASSERT_EQ(20, decoded.pixelWidth());
    ASSERT_EQ(10, decoded.pixelHeight());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(original.pixelAt(x, y), decoded.pixelAt(x, y)) << x << "," << y;

    // Half-transparent pixels survive premultiplication both ways.
    BitmapContext translucent({2, 2}, 1);
    translucent.context().fillRect({{0, 0}, {2, 2}}, Color::rgb(0.2, 0.6, 1, 0.5));
    const Image back = Image::fromData(translucent.encodePNG());
    const Rgba8 p = back.pixelAt(1, 1);
    EXPECT_NEAR(128, p.a, 1);
    EXPECT_NEAR(51, p.r, 2);
    EXPECT_NEAR(153, p.g, 2);
    EXPECT_NEAR(255, p.b, 2);
}

// A 2 × 2 PNG of colour type `colourType` (8 bits a sample) written by hand, with the chunks
// `before` (type and data) between its header and its pixels: a palette, a transparent colour.
std::vector<std::uint8_t> handmadePNG(std::uint8_t colourType,
                                      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& before)
{
    auto crc = [](const std::uint8_t* p, size_t n) {
        std::uint32_t c = 0xffffffffu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto word = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(v >> shift));
    };
    auto chunk = [&](const std::string& type, const std::vector<std::uint8_t>& data) {
        word(std::uint32_t(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        word(crc(out.data() + start, out.size() - start));
    };
    chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, colourType, 0, 0, 0});
    for (const auto& [type, data] : before)
        chunk(type, data);
    const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 2; ++y) {
        rows.push_back(0);  // no filter
        for (int i = 0; i < 2 * samples; ++i)
            rows.push_back(std::uint8_t(i == samples - 1 && colourType >= 4 ? 128 : 1));
    }
    // A zlib stream of one stored block.
    std::vector<std::uint8_t> z{0x78, 0x01, 0x01, std::uint8_t(rows.size()), 0, std::uint8_t(~rows.size()), 0xff};
    z.insert(z.end(), rows.begin(), rows.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : rows)
        a = (a + v) % 65521, b = (b + a) % 65521;
    for (std::uint32_t v : {b >> 8, b, a >> 8, a})
        z.push_back(std::uint8_t(v));
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// Whether PNG bytes decode without alpha is told from their header, so that a bundle picture not
// decoded yet is known to hide what lies beneath it. The header must tell what the decoder makes.
TEST(ImageTest, APngWithoutAlphaIsToldFromItsHeader)
{
    const std::vector<std::uint8_t> palette{0, 0, 0, 255, 255, 255};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool withoutAlpha;
    };
    const Case cases[] = {
        {"grey", handmadePNG(0, {}), true},
        {"colour", handmadePNG(2, {}), true},
        {"palette", handmadePNG(3, {{"PLTE", palette}}), true},
        {"grey with a transparent grey", handmadePNG(0, {{"tRNS", {0, 1}}}), false},
        {"colour with a transparent colour", handmadePNG(2, {{"tRNS", {0, 1, 0, 1, 0, 1}}}), false},
        {"palette with transparent entries", handmadePNG(3, {{"PLTE", palette}, {"tRNS", {0}}}), false},
        {"grey and alpha", handmadePNG(4, {}), false},
        {"colour and alpha", handmadePNG(6, {}), false},
        {"an opaque picture, as this program writes it", framedPicture(1).encodePNG(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPNGWithoutAlpha(c.bytes), c.withoutAlpha) << c.name;
        cairo_surface_t* decoded = decodeImageBytes(c.bytes, nullptr);
        ASSERT_NE(decoded, nullptr) << c.name;
        EXPECT_EQ(cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_RGB24, c.withoutAlpha) << c.name;
        cairo_surface_destroy(decoded);
    }
    // Bytes that end before the pixels say nothing of them.
    std::vector<std::uint8_t> cut = handmadePNG(2, {});
    cut.resize(40);
    EXPECT_FALSE(isPNGWithoutAlpha(cut));
    EXPECT_FALSE(isPNGWithoutAlpha(encodedBy("jpeg", 4, 4, 1, 2, 3)));
}

TEST_F(ImageFileTest, APictureDecodedWhenDrawnIsOpaqueWhenItsPngHasNoAlpha)
{
    for (const auto& [name, bytes, opaque] :
         {std::tuple{"plain.png", handmadePNG(2, {}), true}, std::tuple{"clear.png", handmadePNG(6, {}), false}}) {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const Image image = Image::fromFileDecodedWhenDrawn(path(name));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(ImageAccess::pixels(image)->opaque, opaque) << name;
    }
}

TEST(ImageTest, JpegAndOtherFormatsDecode)
{
    for (const char* type : {"jpeg", "bmp"}) {
        std::string error;
        const Image image = Image::fromData(encodedBy(type, 16, 8, 200, 40, 40), 1, &error);
        ASSERT_FALSE(image.isNull()) << type << ": " << error;
        EXPECT_EQ((Size{16, 8}), image.size());
        const Rgba8 p = image.pixelAt(8, 4);
        EXPECT_NEAR(200, p.r, 6) << type;
        EXPECT_NEAR(40, p.g, 6) << type;
        EXPECT_EQ(255, p.a);
    }
}

TEST(ImageTest, BrokenDataGivesANullImageAndAReason)
{
    std::string error;
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(Image::fromData(junk, 1, &error).isNull());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Image::fromData({}, 1).isNull());
    // A PNG cut in half (a download that stopped) is no picture either.
    std::vector<std::uint8_t> png = framedPicture(1).encodePNG();
    png.resize(png.size() / 2);
    EXPECT_TRUE(Image::fromData(png).isNull());
    std::vector<std::uint8_t> jpeg = encodedBy("jpeg", 64, 64, 10, 20, 30);
    jpeg.resize(jpeg.size() / 2);
    EXPECT_TRUE(Image::fromData(jpeg, 1, &error).isNull());
    EXPECT_NE(std::string::npos, error.find("JPEG")) << error;
    // A header claiming a picture of 30000 × 30000 pixels is refused before anything is allocated.
    std::vector<std::uint8_t> huge = framedPicture(1).encodePNG();
    for (int at : {16, 20})
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0x75, huge[at + 3] = 0x30;
    EXPECT_TRUE(Image::fromData(huge).isNull());
}

TEST_F(ImageFileTest, FilesTakeTheirScaleFromTheName)
{
    const Image picture = framedPicture(1);
    ASSERT_TRUE(picture.writePNG(path("button@2x.png")));
    ASSERT_TRUE(picture.writePNG(path("button.png")));
    {
        const auto jpeg = encodedBy("jpeg", 10, 10, 0, 0, 0);
        std::ofstream(path("photo.jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    }
    const Image twice = Image::fromFile(path("button@2x.png"));
    EXPECT_EQ(2, twice.scale());
    EXPECT_EQ((Size{10, 5}), twice.size());
    EXPECT_EQ((Size{20, 10}), Image::fromFile(path("button.png")).size());
    EXPECT_EQ((Size{10, 10}), Image::fromFile(path("photo.jpg")).size());

    std::string error;
    EXPECT_TRUE(Image::fromFile(path("missing.png"), &error).isNull());
    EXPECT_NE(std::string::npos, error.find("missing.png"));
    EXPECT_FALSE(picture.writePNG(path("no/such/folder/x.png"), &error));
    EXPECT_FALSE(std::filesystem::exists(path("no/such/folder/x.png.partial")));

    EXPECT_EQ(2, Image::scaleForName("Default@2x.png"));
    EXPECT_EQ(2, Image::scaleForName("Default-568h@2x"));
    EXPECT_EQ(1, Image::scaleForName("dir@2x/Default.png"));
}

// A picture file is read whole, however large: every pixel of a picture whose file takes many
// reads comes back. A file with nothing in it, or a folder, is no picture.
TEST_F(ImageFileTest, APictureFileIsReadWhole)
{
    BitmapContext noise({300, 300}, 1);
    std::uint32_t seed = 12345;
    noise.writePixels([&seed](std::uint8_t* pixels, int stride) {
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300 * 4; ++x) {
                seed = seed * 1664525u + 1013904223u;
                pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = x % 4 == 3 ? 255 : seed >> 24;
            }
    });
    ASSERT_TRUE(noise.writePNG(path("noise.png")));
    ASSERT_GT(std::filesystem::file_size(path("noise.png")), 200000u);
    for (const Image& read : {Image::fromFile(path("noise.png")), Image::fromFileDecodedWhenDrawn(path("noise.png"))}) {
        ASSERT_EQ(300, read.pixelWidth());
        int differing = 0;
        for (int y = 0; y < 300; y += 7)
            for (int x = 0; x < 300; ++x)
                differing += !(read.pixelAt(x, y) == noise.pixelAt(x, y));
        EXPECT_EQ(differing, 0);
    }
    std::ofstream(path("empty.png"));
    EXPECT_TRUE(Image::fromFile(path("empty.png")).isNull());
    std::filesystem::create_directories(path("folder.png"));
    EXPECT_TRUE(Image::fromFile(path("folder.png")).isNull());
}

// Pixels of a picture drawn into a 100×40-point rect at scale 1.
BitmapContext drawnInto(const Image& image, Size size = {100, 40})
{
    BitmapContext bitmap(size, 1);
    bitmap.context().drawImage(image, {{0, 0}, size});
    return bitmap;
}

TEST(ImageTest, CapInsetsKeepTheFrameAndFillTheMiddle)
{
    const Image capped = framedPicture(1).withCapInsets({4, 4, 4, 4}, ResizingMode::Stretch);
    BitmapContext bitmap = drawnInto(capped);
    // The 4-pixel red frame keeps its width at every edge…
    for (auto [x, y] : {std::pair{0, 20}, {3, 20}, {96, 20}, {99, 20}, {50, 0}, {50, 3}, {50, 36}, {50, 39}})
        EXPECT_EQ(kRed8, bitmap.pixelAt(x, y)) << x << "," << y;
    // …and the blue middle fills the rest.
    for (auto [x, y] : {std::pair{4, 20}, {95, 20}, {50, 4}, {50, 35}, {50, 20}})
        EXPECT_EQ(kBlue8, bitmap.pixelAt(x, y)) << x << "," << y;

    // Without caps the whole picture stretches: the frame grows five-fold horizontally.
    BitmapContext plain = drawnInto(framedPicture(1));
    EXPECT_EQ(kRed8, plain.pixelAt(15, 20));
    EXPECT_EQ(kRed8, plain.pixelAt(50, 5));

    // Caps are in points: a scale-2 picture with 2-point caps keeps a 2-point frame.
    BitmapContext retina = drawnInto(framedPicture(2).withCapInsets({2, 2, 2, 2}, ResizingMode::Stretch));
    EXPECT_EQ(kRed8, retina.pixelAt(1, 20));
    EXPECT_EQ(kBlue8, retina.pixelAt(2, 20));
    EXPECT_EQ(kBlue8, retina.pixelAt(97, 20));
    EXPECT_EQ(kRed8, retina.pixelAt(98, 20));

    // Tiling (the default for cap insets) repeats the middle at its natural size: a middle of four
    // red and four blue columns becomes stripes four pixels wide, not two broad bands.
    BitmapContext striped({12, 4}, 1);
    striped.context().fillRect({{0, 0}, {12, 4}}, Color::rgb(0, 0, 1));
    striped.context().fillRect({{2, 0}, {4, 4}}, Color::rgb(1, 0, 0));
    const Image stripes = striped.makeImage().withCapInsets({0, 2, 0, 2});
    EXPECT_EQ(ResizingMode::Tile, stripes.resizingMode());
    BitmapContext tiled = drawnInto(stripes, {36, 4});
    for (auto [x, color] : {std::pair{1, kBlue8},
                            {2, kRed8},
                            {5, kRed8},
                            {6, kBlue8},
                            {9, kBlue8},
                            {10, kRed8},
                            {25, kBlue8},
                            {26, kRed8},
                            {29, kRed8},
                            {33, kBlue8},
                            {34, kBlue8}})
        EXPECT_EQ(color, tiled.pixelAt(x, 2)) << x;
    BitmapContext stretched = drawnInto(stripes.withCapInsets({0, 2, 0, 2}, ResizingMode::Stretch), {36, 4});
    EXPECT_EQ(kRed8, stretched.pixelAt(10, 2));
    EXPECT_EQ(kBlue8, stretched.pixelAt(25, 2));
}

TEST(ImageTest, StretchableCapsLeaveOnePointToStretch)
{
    const Image image = framedPicture(1).stretchable(4, 0);
    EXPECT_EQ((EdgeInsets{0, 4, 0, 15}), image.capInsets());
    // Column 4 (blue in the middle rows) is the one stretched; the right cap keeps 15 pixels.
    BitmapContext bitmap = drawnInto(image, {100, 10});
    EXPECT_EQ(kRed8, bitmap.pixelAt(3, 5));
    EXPECT_EQ(kBlue8, bitmap.pixelAt(50, 5));
    EXPECT_EQ(kBlue8, bitmap.pixelAt(84, 5));  // first pixel of the right cap is still blue
    EXPECT_EQ(kRed8, bitmap.pixelAt(97, 5));
    EXPECT_EQ(kRed8, bitmap.pixelAt(50, 1));

    // A target smaller than the caps shrinks them rather than overlapping.
    BitmapContext small = drawnInto(framedPicture(1).withCapInsets({4, 4, 4, 4}), {6, 6});
    EXPECT_EQ(ResizingMode::Stretch, image.resizingMode());
    EXPECT_EQ(kRed8, small.pixelAt(0, 3));
    EXPECT_EQ(kRed8, small.pixelAt(5, 3));
}

TEST(ImageTest, ScaledAndGreyCopies)
{
    const Image source = framedPicture(1);
    const Image scaled = source.scaledToSize({40, 20}, 2);
    EXPECT_EQ(80, scaled.pixelWidth());
    EXPECT_EQ((Size{40, 20}), scaled.size());
    EXPECT_EQ(kRed8, scaled.pixelAt(2, 2));
    EXPECT_EQ(kBlue8, scaled.pixelAt(40, 20));

    const Image grey = source.grayscale();
    const Rgba8 red = grey.pixelAt(0, 0), blue = grey.pixelAt(10, 5);
    EXPECT_EQ(red.r, red.g);
    EXPECT_EQ(red.g, red.b);
    EXPECT_NEAR(77, red.r, 1);
    EXPECT_NEAR(29, blue.r, 1);
    EXPECT_EQ(255, blue.a);
    BitmapContext clear({2, 2}, 1);  // nothing drawn: transparent becomes black
    EXPECT_EQ((Rgba8{0, 0, 0, 255}), clear.makeImage().grayscale().pixelAt(1, 1));
    EXPECT_EQ(Size(), Image().size());
    EXPECT_TRUE(Image().grayscale().isNull());
    EXPECT_TRUE(Image().encodePNG().empty());
}

TEST(ImageTest, ContentModesPlaceThePicture)
{
    const Rect bounds{{10, 10}, {100, 50}};
    const Size picture{50, 50};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, bounds},
        {ContentMode::ScaleAspectFit, {{35, 10}, {50, 50}}},
        {ContentMode::ScaleAspectFill, {{10, -15}, {100, 100}}},
        {ContentMode::Center, {{35, 10}, {50, 50}}},
        {ContentMode::TopLeft, {{10, 10}, {50, 50}}},
        {ContentMode::Right, {{60, 10}, {50, 50}}},
        {ContentMode::BottomRight, {{60, 10}, {50, 50}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, contentRect(picture, bounds, c.mode)) << int(c.mode);
    EXPECT_EQ(bounds, contentRect({0, 0}, bounds, ContentMode::ScaleAspectFit));
}

TEST(ImageCompareTest, ToleratesSmallDriftAndMarksRealDifferences)
{
    const Image expected = framedPicture(1);
    EXPECT_TRUE(compareImages(expected, expected).alike());
    EXPECT_TRUE(compareImages(expected, expected).diff.isNull());

    // Anti-aliasing drift: every pixel a few levels off.
    BitmapContext drift({20, 10}, 1);
    drift.context().fillRect({{0, 0}, {20, 10}}, Color::rgb(250 / 255.0, 0, 0));
    drift.context().fillRect({{4, 4}, {12, 2}}, Color::rgb(0, 0, 251 / 255.0));
    const ImageDifference small = compareImages(drift.makeImage(), expected);
    EXPECT_TRUE(small.alike());
    EXPECT_EQ(5, small.maxChannelDelta);

    // A real change: one square moved.
    BitmapContext moved({20, 10}, 1);
    moved.context().fillRect({{0, 0}, {20, 10}}, Color::rgb(1, 0, 0));
    moved.context().fillRect({{5, 4}, {12, 2}}, Color::rgb(0, 0, 1));
    const ImageDifference real = compareImages(moved.makeImage(), expected);
    EXPECT_FALSE(real.alike());
    EXPECT_EQ(4, real.differingPixels);  // a column gained, a column lost, two rows each
    EXPECT_TRUE(real.alike(4));
    ASSERT_FALSE(real.diff.isNull());
    EXPECT_EQ(kRed8, real.diff.pixelAt(4, 4));
    EXPECT_NE(kRed8, real.diff.pixelAt(0, 0));

    EXPECT_FALSE(compareImages(expected.scaledToSize({10, 10}, 1), expected).alike());
    EXPECT_FALSE(compareImages(Image(), expected).alike());
}

}  // namespace
}  // namespace gfx
