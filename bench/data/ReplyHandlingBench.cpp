// The reply path at memory speed: a portal answer of 10 KB to 10 MB cut, its entities decoded and
// read (both levels of its doubly encoded msg, nulls as empty texts), measured side by side with a
// plain parse of the same bytes (libxml2 for the SOAP answer, then the JSON reader for the reply
// and for its msg). The reply path grows linearly with the size.
//
// The figure: the 1 MB answer through the reply path beside the plain parse, in alternating
// rounds (a busy machine slows both alike), the median of the rounds' ratios. Goal: at most 0.6.
// (Quick mode reads 10 KB answers only.)

#include "data/DataCenter.h"
#include "data/ServerReply.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "bench/BenchSupport.h"
#include "platform/net/FakeTransport.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

// A SOAP answer whose ServerReply holds a doubly encoded msg of about `bytes` bytes: records
// with texts that need entities, one null in ten, XML-escaped as the server sends it.
std::string makeAnswer(std::size_t bytes)
{
    Value list = Value::array();
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        Value record = Value::object();
        record["id"] = std::to_string(i);
        record["title"] = "西湖龙井 <特级> & Nullarbor a:,b";
        record["pic"] = "http://127.0.0.1/pictures/" + std::to_string(i) + ".jpg";
        record["note"] = i % 10 == 0 ? Value(nullptr) : Value("ok");
        size += record.dump().size();
        list.push_back(std::move(record));
    }
    const std::string text = Value{{"flag", 1}, {"msg", list.dump()}}.dump();
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped += c;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:doActResponse "
           "xmlns:ns1=\"urn:portal\"><parameters>" + escaped +
           "</parameters></ns1:doActResponse></soap:Body></soap:Envelope>";
}

const std::string& answer(std::size_t bytes)
{
    static std::map<std::size_t, std::string> made;
    auto it = made.find(bytes);
    if (it == made.end())
        it = made.emplace(bytes, makeAnswer(bytes)).first;
    return it->second;
}

xmlNodePtr findElement(xmlNodePtr node, const char* name)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0)
            return node;
        if (auto found = findElement(node->children, name))
            return found;
    }
    return nullptr;
}

// The baseline: what any client must do with these bytes at least.
void plainParse(const std::string& a)
{
    xmlDocPtr doc = xmlReadMemory(a.data(), int(a.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
    xmlChar* content = xmlNodeGetContent(findElement(xmlDocGetRootElement(doc), "parameters"));
    auto reply = json::read(reinterpret_cast<const char*>(content));
    benchmark::DoNotOptimize(json::read((*reply)["msg"].get_ref<const std::string&>()));
    xmlFree(content);
    xmlFreeDoc(doc);
}

// The client's reply path: the request centre's cut and entities, then the handler's decode of
// both levels.
class ReplyPath {
public:
    ReplyPath()
    {
        logging::setMinimumLevel(LogLevel::Info);
        m_centre->init(std::make_shared<FakeTransport>());
    }
    void run(const std::string& a)
    {
        ServerReply reply = ServerReply::decode(m_centre->replyTextForAnswer(a), m_userInfo, "AppDelegate");
        benchmark::DoNotOptimize(reply.decodedMsg());
    }
    DataCenter& centre() { return *m_centre; }

private:
    RunLoop::ScopedManualMain m_main;
    std::shared_ptr<DataCenter> m_centre = std::make_shared<DataCenter>();
    const Value m_userInfo = Value{{"operate", "gettype"}};
};

// 10 KB to 10 MB when measuring; 10 KB alone in quick mode.
void sizes(benchmark::internal::Benchmark* b)
{
    if (benchsupport::quick())
        b->Arg(10 << 10);
    else
        b->RangeMultiplier(10)->Range(10 << 10, 10 << 20);
}

void BM_PlainParse(benchmark::State& state)
{
    const std::string& a = answer(std::size_t(state.range(0)));
    for (auto _ : state)
        plainParse(a);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_PlainParse)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_ReplyPath(benchmark::State& state)
{
    ReplyPath path;
    const std::string& a = answer(std::size_t(state.range(0)));
    for (auto _ : state)
        path.run(a);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_ReplyPath)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The request centre's part alone (cut, entities), without the JSON reader.
void BM_CutAndEntities(benchmark::State& state)
{
    ReplyPath path;
    const std::string& a = answer(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(path.centre().replyTextForAnswer(a).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_CutAndEntities)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Seconds per run of `work` over `runs` runs.
template <typename Work>
double secondsPerRun(int runs, Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_OneMegabyteReplyBesidePlainParse(benchmark::State& state)
{
    const int rounds = benchsupport::iterations(15);
    const int runsPerRound = benchsupport::size(20, 1);
    const std::string& a = answer(benchsupport::size<std::size_t>(1000000, 10 << 10));
    ReplyPath path;
    path.run(a);  // the centre's buffer and the reader's working memory are in place, as after any reply
    plainParse(a);
    std::vector<double> plain, reply, ratios;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            plain.push_back(secondsPerRun(runsPerRound, [&] { plainParse(a); }));
            reply.push_back(secondsPerRun(runsPerRound, [&] { path.run(a); }));
            ratios.push_back(reply.back() / plain.back());
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["plain_ms"] = median(plain) * 1e3;
    state.counters["reply_ms"] = median(reply) * 1e3;
    state.counters["ratio"] = median(ratios);
    benchsupport::figure("1 MB reply: cut + clean + JSON decode ÷ libxml2 + JSON parse", median(ratios), "×", 0.6);
}
BENCHMARK(BM_OneMegabyteReplyBesidePlainParse)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
