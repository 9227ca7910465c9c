#include "peers/VideoService.h"

#include <regex>
#include <sstream>

namespace peers {

namespace {

constexpr std::size_t kPacket = 188;

// The CRC of MPEG-2 program tables (polynomial 0x04C11DB7, no reflection).
unsigned crc32Mpeg(const std::string& bytes) {
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= unsigned(c) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// One packet carrying a program table section on `pid`, padded with 0xFF.
std::string tablePacket(int pid, int continuity, const std::string& section) {
    std::string p;
    p += char(0x47);
    p += char(0x40 | ((pid >> 8) & 0x1F));  // payload unit start
    p += char(pid & 0xFF);
    p += char(0x10 | (continuity & 0x0F));  // payload only
    p += char(0x00);                        // pointer field
    std::string withCrc = section;
    unsigned crc = crc32Mpeg(section);
    for (int shift = 24; shift >= 0; shift -= 8) withCrc += char((crc >> shift) & 0xFF);
    p += withCrc;
    p.resize(kPacket, char(0xFF));
    return p;
}

std::string section(int tableId, int idExtension, const std::string& body) {
    const int length = int(body.size()) + 5 + 4;  // header after the length field, body, CRC
    std::string s;
    s += char(tableId);
    s += char(0xB0 | ((length >> 8) & 0x0F));
    s += char(length & 0xFF);
    s += char((idExtension >> 8) & 0xFF);
    s += char(idExtension & 0xFF);
    s += char(0xC1);  // version 0, current
    s += char(0x00);
    s += char(0x00);
    s += body;
    return s;
}

}  // namespace

bool VideoService::knows(const std::string& vid) const {
    if (vid.rfind("XMTY", 0) != 0) return false;
    auto item = data_.item(vid.substr(4));
    return item && item->value("youku_vid", "") == vid;
}

std::string VideoService::segment(int index) {
    // Program 1 on PID 0x1000, one H.264 stream on PID 0x100; then empty (null) packets.
    const std::string pat = section(0x00, 1, std::string{0x00, 0x01, char(0xF0), 0x00});
    const std::string pmt = section(0x02, 1, std::string{char(0xE1), 0x00, char(0xF0), 0x00, 0x1B, char(0xE1), 0x00,
                                                         char(0xF0), 0x00});
    std::string ts = tablePacket(0x0000, index, pat) + tablePacket(0x1000, index, pmt);
    for (int i = 0; i < 8; ++i) {
        std::string null(kPacket, char(0xFF));
        null[0] = char(0x47);
        null[1] = char(0x1F);
        null[2] = char(0xFF);
        null[3] = char(0x10);
        ts += null;
    }
    return ts;
}

std::optional<VideoService::Answer> VideoService::get(const std::string& path) const {
    static const std::regex list("^/player/getRealM3U8/vid/([A-Za-z0-9]+)/type/mp4/v\\.m3u8$");
    static const std::regex movie("^/player/movie/([A-Za-z0-9]+)/([0-9])\\.ts$");
    std::smatch m;
    if (std::regex_match(path, m, list) && knows(m[1])) {
        std::ostringstream out;
        out << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" << int(kSegmentSeconds) << "\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int i = 0; i < kSegments; ++i)
            out << "#EXTINF:" << kSegmentSeconds << ".0,\n/player/movie/" << m[1].str() << "/" << i << ".ts\n";
        out << "#EXT-X-ENDLIST\n";
        return Answer{out.str(), "application/vnd.apple.mpegurl"};
    }
    if (std::regex_match(path, m, movie) && knows(m[1])) {
        int index = std::stoi(m[2]);
        if (index < kSegments) return Answer{segment(index), "video/mp2t"};
    }
    return std::nullopt;
}

}  // namespace peers
