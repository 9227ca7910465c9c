// Measures kept from one run for the next: a run's measures as bytes, taken by the next run only
// when they were made with the same program, fonts and text libraries, and whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

namespace fs = std::filesystem;

using Kept = std::vector<std::pair<std::string, Size>>;

const FontSpec kFont = FontSpec::system(15);

// A text's key as measureText(text, kFont) looks it up.
std::string keyOf(const std::string& text)
{
    return TextEngine::layoutKey(text, kFont, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0);
}

void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putDouble(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Bytes as a run writes them.
std::string bytesOf(const Kept& kept, const std::string& fingerprint = TextEngine::measuresFingerprint())
{
    std::string out = "MEASURES";
    put32(out, std::uint32_t(fingerprint.size()));
    out += fingerprint;
    put32(out, std::uint32_t(kept.size()));
    for (const auto& [key, size] : kept) {
        put32(out, std::uint32_t(key.size()));
        out += key;
        putDouble(out, size.width);
        putDouble(out, size.height);
    }
    return out;
}

// The measures in bytes a run wrote, in their order.
Kept measuresIn(const std::string& bytes)
{
    Kept out;
    std::size_t at = 8;
    auto take32 = [&] {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    at += take32();
    const std::uint32_t count = take32();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = take32();
        std::string key = bytes.substr(at, length);
        at += length;
        Size size;
        std::memcpy(&size.width, bytes.data() + at, 8);
        std::memcpy(&size.height, bytes.data() + at + 8, 8);
        at += 16;
        out.emplace_back(std::move(key), size);
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

std::optional<std::size_t> placeOf(const Kept& kept, const std::string& key)
{
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].first == key)
            return i;
    return std::nullopt;
}

// A size no layout of these texts gives: seeing it proves the kept measure was used.
constexpr Size kKeptSize{123, 45};

TEST(KeptMeasuresTest, AKeptMeasureIsWhatTheNextRunMeasuresWithoutLayingTheTextOut)
{
    const std::string text = "上次保留的尺寸 kept";
    EXPECT_EQ(takeKeptMeasures(bytesOf({{keyOf(text), kKeptSize}})), 1u);
    EXPECT_EQ(measureText(text, kFont), kKeptSize);

    // And what this run measured is in its bytes, with the sizes measured.
    const Size measured = measureText("本次测量的文字 measured", kFont);
    const Kept kept = measuresIn(keptMeasures());
    const auto at = placeOf(kept, keyOf("本次测量的文字 measured"));
    ASSERT_TRUE(at);
    EXPECT_EQ(kept[*at].second, measured);
    EXPECT_EQ(kept[*placeOf(kept, keyOf(text))].second, kKeptSize);
}

// Each way bytes can be of other fonts, another program or damaged: nothing of them is taken, and
// the text is laid out as usual.
TEST(KeptMeasuresTest, MeasuresOfOtherFontsOrDamagedAreNotTaken)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int n = 0;
    const struct {
        const char* what;
        std::function<std::string(const std::string& key)> bytes;
    } cases[] = {
        {"another fingerprint",
         [](const std::string& k) {
             return bytesOf({{k, kKeptSize}}, "measures 0\n");
         }},
        {"another magic",
         [](const std::string& k) {
             std::string b = bytesOf({{k, kKeptSize}});
             b[0] = 'X';
             return b;
         }},
        {"a byte more",
         [](const std::string& k) {
             return bytesOf({{k, kKeptSize}}) + '\0';
         }},
        {"a count past the limit",
         [](const std::string& k) {
             std::string b = bytesOf({{k, kKeptSize}});
             const std::uint32_t count = std::uint32_t(kKeptMeasures) + 1;
             std::memcpy(b.data() + b.size() - (4 + k.size() + 16) - 4, &count, 4);
             return b;
         }},
        {"an empty key",
         [](const std::string& k) {
             return bytesOf({{k, kKeptSize}, {"", kKeptSize}});
         }},
        {"a key past the limit",
         [](const std::string& k) {
             return bytesOf({{k, kKeptSize}, {std::string(kKeptKeyBytes + 1, 'x'), kKeptSize}});
         }},
        {"a width that is no number",
         [nan](const std::string& k) {
             return bytesOf({{k, {nan, 20}}});
         }},
        {"a negative height",
         [](const std::string& k) {
             return bytesOf({{k, {20, -1}}});
         }},
        {"a width past any constraint",
         [](const std::string& k) {
             return bytesOf({{k, {kUnconstrained * 2, 20}}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "损坏的尺寸 " + std::to_string(++n);
        EXPECT_EQ(takeKeptMeasures(c.bytes(keyOf(text))), 0u);
        EXPECT_NE(measureText(text, kFont), kKeptSize);
    }
    // Cut short anywhere.
    const std::string text = "截断的尺寸";
    const std::string whole = bytesOf({{keyOf(text), kKeptSize}, {keyOf(text + " 2"), kKeptSize}});
    for (std::size_t length = 0; length < whole.size(); ++length)
        ASSERT_EQ(takeKeptMeasures(std::string_view(whole).substr(0, length)), 0u) << length;
    EXPECT_NE(measureText(text, kFont), kKeptSize);
}

// A run keeps what it asked for, in the order it first asked, then what the run before kept and
// it did not ask for, up to the limit: a run that ended early keeps the last run's measures too,
// and the limit leaves out the oldest.
TEST(KeptMeasuresTest, ARunKeepsWhatItAskedForFirstThenWhatItWasGivenUpToTheLimit)
{
    Kept given;
    for (std::size_t i = 0; i < kKeptMeasures; ++i)
        given.emplace_back(keyOf("给定 " + std::to_string(i)), kKeptSize);
    ASSERT_EQ(takeKeptMeasures(bytesOf(given)), kKeptMeasures);
    measureText("先问的 first", kFont);
    measureText("后问的 second", kFont);
    EXPECT_EQ(measureText("给定 7", kFont), kKeptSize);

    const Kept kept = measuresIn(keptMeasures());
    EXPECT_EQ(kept.size(), kKeptMeasures);
    const auto first = placeOf(kept, keyOf("先问的 first")), second = placeOf(kept, keyOf("后问的 second")),
               asked = placeOf(kept, keyOf("给定 7")), notAsked = placeOf(kept, keyOf("给定 8"));
    ASSERT_TRUE(first && second && asked && notAsked);
    EXPECT_LT(*first, *second);
    EXPECT_LT(*second, *asked);
    EXPECT_LT(*asked, *notAsked);
    // Those given and not asked for keep their order after the asked ones; the last fall out.
    EXPECT_LT(*notAsked, *placeOf(kept, keyOf("给定 9")));
    EXPECT_FALSE(placeOf(kept, keyOf("给定 " + std::to_string(kKeptMeasures - 1))));
}

// The fingerprint: the font configuration's file and the folders it reads fonts from, each as the
// file system knows it now, and the text libraries loaded.
TEST(KeptMeasuresTest, TheFingerprintChangesWithTheFontConfigurationAndItsFolders)
{
    // The engine has its fonts before the configuration named below exists.
    measureText("字", kFont);
    const std::string before = TextEngine::measuresFingerprint();
    EXPECT_EQ(TextEngine::measuresFingerprint(), before);
    EXPECT_NE(before.find("/libpango"), std::string::npos);
    EXPECT_NE(before.find("/libharfbuzz"), std::string::npos);

    const fs::path root = fs::temp_directory_path() / ("kept-measures-" + std::to_string(::getpid()));
    fs::create_directories(root / "fonts");
    const fs::path conf = root / "fonts.conf";
    std::ofstream(conf) << "<fontconfig><!-- <dir>/nowhere</dir> --><dir>" << (root / "fonts").string()
                        << "</dir></fontconfig>";
    ::setenv("TRADEPORTAL_FONTS_CONF", conf.c_str(), 1);
    const std::string named = TextEngine::measuresFingerprint();
    EXPECT_NE(named, before);
    EXPECT_NE(named.find((root / "fonts").string()), std::string::npos);
    EXPECT_EQ(named.find("/nowhere"), std::string::npos);

    // A font added to a folder.
    fs::last_write_time(root / "fonts", fs::last_write_time(root / "fonts") - std::chrono::seconds(10));
    const std::string older = TextEngine::measuresFingerprint();
    std::ofstream(root / "fonts" / "Another.ttf") << "a font";
    const std::string added = TextEngine::measuresFingerprint();
    EXPECT_NE(added, older);
    // The configuration changed.
    fs::last_write_time(conf, fs::last_write_time(conf) + std::chrono::seconds(5));
    EXPECT_NE(TextEngine::measuresFingerprint(), added);

    ::unsetenv("TRADEPORTAL_FONTS_CONF");
    EXPECT_EQ(TextEngine::measuresFingerprint(), before);
    fs::remove_all(root);
}

}  // namespace
}  // namespace gfx
