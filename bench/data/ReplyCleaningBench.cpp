// The request path: 1,000 envelopes built and queued. (The reply path, from
// 10 KB to the largest answer the client decodes, beside a plain parse, is in
// ReplyHandlingBench.cpp.)

#include "data/DataCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FakeTransport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_Build1000Envelopes(benchmark::State& state)
{
    ::setenv("TRADEPORTAL_ROOT_URL", "http://127.0.0.1:8089", 1);
    RunLoop::ScopedManualMain main;
    for (auto _ : state) {
        auto centre = std::make_shared<DataCenter>();
        centre->init(std::make_shared<FakeTransport>());
        Value args = Value{{"AccountID", "450"}, {"keycode", "abcdEFGH12345678"}, {"ver", "2.0.2"},
                           {"os", "ios"},        {"keyword", "龙井 <特级> & 茶"}, {"type", "1"},
                           {"page", "1"}};
        for (int i = 0; i < 1000; ++i)
            centre->sendOperation("searchs", args);
        benchmark::DoNotOptimize(centre->networkQueue()->waitingCount());
    }
}
BENCHMARK(BM_Build1000Envelopes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
