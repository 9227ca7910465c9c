// The reply path at memory speed: a portal answer of 10 KB to 10 MB cut, cleaned and decoded
// (both levels of its doubly encoded msg), measured side by side with a plain parse of the same
// bytes (libxml2 for the SOAP answer, then the JSON reader for the reply and for its msg). The
// reply path should cost little more than the plain parse and grow linearly with the size; the
// goal for 1 MB is under 8 ms on a loaded machine.

#include "data/DataCenter.h"
#include "data/ServerReply.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FakeTransport.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>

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
void BM_PlainParse(benchmark::State& state)
{
    const std::string& a = answer(std::size_t(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(a.data(), int(a.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
        xmlChar* content = xmlNodeGetContent(findElement(xmlDocGetRootElement(doc), "parameters"));
        auto reply = json::read(reinterpret_cast<const char*>(content));
        benchmark::DoNotOptimize(json::read((*reply)["msg"].get_ref<const std::string&>()));
        xmlFree(content);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_PlainParse)->RangeMultiplier(10)->Range(10 << 10, 10 << 20)->Unit(benchmark::kMillisecond);

// The client's reply path: cut, entities, nulls blanked at both levels, decoded at both levels.
void BM_ReplyPath(benchmark::State& state)
{
    logging::setMinimumLevel(LogLevel::Info);
    RunLoop::ScopedManualMain main;
    auto centre = std::make_shared<DataCenter>();
    centre->init(std::make_shared<FakeTransport>());
    const std::string& a = answer(std::size_t(state.range(0)));
    const Value userInfo = Value{{"operate", "gettype"}};
    for (auto _ : state) {
        ServerReply reply = ServerReply::decode(centre->replyTextForAnswer(a), userInfo, "AppDelegate");
        benchmark::DoNotOptimize(reply.decodedMsg());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_ReplyPath)->RangeMultiplier(10)->Range(10 << 10, 10 << 20)->Unit(benchmark::kMillisecond);

// The text work alone (cut, entities, nulls), without the JSON reader.
void BM_CutAndClean(benchmark::State& state)
{
    logging::setMinimumLevel(LogLevel::Info);
    RunLoop::ScopedManualMain main;
    auto centre = std::make_shared<DataCenter>();
    centre->init(std::make_shared<FakeTransport>());
    const std::string& a = answer(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(centre->replyTextForAnswer(a).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}
BENCHMARK(BM_CutAndClean)->RangeMultiplier(10)->Range(10 << 10, 10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
