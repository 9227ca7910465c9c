#include "platform/gfx/TextEngine.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gfx/CairoImage.h"

namespace gfx {
namespace {

std::atomic<std::uint64_t> g_missingGlyphsDrawn{0};

constexpr const char* kFamily = "Noto Sans CJK SC";

double toPoints(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

// Rounds up to whole points, forgiving the last bits of floating-point noise (30.0000001 is 30).
double ceilPoints(double v) { return std::ceil(v - 1e-6); }

// Glyphs pango found in no face: it draws them as boxes holding the character's code.
int missingGlyphs(PangoLayoutLine* line)
{
    int missing = 0;
    for (GSList* run = line->runs; run != nullptr; run = run->next) {
        const auto* glyphs = static_cast<PangoGlyphItem*>(run->data)->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i)
            if (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                ++missing;
    }
    return missing;
}

// FreeType reads a face opened by file name through a mapping of the whole file. The CJK
// collections are about 20 MB each, and the glyphs a screen draws lie all over them: every glyph
// drawn the first time faults in its page, and the kernel maps the cached pages around it too
// (64 KB a fault), so after a few screens most of both files counts as the process's resident
// memory, 13 MB, for a few hundred bytes a glyph. Read through pread instead, a glyph's outline is
// copied once into the glyph FreeType is loading (cairo keeps what it renders) and nothing stays
// mapped.
struct FontFile {
    // FreeType reads a face's tables, and a glyph's offset and outline, a few bytes at a time:
    // those reads are served from the last few small blocks read (a glyph's offset, its outline
    // and its font dictionary lie in three places), so that opening a face costs a few hundred
    // reads, not thousands, and a glyph a few.
    static constexpr unsigned long kBlock = 4096;
    static constexpr unsigned long kSmallRead = 1024;
    static constexpr int kBlocks = 4;

    struct Block {
        unsigned long start = 0;
        unsigned long length = 0;
        unsigned long used = 0;  // when it last served a read
        unsigned char bytes[kBlock];
    };

    FT_StreamRec stream{};
    int fd = -1;
    unsigned long reads = 0;
    Block blocks[kBlocks];

    // Reads [offset, offset + count) of the file into `to`; answers how much of it was there.
    unsigned long readFile(unsigned long offset, unsigned char* to, unsigned long count) const
    {
        unsigned long done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, to + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<unsigned long>(n);
        }
        return done;
    }

    unsigned long read(unsigned long offset, unsigned char* to, unsigned long count)
    {
        if (count > kSmallRead)
            return readFile(offset, to, count);
        Block* block = nullptr;
        for (Block& b : blocks)
            if (b.length > 0 && offset >= b.start && offset + count <= b.start + b.length)
                block = &b;
        if (block == nullptr) {
            // The least recently used block, read again from a little below the offset: a
            // block then holds a read and the reads just before and after it.
            block = &blocks[0];
            for (Block& b : blocks)
                if (b.used < block->used)
                    block = &b;
            block->start = offset & ~(kSmallRead - 1);
            block->length = readFile(block->start, block->bytes, kBlock);
        }
        block->used = ++reads;
        const unsigned long end = block->start + block->length;
        const unsigned long available = offset < end ? std::min(count, end - offset) : 0;
        std::memcpy(to, block->bytes + (offset - block->start), available);
        return available;
    }
};

unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    // A count of 0 asks whether the offset can be read from: 0 answers yes.
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    return static_cast<FontFile*>(stream->descriptor.pointer)->read(offset, buffer, count);
}

// FreeType closes the stream when its face is done with, or when a face cannot be made of it.
void closeFontFile(FT_Stream stream)
{
    auto* file = static_cast<FontFile*>(stream->descriptor.pointer);
    ::close(file->fd);
    delete file;
}

}  // namespace

// Each face has a library of its own, so that two faces can be made at once (a library is one
// thread's at a time).
FT_Face openFaceByReads(const char* path, int index)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    auto* file = new FontFile;
    file->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || st.st_size <= 0) {
        if (file->fd >= 0)
            ::close(file->fd);
        delete file;
        FT_Done_FreeType(library);
        return nullptr;
    }
    file->stream.size = static_cast<unsigned long>(st.st_size);
    file->stream.descriptor.pointer = file;
    file->stream.read = readFontFile;
    file->stream.close = closeFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file->stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(library, &args, index, &face) != 0) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    return face;
}

namespace {

bool hasFamily(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(name), family) == 0)
            return true;
    return false;
}

// Hands the faces of kFamily, which every text asks for first, to cairo as faces read through
// openFaceByReads: a font whose pattern carries a face of its own (FC_FT_FACE) is drawn with that
// face instead of one cairo opens from the file. Everything else in the pattern stays as the
// configuration made it, the file name too, which pango's shaping reads its tables from.
void readMainFacesByReads(FcConfig* config)
{
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    if (fonts == nullptr)
        return;
    struct Wanted {
        int at;  // in the set
        const char* file;
        int index;
        FT_Face face = nullptr;
    };
    std::vector<Wanted> wanted;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (!hasFamily(fonts->fonts[i], kFamily) ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        wanted.push_back({i, reinterpret_cast<const char*>(file), index});
    }
    // Making a face reads its character map and subroutines, a megabyte or so, before the first
    // text is drawn: the faces (regular and bold) are made at once, each on a thread.
    std::vector<std::thread> makers;
    for (std::size_t k = 1; k < wanted.size(); ++k) {
        try {
            makers.emplace_back([&w = wanted[k]] { w.face = openFaceByReads(w.file, w.index); });
        } catch (const std::system_error&) {
            wanted[k].face = openFaceByReads(wanted[k].file, wanted[k].index);
        }
    }
    if (!wanted.empty())
        wanted[0].face = openFaceByReads(wanted[0].file, wanted[0].index);
    for (std::thread& maker : makers)
        maker.join();
    for (const Wanted& w : wanted) {
        if (w.face == nullptr)
            continue;
        // The set's patterns may lie in fontconfig's read-only cache: the face goes into a copy.
        FcPattern* font = fonts->fonts[w.at];
        FcPattern* own = FcPatternDuplicate(font);
        if (own == nullptr || !FcPatternAddFTFace(own, FC_FT_FACE, w.face)) {
            if (own != nullptr)
                FcPatternDestroy(own);
            FT_Done_FreeType(w.face->glyph->library);  // the face's own library, and the face with it
            continue;
        }
        fonts->fonts[w.at] = own;
        FcPatternDestroy(font);
    }
}

// The configuration's text with its file selection taken out, and the file names it accepted.
struct SelectionByName {
    std::string configuration;
    std::unordered_set<std::string> names;
};

struct Tags {
    std::string_view open, close;
};
constexpr Tags kComment{"<!--", "-->"}, kAccept{"<acceptfont>", "</acceptfont>"},
    kReject{"<rejectfont>", "</rejectfont>"}, kGlob{"<glob>", "</glob>"}, kDir{"<dir>", "</dir>"};

// The place in `text` of the first element of `tags` from `from` on, tags included: [start, end);
// npos when there is none.
std::pair<std::size_t, std::size_t> element(const std::string& text, Tags tags, std::size_t from = 0)
{
    const std::size_t start = text.find(tags.open, from);
    if (start == std::string::npos)
        return {std::string::npos, std::string::npos};
    const std::size_t end = text.find(tags.close, start + tags.open.size());
    if (end == std::string::npos)
        return {std::string::npos, std::string::npos};
    return {start, end + tags.close.size()};
}

// What the element found at [start, end) holds between its tags.
std::string inside(const std::string& text, Tags tags, std::size_t start, std::size_t end)
{
    const std::size_t from = start + tags.open.size();
    return text.substr(from, end - tags.close.size() - from);
}

std::string withoutComments(std::string text)
{
    for (auto [start, end] = element(text, kComment); start != std::string::npos;
         std::tie(start, end) = element(text, kComment, start))
        text.erase(start, end - start);
    return text;
}

bool blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// fontconfig matches every accepted name's glob against every font file of the folders (205
// names, 312 files: 3.5 ms before the first text can be measured, 0.1 ms without them). The client's
// configuration rejects every file ("*") but those it accepts by whole name ("*/Name.ttf"): it is
// given to fontconfig without those two, and the font set is cut down to the names here, one
// lookup a file. Any other selection (a configuration named by TRADEPORTAL_FONTS_CONF) is left
// to fontconfig.
std::optional<SelectionByName> selectionByName(const std::string& original)
{
    const std::string text = withoutComments(original);
    const auto [acceptStart, acceptEnd] = element(text, kAccept);
    const auto [rejectStart, rejectEnd] = element(text, kReject);
    if (acceptStart == std::string::npos || rejectStart == std::string::npos ||
        element(text, kAccept, acceptEnd).first != std::string::npos ||
        element(text, kReject, rejectEnd).first != std::string::npos)
        return std::nullopt;
    SelectionByName selection;
    // The accepted part: whole file names only.
    std::string accepted = inside(text, kAccept, acceptStart, acceptEnd);
    for (auto [start, end] = element(accepted, kGlob); start != std::string::npos;
         std::tie(start, end) = element(accepted, kGlob, start)) {
        const std::string glob = inside(accepted, kGlob, start, end);
        if (glob.size() < 3 || glob.compare(0, 2, "*/") != 0 || glob.find_first_of("*?[]/\\", 2) != std::string::npos)
            return std::nullopt;
        selection.names.insert(glob.substr(2));
        accepted.erase(start, end - start);
    }
    if (!blank(accepted) || selection.names.empty())
        return std::nullopt;
    // The rejected part: every file, and patterns (kept for fontconfig).
    std::string rejected = text.substr(rejectStart, rejectEnd - rejectStart);
    constexpr std::string_view kEveryFile = "<glob>*</glob>";
    const std::size_t all = rejected.find(kEveryFile);
    if (all == std::string::npos)
        return std::nullopt;
    rejected.erase(all, kEveryFile.size());
    if (rejected.find(kGlob.open) != std::string::npos)
        return std::nullopt;
    // The later part is changed first, so that the earlier one stays where it was found.
    std::string configuration = text;
    if (acceptStart > rejectStart) {
        configuration.erase(acceptStart, acceptEnd - acceptStart);
        configuration.replace(rejectStart, rejectEnd - rejectStart, rejected);
    } else {
        configuration.replace(rejectStart, rejectEnd - rejectStart, rejected);
        configuration.erase(acceptStart, acceptEnd - acceptStart);
    }
    selection.configuration = std::move(configuration);
    return selection;
}

// Drops from the built font set every font whose file is not one of `names`.
void keepFilesNamed(FcConfig* config, const std::unordered_set<std::string>& names)
{
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    if (fonts == nullptr)
        return;
    int kept = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        bool wanted = false;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            const std::string_view path(reinterpret_cast<const char*>(file));
            const std::size_t slash = path.rfind('/');
            wanted = slash != std::string_view::npos && names.count(std::string(path.substr(slash + 1))) > 0;
        }
        if (wanted)
            fonts->fonts[kept++] = fonts->fonts[i];
        else
            FcPatternDestroy(fonts->fonts[i]);
    }
    fonts->nfont = kept;
}

}  // namespace

FcConfig* loadFontConfiguration(const std::string& path, bool byName, bool* lookedUp)
{
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return nullptr;
    std::optional<SelectionByName> selection;
    if (byName) {
        if (const auto text = readWholeFile(path))
            selection = selectionByName(std::string(text->begin(), text->end()));
    }
    const bool parsed = selection
        ? FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(selection->configuration.c_str()),
                                         FcTrue)
        : FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue);
    if (!parsed || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    if (selection)
        keepFilesNamed(config, selection->names);
    if (lookedUp != nullptr)
        *lookedUp = selection.has_value();
    return config;
}

// The last texts laid out, most recently used first.
struct TextEngine::KeptLayouts {
    struct LayoutDeleter {
        void operator()(PangoLayout* l) const { g_object_unref(l); }
    };
    using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;
    struct Entry {
        std::string key;
        LayoutPtr body, tail;
        LaidOutText text;
    };
    std::list<Entry> entries;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index;  // keys live in the entries

    const LaidOutText* find(const std::string& key)
    {
        auto it = index.find(key);
        if (it == index.end())
            return nullptr;
        entries.splice(entries.begin(), entries, it->second);
        return &it->second->text;
    }
    const LaidOutText& keep(std::string key, LayoutPtr body, LayoutPtr tail, LaidOutText text)
    {
        entries.push_front({std::move(key), std::move(body), std::move(tail), std::move(text)});
        index[entries.front().key] = entries.begin();
        if (entries.size() > kKeptLayouts) {
            index.erase(entries.back().key);
            entries.pop_back();
        }
        return entries.front().text;
    }
};

std::string TextEngine::layoutKey(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode,
                                  int numberOfLines)
{
    std::string k;
    k.reserve(text.size() + font.name.size() + 48);
    auto put = [&k](const auto& v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(font.size), put(font.bold), put(constraint.width), put(constraint.height), put(mode), put(numberOfLines);
    put(font.name.size());
    k += font.name;
    k += text;
    return k;
}

TextEngine& TextEngine::shared()
{
    // NOTE: Intentionally never destroyed: fonts stay loaded for the life of the process.
    static TextEngine* engine = new TextEngine();
    return *engine;
}

std::string TextEngine::configurationPath()
{
    const char* path = std::getenv("TRADEPORTAL_FONTS_CONF");
    return path != nullptr && *path != '\0' ? path : TP_GFX_FONTS_CONF;
}

namespace {

// The shared libraries whose code measures text, by the start of their file names.
constexpr std::string_view kTextLibraries[] = {"/libpango",      "/libharfbuzz", "/libcairo", "/libfreetype",
                                               "/libfontconfig", "/libfribidi",  "/libglib",  "/libthai",
                                               "/libdatrie",     "/libgraphite2"};

// A file or folder as the file system knows it now: replaced, changed or gone, it reads otherwise.
void putIdentity(std::string& out, const std::string& path)
{
    out += path;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        out += " -\n";
        return;
    }
    for (const long long v :
         {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino), static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)})
        out += ' ' + std::to_string(v);
    out += '\n';
}

}  // namespace

std::string TextEngine::measuresFingerprint()
{
    std::string f = "measures 1\n";
    // The program: its rules of layout are the ones that measured.
    putIdentity(f, "/proc/self/exe");
    const std::string path = configurationPath();
    putIdentity(f, path);
    // The folders of fonts it names: a font added, removed or replaced in one changes the folder's
    // modification time (fontconfig checks its own caches the same way).
    const auto text = readWholeFile(path);
    const std::string configuration = withoutComments(text ? std::string(text->begin(), text->end()) : std::string());
    for (auto [start, end] = element(configuration, kDir); start != std::string::npos;
         std::tie(start, end) = element(configuration, kDir, end))
        putIdentity(f, inside(configuration, kDir, start, end));
    // The libraries that lay text out, as loaded: an upgrade of one replaces its file.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            for (const std::string_view library : kTextLibraries)
                if (name.find(library) != std::string_view::npos) {
                    putIdentity(*static_cast<std::string*>(data), std::string(name));
                    break;
                }
            return 0;
        },
        &f);
    return f;
}

TextEngine::TextEngine()
{
    const std::string path = configurationPath();
    if (FcConfig* config = loadFontConfiguration(path)) {
        m_configured = true;
        readMainFacesByReads(config);
        // Made current before the font map exists, so pango and anything else in the process that asks
        // fontconfig (cairo's own fallbacks) see the same fonts.
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    }
}

// Every map is set up alike and sees the same fonts (the current configuration), so a text is laid
// out the same in any of them.
void TextEngine::open(FontMap& map) const
{
    if (map.context != nullptr)
        return;
    map.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    map.context = pango_font_map_create_context(map.fontMap);
    // Unhinted metrics and unrounded glyph positions: a line laid out here has the same width at
    // every device scale, which is what lets layout measure once and draw at scale 1 or 2.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(map.context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(map.context, 72);
    pango_context_set_round_glyph_positions(map.context, FALSE);
    pango_context_set_language(map.context, pango_language_from_string("zh-cn"));
    pango_context_set_base_dir(map.context, PANGO_DIRECTION_LTR);
    map.kept = new KeptLayouts;
}

TextEngine::FontMap& TextEngine::mapFor(const FontSpec& font)
{
    const std::pair<double, bool> size{font.size > 0 ? font.size : 17, font.bold};
    std::lock_guard lock(m_placesMutex);
    for (const auto& [placed, at] : m_places)
        if (placed == size)
            return m_maps[static_cast<std::size_t>(at)];
    const int at = static_cast<int>(m_places.size() % m_maps.size());
    m_places.emplace_back(size, at);
    return m_maps[static_cast<std::size_t>(at)];
}

PangoFontDescription* TextEngine::describe(const FontSpec& font) const
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family_static(desc, kFamily);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    double size = font.size > 0 ? font.size : 17;
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    return desc;
}

std::string TextEngine::resolvedFamily(const FontSpec& font)
{
    FontMap& map = mapFor(font);
    std::lock_guard lock(map.mutex);
    open(map);
    PangoFontDescription* desc = describe(font);
    std::string family;
    if (PangoFont* loaded = pango_font_map_load_font(map.fontMap, map.context, desc)) {
        PangoFontDescription* actual = pango_font_describe(loaded);
        if (const char* f = pango_font_description_get_family(actual))
            family = f;
        pango_font_description_free(actual);
        g_object_unref(loaded);
    }
    pango_font_description_free(desc);
    return family;
}

std::vector<std::string> TextEngine::drawnFamilies(std::string_view text, const FontSpec& font)
{
    std::vector<std::string> families;
    withLayout(text, font, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0, [&](const LaidOutText& laid) {
        for (const auto& line : laid.lines)
            for (GSList* run = line.line->runs; run != nullptr; run = run->next) {
                PangoFontDescription* face =
                    pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
                const char* family = pango_font_description_get_family(face);
                if (family != nullptr && std::find(families.begin(), families.end(), family) == families.end())
                    families.emplace_back(family);
                pango_font_description_free(face);
            }
    });
    return families;
}

void TextEngine::withLayout(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode,
                            int numberOfLines, const std::function<void(const LaidOutText&)>& use)
{
    if (text.empty()) {
        LaidOutText nothing;
        nothing.metrics = fontMetrics(font);
        use(nothing);
        return;
    }
    // The height matters only by how many lines it holds: a label measured in its bounds and drawn
    // from the top of its text down shares one layout, instead of being shaped twice.
    const FontMetrics metrics = fontMetrics(font);
    int maxLines = INT_MAX;
    if (constraint.height < kUnconstrained / 2)
        maxLines = std::max(1, static_cast<int>(std::floor((constraint.height + 1e-6) / metrics.lineHeight)));
    if (numberOfLines > 0)
        maxLines = std::min(maxLines, numberOfLines);
    std::string key =
        layoutKey(text, font, {constraint.width, kUnconstrained}, mode, maxLines == INT_MAX ? 0 : maxLines);
    FontMap& map = mapFor(font);
    map.wanted.fetch_add(1);
    std::unique_lock lock(map.mutex);
    // Destroyed before the lock: the count falls with the lock held, so a warm-up that saw it above
    // zero is already waiting when it is woken.
    struct Served {
        FontMap& map;
        ~Served()
        {
            if (map.wanted.fetch_sub(1) == 1)
                map.noneWanted.notify_all();
        }
    } served{map};
    open(map);
    if (const LaidOutText* kept = map.kept->find(key)) {
        use(*kept);
        return;
    }
    lock.unlock();
    LaidOutText out;
    out.metrics = metrics;
    std::string valid;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        valid = fixed;
        g_free(fixed);
        text = valid;
    }
    lock.lock();
    const double lineHeight = out.metrics.lineHeight;
    const bool wraps = constraint.width < kUnconstrained / 2;
    const bool limited = maxLines != INT_MAX;

    PangoFontDescription* desc = describe(font);
    // Words broken across lines get no hyphen: the toolkit never adds characters to the text.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    auto makeLayout = [&](std::string_view t) {
        KeptLayouts::LayoutPtr layout(pango_layout_new(map.context));
        pango_layout_set_font_description(layout.get(), desc);
        pango_layout_set_attributes(layout.get(), attributes);
        pango_layout_set_text(layout.get(), t.data(), static_cast<int>(t.size()));
        return layout;
    };
    KeptLayouts::LayoutPtr body = makeLayout(text);
    KeptLayouts::LayoutPtr tail;
    const int pangoWidth = std::max(1, static_cast<int>(std::floor(std::max(0.0, constraint.width) * PANGO_SCALE)));

    const bool truncates = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle ||
        mode == LineBreakMode::TruncateTail;
    if (wraps && !(mode == LineBreakMode::Clip && maxLines == 1)) {
        pango_layout_set_width(body.get(), pangoWidth);
        pango_layout_set_wrap(body.get(),
                              mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (truncates && limited) {
            pango_layout_set_ellipsize(body.get(),
                                       mode == LineBreakMode::TruncateHead         ? PANGO_ELLIPSIZE_START
                                           : mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                   : PANGO_ELLIPSIZE_END);
            pango_layout_set_height(body.get(), -maxLines);
        }
    }

    const int count = pango_layout_get_line_count(body.get());
    const int shown = std::min(count, maxLines);
    auto describeLine = [](PangoLayoutLine* line) {
        // pango shifts each run onto the dominant baseline of the line's first script: after Chinese,
        // the ideographic one, which lifts Arabic or Hebrew well above the Chinese beside it. The
        // toolkit sets every run of a line on one alphabetic baseline.
        for (GSList* run = line->runs; run != nullptr; run = run->next)
            static_cast<PangoGlyphItem*>(run->data)->y_offset = 0;
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        return LaidOutText::Line{line, toPoints(logical.x), toPoints(logical.width)};
    };
    for (int i = 0; i < shown; ++i)
        out.lines.push_back(describeLine(pango_layout_get_line_readonly(body.get(), i)));

    // Clipping shows what is left of the text on the last line, unwrapped, cut at the edge.
    if (mode == LineBreakMode::Clip && wraps && count > shown && shown > 0) {
        const int start = out.lines.back().line->start_index;
        tail = makeLayout(text.substr(static_cast<size_t>(start)));
        out.lines.back() = describeLine(pango_layout_get_line_readonly(tail.get(), 0));
    }
    pango_font_description_free(desc);
    pango_attr_list_unref(attributes);

    double width = 0;
    for (const auto& line : out.lines) {
        width = std::max(width, line.width);
        out.missingGlyphs += missingGlyphs(line.line);
    }
    width = ceilPoints(width);
    if (wraps && width > constraint.width) {
        out.clips = true;
        width = std::max(0.0, constraint.width);
    }
    out.size = {width, ceilPoints(static_cast<double>(out.lines.size()) * lineHeight)};
    use(map.kept->find(key) ? out : map.kept->keep(std::move(key), std::move(body), std::move(tail), std::move(out)));
}

void TextEngine::warmUp(std::string_view text, const FontSpec& font)
{
    {
        FontMap& map = mapFor(font);
        std::unique_lock lock(map.mutex);
        map.noneWanted.wait(lock, [&map] { return map.wanted.load() == 0; });
    }
    withLayout(text, font, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0, [](const LaidOutText&) {});
}

void TextEngine::noteDrawn(const LaidOutText& text)
{
    if (text.missingGlyphs > 0)
        g_missingGlyphsDrawn += static_cast<std::uint64_t>(text.missingGlyphs);
}

std::uint64_t TextEngine::missingGlyphsDrawn() { return g_missingGlyphsDrawn.load(); }

void TextEngine::showLines(cairo_t* cr, const LaidOutText& text, const Rect& r, TextAlignment alignment)
{
    const double lineHeight = text.metrics.lineHeight;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const auto& line = text.lines[i];
        double x = r.origin.x;
        const double room = r.size.width - line.width;
        if (room > 0 && r.size.width < kUnconstrained / 2) {
            if (alignment == TextAlignment::Center)
                x += room / 2;
            if (alignment == TextAlignment::Right)
                x += room;
        }
        const double baseline = r.origin.y + static_cast<double>(i) * lineHeight + text.metrics.ascender;
        cairo_move_to(cr, x - line.x, baseline);
        pango_cairo_show_layout_line(cr, line.line);
    }
}

}  // namespace gfx

// NOTE: fontconfig keeps the patterns pango hands it in caches that LeakSanitizer cannot see into,
// so every program that lays out text would report them as leaked at exit. They are owned by the
// process-lifetime font map; this tells the leak checker so (the hook is only read by sanitizer builds).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// NOTE: pango initialises fontconfig on a GLib thread of its own, and neither fontconfig nor pango's
// FreeType layer is built with ThreadSanitizer: it reports their own internally locked caches as
// races, in every program that draws text (the picture generator run during a ThreadSanitizer
// build included). Weak, so a test with suppressions of its own takes its own.
extern "C" __attribute__((weak, used, visibility("default"))) const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\n";
}
