/*
 * Answers a request path by matching it against two patterns, checking the identifier in the
 * sample data, then building a playlist or reading a segment file. The playlist hands out the
 * segment addresses that the second pattern must accept, so the two change together. Nothing is
 * cached between calls.
 */
#include "peers/VideoService.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace peers {

bool VideoService::knows(const std::string& vid) const
{
    if (vid.rfind("XMTY", 0) != 0)
        return false;
    // "XMTY" is cut off to get the item id: "XMTYab12" looks up "ab12".
    auto item = m_data.item(vid.substr(4));
    return item && item->value("youku_vid", "") == vid;
}

std::optional<std::string> VideoService::segment(int index)
{
#ifdef TP_PEERS_MOVIE_DIR
    std::ifstream in(std::string(TP_PEERS_MOVIE_DIR) + "/" + std::to_string(index) + ".ts", std::ios::binary);
    if (in)
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#else
    (void)index;
#endif
    return std::nullopt;
}

std::optional<VideoService::Answer> VideoService::get(const std::string& path) const
{
    static const std::regex list("^/player/getRealM3U8/vid/([A-Za-z0-9]+)/type/mp4/v\\.m3u8$");
    // One digit also matches 8 and 9, which the kSegments check below turns away; more than ten
    // segments would need a wider pattern.
    static const std::regex movie("^/player/movie/([A-Za-z0-9]+)/([0-9])\\.ts$");
    std::smatch m;
    if (std::regex_match(path, m, list) && knows(m[1])) {
        std::ostringstream out;
        out << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" << int(kSegmentSeconds)
            << "\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int i = 0; i < kSegments; ++i)
            out << "#EXTINF:" << kSegmentSeconds << ".0,\n/player/movie/" << m[1].str() << "/" << i << ".ts\n";
        out << "#EXT-X-ENDLIST\n";
        return Answer{out.str(), "application/vnd.apple.mpegurl"};
    }
    if (std::regex_match(path, m, movie) && knows(m[1])) {
        int index = std::stoi(m[2]);
        if (index < kSegments)
            if (auto bytes = segment(index))
                return Answer{std::move(*bytes), "video/mp2t"};
    }
    return std::nullopt;
}

}  // namespace peers
