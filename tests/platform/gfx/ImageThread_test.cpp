#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PictureCache.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

// Pictures arrive on worker threads: decoding, scaling and encoding run there at the same time,
// and the results are shared with the thread that draws them.
TEST(ImageThreadTest, DecodesOnManyThreadsAtOnce)
{
    BitmapContext bitmap({30, 20}, 2);
    bitmap.context().fillRect({{0, 0}, {15, 20}}, Color::rgb(0, 1, 0));
    const std::vector<std::uint8_t> png = bitmap.encodePNG();
    const Image shared = Image::fromData(png, 2);
    ASSERT_FALSE(shared.isNull());
    // A JPEG made here, before the workers start.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 32);
    gdk_pixbuf_fill(pixbuf, 0x00ff00ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr));
    const std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);

    constexpr int kThreads = 4;
    std::vector<Image> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                Image decoded = Image::fromData(png, 2);
                Image photo = Image::fromData(jpeg);
                Image scaled = shared.scaledToSize({15, 10}, 2);
                if (decoded.isNull() || photo.isNull() || scaled.isNull() || decoded.encodePNG().empty())
                    return;
                // Workers may also draw a shared picture (snapshots, thumbnails), caps and all.
                BitmapContext thumb({40, 30}, 2);
                thumb.context().drawImage(shared.withCapInsets({2, 2, 2, 2}), {{0, 0}, {40, 30}});
                if (thumb.pixelAt(2, 2).a != 255)
                    return;
                results[t] = decoded;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (const Image& image : results) {
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ((Rgba8{0, 255, 0, 255}), image.pixelAt(5, 5));
        EXPECT_EQ((Size{30, 20}), image.size());
    }
    // Drawing a picture decoded elsewhere, here.
    BitmapContext target({30, 20}, 2);
    target.context().drawImage(results[0], {{0, 0}, {30, 20}});
    EXPECT_EQ((Rgba8{0, 255, 0, 255}), target.pixelAt(5, 5));
}

// The picture cache lets go of pixels while other threads draw them: a picture in use stays whole
// until its drawing ends, and is decoded again by whoever needs it next.
TEST(ImageThreadTest, DrawsWhileTheCacheLetsGo)
{
    std::vector<Image> pictures;
    for (int i = 0; i < 6; ++i) {
        BitmapContext bitmap({32, 32}, 1);
        bitmap.context().fillRect({{0, 0}, {32, 32}}, Color::rgb(0, 1, 0));
        pictures.push_back(Image::fromData(bitmap.encodePNG()).withCapInsets({4, 4, 4, 4}));
    }
    // Room for about one picture: nearly every draw decodes, and ousts another thread's.
    PictureCache::setByteLimit(32 * 32 * 4 + 100);
    std::vector<int> good(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < good.size(); ++t) {
        threads.emplace_back([&, t] {
            BitmapContext target({48, 48}, 1);
            for (int i = 0; i < 60; ++i) {
                target.context().drawImage(pictures[(t + size_t(i)) % pictures.size()], {{0, 0}, {48, 48}});
                if (target.pixelAt(24, 24) == (Rgba8{0, 255, 0, 255}))
                    ++good[t];
                if (i % 20 == 0)
                    PictureCache::clear();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    PictureCache::setByteLimit(PictureCache::kDefaultByteLimit);
    for (int g : good)
        EXPECT_EQ(60, g);
}

// Text can be measured off the main thread too (a table computing row heights in the background);
// the text engine serialises its use of the font machinery.
TEST(TextThreadTest, MeasuresOnSeveralThreads)
{
    const Size expected = measureText("中文字", FontSpec::system(10));
    std::vector<Size> sizes(3);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < sizes.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                sizes[t] = measureText("中文字", FontSpec::system(10), {25, 100}, LineBreakMode::WordWrap, 0);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ((Size{30, 12}), expected);
    for (const Size& s : sizes)
        EXPECT_EQ((Size{20, 24}), s);
}

// The launch warms sizes up on a worker while the main thread measures: the warm-up gives way
// between sizes and goes on once nobody waits. Neither side may be left waiting for ever (a
// wake-up lost between the two), and what is measured meanwhile is what is measured alone.
TEST(TextThreadTest, AWarmUpBesideMeasuringLetsBothFinish)
{
    for (int round = 0; round < 12; ++round) {
        std::thread warm([round] {
            for (int i = 0; i < 4; ++i)
                TextEngine::shared().warmUp("首页商铺 Shop 0123", FontSpec::system(30 + 4 * round + i));
        });
        for (int i = 0; i < 40; ++i) {
            const std::string text = "中文" + std::to_string(round * 100 + i);
            EXPECT_EQ(measureText(text, FontSpec::system(10)).height, 12) << text;
        }
        warm.join();
    }
}

// Sizes load in the engine's font maps side by side: texts measured on several threads at once,
// each thread at sizes and weights of its own, measure what the face's metrics say they measure
// alone (an ideograph is one em wide, a line 1.2 em tall), whole and wrapped.
TEST(TextThreadTest, SizesMeasuredSideBySideMeasureAsAlone)
{
    constexpr int kThreads = 4, kSizes = 4;
    struct Measured {
        FontSpec font;
        Size whole, wrapped;
    };
    std::vector<std::vector<Measured>> measured(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &measured] {
            for (int i = 0; i < kSizes; ++i) {
                const double size = 50 + t * kSizes + i;
                const FontSpec font = i % 2 ? FontSpec::boldSystem(size) : FontSpec::system(size);
                measured[t].push_back(
                    {font, measureText("中文字", font),
                     measureText("中文字", font, {2 * size + 1, kUnconstrained}, LineBreakMode::WordWrap, 0)});
            }
        });
    for (auto& th : threads)
        th.join();
    for (const auto& thread : measured)
        for (const Measured& m : thread) {
            SCOPED_TRACE(m.font.size);
            EXPECT_EQ((Size{3 * m.font.size, std::ceil(1.2 * m.font.size - 1e-9)}), m.whole);
            EXPECT_EQ((Size{2 * m.font.size, std::ceil(2.4 * m.font.size - 1e-9)}), m.wrapped);
        }
}

}  // namespace
}  // namespace gfx

// fontconfig and pango's FreeType layer are not built with ThreadSanitizer; it reports their own
// internally locked caches as races. Our locking around them is still checked.
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\n"; }
