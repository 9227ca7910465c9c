#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"

namespace gfx {
namespace {

// Pictures arrive on worker threads: decoding, scaling and encoding run there at the same time,
// and the results are shared with the thread that draws them.
TEST(ImageThreadTest, DecodesOnManyThreadsAtOnce) {
  BitmapContext bitmap({30, 20}, 2);
  bitmap.context().fillRect({{0, 0}, {15, 20}}, Color::rgb(0, 1, 0));
  const std::vector<std::uint8_t> png = bitmap.encodePNG();
  const Image shared = Image::fromData(png, 2);
  ASSERT_FALSE(shared.isNull());

  constexpr int kThreads = 4;
  std::vector<Image> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        Image decoded = Image::fromData(png, 2);
        Image scaled = shared.scaledToSize({15, 10}, 2);
        if (decoded.isNull() || scaled.isNull() || decoded.encodePNG().empty()) return;
        results[t] = decoded;
      }
    });
  }
  for (auto& th : threads) th.join();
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

}  // namespace
}  // namespace gfx
