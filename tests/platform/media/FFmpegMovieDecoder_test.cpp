// The FFmpeg decoder on the sample movie peers/ serves (two-second segments of 25 pictures a
// second, 480 × 270): every picture of a segment in order with its time, and what it makes of
// bytes that are not a movie, of pictures over the size bound and of damaged segments.
#include "platform/media/FFmpegMovieDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string segment(int n)
{
    std::ifstream in(std::string(TP_MOVIE_DIR) + "/" + std::to_string(n) + ".ts", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr long long kLimit = 4096LL * 3072;

std::vector<gfx::MovieFrame> decodeAll(media::FFmpegMovieDecoder& decoder)
{
    std::vector<gfx::MovieFrame> frames;
    while (auto frame = decoder.nextFrame())
        frames.push_back(*frame);
    return frames;
}

TEST(FFmpegMovieDecoder, EverySegmentGivesItsPicturesInOrder)
{
    media::FFmpegMovieDecoder decoder(kLimit);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const std::string bytes = segment(n);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        ASSERT_TRUE(decoder.open(bytes, &error)) << error;
        const auto frames = decodeAll(decoder);
        ASSERT_EQ(frames.size(), 50u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].time, double(i) / 25, 1e-6);
            EXPECT_EQ(frames[i].picture.pixelWidth(), 480);
            EXPECT_EQ(frames[i].picture.pixelHeight(), 270);
        }
        // The caption is white in the middle of the picture; the background is not.
        int white = 0;
        for (int x = 160; x < 320; ++x) {
            const auto p = frames[0].picture.pixelAt(x, 120);
            white += p.r > 220 && p.g > 220 && p.b > 220;
        }
        EXPECT_GT(white, 10);
        const auto corner = frames[0].picture.pixelAt(5, 5);
        EXPECT_EQ(corner.a, 255);
        EXPECT_GT(int(corner.g), int(corner.b) + 20);
        // The disc moves from one picture to the next.
        EXPECT_NE(frames[0].picture.pixelAt(390, 135), frames[25].picture.pixelAt(390, 135));
    }
}

TEST(FFmpegMovieDecoder, WhatIsNoMovieOrTooLargeIsRefused)
{
    const std::string good = segment(0);
    struct Case {
        const char* label;
        std::string bytes;
        long long limit;
    } cases[] = {
        {"nothing", "", kLimit},
        {"a web page", "<html><body>404 Not Found</body></html>", kLimit},
        {"noise", std::string(20000, '\x47'), kLimit},
        {"pictures over the bound", good, 480LL * 270 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        media::FFmpegMovieDecoder decoder(c.limit);
        std::string error;
        EXPECT_FALSE(decoder.open(c.bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(decoder.nextFrame());
        // The same decoder still reads a good segment afterwards, within its bound.
        if (c.limit == kLimit) {
            ASSERT_TRUE(decoder.open(good, nullptr));
            EXPECT_EQ(decodeAll(decoder).size(), 50u);
        }
    }
}

TEST(FFmpegMovieDecoder, DamagedSegmentsGiveWhatTheyCan)
{
    const std::string good = segment(1);
    // Cut short: the pictures before the cut.
    std::string cut = good.substr(0, good.size() / 2);
    cut.resize(cut.size() / 188 * 188);
    media::FFmpegMovieDecoder decoder(kLimit);
    ASSERT_TRUE(decoder.open(cut, nullptr));
    const auto some = decodeAll(decoder);
    EXPECT_GT(some.size(), 5u);
    EXPECT_LT(some.size(), 50u);
    // Scribbled over in the middle: the decoder goes on past the damage.
    std::string scribbled = good;
    for (std::size_t i = scribbled.size() / 3; i < scribbled.size() / 3 + 3000; ++i)
        scribbled[i] = char(i * 7);
    if (decoder.open(scribbled, nullptr)) {
        const auto frames = decodeAll(decoder);
        EXPECT_LE(frames.size(), 50u);
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GE(frames[i].time, frames[i - 1].time);
    }
}

}  // namespace
