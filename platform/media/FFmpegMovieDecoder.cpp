/*
 * Decodes the video of a transport stream held wholly in memory into pictures with times in
 * seconds. A successful open() takes over the bytes and builds the chain FFmpeg reads through:
 * State's read and seek callbacks, the I/O context, the demuxer, then the codec. Each nextFrame()
 * then feeds packets to the codec until one picture comes out, which picture() converts to RGB and
 * times against the first. All of it lives in State, whose close() undoes any stage reached, so a
 * failed open() leaves nothing half built and the decoder can be opened again.
 */
#include "platform/media/FFmpegMovieDecoder.h"

#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

namespace media {
namespace {

// Bytes the demuxer's I/O buffer starts with; FFmpeg may replace that buffer later.
constexpr int kReadBuffer = 32 * 1024;
// Packets read for one picture at most: a segment that yields none within them is damaged.
constexpr int kPacketsPerPicture = 4000;

void logFromFFmpeg(void* context, int level, const char* format, va_list args)
{
    // FFmpeg's levels grow as messages matter less, so this drops everything milder than a warning
    // before any formatting is paid for.
    if (level > AV_LOG_WARNING || !logging::enabled(LogLevel::Debug))
        return;
    char line[512];
    // FFmpeg reads and updates this flag to know whether a line begins; set anew each time, every
    // message gets its prefix.
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    logging::debug("FFmpeg: %@", text);
}

}  // namespace

// The I/O context keeps this object's address for its callbacks, so a State must not move while
// `io` lives.
struct FFmpegMovieDecoder::State {
    std::string bytes;
    std::size_t position = 0;
    long long maxPixels = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    AVRational timeBase{1, 90000};
    // Timestamp of the first picture that carried one, the zero of all times given out; in units
    // of `timeBase`.
    std::int64_t first = AV_NOPTS_VALUE;
    double lastTime = 0;
    // Set once the codec has been told that no more packets come; from then on it is only emptied.
    bool draining = false;

    ~State()
    {
        close();
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // Frees in reverse order of building and resets what belongs to one stream. Every step accepts
    // null, so it works after a partial open() and when called twice. The packet and frame stay,
    // to be reused by the next stream.
    void close()
    {
        sws_freeContext(scale);
        scale = nullptr;
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        // With custom I/O, closing the demuxer leaves this context to its owner. The buffer is
        // freed through `io->buffer`, not the pointer first allocated, because FFmpeg may have
        // exchanged it.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        stream = -1;
        first = AV_NOPTS_VALUE;
        lastTime = 0;
        draining = false;
    }

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<State*>(opaque);
        const std::size_t left = self->bytes.size() - self->position;
        // The end must be reported as an error code, not as 0 bytes. With 40000 bytes held and
        // 32768 asked for each time, the calls give 32768, then 7232, then the end.
        if (left == 0)
            return AVERROR_EOF;
        const std::size_t n = std::min(left, std::size_t(size));
        std::memcpy(buffer, self->bytes.data() + self->position, n);
        self->position += n;
        return int(n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<State*>(opaque);
        const auto size = std::int64_t(self->bytes.size());
        std::int64_t to;
        // The force flag is only a hint and is masked off so that the plain cases match. A size
        // query answers without moving the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = std::int64_t(self->position) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        // The end itself is a valid place, where the next read reports the end. Of 1000 bytes,
        // -188 from the end leads to 812; a refused seek leaves the position as it was.
        if (to < 0 || to > size)
            return AVERROR(EINVAL);
        self->position = std::size_t(to);
        return to;
    }

    bool fail(std::string* error, const std::string& why)
    {
        if (error)
            *error = why;
        close();
        return false;
    }

    std::optional<gfx::MovieFrame> picture()
    {
        const int w = frame->width, h = frame->height;
        // The size may change within a stream; each picture is held to the bound.
        if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > maxPixels)
            return std::nullopt;
        // Reuses the converter while size and format stay the same, else frees it and makes
        // another, so the result must replace the old pointer.
        scale = sws_getCachedContext(scale, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGB32,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale)
            return std::nullopt;
        std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
        std::uint8_t* planes[] = {pixels.data()};
        const int strides[] = {w * 4};
        sws_scale(scale, frame->data, frame->linesize, 0, h, planes, strides);
        // Native-endian 0xAARRGGBB words, opaque: the drawing layer's premultiplied form as it is.
        gfx::MovieFrame out;
        out.picture = gfx::Image::fromPremultipliedPixels(w, h, pixels.data(), strides[0], 1);
        const std::int64_t stamp = frame->best_effort_timestamp;
        // A picture without a timestamp repeats the time of the one before, or 0 if it is the
        // first.
        if (stamp == AV_NOPTS_VALUE) {
            out.time = lastTime;
        } else {
            if (first == AV_NOPTS_VALUE)
                first = stamp;
            // With a time base of 1/90000, a first stamp of 900000 and a present one of 903000
            // give 3000/90000, about 0.033 seconds. A stamp before the first is held at 0.
            out.time = std::max(0.0, double(stamp - first) * av_q2d(timeBase));
        }
        lastTime = out.time;
        return out;
    }
};

FFmpegMovieDecoder::FFmpegMovieDecoder(long long maxPixels) : m_state(std::make_unique<State>())
{
    m_state->maxPixels = maxPixels;
    // The log callback is one for the whole process, so only the first decoder sets it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_callback(logFromFFmpeg); });
}

FFmpegMovieDecoder::~FFmpegMovieDecoder() = default;

bool FFmpegMovieDecoder::open(std::string bytes, std::string* error)
{
    State& s = *m_state;
    // The old stream goes before its bytes are replaced, since its callbacks read from them.
    s.close();
    s.bytes = std::move(bytes);
    s.position = 0;

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBuffer));
    if (!buffer)
        return s.fail(error, "out of memory");
    s.io = avio_alloc_context(buffer, kReadBuffer, 0, &s, &State::read, nullptr, &State::seek);
    if (!s.io) {
        // Until the I/O context exists nothing else owns the buffer, so close() could not free it.
        av_free(buffer);
        return s.fail(error, "out of memory");
    }
    s.format = avformat_alloc_context();
    if (!s.format)
        return s.fail(error, "out of memory");
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only transport streams: the form a live stream's segments take.
    if (avformat_open_input(&s.format, nullptr, av_find_input_format("mpegts"), nullptr) < 0)
        return s.fail(error, "not a transport stream");
    if (avformat_find_stream_info(s.format, nullptr) < 0)
        return s.fail(error, "no stream information");
    const AVCodec* decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder)
        return s.fail(error, "no video this decoder reads");
    // Spares the demuxer the audio and other streams. One discovered later in the data is not
    // marked, so nextFrame() still compares the index.
    for (unsigned i = 0; i < s.format->nb_streams; ++i)
        if (int(i) != s.stream)
            s.format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* parameters = s.format->streams[s.stream]->codecpar;
    // Refuses an oversized or unknown picture size before a codec is set up for it.
    if (parameters->width <= 0 || parameters->height <= 0 ||
        static_cast<long long>(parameters->width) * parameters->height > s.maxPixels)
        return s.fail(error, "pictures too large");
    s.timeBase = s.format->streams[s.stream]->time_base;
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec || avcodec_parameters_to_context(s.codec, parameters) < 0)
        return s.fail(error, "no decoder");
    s.codec->thread_count = 1;
    if (avcodec_open2(s.codec, decoder, nullptr) < 0)
        return s.fail(error, "the decoder does not open");
    return true;
}

std::optional<gfx::MovieFrame> FFmpegMovieDecoder::nextFrame()
{
    State& s = *m_state;
    if (!s.codec)
        return std::nullopt;
    // Asks the codec first, since one packet can yield several pictures, and reads on only when it
    // wants more. Every pass counts towards the limit, packets of other streams included.
    for (int reads = 0; reads < kPacketsPerPicture; ++reads) {
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            auto picture = s.picture();
            av_frame_unref(s.frame);
            return picture;
        }
        // Anything but a request for input ends the decoding: an error, or the codec's end once it
        // is emptied.
        if (received != AVERROR(EAGAIN) || s.draining)
            return std::nullopt;
        if (av_read_frame(s.format, s.packet) < 0) {
            // The segment's end: what the decoder still holds comes out next.
            avcodec_send_packet(s.codec, nullptr);
            s.draining = true;
            continue;
        }
        // A damaged packet is passed over; the decoder finds its feet at the next good one.
        if (s.packet->stream_index == s.stream)
            avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
    }
    return std::nullopt;
}

}  // namespace media
