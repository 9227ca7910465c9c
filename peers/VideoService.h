#pragma once
// The video site's stream-address service: for a video identifier of the sample data it answers
//   GET /player/getRealM3U8/vid/<vid>/type/mp4/v.m3u8   the stream list (an M3U8 playlist)
//   GET /player/movie/<vid>/<n>.ts                       one segment of the movie (MPEG-TS)
// The list names three ten-second segments; each segment is a small, well-formed transport stream
// (program tables and empty packets), enough for a player to open it. An unknown identifier or
// segment is not found.

#include "peers/SampleData.h"

#include <optional>
#include <string>

namespace peers {

class VideoService {
public:
    explicit VideoService(const SampleData& data) : data_(data) {}

    struct Answer {
        std::string body;
        std::string contentType;
    };
    // The answer for a path under /player/, or nothing (not found).
    std::optional<Answer> get(const std::string& path) const;

    static constexpr int kSegments = 3;
    static constexpr double kSegmentSeconds = 10;

    // The sample video identifier of an item ("XMTY" + its id) is known when the item has a video.
    bool knows(const std::string& vid) const;
    static std::string segment(int index);

private:
    const SampleData& data_;
};

}  // namespace peers
