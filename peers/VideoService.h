#pragma once
// The video site's stream-address service: for a video identifier of the sample data it answers
//   GET /player/getRealM3U8/vid/<vid>/type/mp4/v.m3u8   the stream list (an M3U8 playlist)
//   GET /player/movie/<vid>/<n>.ts                       one segment of the movie (MPEG-TS)
// Every video plays the same short sample movie: eight two-second segments of H.264 that
// tools/clipgen makes at build time (drawn pictures: a caption, a circling disc and the running
// time). peers/ reads them from the build's peers/movie folder on each request; without them a
// segment is not found. An unknown identifier or segment is not found.

#include "peers/SampleData.h"

#include <optional>
#include <string>

namespace peers {

class VideoService {
public:
    explicit VideoService(const SampleData& data) : m_data(data) { }

    struct Answer {
        std::string body;
        std::string contentType;
    };
    // The answer for a path under /player/, or nothing (not found).
    std::optional<Answer> get(const std::string& path) const;

    static constexpr int kSegments = 8;
    static constexpr double kSegmentSeconds = 2;

    // The sample video identifier of an item ("XMTY" + its id) is known when the item has a video.
    bool knows(const std::string& vid) const;
    // Segment `index` of the sample movie; nothing when the movie was not made.
    static std::optional<std::string> segment(int index);

private:
    const SampleData& m_data;
};

}  // namespace peers
