/*
 * Expands a format text by walking it once and handing each conversion to the C library with one
 * argument at a time. Every specification is rebuilt from its parsed parts with a length modifier
 * that matches the type FormatArg converts to, so the caller's types cannot disagree with the
 * format. Arguments are taken strictly in order, and only conversions that use one move on to the
 * next.
 */
#include "platform/foundation/Format.h"

#include "platform/foundation/Text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace text {

long long FormatArg::integer() const
{
    switch (m_kind) {
    case Kind::Integer: return m_integer;
    case Kind::Unsigned:
        // Values above the signed maximum are held at that maximum instead of turning negative.
        return m_unsigned > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
            ? std::numeric_limits<long long>::max()
            : static_cast<long long>(m_unsigned);
    case Kind::Real: return value::integerValue(Value(m_real));
    case Kind::Text: return value::integerValue(m_text);
    case Kind::Json: return value::integerValue(*m_value);
    }
    return 0;
}

unsigned long long FormatArg::unsignedInteger() const
{
    if (m_kind == Kind::Unsigned)
        return m_unsigned;
    // A negative number wraps as in C: -1 printed with %x gives sixteen f digits.
    return static_cast<unsigned long long>(integer());
}

double FormatArg::real() const
{
    switch (m_kind) {
    case Kind::Integer: return static_cast<double>(m_integer);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Real: return m_real;
    case Kind::Text: return value::doubleValue(m_text);
    case Kind::Json: return value::doubleValue(*m_value);
    }
    return 0;
}

std::string FormatArg::describe() const
{
    switch (m_kind) {
    case Kind::Integer: return std::to_string(m_integer);
    case Kind::Unsigned: return std::to_string(m_unsigned);
    case Kind::Real: return value::realText(m_real);
    case Kind::Text: return std::string(m_text);
    case Kind::Json: return value::description(*m_value);
    }
    return {};
}

namespace {

// printf with one argument, into a std::string.
template <typename T> std::string printfOne(const std::string& spec, T arg)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), arg);
    if (n < 0)
        return {};
    // snprintf answers the full length without the terminator, so 127 characters still fit the
    // small buffer and 128 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // The extra byte is for the terminator snprintf writes; the resize below drops it again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), arg);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string formatArgs(std::string_view fmt, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // The position of the percent sign is kept so that an unfinished or unknown conversion can
        // be copied out unchanged.
        std::size_t start = i++;
        // flags, width, precision
        std::string flags;
        while (i < fmt.size() && std::string_view("-+ #0").find(fmt[i]) != std::string_view::npos)
            flags += fmt[i++];
        std::string width;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
            width += fmt[i++];
        std::string precision;
        bool hasPrecision = false;
        if (i < fmt.size() && fmt[i] == '.') {
            // Kept apart from the digits because "%.f" has a precision without any, which printf
            // reads as zero.
            hasPrecision = true;
            ++i;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                precision += fmt[i++];
        }
        // length modifiers: accepted and ignored
        while (i < fmt.size() && std::string_view("hlqLjzt").find(fmt[i]) != std::string_view::npos)
            ++i;
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i++];
        std::string head = "%" + flags + width + (hasPrecision ? "." + precision : std::string());
        // Null once the arguments run out; the cases below then write nothing.
        const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
        switch (conv) {
        case '%': out += '%'; break;
        case '@':
            if (arg) {
                // Flags, width and precision have no effect on %@.
                out += arg->describe();
                ++next;
            }
            break;
        case 's':
            if (arg) {
                // Width and precision count bytes here, so a Chinese character in UTF-8 counts as
                // three.
                out += printfOne(head + "s", arg->describe().c_str());
                ++next;
            }
            break;
        case 'd':
        case 'i':
            if (arg) {
                // "%5ld" with 42 is rebuilt as "%5lld" and gives three spaces and 42; ll is needed
                // because integer() returns a long long.
                out += printfOne(head + "lld", arg->integer());
                ++next;
            }
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (arg) {
                out += printfOne(head + "ll" + conv, arg->unsignedInteger());
                ++next;
            }
            break;
        case 'c':
            if (arg) {
                std::string ch;
                long long code = arg->integer();
                // A code of zero or beyond Unicode's range writes nothing but still uses up its
                // argument.
                if (code > 0 && code <= 0x10FFFF)
                    appendUtf8(ch, static_cast<char32_t>(code));
                out += ch;
                ++next;
            }
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (arg) {
                out += printfOne(head + conv, arg->real());
                ++next;
            }
            break;
        // No argument is consumed. A "*" width ends up here too: "%*d" comes out as written.
        default: out.append(fmt.substr(start, i - start)); break;
        }
    }
    return out;
}

}  // namespace text
