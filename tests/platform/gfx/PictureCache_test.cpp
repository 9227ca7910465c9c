// The picture cache: decoded pixels of pictures made from encoded bytes are held up to a number of
// bytes, the least recently drawn let go of first, and decoded again from the bytes when drawn.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/CairoImage.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PictureCache.h"

namespace gfx {
namespace {

// A PNG of 40 × 40 pixels in one colour with a white 10-pixel frame: 6,400 bytes once decoded.
std::vector<std::uint8_t> framedPng(Color middle)
{
    BitmapContext bitmap({40, 40}, 1);
    bitmap.context().fillRect({{0, 0}, {40, 40}}, Color::white(1));
    bitmap.context().fillRect({{10, 10}, {20, 20}}, middle);
    return bitmap.encodePNG();
}
constexpr std::size_t kDecodedBytes = 40 * 40 * 4;

// Makes a fresh temporary folder (into `folder`) holding framedPng(middle) as `name`; its path.
std::string framedPngFile(std::string& folder, const std::string& name, Color middle)
{
    char pattern[] = "/tmp/picture-cache-test-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "";
    const std::string path = folder + "/" + name;
    const std::vector<std::uint8_t> bytes = framedPng(middle);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

Rgba8 drawnMiddle(const Image& image)
{
    BitmapContext target({40, 40}, 1);
    target.context().drawImage(image, {{0, 0}, {40, 40}});
    return target.pixelAt(20, 20);
}

class PictureCacheTest : public ::testing::Test {
protected:
    PictureCacheTest() { PictureCache::clear(); }
    ~PictureCacheTest() override
    {
        PictureCache::setByteLimit(PictureCache::kDefaultByteLimit);
        PictureCache::clear();
    }
};

TEST_F(PictureCacheTest, LetsGoOfTheLeastRecentlyDrawnBeyondItsBytesAndDecodesThemAgain)
{
    PictureCache::setByteLimit(2 * kDecodedBytes);
    const Image red = Image::fromData(framedPng(Color::rgb(1, 0, 0)));
    Image green = Image::fromData(framedPng(Color::rgb(0, 1, 0)));
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(green.isNull());
    // Decoded to tell a picture from broken bytes, and kept: it is about to be drawn.
    EXPECT_TRUE(PictureCache::holds(red));
    EXPECT_TRUE(PictureCache::holds(green));
    EXPECT_EQ(2 * kDecodedBytes, PictureCache::bytesHeld());

    // Red is drawn again, so green is now the least recently drawn and the third picture ousts it.
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), drawnMiddle(red));
    const Image blue = Image::fromData(framedPng(Color::rgb(0, 0, 1)));
    EXPECT_TRUE(PictureCache::holds(red));
    EXPECT_FALSE(PictureCache::holds(green));
    EXPECT_TRUE(PictureCache::holds(blue));
    EXPECT_EQ(2 * kDecodedBytes, PictureCache::bytesHeld());

    // Green still draws, decoded again from its bytes, and now red is the one let go of.
    EXPECT_EQ((Rgba8{0, 255, 0, 255}), drawnMiddle(green));
    EXPECT_EQ(40, green.pixelWidth());
    EXPECT_TRUE(PictureCache::holds(green));
    EXPECT_FALSE(PictureCache::holds(red));

    // A picture that no longer exists keeps its pixels while it is among the last made from bytes:
    // the same bytes read again would make it again.
    green = Image();
    EXPECT_EQ(2 * kDecodedBytes, PictureCache::bytesHeld());

    // Emptied (as a memory warning does), everything still draws as before.
    PictureCache::clear();
    EXPECT_EQ(0u, PictureCache::bytesHeld());
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), drawnMiddle(red));
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), red.pixelAt(20, 20));
    EXPECT_EQ((Rgba8{0, 0, 255, 255}), blue.pixelAt(20, 20));
    EXPECT_FALSE(red.encodePNG().empty());
}

// A view given a picture's address again (a banner turning back to an advert, a row scrolled back
// in) reads the same bytes again: they make the picture made from them before, decoded once.
TEST_F(PictureCacheTest, TheSameBytesAgainMakeTheSamePictureWhileItIsAmongTheLastMade)
{
    const std::vector<std::uint8_t> redBytes = framedPng(Color::rgb(1, 0, 0));
    Image red = Image::fromData(redBytes);
    ASSERT_FALSE(red.isNull());
    const void* first = red.pixelIdentity();
    red = Image();
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());
    const Image again = Image::fromData(redBytes, 2);
    EXPECT_EQ(first, again.pixelIdentity());
    EXPECT_EQ(2, again.scale());
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());

    // Other bytes make a picture of their own.
    EXPECT_NE(first, Image::fromData(framedPng(Color::rgb(1, 0, 0.01))).pixelIdentity());

    // Pixels let go of meanwhile are decoded again when the picture is made again, not when drawn.
    PictureCache::setByteLimit(0);
    EXPECT_FALSE(PictureCache::holds(again));
    PictureCache::setByteLimit(PictureCache::kDefaultByteLimit);
    const Image third = Image::fromData(redBytes);
    EXPECT_EQ(first, third.pixelIdentity());
    EXPECT_TRUE(PictureCache::holds(third));

    // ... but only into room to spare: made again, it may never be drawn (a hidden pager reloading
    // its pages), and must not oust a picture on screen.
    PictureCache::setByteLimit(kDecodedBytes);
    const Image shown = Image::fromData(framedPng(Color::rgb(0, 1, 1)));
    EXPECT_FALSE(PictureCache::holds(third));
    const Image fourth = Image::fromData(redBytes);
    EXPECT_EQ(first, fourth.pixelIdentity());
    EXPECT_FALSE(PictureCache::holds(fourth));
    EXPECT_TRUE(PictureCache::holds(shown));
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), drawnMiddle(fourth));
    PictureCache::setByteLimit(PictureCache::kDefaultByteLimit);

    // Only the last few are remembered, and a memory warning forgets them.
    const Image blue = Image::fromData(framedPng(Color::rgb(0, 0, 1)));
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(Image::fromData(framedPng(Color::rgb(0, i / 100.0, 0))).isNull());
    const void* blueFirst = blue.pixelIdentity();
    EXPECT_NE(blueFirst, Image::fromData(framedPng(Color::rgb(0, 0, 1))).pixelIdentity());
    const Image kept = Image::fromData(framedPng(Color::rgb(1, 1, 0)));
    PictureCache::clear();
    EXPECT_NE(kept.pixelIdentity(), Image::fromData(framedPng(Color::rgb(1, 1, 0))).pixelIdentity());
}

TEST_F(PictureCacheTest, CapPatchesAreCutOnceAndCountedLikePictures)
{
    const Image capped =
        Image::fromData(framedPng(Color::rgb(1, 0, 0))).withCapInsets({10, 10, 10, 10}, ResizingMode::Stretch);
    BitmapContext first({100, 60}, 1);
    first.context().drawImage(capped, {{0, 0}, {100, 60}});
    // The whole picture and its nine parts, which together are as large as it.
    EXPECT_EQ(2 * kDecodedBytes, PictureCache::bytesHeld());
    first.context().drawImage(capped, {{0, 0}, {100, 60}});
    EXPECT_EQ(2 * kDecodedBytes, PictureCache::bytesHeld());

    // Cut again after the cache let go, the parts draw the same pixels.
    PictureCache::clear();
    BitmapContext again({100, 60}, 1);
    again.context().drawImage(capped, {{0, 0}, {100, 60}});
    EXPECT_EQ(first.encodePNG(), again.encodePNG());
    EXPECT_EQ((Rgba8{255, 255, 255, 255}), again.pixelAt(5, 30));
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), again.pixelAt(50, 30));
}

TEST_F(PictureCacheTest, APictureThatMayNeverBeDrawnIsDecodedWhenFirstDrawn)
{
    std::string folder;
    const std::string png = framedPngFile(folder, "framed@2x.png", Color::rgb(0, 0, 1));
    ASSERT_FALSE(folder.empty());
    const std::vector<std::uint8_t> bytes = framedPng(Color::rgb(0, 0, 1));

    const Image lazy = Image::fromFileDecodedWhenDrawn(png);
    ASSERT_FALSE(lazy.isNull());
    // Its size comes from the header; nothing is decoded yet.
    EXPECT_EQ((Size{20, 20}), lazy.size());
    EXPECT_EQ(2, lazy.scale());
    EXPECT_FALSE(PictureCache::holds(lazy));
    EXPECT_EQ(0u, PictureCache::bytesHeld());
    EXPECT_EQ((Rgba8{0, 0, 255, 255}), drawnMiddle(lazy));
    EXPECT_TRUE(PictureCache::holds(lazy));

    // Pixels broken behind a sound header draw nothing; a missing file or no PNG header still
    // tells at once.
    std::vector<std::uint8_t> broken(bytes.begin(), bytes.begin() + 40);
    const std::string brokenPath = folder + "/broken.png";
    std::ofstream(brokenPath, std::ios::binary).write(reinterpret_cast<const char*>(broken.data()), 40);
    const Image unreadable = Image::fromFileDecodedWhenDrawn(brokenPath);
    ASSERT_FALSE(unreadable.isNull());
    EXPECT_EQ((Rgba8{0, 0, 0, 0}), drawnMiddle(unreadable));
    EXPECT_EQ((Rgba8{0, 0, 0, 0}), unreadable.pixelAt(20, 20));
    EXPECT_TRUE(Image::fromFileDecodedWhenDrawn(folder + "/missing.png").isNull());
    const std::string text = folder + "/text.png";
    std::ofstream(text) << "not a picture";
    EXPECT_TRUE(Image::fromFileDecodedWhenDrawn(text).isNull());
    std::filesystem::remove_all(folder);
}

// A worker decodes a picture that the main thread is about to draw (the launch cover): the picture
// is held then, and drawing it takes those pixels instead of decoding it again.
TEST_F(PictureCacheTest, APictureDecodedAheadOnAnotherThreadIsDrawnFromTheCache)
{
    std::string folder;
    const std::string png = framedPngFile(folder, "cover@2x.png", Color::rgb(1, 0, 0));
    ASSERT_FALSE(folder.empty());

    const Image ahead = Image::fromFileDecodedWhenDrawn(png);
    ASSERT_FALSE(PictureCache::holds(ahead));
    std::thread([&ahead] { PictureCache::decode(ahead); }).join();
    EXPECT_TRUE(PictureCache::holds(ahead));
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), drawnMiddle(ahead));
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());
    // A picture held already, or one with nothing to decode, adds nothing.
    PictureCache::decode(ahead);
    PictureCache::decode(Image());
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());
    std::filesystem::remove_all(folder);
}

// Two threads need the same pixels at once (a worker decoding the launch cover, the first frame
// drawing it): the second waits for the first's making and takes what it made, rather than making
// the pixels again beside it. When the first makes nothing, the second makes them itself.
TEST_F(PictureCacheTest, AFindWaitsForTheSameKeyBeingMadeAndTakesWhatWasMade)
{
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "the first making fails" : "the first making succeeds");
        // A key no picture has.
        const PictureKey key{std::uint64_t(1) << 60 | std::uint64_t(firstFails), 0, 0, 4, 4};
        std::atomic<int> made{0};
        auto make = [&made]() -> cairo_surface_t* {
            ++made;
            return cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
        };
        std::latch started(1), release(1);
        cairo_surface_t* firstGot = nullptr;
        std::thread first([&] {
            SurfaceRef got = picture_cache::find(key, [&]() -> cairo_surface_t* {
                started.count_down();
                release.wait();
                return firstFails ? nullptr : make();
            });
            firstGot = got.get();
        });
        started.wait();
        cairo_surface_t* secondGot = nullptr;
        std::thread second([&] {
            SurfaceRef got = picture_cache::find(key, make);
            secondGot = got.get();
        });
        // The second waits, and makes nothing meanwhile.
        while (picture_cache::waitingForTesting() == 0 && made.load() == 0)
            std::this_thread::yield();
        EXPECT_EQ(made.load(), 0);
        release.count_down();
        first.join();
        second.join();
        EXPECT_EQ(made.load(), 1);
        ASSERT_NE(secondGot, nullptr);
        EXPECT_EQ(secondGot, picture_cache::held(key).get());
        if (!firstFails)
            EXPECT_EQ(secondGot, firstGot);
        EXPECT_EQ(picture_cache::waitingForTesting(), 0);
        picture_cache::forget(key.picture);
    }
}

// Pixels at hand exactly as decoding would make them (the host's copy of the launch picture) are
// kept as the picture's own: drawing the picture takes them and decodes nothing. Only a picture of
// encoded bytes without transparency, not held yet, takes them.
TEST_F(PictureCacheTest, PixelsAtHandAreKeptAsAnOpaquePicturesDecodedPixels)
{
    std::string folder;
    const std::string png = framedPngFile(folder, "cover@2x.png", Color::rgb(1, 0, 0));
    ASSERT_FALSE(folder.empty());
    // The rows written: green all over, where decoding would give a red middle in a white frame.
    auto green = [](int width, int height) {
        return [width, height](std::uint8_t* rows, int stride) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    std::memcpy(rows + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, "\x00\xff\x00\xff",
                                4);
            return true;
        };
    };

    const Image kept = Image::fromFileDecodedWhenDrawn(png);
    ASSERT_TRUE(PictureCache::keepDecoded(kept, green(40, 40)));
    EXPECT_TRUE(PictureCache::holds(kept));
    EXPECT_EQ(kDecodedBytes, PictureCache::bytesHeld());
    EXPECT_EQ((Rgba8{0, 255, 0, 255}), drawnMiddle(kept));
    // Held already: what it holds stays.
    EXPECT_FALSE(PictureCache::keepDecoded(kept, [](std::uint8_t*, int) { return true; }));
    EXPECT_EQ((Rgba8{0, 255, 0, 255}), drawnMiddle(kept));

    // Drawn while its pixels are being kept on another thread: the drawing waits for them, and
    // decodes nothing.
    const Image waited = Image::fromFileDecodedWhenDrawn(png);
    std::latch filling(1), release(1);
    std::thread keeper([&] {
        EXPECT_TRUE(PictureCache::keepDecoded(waited, [&](std::uint8_t* rows, int stride) {
            filling.count_down();
            release.wait();
            return green(40, 40)(rows, stride);
        }));
    });
    filling.wait();
    Rgba8 seen{};
    std::atomic<bool> drew{false};
    std::thread drawer([&] {
        seen = drawnMiddle(waited);
        drew = true;
    });
    while (picture_cache::waitingForTesting() == 0 && !drew)
        std::this_thread::yield();
    EXPECT_FALSE(drew);
    release.count_down();
    keeper.join();
    drawer.join();
    EXPECT_EQ((Rgba8{0, 255, 0, 255}), seen);

    // Rows that could not all be written are not kept: the picture is decoded when drawn.
    const Image failed = Image::fromFileDecodedWhenDrawn(png);
    EXPECT_FALSE(PictureCache::keepDecoded(failed, [](std::uint8_t*, int) { return false; }));
    EXPECT_FALSE(PictureCache::holds(failed));
    EXPECT_EQ((Rgba8{255, 0, 0, 255}), drawnMiddle(failed));

    // A picture with transparency, and pixels that are no picture of encoded bytes, take nothing.
    BitmapContext seeThrough({40, 40}, 1);
    seeThrough.context().fillRect({{0, 0}, {40, 40}}, Color::rgb(0, 0, 1, 0.5));
    ASSERT_TRUE(seeThrough.writePNG(folder + "/see-through@2x.png"));
    const Image transparent = Image::fromFileDecodedWhenDrawn(folder + "/see-through@2x.png");
    ASSERT_FALSE(transparent.isNull());
    EXPECT_FALSE(PictureCache::keepDecoded(transparent, green(40, 40)));
    EXPECT_FALSE(PictureCache::holds(transparent));
    BitmapContext drawn({40, 40}, 1, true);
    EXPECT_FALSE(PictureCache::keepDecoded(drawn.makeImage(), green(40, 40)));
    EXPECT_FALSE(PictureCache::keepDecoded(Image(), green(40, 40)));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gfx
