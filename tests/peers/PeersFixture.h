#pragma once
// A peers server on a free loopback port with a fresh data folder, and the client side of the
// portal's wire form written by hand (the server shares no code with the client, and neither do
// these tests).

#include "peers/PeersServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

using OJson = nlohmann::ordered_json;

struct PortalAnswer {
    int status = 0;
    std::string body;  // the whole HTTP body
    bool hasParameters = false;
    std::string parameters;  // the `parameters` element's text, entities decoded
    OJson reply;  // parameters parsed as JSON (discarded when not JSON)
};

class PeersFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void restart();  // same data folder, new server

    static std::string envelope(const std::string& operate, const std::string& argsText,
                                const std::string& ns = "http://127.0.0.1");
    // The common keys a client sends, then `extra`.
    static OJson commonArgs(const OJson& extra = OJson::object(), bool version = true);

    PortalAnswer post(const std::string& body);
    PortalAnswer call(const std::string& operate, const OJson& args);
    // flag 1 expected; msg decoded a second time (JSON text) or as received.
    OJson decodedMsg(const std::string& operate, const OJson& extra = OJson::object());
    OJson control(const std::string& method, const std::string& path, const std::string& body = "");
    long long demoUserId();

    std::filesystem::path m_dataDir;
    std::unique_ptr<peers::PeersServer> m_server;
    std::unique_ptr<httplib::Client> m_http;
};
