#include "platform/gfx/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
        if (it->second.order >= kNotAskedFor)
            it->second.order = ++m_asked;
        out = it->second.size;
        return true;
    }

    void store(std::string k, Size size)
    {
        std::lock_guard lock(m_mutex);
        makeRoom();
        m_entries.insert_or_assign(std::move(k), Entry{size, ++m_asked});
    }

    // Measures of an earlier run, in the order it kept them; one already at hand stays as it is.
    void take(std::vector<std::pair<std::string, Size>> kept)
    {
        std::lock_guard lock(m_mutex);
        for (auto& [k, size] : kept) {
            makeRoom();
            m_entries.try_emplace(std::move(k), Entry{size, kNotAskedFor + m_entries.size()});
        }
    }

    // The measures to keep for the next run, in the order keptMeasures() promises.
    std::vector<std::pair<std::string, Size>> toKeep()
    {
        std::vector<std::pair<std::uint64_t, std::pair<std::string, Size>>> all;
        {
            std::lock_guard lock(m_mutex);
            all.reserve(m_entries.size());
            for (const auto& [k, entry] : m_entries)
                if (k.size() <= kKeptKeyBytes)
                    all.push_back({entry.order, {k, entry.size}});
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (all.size() > kKeptMeasures)
            all.resize(kKeptMeasures);
        std::vector<std::pair<std::string, Size>> out;
        out.reserve(all.size());
        for (auto& [order, entry] : all)
            out.push_back(std::move(entry));
        return out;
    }

private:
    // Orders from here on belong to measures taken from an earlier run and not yet asked for.
    static constexpr std::uint64_t kNotAskedFor = std::uint64_t(1) << 62;
    struct Entry {
        Size size;
        std::uint64_t order;  // when it was first asked for in this run (kNotAskedFor and more: not yet)
    };

    void makeRoom()
    {
        // NOTE: dropping everything at capacity is cruder than LRU but keeps lookups a single hash probe;
        // a screen's working set of texts is far below the capacity.
        if (m_entries.size() >= kCapacity)
            m_entries.clear();
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::uint64_t m_asked = 0;
};

MeasureCache& measureCache()
{
    static MeasureCache* c = new MeasureCache();
    return *c;
}

// The kept measures' bytes (native byte order: they never leave the device that wrote them):
// kMagic; the fingerprint's length (32 bits) and bytes; the count of measures (32 bits); and each
// measure: its key's length (32 bits) and bytes, then its width and height (64-bit doubles).
constexpr char kMagic[8] = {'M', 'E', 'A', 'S', 'U', 'R', 'E', 'S'};

void put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void putDouble(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Reads the bytes in order; a read past the end fails and takes nothing.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) { }
    bool take(void* out, std::size_t n)
    {
        if (m_rest.size() < n)
            return false;
        std::memcpy(out, m_rest.data(), n);
        m_rest.remove_prefix(n);
        return true;
    }
    bool take(std::string_view& out, std::size_t n)
    {
        if (m_rest.size() < n)
            return false;
        out = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        return true;
    }
    bool atEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

bool plausible(double v) { return std::isfinite(v) && v >= 0 && v <= kUnconstrained; }

}  // namespace

std::string keptMeasures()
{
    const std::string fingerprint = TextEngine::measuresFingerprint();
    std::string out(kMagic, sizeof kMagic);
    put32(out, static_cast<std::uint32_t>(fingerprint.size()));
    out += fingerprint;
    const auto kept = measureCache().toKeep();
    put32(out, static_cast<std::uint32_t>(kept.size()));
    for (const auto& [k, size] : kept) {
        put32(out, static_cast<std::uint32_t>(k.size()));
        out += k;
        putDouble(out, size.width);
        putDouble(out, size.height);
    }
    return out;
}

std::size_t takeKeptMeasures(std::string_view bytes)
{
    Reader in(bytes);
    char magic[sizeof kMagic];
    std::uint32_t length = 0, count = 0;
    std::string_view fingerprint;
    if (!in.take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 || !in.take(&length, 4) ||
        !in.take(fingerprint, length) || fingerprint != TextEngine::measuresFingerprint() || !in.take(&count, 4) ||
        count > kKeptMeasures)
        return 0;
    std::vector<std::pair<std::string, Size>> kept;
    kept.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view k;
        Size size;
        if (!in.take(&length, 4) || length == 0 || length > kKeptKeyBytes || !in.take(k, length) ||
            !in.take(&size.width, sizeof size.width) || !in.take(&size.height, sizeof size.height) ||
            !plausible(size.width) || !plausible(size.height))
            return 0;
        kept.emplace_back(std::string(k), size);
    }
    if (!in.atEnd())
        return 0;
    measureCache().take(std::move(kept));
    return count;
}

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
