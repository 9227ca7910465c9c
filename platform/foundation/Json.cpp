#include "platform/foundation/Json.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Text.h"

#include <cmath>
#include <cstring>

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

std::optional<Value> read(std::string_view text)
{
    if (nestsDeeperThan(text, kMaxDepth))
        return std::nullopt;
    try {
        Value v = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (v.is_discarded())
            return std::nullopt;
        return v;
    } catch (...) {
        // parse() without exceptions still allocates; running out of memory
        // on a hostile reply is reported as "no value" too.
        return std::nullopt;
    }
}

} // namespace json
