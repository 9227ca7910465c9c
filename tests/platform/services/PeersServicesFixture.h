#pragma once
// A services test with peers/ on a free loopback port of its own, a data folder
// in the test's application home, the root URL pointing at it, and a libcurl
// transport for the requests.

#include "peers/PeersServer.h"
#include "platform/net/CurlTransport.h"
#include "tests/platform/services/ServicesTestSupport.h"

#include <memory>
#include <optional>
#include <string>

class PeersServicesTest : public ServicesTest {
protected:
    PeersServicesTest()
    {
        peers::PeersOptions options;
        options.dataDir = home.path() + "/peers";
        options.logRequests = false;
        server = std::make_unique<peers::PeersServer>(options);
        server->start();
        rootURL.emplace("TRADEPORTAL_ROOT_URL", server->baseUrl());
    }
    ~PeersServicesTest() override { server->stop(); }

    // What peers/ answers at `path` for the next requests, instead of its own answer.
    void answerWith(const std::string& path, peers::FaultKind kind, const std::string& body = "")
    {
        peers::Fault fault;
        fault.target = path;
        fault.kind = kind;
        fault.status = 200;
        fault.contentType = "application/json; charset=UTF-8";
        fault.body = body;
        server->faults().add(fault);
    }

    std::unique_ptr<peers::PeersServer> server;
    std::optional<ScopedEnv> rootURL;
    ScopedEnv mapService{"TRADEPORTAL_MAP_SERVICE_URL", "/"};
    std::shared_ptr<CurlTransport> transport = std::make_shared<CurlTransport>();
};
