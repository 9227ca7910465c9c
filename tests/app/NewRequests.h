#pragma once
// The requests peers/ received for one operation since the last look at that operation, for tests
// that check what each step of a person's walk sent ("/ip": the public address look-ups), and
// one text argument of a request as the server read it.
#include "peers/PeersServer.h"

#include <map>
#include <string>
#include <vector>

class NewRequests {
public:
    std::vector<peers::RecordedRequest> since(peers::PeersServer& server, const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        long long& seen = m_seen[operate];
        for (auto& r : server.requests().since(seen)) {
            if (r.operate == operate || (operate == "/ip" && r.path == "/ip")) {
                seen = r.seq;
                out.push_back(r);
            }
        }
        return out;
    }
    // The argument's text, or "<missing>" where the request has no such text argument.
    static std::string arg(const peers::RecordedRequest& r, const char* key)
    {
        return r.args.is_object() && r.args.contains(key) && r.args[key].is_string() ? r.args[key].get<std::string>()
                                                                                     : "<missing>";
    }

private:
    std::map<std::string, long long> m_seen;
};
