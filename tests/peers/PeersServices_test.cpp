// The other services on the same port (pictures, geocoding, directions, public address, pages,
// the video service), and the executable's command line.

#include "tests/peers/PeersFixture.h"

#include "peers/Pictures.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PeersServicesTest : public PeersFixture { };

// The addresses come out of the decoded replies instead of being written here, so a reply that
// names a picture the server can't draw fails the test.
TEST_F(PeersServicesTest, EveryPictureOfTheSampleDataIsServed)
{
    OJson menus = decodedMsg("gettype");
    OJson adverts = decodedMsg("adinfo");
    OJson item = decodedMsg("gqlist", {{"type", "0"}, {"page", "1"}, {"stype", "10101"}})[0];
    std::vector<std::string> urls = {adverts["top"][0]["imageUrl"],
                                     adverts["bottom"][0]["imageUrl"],
                                     menus["news"]["shortcuts"][0]["imageUrl"],
                                     menus["lbs"]["pic"][0]["pic"],
                                     menus["aboutus"]["logoImageUrl"],
                                     menus["supply_demand"]["menus"][0]["sub"][0]["pic"]};
    // imageUrls joins several addresses with commas and only the first is fetched. Without a
    // comma, find gives npos and substr keeps the whole text.
    std::string images = item["imageUrls"];
    urls.push_back(images.substr(0, images.find(',')));
    // The shop is looked up by the id the item carries, so the item must point at a shop that
    // exists.
    OJson shop = decodedMsg("shopinfo", {{"page", "1"}, {"shopid", item["shopid"]}})[0];
    urls.push_back(shop["logoImageUrl"]);
    std::string base = m_server->baseUrl();
    for (const auto& url : urls) {
        // rfind with position 0 can match only at the start, which makes this a prefix check. It
        // has to hold before the base is cut off by its length below.
        ASSERT_EQ(url.rfind(base + "/pictures/", 0), 0u) << url;
        auto res = m_http->Get(url.substr(base.size()).c_str());
        ASSERT_TRUE(res) << url;
        EXPECT_EQ(res->status, 200) << url;
        // The length check comes first because size() - 4 would wrap around for a shorter text and
        // substr would throw.
        bool jpeg = url.size() > 4 && url.substr(url.size() - 4) == ".jpg";
        EXPECT_EQ(res->get_header_value("Content-Type"), jpeg ? "image/jpeg" : "image/png");
        // The body must open with the signature of the type its name promises: three bytes for a
        // JPEG, eight for a PNG.
        EXPECT_EQ(res->body.substr(0, jpeg ? 3 : 8),
                  jpeg ? std::string("\xFF\xD8\xFF") : std::string("\x89PNG\r\n\x1A\n"))
            << url;
        // A second request is answered from the cache with the same bytes.
        EXPECT_EQ(m_http->Get(url.substr(base.size()).c_str())->body, res->body);
    }
    // A logo number that isn't there, a path climbing out of the pictures, the bare folder and an
    // unknown path must all end in a plain 404.
    for (const char* missing :
         {"/pictures/logo/9999.png", "/pictures/../portal.sqlite", "/pictures/", "/nothing-here"}) {
        auto res = m_http->Get(missing);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << missing;
    }
}

TEST_F(PeersServicesTest, PicturesHaveTheSizesTheyAnnounce)
{
    peers::PictureSpec spec{148, 148, "茶叶", 120, false};
    std::string png = peers::Pictures::renderPng(spec);
    // The signature takes 8 bytes, the first chunk's length and type 4 each, then width and height
    // 4 each. So 24 bytes must be there before offsets 16 and 20 are read.
    ASSERT_GT(png.size(), 24u);
    // PNG numbers are big-endian. The casts matter: 148 is stored as 00 00 00 94, and 0x94 as a
    // signed char would be -108, whose sign bits would swamp the other three bytes.
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
            (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 148u);
    EXPECT_EQ(be32(20), 148u);
    // Same size, but another caption and number: the bytes must differ, or the renderer is
    // ignoring what it was asked to draw.
    EXPECT_NE(peers::Pictures::renderPng({148, 148, "茶具", 10, false}), png);
}

TEST_F(PeersServicesTest, GeocodingAnswersLikeThePublicService)
{
    OJson shop = decodedMsg("shopinfo", {{"page", "1"}, {"shopid", "7"}})[0];
    struct Case {
        std::string address;
        std::string status;
        size_t results;
    };
    // A shop's full address finds one place, a street name shared by several finds three, an
    // unknown place finds none, and an empty address is refused with a status of its own. The
    // outcome is read from the JSON status, not from the HTTP one.
    const std::vector<Case> cases = {
        {shop["address"], "OK", 1},      {"杭州市", "OK", 1},        {"中山路", "OK", 3},
        {"火星基地", "ZERO_RESULTS", 0}, {"", "INVALID_REQUEST", 0},
    };
    for (const auto& c : cases) {
        auto res = m_http->Get("/maps/api/geocode/json",
                               httplib::Params{{"address", c.address}, {"sensor", "true"}, {"language", "zh-CN"}},
                               httplib::Headers{});
        ASSERT_TRUE(res);
        OJson j = OJson::parse(res->body);
        EXPECT_EQ(j["status"], c.status) << c.address;
        ASSERT_EQ(j["results"].size(), c.results) << c.address;
        for (const auto& r : j["results"]) {
            EXPECT_TRUE(r["geometry"]["location"]["lat"].is_number());
            EXPECT_TRUE(r["geometry"]["location"]["lng"].is_number());
            EXPECT_TRUE(r["formatted_address"].is_string());
        }
    }
    // Asked again with the address alone, so the answer must not depend on the sensor and language
    // parameters.
    auto exact = OJson::parse(
        m_http->Get("/maps/api/geocode/json", httplib::Params{{"address", shop["address"]}}, httplib::Headers{})->body);
    // The shop record holds its latitude as text while the geocoder answers with a number, hence
    // stod. The tolerance of 1e-5 degrees is about one metre.
    EXPECT_NEAR(exact["results"][0]["geometry"]["location"]["lat"].get<double>(),
                std::stod(shop["latitude"].get<std::string>()), 1e-5);
}

TEST_F(PeersServicesTest, ReverseGeocodingNamesCityAndProvince)
{
    // Gives the long name of the first component that carries the type. A missing component gives
    // an empty string, so the comparison below fails with a readable message.
    auto nameOf = [](const OJson& result, const std::string& type) {
        for (const auto& c : result["address_components"])
            for (const auto& t : c["types"])
                if (t == type)
                    return c["long_name"].get<std::string>();
        return std::string();
    };
    // Hangzhou's West Lake: the nearest sample place is in Hangzhou, Zhejiang.
    auto near = OJson::parse(m_http->Get("/maps/api/geocode/json?latlng=30.2590,120.1300&sensor=true")->body);
    ASSERT_EQ(near["status"], "OK");
    ASSERT_EQ(near["results"].size(), 1u);
    EXPECT_EQ(nameOf(near["results"][0], "locality"), "杭州市");
    EXPECT_EQ(nameOf(near["results"][0], "administrative_area_level_1"), "浙江省");
    // In turn: no number at all, no comma, nothing after the comma, a latitude beyond 90, and a
    // longitude that isn't a number.
    for (const char* bad : {"abc", "30.1", "30.1,", "91,120", "30,x"}) {
        auto j = OJson::parse(
            m_http->Get("/maps/api/geocode/json", httplib::Params{{"latlng", bad}}, httplib::Headers{})->body);
        EXPECT_EQ(j["status"], "INVALID_REQUEST") << bad;
    }
}

// A sample video's stream list names eight two-second segments of the sample movie: transport
// streams, starting on their sync byte. Unknown videos and segments are not found.
TEST_F(PeersServicesTest, TheVideoServiceServesTheSampleMovie)
{
    const std::string base = "/player/getRealM3U8/vid/XMTY10101003/type/mp4/v.m3u8";
    auto list = m_http->Get(base);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    // The whole list is compared as text, so the order of the header lines and each line break
    // count.
    std::string expected = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int n = 0; n < 8; ++n)
        expected += "#EXTINF:2.0,\n/player/movie/XMTY10101003/" + std::to_string(n) + ".ts\n";
    EXPECT_EQ(list->body, expected + "#EXT-X-ENDLIST\n");
    for (int n = 0; n < 8; ++n) {
        auto segment = m_http->Get("/player/movie/XMTY10101003/" + std::to_string(n) + ".ts");
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->status, 200);
        EXPECT_EQ(segment->get_header_value("Content-Type"), "video/mp2t");
        // Must hold before byte 188 is read below.
        ASSERT_GT(segment->body.size(), 10000u);
        // A transport stream is made of 188-byte packets that each begin with 0x47. The size must
        // be a whole number of packets, and bytes 0 and 188 are the starts of the first two.
        EXPECT_EQ(segment->body.size() % 188, 0u);
        EXPECT_EQ(segment->body[0], '\x47');
        EXPECT_EQ(segment->body[188], '\x47');
    }
    // Segments are numbered 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(m_http->Get("/player/movie/XMTY10101003/8.ts")->status, 404);
    EXPECT_EQ(m_http->Get("/player/movie/XMTY10101000/0.ts")->status, 404);  // an item without a video
    EXPECT_EQ(m_http->Get("/player/getRealM3U8/vid/XMTY99/type/mp4/v.m3u8")->status, 404);
}

TEST_F(PeersServicesTest, DirectionsPublicAddressAndPages)
{
    // daddr is the percent-encoded UTF-8 of 西湖, and the page must show it decoded.
    auto directions = m_http->Get("/maps?saddr=30.274100,120.155100&daddr=%E8%A5%BF%E6%B9%96");
    ASSERT_TRUE(directions);
    EXPECT_EQ(directions->status, 200);
    EXPECT_NE(directions->body.find("西湖"), std::string::npos);
    auto ip = m_http->Get("/ip");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->body, "203.0.113.7");
    EXPECT_EQ(m_http->Get("/pages/advert-top-1.html")->status, 200);
    EXPECT_EQ(m_http->Get("/pages/missing.html")->status, 404);
    // The plain answer has to be checked before this fault is set, because the fault replaces the
    // body of the same path with HTML while the status stays 200.
    OJson f = {{"target", "/ip"}, {"kind", "html"}, {"status", 200}};
    control("POST", "/_peers/faults", f.dump());
    EXPECT_NE(m_http->Get("/ip")->body.find("html"), std::string::npos);
}

TEST_F(PeersServicesTest, ExecutablePrintsItsPortFirstAndServesUntilTerminated)
{
    // Everything the child needs is made before fork: after it, only exec-safe calls.
    std::string data = (m_dataDir / "exe").string();
    // The pipe carries the child's standard output to the test, which learns the port from it.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's standard output becomes the pipe's write end. Both original descriptors can
        // then be closed, since the duplicate stays open across exec.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Port 0 lets the system choose a free port, so tests running side by side don't collide.
        execl(PEERS_EXECUTABLE, PEERS_EXECUTABLE, "--port", "0", "--data", data.c_str(), "--quiet", "--keycode",
              "exe-keycode", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
        // from the test process. The parent then reads end of file and fails on the empty first
        // line.
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop would never see end of file if the
    // child died without printing a line.
    close(out[1]);
    // The child ends with the test, whichever check fails first: left running, it would hold the
    // test's output open and ctest would wait for it until its own time-out.
    bool reaped = false;
    struct Reaper {
        pid_t pid;
        // A reference, so setting the local flag after the normal waitpid disarms the destructor.
        // Signalling a pid already waited for could hit an unrelated process that was given the
        // same number.
        bool& reaped;
        ~Reaper()
        {
            if (!reaped) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid, reaped};
    std::string first;
    char ch;
    // Reads byte by byte to stop exactly at the newline. End of file or an error also ends the
    // loop.
    while (read(out[0], &ch, 1) == 1 && ch != '\n')
        first += ch;
    close(out[0]);
    ASSERT_FALSE(first.empty());
    int port = std::stoi(first);
    // stoi ignores what follows the digits, so "8080 ready" would pass as 8080. Turning the number
    // back into text catches that.
    EXPECT_EQ(first, std::to_string(port));  // just the number
    httplib::Client c("127.0.0.1", port);
    // A server just started under a sanitizer, beside other tests, can take longer than the
    // client's usual five seconds to answer its first request.
    c.set_read_timeout(20, 0);
    auto health = c.Get("/_peers/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // The keycode must be the one given on the command line, which shows that the option reached
    // the server.
    OJson args = {{"AccountID", "450"}, {"keycode", "exe-keycode"}};
    auto res = c.Post("/Interface/www/soap/stdserver.php?wsdl", envelope("gettype", args.dump()), "text/json");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("{\"flag\":1"), std::string::npos);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped = true;
    // SIGTERM must lead to an orderly exit with code 0. A process killed by the signal itself
    // would not count as exited.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
