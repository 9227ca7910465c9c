#pragma once
// The record of every request the peers received, in arrival order, for tests to assert on what
// the client really sent.

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace peers {

struct RecordedRequest {
    long long seq = 0;
    std::string time;  // local time "yyyy-MM-dd HH:mm:ss.mmm" of arrival
    std::string service;  // "portal", "pictures", "geocode", "directions", "ip", "other"
    std::string method;
    std::string path;  // without the query
    std::string target;  // as sent, query included
    nlohmann::ordered_json query;  // decoded query parameters (last value of each name)
    nlohmann::ordered_json headers;  // name → value (repeated names joined with ", ")
    std::string body;  // raw body
    int onConnection = 1;  // this request's place on its connection: 1 on a new one, more on a kept-alive one
    std::string action;  // the SOAP body element's name (portal only)
    std::string operate;  // portal only
    std::string argsText;  // the `args` element's text (portal only)
    nlohmann::ordered_json args;  // parsed `args`, null when it was not JSON (portal only)
};

nlohmann::ordered_json toJson(const RecordedRequest& r);

class RequestLog {
public:
    long long add(RecordedRequest r);  // assigns and returns the sequence number (from 1)
    std::vector<RecordedRequest> since(long long seq) const;  // records with a number above seq
    nlohmann::ordered_json sinceJson(long long seq) const;
    void clear();  // forgets the records; numbering goes on

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_records;
    long long nextSeq_ = 1;
};

}  // namespace peers
