// clipgen FOLDER SEGMENTS SECONDS: makes the sample movie as SEGMENTS files FOLDER/0.ts, 1.ts …,
// each SECONDS long: 25 drawn frames a second of 480 × 270 pixels (a caption over a slowly turning
// colour field, a disc circling it and the running time), encoded as H.264 and put into MPEG
// transport streams the way a live-stream server cuts them: every segment starts with a key frame
// and the timestamps run on from one segment to the next. FOLDER/.clipgen is written last.
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

// The 4:2:0 picture format stores colour at half size both ways (240 × 135), so width and height
// must stay even. kRate sets the time base and the frames per segment together.
constexpr int kWidth = 480, kHeight = 270, kRate = 25;

// The picture at `t` seconds.
void drawFrame(gfx::BitmapContext& bitmap, double t)
{
    // Everything below depends on `t` alone, so a frame looks the same in whichever segment it is
    // drawn.
    auto& gc = bitmap.context();
    // Runs from 0.35 up to 1, which it reaches after 13 seconds, then starts at 0 again; the whole
    // cycle takes 20 seconds.
    const double hue = std::fmod(0.35 + t * 0.05, 1.0);
    // At hue 0.35 and lightness 1.2 this gives red 0.51, green 0.597 and blue 0.3. The largest
    // value possible with these stops is 0.75 × 1.2 = 0.9, so nothing passes 1.
    const auto shade = [&](double lightness) {
        // A warm green turning towards amber, light at the top, darker below.
        const double r = 0.25 + 0.5 * hue, g = 0.55 - 0.15 * hue, b = 0.25;
        return gfx::Color::rgb(r * lightness, g * lightness, b * lightness);
    };
    const std::array stops{gfx::GradientStop{0, shade(1.2)}, gfx::GradientStop{1, shade(0.6)}};
    gc.fillLinearGradient({{0, 0}, {kWidth, kHeight}}, {0, 0}, {0, kHeight}, stops);

    // Half a turn a second, a full circle every two. The path is an ellipse 150 wide and 80 high
    // to each side of the middle, which keeps the disc of radius 22 inside the picture.
    const double angle = t * std::numbers::pi;
    const gfx::Point centre{kWidth / 2 + 150 * std::cos(angle), kHeight / 2 + 80 * std::sin(angle)};
    gc.fillEllipse({{centre.x - 22, centre.y - 22}, {44, 44}}, gfx::Color::white(1, 0.9));

    gfx::TextStyle caption;
    caption.font = gfx::FontSpec::boldSystem(40);
    caption.color = gfx::Color::white(1);
    caption.alignment = gfx::TextAlignment::Center;
    caption.shadow.color = gfx::Color::rgb(0, 0, 0, 0.5);
    caption.shadow.offset = {0, 2};
    gc.drawText("样品视频", {{0, 95}, {kWidth, 50}}, caption);

    char clock[16];
    // Tenths are cut and not rounded: 12.36 seconds reads "0:12.3".
    std::snprintf(clock, sizeof clock, "0:%02d.%d", int(t), int(t * 10) % 10);
    // Copied from the caption for its colour, centring and shadow; only the font changes.
    gfx::TextStyle time = caption;
    time.font = gfx::FontSpec::boldSystem(22);
    gc.drawText(clock, {{0, 160}, {kWidth, 30}}, time);
}

// Thrown by any step that cannot go on; main() prints the text and exits with 1.
struct Failure {
    std::string what;
};

// FFmpeg reports errors as negative numbers and success as zero or more. `what` names the step in
// front of FFmpeg's own reason.
void check(int status, const char* what)
{
    if (status < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, reason, sizeof reason);
        throw Failure{std::string(what) + ": " + reason};
    }
}

// One segment file being written.
class SegmentWriter {
public:
    // The encoder must be open already: the stream takes its parameters from it, and the header is
    // written from those.
    SegmentWriter(const std::filesystem::path& file, const AVCodecContext& encoder)
    {
        check(avformat_alloc_output_context2(&m_out, nullptr, "mpegts", file.c_str()), "mpegts muxer");
        m_stream = avformat_new_stream(m_out, nullptr);
        if (!m_stream)
            throw Failure{"no stream"};
        check(avcodec_parameters_from_context(m_stream->codecpar, &encoder), "stream parameters");
        // Only a wish: writing the header may replace it, and the MPEG-TS muxer counts in 1/90000
        // seconds. write() therefore reads the stream's own time base.
        m_stream->time_base = encoder.time_base;
        check(avio_open(&m_out->pb, file.c_str(), AVIO_FLAG_WRITE), file.c_str());
        check(avformat_write_header(m_out, nullptr), "segment header");
    }
    // Closes the file before freeing the context that holds its handle. No trailer is written
    // here, so a complete segment needs finish() first.
    ~SegmentWriter()
    {
        if (m_out->pb)
            avio_closep(&m_out->pb);
        avformat_free_context(m_out);
    }
    // Changes the packet's times in place: frame 1 at 1/25 second becomes 3600 ticks of 1/90000.
    // Anything that needs the frame number must read it before this call.
    void write(AVPacket* packet, AVRational from)
    {
        av_packet_rescale_ts(packet, from, m_stream->time_base);
        packet->stream_index = m_stream->index;
        check(av_interleaved_write_frame(m_out, packet), "segment packet");
    }
    // Kept out of the destructor because it can throw, which a destructor must not do while
    // another failure is passing through.
    void finish() { check(av_write_trailer(m_out), "segment trailer"); }

private:
    AVFormatContext* m_out = nullptr;
    AVStream* m_stream = nullptr;
};

// One encoder runs through all segments while each segment gets its own writer; that is what lets
// the timestamps continue from file to file.
void makeMovie(const std::filesystem::path& folder, int segments, int seconds)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        throw Failure{"no H.264 encoder in this FFmpeg"};
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Null until it is created, so that the cleanup can run after a failure at any earlier step.
    SwsContext* scale = nullptr;
    // With 4 seconds this is 100 frames. It sets the key frame distance, the loop length and the
    // test for a packet's segment, which must all agree.
    const int perSegment = kRate * seconds;
    try {
        encoder->width = kWidth;
        encoder->height = kHeight;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so a frame's timestamp is simply its number in the movie.
        encoder->time_base = {1, kRate};
        encoder->framerate = {kRate, 1};
        encoder->gop_size = perSegment;
        // B-frames refer to later frames and would hold packets back past the frame just sent.
        encoder->max_b_frames = 0;
        // One thread: the same frames give the same stream on every machine.
        encoder->thread_count = 1;
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
        // No look-ahead: each frame's packet comes out at once, into the segment it belongs to.
        av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
        av_opt_set(encoder->priv_data, "profile", "baseline", 0);
        // Stops x264 from adding key frames where the picture changes sharply, leaving those at
        // segment starts.
        av_opt_set(encoder->priv_data, "x264-params", "scenecut=0", 0);
        check(avcodec_open2(encoder, codec, nullptr), "H.264 encoder");

        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = kWidth;
        frame->height = kHeight;
        // Allocates from the format and size set just above, so these must come first.
        check(av_frame_get_buffer(frame, 0), "frame");
        // Both sizes are equal: this converts colours from RGB to YUV and scales nothing but the
        // colour planes.
        scale = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB32, kWidth, kHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                               nullptr, nullptr, nullptr);
        if (!scale)
            throw Failure{"no colour conversion"};

        std::filesystem::create_directories(folder);
        gfx::BitmapContext bitmap({kWidth, kHeight}, 1, true);
        for (int s = 0; s < segments; ++s) {
            SegmentWriter segment(folder / (std::to_string(s) + ".ts"), *encoder);
            // Takes every packet that is ready. EAGAIN means the encoder wants another frame, EOF
            // that it has been emptied; neither is an error.
            const auto drain = [&] {
                for (;;) {
                    const int got = avcodec_receive_packet(encoder, packet);
                    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                        return;
                    check(got, "encoding");
                    // With 100 frames a segment, timestamp 99 belongs to segment 0 and 100 to
                    // segment 1. The test stands before write(), which rescales the timestamp.
                    if (packet->pts / perSegment != s)
                        throw Failure{"the encoder held a frame back past its segment"};
                    segment.write(packet, encoder->time_base);
                    av_packet_unref(packet);
                }
            };
            for (int i = 0; i < perSegment; ++i) {
                // Frame number in the whole movie: with 100 frames a segment, i = 5 in segment 2
                // is frame 205, drawn for 8.2 seconds.
                const int n = s * perSegment + i;
                bitmap.clear();
                drawFrame(bitmap, double(n) / kRate);
                // The encoder may still hold a reference to the last picture; this gives the frame
                // its own buffer in that case, so the conversion does not write into it.
                check(av_frame_make_writable(frame), "frame");
                const std::uint8_t* source[] = {bitmap.pixelData()};
                const int stride[] = {bitmap.stride()};
                sws_scale(scale, source, stride, 0, kHeight, frame->data, frame->linesize);
                frame->pts = n;
                // Each segment opens with a key frame, so that a player can start on any of them.
                frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                check(avcodec_send_frame(encoder, frame), "encoding");
                drain();
            }
            // A null frame tells the encoder that the input has ended. It takes no more frames
            // after that, so this waits for the last segment.
            if (s == segments - 1) {
                check(avcodec_send_frame(encoder, nullptr), "encoding");
                drain();
            }
            segment.finish();
        }
    } catch (...) {
        // These are C objects without destructors, so they are freed by hand here and again after
        // a normal run. Each of these calls accepts null; the failure is then passed on to main().
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        throw;
    }
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, so words are refused together with zero and
    // negative counts.
    if (argc != 4 || std::atoi(argv[2]) <= 0 || std::atoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: clipgen FOLDER SEGMENTS SECONDS\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const std::filesystem::path folder = argv[1];
    try {
        makeMovie(folder, std::atoi(argv[2]), std::atoi(argv[3]));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "clipgen: %s\n", failure.what.c_str());
        return 1;
    }
    // A failed run has returned above, so this run writes the marker only after every segment is
    // finished.
    std::ofstream(folder / ".clipgen") << argv[2] << " segments of " << argv[3] << " seconds\n";
    return 0;
}
