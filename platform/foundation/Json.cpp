#include "platform/foundation/Json.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Text.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace json {

namespace {

void writeValue(std::string& out, const Value& v)
{
    switch (v.type()) {
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            appendEscapedText(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        break;
    }
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, e);
        }
        out += ']';
        break;
    }
    case Value::value_t::string: appendEscapedText(out, v.get_ref<const std::string&>()); break;
    case Value::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += std::to_string(v.get<long long>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(v.get<unsigned long long>()); break;
    case Value::value_t::number_float: {
        double d = v.get<double>();
        out += std::isfinite(d) ? value::realText(d) : "null";
        break;
    }
    case Value::value_t::binary:
        if (auto seconds = value::dateSeconds(v))
            appendEscapedText(out, date::formatStandard(static_cast<std::time_t>(std::floor(*seconds))));
        else
            appendEscapedText(out, text::base64Encode(value::dataBytes(v)));
        break;
    default: out += "null"; break;
    }
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view s)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

std::string write(const Value& v)
{
    std::string out;
    writeValue(out, v);
    return out;
}

bool nestsDeeperThan(std::string_view text, std::size_t depth)
{
    std::size_t open = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        switch (*p++) {
        case '"':
            // Skip the text: to the next quote that an even run of backslashes precedes.
            for (;;) {
                const auto* quote = static_cast<const char*>(std::memchr(p, '"', std::size_t(end - p)));
                if (!quote)
                    return false;  // never closed: the reader refuses it anyway
                const char* run = quote;
                while (run > p && run[-1] == '\\')
                    --run;
                p = quote + 1;
                if ((quote - run) % 2 == 0)
                    break;
            }
            break;
        case '[':
        case '{':
            if (++open > depth)
                return true;
            break;
        case ']':
        case '}':
            if (open > 0)
                --open;
            break;
        default: break;
        }
    }
    return false;
}

namespace {

// Replies of the portal reach a megabyte (a shop's whole catalogue in one msg) and every one
// is read twice (the reply, then its msg). The general reader of the JSON library goes a byte at
// a time through an input adapter; the SIMD reader finds the structure of a megabyte in half a
// millisecond, checks the nesting on the way (no pass of its own), and building the Value tree
// from its tape is then the only real cost.
//
// The tree is built as the general reader would build it, so nothing downstream can tell them
// apart: a non-negative integer is unsigned, a negative one signed, anything with a fraction or
// exponent a real; a key given twice keeps its first place and its last value. With EmptyNulls,
// a null inside an array or object becomes the empty text as it is built.
//
// What is refused while building is thrown (read() reports it): an array longer than the
// options allow, before any of its elements is built; and a container past kMaxDepth (the SIMD
// reader counts only containers that hold something, so an empty one just past the limit is
// caught here).
struct Refused {
    ReadRefusal why;
};

static_assert(kReadPadding >= simdjson::SIMDJSON_PADDING);
constexpr std::size_t kLongText = 4096;

template <bool EmptyNulls> class TreeBuilder {
public:
    explicit TreeBuilder(std::size_t maxListLength) : m_maxListLength(maxListLength) { }

    // `level`: the nesting level of the value (the outermost container is level 1).
    void build(simdjson::dom::element e, Value& out, std::size_t level)
    {
        using Kind = simdjson::dom::element_type;
        switch (e.type()) {
        case Kind::OBJECT:
            if (level > kMaxDepth)
                throw Refused{ReadRefusal::TooDeep};
            buildObject(e.get_object().value_unsafe(), out, level);
            break;
        case Kind::ARRAY: {
            if (level > kMaxDepth)
                throw Refused{ReadRefusal::TooDeep};
            simdjson::dom::array array = e.get_array().value_unsafe();
            const std::size_t count = array.size();
            if (m_maxListLength && count > m_maxListLength)
                throw Refused{ReadRefusal::TooLong};
            out = Value::value_t::array;
            auto& items = out.get_ref<Value::array_t&>();
            items.reserve(count);
            for (auto item : array) {
                items.emplace_back();
                build(item, items.back(), level + 1);
            }
            break;
        }
        case Kind::STRING: {
            const std::string_view text = e.get_string().value_unsafe();
            Value::string_t copy;
            // A long text may be JSON to be read again (a reply's msg): it gets the room the
            // reader needs behind it, so that it is read where it lies.
            if (text.size() >= kLongText)
                copy.reserve(text.size() + kReadPadding);
            copy.assign(text);
            out = std::move(copy);
            break;
        }
        case Kind::INT64: {
            const std::int64_t n = e.get_int64().value_unsafe();
            if (n >= 0)
                out = static_cast<std::uint64_t>(n);
            else
                out = n;
            break;
        }
        case Kind::UINT64: out = e.get_uint64().value_unsafe(); break;
        case Kind::DOUBLE: out = e.get_double().value_unsafe(); break;
        case Kind::BOOL: out = e.get_bool().value_unsafe(); break;
        case Kind::NULL_VALUE:
            if constexpr (EmptyNulls)
                out = Value::string_t();
            else
                out = nullptr;
            break;
        }
    }

private:
    void buildObject(simdjson::dom::object object, Value& out, std::size_t level)
    {
        out = Value::value_t::object;
        auto& fields = out.get_ref<Value::object_t&>();
        const std::size_t count = object.size();
        fields.reserve(count);
        // Keys given twice are rare and legal: a short record is searched in place, a long one
        // through an index so that a hostile object of 100,000 keys does not cost n² comparisons.
        std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index;
        if (count > 16)
            index = std::make_unique<std::unordered_map<std::string_view, std::size_t>>(count);
        for (auto field : object) {
            Value* slot = nullptr;
            if (index) {
                auto [it, fresh] = index->try_emplace(field.key, fields.size());
                if (!fresh)
                    slot = &(fields.begin() + static_cast<std::ptrdiff_t>(it->second))->second;
            } else {
                for (auto& existing : fields)
                    if (existing.first == field.key) {
                        slot = &existing.second;
                        break;
                    }
            }
            if (!slot) {
                fields.emplace_back(std::string(field.key), Value());
                slot = &fields.back().second;
            }
            build(field.value, *slot, level + 1);
        }
    }

    std::size_t m_maxListLength;
};

// The same rules on a tree the general reader made.
void applyToGeneralTree(Value& v, const ReadOptions& options)
{
    if (v.is_array() && options.maxListLength && v.size() > options.maxListLength)
        throw Refused{ReadRefusal::TooLong};
    for (auto& element : v) {
        if (element.is_null() && options.nullsAsEmptyTexts)
            element = Value::string_t();
        else if (element.is_structured())
            applyToGeneralTree(element, options);
    }
}

// The SIMD reader reserves about fifteen bytes of working memory per byte of the largest text it
// has read, of which only what a text's structure touches becomes resident. One reader per thread
// is kept for the everyday replies, with the padded copy of the text it needs; a text past this
// size gets a reader of its own that goes with it, so that one 8 MB answer does not pin its
// memory for the rest of the run.
constexpr std::size_t kKeptReaderBytes = std::size_t(4) << 20;

struct SimdReader {
    // The reader refuses nesting past kMaxDepth itself (containers that hold something; see
    // build). Allocating can only fail for want of memory; the first parse then allocates again,
    // or fails and the text is refused.
    SimdReader()
    {
        if (parser.allocate(std::size_t(64) << 10, kMaxDepth + 1) != simdjson::SUCCESS)
            return;
    }
    simdjson::dom::parser parser;
    std::string padded;
};

// Done, or why not; Refused when the SIMD reader has no tree for the text (the general reader
// may have one).
enum class FastRead { Done, TooDeep, Refused };

FastRead fastRead(std::string_view text, const ReadOptions& options, Value& out)
{
    // Far past any reply limit: such a text is left to the general reader.
    if (text.size() > (std::size_t(1) << 32))
        return FastRead::Refused;
    thread_local SimdReader kept;
    std::unique_ptr<SimdReader> own;
    SimdReader* reader = &kept;
    if (text.size() > kKeptReaderBytes) {
        own = std::make_unique<SimdReader>();
        reader = own.get();
    }
    // The reader loads whole SIMD words and may look past the end of the text: without room
    // behind it, it reads from a copy that has some (copying a megabyte costs less than its fresh
    // allocation would).
    const char* start = text.data();
    if (options.roomBehind < kReadPadding) {
        reader->padded.resize(text.size() + kReadPadding);
        std::memcpy(reader->padded.data(), text.data(), text.size());
        start = reader->padded.data();
    }
    simdjson::dom::element root;
    const auto error = reader->parser.parse(start, text.size(), /*realloc_if_needed=*/false).get(root);
    if (error == simdjson::DEPTH_ERROR)
        return FastRead::TooDeep;
    if (error != simdjson::SUCCESS)
        return FastRead::Refused;
    if (root.is_null())
        out = nullptr;  // a text that is just null stays null
    else if (options.nullsAsEmptyTexts)
        TreeBuilder<true>(options.maxListLength).build(root, out, 1);
    else
        TreeBuilder<false>(options.maxListLength).build(root, out, 1);
    return FastRead::Done;
}

// The general reader: every text the SIMD reader refuses comes here, so that the few forms it
// has no tree for (integers past 64 bits become reals) read exactly as before, and what is
// truly broken is refused by both.
std::optional<Value> generalRead(std::string_view text)
{
    Value v = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

}  // namespace

namespace {

// The flat reader (readFlatObject). A reply's msg is JSON text inside a JSON text: about one
// byte in ten of it is an escaped quote, and the SIMD reader then spends more on that one text
// (a tape, its own copy, another copy into the Value) than on the whole msg's structure. Here
// the text is unescaped once, straight into the string the Value keeps, sixteen bytes at a time
// with their escapes dropped in place. Whatever is not the plain form gives up, so that read()
// alone decides on it.
constexpr std::size_t kFlatMaxMembers = 16;  // keys given twice are looked for one by one

bool isFlatSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* skipFlatSpace(const char* p, const char* end)
{
    while (p < end && isFlatSpace(*p))
        ++p;
    return p;
}

// The buffer of a text that outgrows what `out` holds: `used` bytes are kept and room for
// `more` made. Returns where the buffer now starts.
char* growFlatText(std::string& out, std::size_t used, std::size_t more)
{
    out.resize(used + more);
    return out.data();
}

// How far the block copy got: the input and output positions.
struct FlatProgress {
    const char* p;
    char* o;
};

#if defined(__SSE2__)
// Which bytes of a block are special, and whether its escapes are all \" or \/ (the msg's
// quotes) with nothing else special: such a block loses its backslashes and goes on.
struct FlatBlock {
    unsigned special;  // quotes, backslashes, control characters
    unsigned backslashes;
    bool onlyPlainEscapes;
};

[[gnu::always_inline]] inline FlatBlock classifyFlatBlock(__m128i block)
{
    const unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
    const unsigned backslashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    const unsigned controls =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F))));
    const unsigned special = quotes | backslashes | controls;
    if (special == 0)
        return {0, 0, true};
    const unsigned slashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('/'))));
    const unsigned escaped = backslashes << 1;
    const bool plain = controls == 0 && (quotes & ~escaped) == 0 && (backslashes & (escaped | 0x8000u)) == 0 &&
        (escaped & ~(quotes | slashes)) == 0;
    return {special, backslashes, plain};
}

// For each set of dropped bytes in eight, the shuffle that packs the kept ones to the front.
struct FlatPackTable {
    alignas(16) unsigned char order[256][8];
    unsigned char kept[256];
    constexpr FlatPackTable() : order(), kept()
    {
        for (unsigned drop = 0; drop < 256; ++drop) {
            unsigned n = 0;
            for (unsigned i = 0; i < 8; ++i)
                if (!(drop & (1u << i)))
                    order[drop][n++] = static_cast<unsigned char>(i);
            for (unsigned i = n; i < 8; ++i)
                order[drop][i] = 0x80;
            kept[drop] = static_cast<unsigned char>(n);
        }
    }
};
constexpr FlatPackTable kFlatPack;

// Sixteen bytes at a time while 32 remain to be read and 32 to be written; stops before a
// special byte that is not a plain escape (the closing quote, another escape, one cut by the
// block's end), which the caller takes. The backslashes of a block are dropped by one byte
// shuffle per half, without a branch: SSSE3, which every x86-64 processor of the last fifteen
// years has (checked once at run time; without it the bytes are taken one by one).
[[gnu::target("ssse3")]] FlatProgress copyFlatBlocks(const char* p, const char* end, char* o, const char* room)
{
    while (end - p >= 32 && room - o >= 32) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const FlatBlock kind = classifyFlatBlock(block);
        if (!kind.onlyPlainEscapes) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
            const int plain = __builtin_ctz(kind.special);
            return {p + plain, o + plain};
        }
        const unsigned low = kind.backslashes & 0xFF;
        const unsigned high = kind.backslashes >> 8;
        const __m128i order = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFlatPack.order[low])),
            _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFlatPack.order[high])), _mm_set1_epi8(8)));
        const __m128i packed = _mm_shuffle_epi8(block, order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
        o += kFlatPack.kept[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_srli_si128(packed, 8));
        o += kFlatPack.kept[high];
        p += 16;
    }
    return {p, o};
}

// Asked while the library's statics are made, possibly before the compiler's own run-time
// support has looked at the processor: it is told to look first.
const bool kFlatBlocks = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// The text that starts at `p` (just past its opening quote) unescaped into `out`; the position
// past its closing quote, or nullptr for a form left to read() (\u escape, unknown escape,
// control character, no end).
const char* unescapeFlatText(const char* p, const char* end, std::string& out)
{
    // `out` is written through `o` up to `room`; when a text outgrows the first small buffer it
    // gets, at once, all the rest of the input could unescape to (and the reader's padding), so a
    // megabyte is allocated once and never moved.
    out.resize(48);
    char* base = out.data();
    char* o = base;
    char* room = base + out.size();
    auto grow = [&] {
        const std::size_t used = std::size_t(o - base);
        base = growFlatText(out, used, std::size_t(end - p) + kReadPadding + 32);
        o = base + used;
        room = base + out.size();
    };
    for (;;) {
#if defined(__SSE2__)
        if (kFlatBlocks && end - p >= 32) {
            if (room - o < 32)
                grow();
            const FlatProgress at = copyFlatBlocks(p, end, o, room);
            p = at.p;
            o = at.o;
            if (end - p >= 32 && room - o < 32)
                continue;
        }
#endif
        if (p == end)
            return nullptr;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            out.resize(std::size_t(o - base));
            return p + 1;
        }
        if (c < 0x20)
            return nullptr;
        if (room == o)
            grow();
        if (c != '\\') {
            *o++ = char(c);
            ++p;
            continue;
        }
        if (end - p < 2)
            return nullptr;
        switch (p[1]) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '/': *o++ = '/'; break;
        case 'b': *o++ = '\b'; break;
        case 'f': *o++ = '\f'; break;
        case 'n': *o++ = '\n'; break;
        case 'r': *o++ = '\r'; break;
        case 't': *o++ = '\t'; break;
        default: return nullptr;
        }
        p += 2;
    }
}

// A non-negative integer of at most 18 digits (no leading zero, no fraction or exponent)
// starting at `p`; the position past it, or nullptr for any other number.
const char* readFlatInteger(const char* p, const char* end, std::uint64_t& n)
{
    const char* start = p;
    n = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - start < 19) {
        n = n * 10 + std::uint64_t(*p - '0');
        ++p;
    }
    const std::ptrdiff_t digits = p - start;
    if (digits == 0 || digits > 18 || (digits > 1 && *start == '0'))
        return nullptr;
    if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
        return nullptr;
    return p;
}

}  // namespace

std::optional<Value> readFlatObject(std::string_view text)
{
    // Past the SIMD reader's limit read() takes the general reader; so does this text.
    if (text.size() > (std::size_t(1) << 32))
        return std::nullopt;
    const char* p = text.data();
    const char* const end = p + text.size();
    p = skipFlatSpace(p, end);
    if (p == end || *p != '{')
        return std::nullopt;
    p = skipFlatSpace(p + 1, end);
    // The members are gathered first and the object made at its size: growing it would copy
    // its values (its keys are const, so its elements cannot move), a megabyte msg among them.
    std::vector<std::pair<std::string, Value>> members;
    members.reserve(kFlatMaxMembers);
    std::string scratch;
    for (;;) {
        if (p == end || *p != '"' || members.size() == kFlatMaxMembers)
            return std::nullopt;
        p = unescapeFlatText(p + 1, end, scratch);
        if (!p)
            return std::nullopt;
        for (const auto& member : members)
            if (member.first == scratch)
                return std::nullopt;
        members.emplace_back(std::string(scratch), Value());
        Value& slot = members.back().second;
        p = skipFlatSpace(p, end);
        if (p == end || *p != ':')
            return std::nullopt;
        p = skipFlatSpace(p + 1, end);
        if (p == end)
            return std::nullopt;
        if (*p == '"') {
            p = unescapeFlatText(p + 1, end, scratch);
            if (!p)
                return std::nullopt;
            // As the SIMD reader's tree keeps them: a short text exactly sized, a long one with
            // the room behind it that its own reading needs (which the unescaping left).
            if (scratch.size() >= kLongText)
                slot = std::move(scratch);
            else
                slot = std::string(scratch);
        } else {
            std::uint64_t n = 0;
            p = readFlatInteger(p, end, n);
            if (!p)
                return std::nullopt;
            slot = n;
        }
        p = skipFlatSpace(p, end);
        if (p == end)
            return std::nullopt;
        if (*p == '}')
            break;
        if (*p != ',')
            return std::nullopt;
        p = skipFlatSpace(p + 1, end);
    }
    if (skipFlatSpace(p + 1, end) != end)
        return std::nullopt;
    // The structure was plain ASCII; the texts' own bytes are checked as read() checks them.
    if (!text::isValidUtf8(text))
        return std::nullopt;
    Value out = Value::value_t::object;
    auto& fields = out.get_ref<Value::object_t&>();
    fields.reserve(members.size());
    for (auto& member : members)
        fields.emplace_back(std::move(member.first), std::move(member.second));
    return out;
}

std::optional<Value> read(std::string_view text, ReadOptions options, ReadRefusal* refusal)
{
    auto refuse = [refusal](ReadRefusal why) -> std::optional<Value> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    if (refusal)
        *refusal = ReadRefusal::None;
    try {
        Value v;
        switch (fastRead(text, options, v)) {
        case FastRead::Done: return v;
        case FastRead::TooDeep: return refuse(ReadRefusal::TooDeep);
        case FastRead::Refused: break;
        }
        // The general reader recurses as deep as the text nests: its depth is checked first.
        if (nestsDeeperThan(text, kMaxDepth))
            return refuse(ReadRefusal::TooDeep);
        auto general = generalRead(text);
        if (!general)
            return refuse(ReadRefusal::NotJson);
        applyToGeneralTree(*general, options);
        return general;
    } catch (const Refused& refused) {
        return refuse(refused.why);
    } catch (...) {
        // Both readers allocate; running out of memory on a hostile reply is reported as
        // "no value" too.
        return refuse(ReadRefusal::NotJson);
    }
}

}  // namespace json
