// The reply path at memory speed: a portal answer of 10 KB to 1 MB, and the largest answer the
// client takes (8 MB, 10,000 rows: reply_byte_limit and reply_row_limit), cut, its entities decoded
// and read (both levels of its doubly encoded msg, nulls as empty texts), measured side by side
// with a plain parse of the same bytes (libxml2 for the SOAP answer, then the JSON reader for the
// reply and for its msg). The reply path grows linearly with the size. Every answer here is
// decoded whole: one the client would refuse (past a limit) would time the refusal, not a decode,
// so a run whose answer is refused gives up with an error instead.
//
// The figure: the 1 MB answer through the reply path beside the plain parse, in alternating
// rounds (a busy machine slows both alike), the median of the rounds' ratios. Goal: at most 0.6.
// (Quick mode reads 10 KB answers only.)

#include "data/DataCenter.h"
#include "data/InputLimits.h"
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
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

// A SOAP answer whose ServerReply holds a doubly encoded msg of about `bytes` bytes: records
// with texts that need entities, one null in ten, XML-escaped as the server sends it. A record
// with a `note` of `noteBytes` bytes is a shop with its description rather than a row of a list
// page.
std::string makeAnswer(std::size_t bytes, std::size_t noteBytes = 2)
{
    std::string longNote;
    while (longNote.size() + 3 <= noteBytes)
        longNote += "茶";
    Value list = Value::array();
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        Value record = Value::object();
        record["id"] = std::to_string(i);
        record["title"] = "西湖龙井 <特级> & Nullarbor a:,b";
        record["pic"] = "http://127.0.0.1/pictures/" + std::to_string(i) + ".jpg";
        record["note"] = i % 10 == 0 ? Value(nullptr) : Value(noteBytes <= 2 ? std::string("ok") : longNote);
        size += record.dump().size();
        list.push_back(std::move(record));
    }
    const std::string text = Value{{"flag", 1}, {"msg", list.dump()}}.dump();
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:doActResponse "
           "xmlns:ns1=\"urn:portal\"><parameters>" +
        escaped + "</parameters></ns1:doActResponse></soap:Body></soap:Envelope>";
}

// The answers by size. kLargest stands for the largest answer the client decodes: as many rows as
// reply_row_limit lets through, each a record of about 750 bytes, under reply_byte_limit.
constexpr std::int64_t kLargest = std::int64_t(8) << 20;
const std::string& answer(std::int64_t bytes)
{
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(bytes);
    if (it == made.end()) {
        std::string a;
        if (bytes == kLargest) {
            const std::size_t rows = input_limits::replyRows();
            // Nine records in ten carry the note; the list ends with the record that passes the
            // size asked for, so it is asked for a few rows short of the limit.
            constexpr std::size_t kNote = 700;
            const std::size_t perRow = 112 + kNote * 9 / 10;
            a = makeAnswer(perRow * (rows - 20), kNote);
        } else {
            a = makeAnswer(std::size_t(bytes));
        }
        it = made.emplace(bytes, std::move(a)).first;
    }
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
    // The rows of the decoded msg; none when the client refused the answer.
    std::optional<std::size_t> run(const std::string& a)
    {
        ServerReply reply = ServerReply::decode(m_centre->replyTextForAnswer(a), m_userInfo, "AppDelegate");
        benchmark::DoNotOptimize(reply.decodedMsg());
        if (!reply.succeeded() || !reply.decodedMsg().is_array())
            return std::nullopt;
        return reply.decodedMsg().size();
    }
    DataCenter& centre() { return *m_centre; }

private:
    RunLoop::ScopedManualMain m_main;
    std::shared_ptr<DataCenter> m_centre = std::make_shared<DataCenter>();
    const Value m_userInfo = Value{{"operate", "gettype"}};
};

// 10 KB to 1 MB and the largest answer decoded when measuring; 10 KB alone in quick mode.
void sizes(benchmark::internal::Benchmark* b)
{
    if (benchsupport::quick()) {
        b->Arg(10 << 10);
        return;
    }
    b->Arg(10 << 10)->Arg(100 << 10)->Arg(1000000)->Arg(kLargest);
}

// The answer of the run's size, after making sure the client decodes it rather than refusing it
// (the label says what it holds); null, and the run given up, when it is refused.
const std::string* decodedAnswer(benchmark::State& state)
{
    const std::string& a = answer(state.range(0));
    ReplyPath path;
    const auto rows = path.run(a);
    if (!rows || a.size() > input_limits::replyBytes()) {
        state.SkipWithError("the client refuses this answer: its run would time a refusal, not a decode");
        return nullptr;
    }
    char label[96];
    std::snprintf(label, sizeof label, "%.2f MB, %zu rows%s", double(a.size()) / (1 << 20), *rows,
                  state.range(0) == kLargest ? ": the largest decoded" : "");
    state.SetLabel(label);
    return &a;
}

void BM_PlainParse(benchmark::State& state)
{
    const std::string* answered = decodedAnswer(state);
    if (!answered)
        return;
    const std::string& a = *answered;
    for (auto _ : state)
        plainParse(a);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_PlainParse)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_ReplyPath(benchmark::State& state)
{
    const std::string* answered = decodedAnswer(state);
    if (!answered)
        return;
    const std::string& a = *answered;
    ReplyPath path;
    for (auto _ : state)
        path.run(a);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_ReplyPath)->Apply(sizes)->Unit(benchmark::kMillisecond);

// The request centre's part alone (cut, entities), without the JSON reader.
void BM_CutAndEntities(benchmark::State& state)
{
    const std::string* answered = decodedAnswer(state);
    if (!answered)
        return;
    const std::string& a = *answered;
    ReplyPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(path.centre().replyTextForAnswer(a).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_CutAndEntities)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Seconds per run of `work` over `runs` runs.
template <typename Work> double secondsPerRun(int runs, Work&& work)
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
    const std::string& a = answer(benchsupport::size<std::int64_t>(1000000, 10 << 10));
    ReplyPath path;
    // The centre's buffer and the reader's working memory are in place, as after any reply.
    if (!path.run(a)) {
        state.SkipWithError("the client refuses the 1 MB answer: the figure would time a refusal");
        return;
    }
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
