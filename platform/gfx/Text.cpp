#include "platform/gfx/Text.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/gfx/TextEngine.h"

namespace gfx {
namespace {

// Layout asks for the same sizes again and again (every layout pass of a label, then its drawing),
// so recent answers are kept. The key holds everything the answer depends on.
class MeasureCache {
public:
    static constexpr size_t kCapacity = 2048;

    std::string key(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode, int lines) const
    {
        return TextEngine::layoutKey(text, font, constraint, mode, lines);
    }

    bool find(const std::string& k, Size& out)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(k);
        if (it == m_entries.end())
            return false;
        out = it->second;
        return true;
    }

    void store(std::string k, Size size)
    {
        std::lock_guard lock(m_mutex);
        // NOTE: dropping everything at capacity is cruder than LRU but keeps lookups a single hash probe;
        // a screen's working set of texts is far below the capacity.
        if (m_entries.size() >= kCapacity)
            m_entries.clear();
        m_entries.emplace(std::move(k), size);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, Size> m_entries;
};

MeasureCache& measureCache()
{
    static MeasureCache* c = new MeasureCache();
    return *c;
}

}  // namespace

Size measureText(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode, int numberOfLines)
{
    if (text.empty())
        return {};
    std::string k = measureCache().key(text, font, constraint, mode, numberOfLines);
    Size result;
    if (measureCache().find(k, result))
        return result;
    TextEngine::shared().withLayout(text, font, constraint, mode, numberOfLines,
                                    [&](const LaidOutText& laid) { result = laid.size; });
    measureCache().store(std::move(k), result);
    return result;
}

std::uint64_t missingGlyphsDrawn() { return TextEngine::missingGlyphsDrawn(); }

Size measureText(std::string_view text, const FontSpec& font)
{
    return measureText(text, font, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0);
}

Size measureTextForWidth(std::string_view text, const FontSpec& font, double width, LineBreakMode mode)
{
    return measureText(text, font, {width, kUnconstrained}, mode, 1);
}

int missingGlyphCount(std::string_view text, const FontSpec& font)
{
    int missing = 0;
    TextEngine::shared().withLayout(text, font, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0,
                                    [&](const LaidOutText& laid) { missing = laid.missingGlyphs; });
    return missing;
}

}  // namespace gfx
