#include "platform/gfx/Font.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/gfx/Text.h"
#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

bool containsWord(std::string_view name, std::string_view word)
{
    auto it = std::search(name.begin(), name.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it != name.end();
}

}  // namespace

FontSpec FontSpec::named(std::string_view name, double size)
{
    // The face name carries the weight ("Helvetica-Bold", "Arial-BoldMT", "…-Black"); the family
    // itself is replaced by our pinned one.
    bool bold = containsWord(name, "bold") || containsWord(name, "black") || containsWord(name, "heavy");
    return {std::string(name), size, bold};
}

// Noto Sans CJK's own line gap (1.45 em) is much taller than the system font the screens were laid
// out for, and labels sized for two lines would show one. Lines are therefore 1.2 em tall with the
// ideographic em box (0.88 em above the baseline, 0.12 em below) centred in them.
FontMetrics fontMetrics(const FontSpec& font)
{
    const double size = font.size > 0 ? font.size : 17;
    FontMetrics m;
    m.pointSize = size;
    m.lineHeight = size * 1.2;
    m.ascender = size * 0.98;
    m.descender = m.lineHeight - m.ascender;
    m.capHeight = size * 0.733;
    return m;
}

bool initializeFonts() { return TextEngine::shared().configured(); }

std::string resolvedFamily(const FontSpec& font) { return TextEngine::shared().resolvedFamily(font); }

std::vector<std::string> drawnFamilies(std::string_view text, const FontSpec& font)
{
    return TextEngine::shared().drawnFamilies(text, font);
}

void warmUpText()
{
    if (!initializeFonts())
        return;
    // Chinese, Latin letters and digits, in the fonts the first screens measure: the bars and the
    // strip before the first frame, then the lists' rows for the frame with the server's captions.
    // Each size of a face is loaded on its first use, and a launch's own measuring waits for the
    // one being loaded. Two chains load side by side, each on a thread of its own and each in the
    // order a launch asks for its sizes: the first two sizes it asks for, then the next two, then
    // the rows'. New sizes go to the engine's font maps in turn, so the two loading at once are in
    // different maps. The warm-up gives way to every other layout between two sizes, so a launch
    // waits for one size at most.
    constexpr std::string_view kSample = "首页商铺 Shop 0123456789 ¥.:";
    static const std::array<std::vector<FontSpec>, 2> chains{{
        {FontSpec::system(17), FontSpec::boldSystem(16), FontSpec::system(14)},
        {FontSpec::system(16), FontSpec::boldSystem(20), FontSpec::system(12)},
    }};
    auto warm = [kSample](const std::vector<FontSpec>& chain) {
        for (const FontSpec& font : chain)
            TextEngine::shared().warmUp(kSample, font);
    };
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < chains.size(); ++i) {
        try {
            others.emplace_back(warm, std::cref(chains[i]));
        } catch (const std::system_error&) {
            warm(chains[i]);
        }
    }
    warm(chains[0]);
    for (std::thread& other : others)
        other.join();
}

}  // namespace gfx
