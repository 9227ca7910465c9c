// Drawing costs. The busy-screen frame is the figure that matters: a full 320×568 screen at
// scale 2 — navigation bar, ten card rows with a picture, two lines of Chinese title and a price —
// must draw in well under 8 ms (60 frames per second with headroom for layout and the host).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Text.h"

namespace gfx {
namespace {

const std::string kTitle = "广东省深圳市优质电子元器件供应商 批发零售 欢迎来电洽谈合作";

Image makePicture(Color fill, Size points)
{
    BitmapContext bitmap(points, 2);
    bitmap.context().fillRoundedRect({{0, 0}, points}, 6, fill);
    bitmap.context().fillEllipse({{points.width / 4, points.height / 4}, {points.width / 2, points.height / 2}},
                                 Color::white(1, 0.8));
    return bitmap.makeImage();
}

// A text seen for the first time (the cache holds fewer texts than this cycles through).
void BM_MeasureNewLabel(benchmark::State& state)
{
    const FontSpec font = FontSpec::system(15);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i)
        texts.push_back(kTitle + std::to_string(i));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            measureText(texts[i++ % texts.size()], font, {220, 40}, LineBreakMode::TruncateTail, 2));
}
BENCHMARK(BM_MeasureNewLabel);

// The same label measured again by the next layout pass.
void BM_MeasureSameLabel(benchmark::State& state)
{
    const FontSpec font = FontSpec::system(15);
    for (auto _ : state)
        benchmark::DoNotOptimize(measureText(kTitle, font, {220, 40}, LineBreakMode::TruncateTail, 2));
}
BENCHMARK(BM_MeasureSameLabel);

void BM_BusyScreenFrame(benchmark::State& state)
{
    const Image pictures[] = {makePicture(Color::rgb(0.8, 0.3, 0.2), {70, 70}),
                              makePicture(Color::rgb(0.2, 0.5, 0.8), {70, 70})};
    const Image bar = makePicture(Color::rgb(0.85, 0.1, 0.1), {20, 44}).stretchable(8, 0);
    const Image cellFrame = makePicture(Color::white(0.95), {20, 20}).withCapInsets({8, 8, 8, 8});
    BitmapContext screen({320, 568}, 2, true);
    TextStyle title;
    title.font = FontSpec::system(15);
    title.numberOfLines = 2;
    TextStyle price;
    price.font = FontSpec::named("Helvetica-Bold", 13);
    price.color = Color::rgb(243 / 255.0, 0, 0);
    TextStyle barTitle;
    barTitle.font = FontSpec::boldSystem(19);
    barTitle.color = Color::white(1);
    barTitle.alignment = TextAlignment::Center;
    barTitle.shadow = {{0, -1}, 0, Color::white(0, 0.4)};

    for (auto _ : state) {
        screen.clear();
        GraphicsContext& g = screen.context();
        g.fillRect({{0, 0}, {320, 568}}, Color::white(226 / 255.0));
        g.drawImage(bar, Rect{{0, 20}, {320, 44}});
        g.drawText("供应商城市频道", {{60, 31}, {200, 24}}, barTitle);
        for (int row = 0; row < 10; ++row) {
            const double y = 64 + row * 95;
            if (y > 568)
                break;
            g.save();
            g.translate(0, y);
            g.drawImage(cellFrame, Rect{{5, 4}, {310, 87}});
            g.drawImage(pictures[row % 2], Rect{{12, 12}, {70, 70}});
            g.drawText(kTitle, {{90, 12}, {215, 40}}, title);
            g.drawText("¥ 1,280.00 / 件", {{90, 58}, {150, 20}}, price);
            g.fillRect({{0, 94.5}, {320, 0.5}}, Color::white(0.8));
            g.restore();
        }
        benchmark::DoNotOptimize(screen.pixelData());
    }
}
BENCHMARK(BM_BusyScreenFrame)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state)
{
    const std::vector<std::uint8_t> png = makePicture(Color::rgb(0.2, 0.5, 0.8), {70, 70}).encodePNG();
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::fromData(png, 2));
}
BENCHMARK(BM_DecodePng);

}  // namespace
}  // namespace gfx

BENCHMARK_MAIN();
