#pragma once
// Faults a test chooses per operation or path: what the next matching requests get instead of
// (or after a delay before) the normal answer.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peers {

enum class FaultKind {
    Normal,  // answer normally (with `delayMs` first, this is the "delay" fault)
    Stall,  // hold the connection until released, the server stops, or `delayMs` passes
    SoapFault,  // status 500 with a soap:Fault
    Empty,  // status 200 (or `status`) with an empty body
    NoMarkers,  // a SOAP answer without the `parameters` element
    Flag0,  // ServerReply flag 0 with `msg` (and `info` when given)
    BadJson,  // msg (or a JSON service's whole body) that is not JSON
    WrongType,  // msg of the wrong JSON type for the operation
    Drop,  // close the connection without any answer
    DropAfter,  // a portal operation is done, then the connection closes without an answer
                // (elsewhere the same as Drop): a server or connection that fails between
                // doing the work and answering, which a client cannot tell from Drop
    DropKept,  // close the connection without any answer when the request came on a kept-alive
               // connection (one that carried an earlier request), as a server does that closes
               // an idle connection just as a request arrives; a request on a new connection is
               // answered normally and does not use the fault up
    Html,  // an HTML error page with `status` (default 500)
    NotImage,  // status 200 with an image content type and bytes that are no image
    Reply,  // exactly `status`, `contentType` and `body`
};

struct Fault {
    int id = 0;
    std::string target;  // operation name, or a path ("/ip"); a path ending in "*" is a prefix
    FaultKind kind = FaultKind::Normal;
    int delayMs = 0;  // waited before the fault acts (for Stall: the longest hold, 0 = no limit)
    int times = 0;  // how many matching requests it acts on; 0 = until cleared
    nlohmann::json when;  // object: args entries a request must hold to match (compared as text)
    std::string msg;
    std::string info;
    int status = 0;
    std::string contentType;
    std::string body;
};

std::optional<FaultKind> faultKindFromName(const std::string& name);
const char* faultKindName(FaultKind kind);

// Reads {"target", "kind", "ms", "times", "when", "msg", "info", "status", "content_type", "body"};
// returns an error text on a bad description.
std::optional<Fault> faultFromJson(const nlohmann::json& j, std::string& error);
nlohmann::json faultToJson(const Fault& fault);

// Reads the command-line form TARGET=KIND[:MS], e.g. "gettype=flag0", "/ip=delay:300".
std::optional<Fault> faultFromSpec(const std::string& spec, std::string& error);

class FaultTable {
public:
    int add(Fault fault);
    void clear();
    nlohmann::json list() const;

    // The fault for a request to `operate` (empty for non-portal requests) at `path` with `args`;
    // consumes one use of a counted fault. The latest added fault wins. `keptConnection`: the
    // request came on a connection that carried an earlier one (drop_kept acts on those only).
    std::optional<Fault> take(const std::string& operate, const std::string& path, const nlohmann::ordered_json& args,
                              bool keptConnection = false);

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    int m_nextId = 1;
};

}  // namespace peers
