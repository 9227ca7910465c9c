#include "platform/foundation/Json.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Text.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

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
    case Value::value_t::string:
        appendEscapedText(out, v.get_ref<const std::string&>());
        break;
    case Value::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        break;
    case Value::value_t::number_integer:
        out += std::to_string(v.get<long long>());
        break;
    case Value::value_t::number_unsigned:
        out += std::to_string(v.get<unsigned long long>());
        break;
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
    default:
        out += "null";
        break;
    }
}

} // namespace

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
        default:
            break;
        }
    }
    return false;
}

namespace {

// Replies of the portal reach a megabyte (a shop's whole catalogue in one msg) and every one
// is read twice (the reply, then its msg). The general reader of the JSON library goes a byte at
// a time through an input adapter; the SIMD reader finds the structure of a megabyte in half a
// millisecond, and building the Value tree from its tape is then the only real cost.
//
// The tree is built as the general reader would build it, so nothing downstream can tell them
// apart: a non-negative integer is unsigned, a negative one signed, anything with a fraction or
// exponent a real; a key given twice keeps its first place and its last value.
void build(simdjson::dom::element e, Value& out);

void buildObject(simdjson::dom::object object, Value& out)
{
    out = Value::object();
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
        build(field.value, *slot);
    }
}

void build(simdjson::dom::element e, Value& out)
{
    using Kind = simdjson::dom::element_type;
    switch (e.type()) {
    case Kind::OBJECT:
        buildObject(e.get_object().value_unsafe(), out);
        break;
    case Kind::ARRAY: {
        out = Value::array();
        auto& items = out.get_ref<Value::array_t&>();
        simdjson::dom::array array = e.get_array().value_unsafe();
        items.reserve(array.size());
        for (auto item : array) {
            items.emplace_back();
            build(item, items.back());
        }
        break;
    }
    case Kind::STRING:
        out = Value::string_t(e.get_string().value_unsafe());
        break;
    case Kind::INT64: {
        const std::int64_t n = e.get_int64().value_unsafe();
        if (n >= 0)
            out = static_cast<std::uint64_t>(n);
        else
            out = n;
        break;
    }
    case Kind::UINT64:
        out = e.get_uint64().value_unsafe();
        break;
    case Kind::DOUBLE:
        out = e.get_double().value_unsafe();
        break;
    case Kind::BOOL:
        out = e.get_bool().value_unsafe();
        break;
    case Kind::NULL_VALUE:
        out = nullptr;
        break;
    }
}

// The SIMD reader reserves about fifteen bytes of working memory per byte of the largest text it
// has read, of which only what a text's structure touches becomes resident. One reader per thread
// is kept for the everyday replies, with the padded copy of the text it needs; a text past this
// size gets a reader of its own that goes with it, so that one 8 MB answer does not pin its
// memory for the rest of the run.
constexpr std::size_t kKeptReaderBytes = std::size_t(4) << 20;

std::optional<Value> fastRead(std::string_view text)
{
    struct Kept {
        simdjson::dom::parser parser;
        std::string padded;
    };
    // Far past any reply limit: such a text is left to the general reader.
    if (text.size() > (std::size_t(1) << 32))
        return std::nullopt;
    thread_local Kept kept;
    std::unique_ptr<Kept> own;
    Kept* reader = &kept;
    if (text.size() > kKeptReaderBytes) {
        own = std::make_unique<Kept>();
        reader = own.get();
    }
    // The reader loads whole SIMD words and may look past the end of the text: it reads from a
    // copy with room behind it (copying a megabyte costs less than its fresh allocation would).
    reader->padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(reader->padded.data(), text.data(), text.size());
    simdjson::dom::element root;
    if (reader->parser.parse(reader->padded.data(), text.size(), /*realloc_if_needed=*/false).get(root) !=
        simdjson::SUCCESS)
        return std::nullopt;
    Value v;
    build(root, v);
    return v;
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

} // namespace

std::optional<Value> read(std::string_view text)
{
    if (nestsDeeperThan(text, kMaxDepth))
        return std::nullopt;
    try {
        if (auto v = fastRead(text))
            return v;
        return generalRead(text);
    } catch (...) {
        // Both readers allocate; running out of memory on a hostile reply is reported as
        // "no value" too.
        return std::nullopt;
    }
}

} // namespace json
