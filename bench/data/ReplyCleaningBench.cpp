// The reply path of every screen: a "gettype"-sized answer (1 MB, 10,000
// nulls, entities) cut, cleaned and decoded; and the request path: 1,000
// envelopes built and queued. Goal: the cleaning linear in size, under 20 ms
// for the 1 MB answer.

#include "data/DataCenter.h"
#include "data/ServerReply.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FakeTransport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A SOAP answer whose ServerReply holds a doubly encoded msg of about `bytes`
// bytes with `nulls` null values, XML-escaped as the server sends it.
std::string makeAnswer(std::size_t bytes, int nulls)
{
    Value list = Value::array();
    std::size_t size = 0;
    int made = 0;
    for (int i = 0; size < bytes; ++i) {
        Value record = Value::object();
        record["id"] = std::to_string(i);
        record["title"] = "西湖龙井 <特级> & Nullarbor a:,b";
        record["pic"] = "http://127.0.0.1/pictures/" + std::to_string(i) + ".jpg";
        record["note"] = made < nulls ? Value(nullptr) : Value("ok");
        if (made < nulls)
            ++made;
        size += record.dump().size();
        list.push_back(std::move(record));
    }
    Value reply = Value::object();
    reply["flag"] = 1;
    reply["msg"] = list.dump();
    std::string text = reply.dump(-1, ' ', false);
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped += c;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:doActResponse>"
           "<parameters xsi:type=\"xsd:string\">" + escaped +
           "</parameters></ns1:doActResponse></soap:Body></soap:Envelope>";
}

const std::string& answer()
{
    static const std::string a = makeAnswer(1 << 20, 10000);
    return a;
}

void BM_CutAndClean1MB(benchmark::State& state)
{
    RunLoop::ScopedManualMain main;
    auto centre = std::make_shared<DataCenter>();
    centre->init(std::make_shared<FakeTransport>());
    const std::string& a = answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(centre->replyTextForAnswer(a));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_CutAndClean1MB)->Unit(benchmark::kMillisecond);

void BM_CutCleanAndDecode1MB(benchmark::State& state)
{
    RunLoop::ScopedManualMain main;
    auto centre = std::make_shared<DataCenter>();
    centre->init(std::make_shared<FakeTransport>());
    const std::string& a = answer();
    const Value userInfo = Value{{"operate", "gettype"}};
    for (auto _ : state) {
        ServerReply reply = ServerReply::decode(centre->replyTextForAnswer(a), userInfo, "AppDelegate");
        benchmark::DoNotOptimize(reply.decodedMsg());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_CutCleanAndDecode1MB)->Unit(benchmark::kMillisecond);

void BM_Build1000Envelopes(benchmark::State& state)
{
    ::setenv("TRADEPORTAL_ROOT_URL", "http://127.0.0.1:8089", 1);
    RunLoop::ScopedManualMain main;
    for (auto _ : state) {
        auto centre = std::make_shared<DataCenter>();
        centre->init(std::make_shared<FakeTransport>());
        Value args = Value{{"AccountID", "450"}, {"keycode", "abcdEFGH12345678"}, {"ver", "2.0.2"}, {"os", "ios"},
                           {"keyword", "龙井 <特级> & 茶"}, {"type", "1"}, {"page", "1"}};
        for (int i = 0; i < 1000; ++i)
            centre->sendOperation("searchs", args);
        benchmark::DoNotOptimize(centre->networkQueue()->waitingCount());
    }
}
BENCHMARK(BM_Build1000Envelopes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
