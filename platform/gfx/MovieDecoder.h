#pragma once
// What the movie player asks of a decoder: the pictures of one segment of a stream, one after the
// other. A segment is self-contained (it starts with a key frame), so the player can begin on any
// of them. The application hands the player a way to make decoders
// (MPMoviePlayerController::setDecoderFactory); FFmpeg's is in platform/media. Decoders run on
// the main thread and start no threads of their own.

#include "platform/gfx/Image.h"

#include <optional>
#include <string>

namespace gfx {

struct MovieFrame {
    Image picture;
    double time = 0;  // seconds from the segment's first picture
};

class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;
    // Starts on one segment's bytes. False, with a reason, when they hold no video stream the
    // decoder reads, or one whose pictures are larger than the decoder's bound.
    virtual bool open(std::string bytes, std::string* error) = 0;
    // The segment's next picture in display order; nothing once it has no more.
    virtual std::optional<MovieFrame> nextFrame() = 0;
};

}  // namespace gfx
