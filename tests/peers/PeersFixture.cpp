/*
 * Runs a real server inside the test process and talks to it over HTTP. restart() builds the
 * server and a client for its port; call() wraps arguments with envelope(), post() sends them and
 * cuts the reply out of the answer, and decodedMsg() adds the success check and the second JSON
 * decoding. The data folder lives from SetUp() to TearDown(), so it carries state across a
 * restart().
 */
#include "tests/peers/PeersFixture.h"

#include <random>

namespace {

// A single left-to-right pass, so decoded output is not scanned again: "&amp;lt;" becomes "&lt;",
// not "<". The loop's own ++i supplies the last step, hence i += 4 for the five characters of
// "&amp;".
std::string unescapeXml(std::string s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 5, "&amp;") == 0)
            out += '&', i += 4;
        else if (s.compare(i, 4, "&lt;") == 0)
            out += '<', i += 3;
        else if (s.compare(i, 4, "&gt;") == 0)
            out += '>', i += 3;
        else
            out += s[i];
    }
    return out;
}

}  // namespace

void PeersFixture::SetUp()
{
    std::random_device rd;
    m_dataDir = std::filesystem::temp_directory_path() / ("peers-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_dataDir);
    restart();
}

void PeersFixture::TearDown()
{
    m_http.reset();
    m_server.reset();
    // The server is gone before its folder is deleted; the error_code overload keeps a failed
    // deletion from throwing.
    std::error_code ec;
    std::filesystem::remove_all(m_dataDir, ec);
}

void PeersFixture::restart()
{
    m_http.reset();
    // The old server is destroyed before the new one gets the same data folder, so the two never
    // run on it together.
    m_server.reset();
    peers::PeersOptions options;
    options.dataDir = m_dataDir.string();
    options.keycode = "test-keycode-0001";
    options.logRequests = false;
    m_server = std::make_unique<peers::PeersServer>(options);
    int port = m_server->start();
    m_http = std::make_unique<httplib::Client>("127.0.0.1", port);
    m_http->set_read_timeout(20, 0);
}

std::string PeersFixture::envelope(const std::string& operate, const std::string& argsText, const std::string& ns)
{
    auto esc = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out += c;
        }
        return out;
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
           "\t\t<soap:Body>\n\t\t\t<doAct xmlns=\"" +
        ns + "\">\n\t\t\t\t<args>" + esc(argsText) + "</args>\n<operate>" + esc(operate) +
        "</operate>\n\n\t\t\t</doAct>\n\t\t</soap:Body>\n</soap:Envelope>\n";
}

OJson PeersFixture::commonArgs(const OJson& extra, bool version)
{
    OJson args = {{"AccountID", "450"}, {"keycode", "test-keycode-0001"}};
    if (version) {
        args["ver"] = "2.0.2";
        args["os"] = "ios";
    }
    // Extras are written last, so they replace a common key of the same name.
    for (const auto& [k, v] : extra.items())
        args[k] = v;
    return args;
}

PortalAnswer PeersFixture::post(const std::string& body)
{
    PortalAnswer a;
    auto res = m_http->Post("/Interface/www/soap/stdserver.php?wsdl", body, "text/json; charset=utf-8");
    // Without an HTTP answer, status stays 0 and hasParameters false.
    if (!res)
        return a;
    a.status = res->status;
    a.body = res->body;
    auto open = a.body.find("<parameters>");
    auto close = a.body.find("</parameters>");
    if (open != std::string::npos && close != std::string::npos) {
        a.hasParameters = true;
        // 12 is the length of "<parameters>". The markers are sought in the still escaped body, so
        // an escaped "</parameters>" inside a text does not end the cut early.
        a.parameters = unescapeXml(a.body.substr(open + 12, close - open - 12));
        a.reply = OJson::parse(a.parameters, nullptr, false);
    }
    return a;
}

PortalAnswer PeersFixture::call(const std::string& operate, const OJson& args)
{
    return post(envelope(operate, args.dump()));
}

OJson PeersFixture::decodedMsg(const std::string& operate, const OJson& extra)
{
    auto a = call(operate, commonArgs(extra));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.reply.value("flag", -1), 1) << operate << ": " << a.parameters;
    const OJson& msg = a.reply["msg"];
    if (msg.is_string())
        return OJson::parse(msg.get<std::string>(), nullptr, false);
    return msg;
}

OJson PeersFixture::control(const std::string& method, const std::string& path, const std::string& body)
{
    // Methods other than GET and POST go out as DELETE; the body is used for POST alone.
    httplib::Result res = method == "GET" ? m_http->Get(path.c_str())
        : method == "POST"                ? m_http->Post(path.c_str(), body, "application/json")
                                          : m_http->Delete(path.c_str());
    if (!res)
        return OJson();
    return OJson::parse(res->body, nullptr, false);
}

long long PeersFixture::demoUserId()
{
    OJson member = decodedMsg("chklogin", {{"username", "13800138000"}, {"userpass", "demo123456"}});
    return std::stoll(member.value("userId", "0"));
}
