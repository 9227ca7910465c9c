#pragma once
// The movie decoder on FFmpeg's libraries: a segment is read from memory as an MPEG transport
// stream (the only container it accepts: the form live streams are cut into), its first video
// stream decoded on the calling thread (no decoding threads) and each picture converted to the
// drawing layer's pixels. FFmpeg's own messages go to the debug log.

#include "platform/gfx/MovieDecoder.h"

#include <memory>

namespace media {

class FFmpegMovieDecoder final : public gfx::MovieDecoder {
public:
    // Pictures of more than `maxPixels` pixels are refused before they are decoded.
    explicit FFmpegMovieDecoder(long long maxPixels);
    ~FFmpegMovieDecoder() override;
    FFmpegMovieDecoder(const FFmpegMovieDecoder&) = delete;
    FFmpegMovieDecoder& operator=(const FFmpegMovieDecoder&) = delete;

    bool open(std::string bytes, std::string* error) override;
    std::optional<gfx::MovieFrame> nextFrame() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace media
