// One frame of a scrolling list: move the content, lay out (cells leave, are reused and
// configured for the rows coming in), and hit-test the finger. A 1,000-row table of
// subtitle cells is scrolled through from top to bottom, eight points a frame (a brisk
// fling at 60 frames a second); the reported time is per frame. Goal: well under a
// millisecond per frame.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 1000; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("supplyCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "supplyCell");
            cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        }
        cell->textLabel()->setText("供应 西湖龙井 " + std::to_string(p.row));
        cell->detailTextLabel()->setText("杭州 · 2026-12-14");
        cell->setTag(int(p.row));
        return cell;
    }
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath& p) override
    {
        return p.row % 3 == 0 ? 80 : 61;
    }
};

void BM_TableScrollFrame(benchmark::State& state)
{
    RunLoop::ScopedManualMain loop;
    auto window = alloc<UIWindow>();
    window->initWithFrame(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto table = alloc<UITableView>();
    table->initWithFrame_style(CGRectMake(0, 64, 320, 416), UITableViewStyle::Plain);
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();

    const double end = table->maximumContentOffset().y;
    double y = 0;
    long frames = 0, hits = 0;
    for (auto _ : state) {
        y += 8;
        if (y > end)
            y = 0;  // scrolled through: start over at the top
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
        auto hit = window->hitTest_withEvent({160, 300}, nullptr);
        hits += hit != nullptr;
        benchmark::DoNotOptimize(hit);
        ++frames;
    }
    state.counters["frames_per_scroll_through"] = end / 8;
    state.counters["hit_rate"] = frames ? double(hits) / double(frames) : 0;
    UIApplication::sharedApplication()->resetForTesting();
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMicrosecond);

// The first screenful: reload and configure the visible cells from nothing.
void BM_TableReload(benchmark::State& state)
{
    RunLoop::ScopedManualMain loop;
    auto table = alloc<UITableView>();
    table->initWithFrame_style(CGRectMake(0, 0, 320, 416), UITableViewStyle::Plain);
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    for (auto _ : state) {
        table->reloadData();
        table->layoutIfNeeded();
        benchmark::DoNotOptimize(table->contentSize());
    }
}
BENCHMARK(BM_TableReload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
