// FFmpeg, loaded when the first movie is decoded. The client links none of FFmpeg's libraries:
// they bring some seventy more (every codec, muxer and network library FFmpeg was built with), whose
// loading and relocating every launch would pay for, though most runs never play a movie. Each
// FFmpeg function the decoder uses is defined here, under FFmpeg's own declaration, and hands the
// call to the library's function; without the library it fails as FFmpeg fails on a stream it
// cannot read (an error code or no object), and the player shows its error.
#include "platform/foundation/LateBoundLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <string>

namespace {

#define TP_STRINGIFY2(x) #x
#define TP_STRINGIFY(x) TP_STRINGIFY2(x)

// The libraries the headers belong to, by their major version: another major version has
// another interface.
constexpr const char* kLibraries[] = {
    "libavutil.so." TP_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." TP_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." TP_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." TP_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

struct Libraries {
    Libraries()
    {
        // Never closed: FFmpeg keeps tables and a log callback of its own until the process ends.
        for (std::size_t i = 0; i < std::size(kLibraries); ++i)
            handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
    }
    void* handles[std::size(kLibraries)] = {};
};

void* lookUp(const char* name)
{
    static const Libraries loaded;
    for (void* handle : loaded.handles)
        if (handle)
            if (void* found = dlsym(handle, name))
                return found;
    return nullptr;
}

}  // namespace

// A function of FFmpeg with a result, and what it answers without the library; one without a result.
#define TP_FFMPEG_FORWARD(result, name, parameters, arguments, failed)                                                 \
    TP_LATE_BOUND(lookUp, result, name, parameters, arguments, failed)
#define TP_FFMPEG_FORWARD_VOID(name, parameters, arguments) TP_LATE_BOUND_VOID(lookUp, name, parameters, arguments)

// libavutil
TP_FFMPEG_FORWARD(AVFrame*, av_frame_alloc, (void), (), nullptr)
TP_FFMPEG_FORWARD_VOID(av_frame_free, (AVFrame * *frame), (frame))
TP_FFMPEG_FORWARD_VOID(av_frame_unref, (AVFrame * frame), (frame))
TP_FFMPEG_FORWARD(void*, av_malloc, (size_t size), (size), nullptr)
TP_FFMPEG_FORWARD_VOID(av_free, (void* ptr), (ptr))
TP_FFMPEG_FORWARD_VOID(av_freep, (void* ptr), (ptr))
TP_FFMPEG_FORWARD(int, av_log_format_line2,
                  (void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size, int* print_prefix),
                  (ptr, level, fmt, vl, line, line_size, print_prefix), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD_VOID(av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback))

// libavcodec
TP_FFMPEG_FORWARD(AVPacket*, av_packet_alloc, (void), (), nullptr)
TP_FFMPEG_FORWARD_VOID(av_packet_free, (AVPacket * *pkt), (pkt))
TP_FFMPEG_FORWARD_VOID(av_packet_unref, (AVPacket * pkt), (pkt))
TP_FFMPEG_FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec), nullptr)
TP_FFMPEG_FORWARD_VOID(avcodec_free_context, (AVCodecContext * *avctx), (avctx))
TP_FFMPEG_FORWARD(int, avcodec_open2, (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
                  (avctx, codec, options), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters* par),
                  (codec, par), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt), (avctx, avpkt),
                  AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame), (avctx, frame), AVERROR(ENOSYS))

// libavformat
TP_FFMPEG_FORWARD(AVFormatContext*, avformat_alloc_context, (void), (), nullptr)
TP_FFMPEG_FORWARD(int, avformat_open_input,
                  (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
                  (ps, url, fmt, options), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options), (ic, options),
                  AVERROR(ENOSYS))
TP_FFMPEG_FORWARD_VOID(avformat_close_input, (AVFormatContext * *s), (s))
TP_FFMPEG_FORWARD(const AVInputFormat*, av_find_input_format, (const char* short_name), (short_name), nullptr)
TP_FFMPEG_FORWARD(int, av_find_best_stream,
                  (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                   const AVCodec** decoder_ret, int flags),
                  (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD(AVIOContext*, avio_alloc_context,
                  (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                   int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                   int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                   int64_t (*seek)(void* opaque, int64_t offset, int whence)),
                  (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek), nullptr)
TP_FFMPEG_FORWARD_VOID(avio_context_free, (AVIOContext * *s), (s))

// libswscale
TP_FFMPEG_FORWARD(struct SwsContext*, sws_getCachedContext,
                  (struct SwsContext * context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                   enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                   const double* param),
                  (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param), nullptr)
TP_FFMPEG_FORWARD(int, sws_scale,
                  (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                   int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                  (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride), AVERROR(ENOSYS))
TP_FFMPEG_FORWARD_VOID(sws_freeContext, (struct SwsContext * swsContext), (swsContext))
