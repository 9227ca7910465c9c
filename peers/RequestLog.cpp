/*
 * Collects requests in a mutex-guarded vector and hands them out as copies or as ordered JSON. A
 * caller keeps the last number it has seen and passes it back to get what arrived since.
 */
#include "peers/RequestLog.h"

namespace peers {

// Texts may hold bytes that are not UTF-8; whoever writes the JSON out uses the replacing error
// handler of nlohmann-json.
nlohmann::ordered_json toJson(const RecordedRequest& r)
{
    nlohmann::ordered_json j = {{"seq", r.seq},         {"time", r.time},
                                {"service", r.service}, {"method", r.method},
                                {"path", r.path},       {"target", r.target},
                                {"query", r.query},     {"headers", r.headers},
                                {"body", r.body},       {"on_connection", r.onConnection}};
    if (r.service == "portal") {
        j["action"] = r.action;
        j["operate"] = r.operate;
        j["args_text"] = r.argsText;
        j["args"] = r.args;
    }
    return j;
}

long long RequestLog::add(RecordedRequest r)
{
    std::lock_guard lock(m_mutex);
    // Numbered under the lock, so the order of the vector and of the numbers agree.
    r.seq = nextSeq_++;
    m_records.push_back(std::move(r));
    return m_records.back().seq;
}

std::vector<RecordedRequest> RequestLog::since(long long seq) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : m_records)
        if (r.seq > seq)
            out.push_back(r);
    return out;
}

nlohmann::ordered_json RequestLog::sinceJson(long long seq) const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // since() takes the mutex itself and returns copies, so it must not be held here: std::mutex
    // is not recursive. The JSON is built with the lock released.
    for (const auto& r : since(seq))
        out.push_back(toJson(r));
    return out;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

}  // namespace peers
