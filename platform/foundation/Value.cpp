/*
 * Reads numbers, booleans, dates and bytes out of loosely typed values and prints values as
 * property-list text. A string held in a Value goes to the reader for plain text, which skips
 * leading space and a sign, uses what it can at the front and falls back to 0 or false. Integer
 * results stop at the type's limits instead of wrapping. Dates share binary storage with plain
 * data and are told apart by kDateSubtype, which isDate and isData check. describe recurses
 * through containers, using those checks and realText.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace value {

namespace {

// Skips white space and line breaks (Unicode spaces included), as the
// scanner behind NSString's number readers does, then reads an optional sign.
std::string_view skipSpaceAndSign(std::string_view text, bool& negative)
{
    std::string_view s = text::trimLeft(text);
    negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    return s;
}

// Reads digits up to the first other character: " -12abc" gives -12, and text without leading
// digits gives 0.
template <typename Int> Int saturatingParse(std::string_view text)
{
    bool negative = false;
    std::string_view s = skipSpaceAndSign(text, negative);
    // Accumulate as a negative number so that the minimum is reachable.
    Int result = 0;
    bool overflow = false;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        int digit = c - '0';
        if (!overflow) {
            // Tests before multiplying, since signed overflow is undefined. For int at -214748364,
            // the digit 8 gives a limit of -214748364 and passes, reaching exactly the minimum;
            // the digit 9 gives -214748363 and sets `overflow`.
            if (result < (std::numeric_limits<Int>::min() + digit) / 10) {
                overflow = true;
            } else {
                result = result * 10 - digit;
            }
        }
    }
    if (overflow)
        return negative ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
    if (!negative) {
        // The minimum has no positive counterpart, so "2147483648" read as int gives 2147483647
        // instead of overflowing in the negation.
        if (result == std::numeric_limits<Int>::min())
            return std::numeric_limits<Int>::max();
        return -result;
    }
    return result;
}

template <typename Int> Int saturatingCast(double d)
{
    if (std::isnan(d))
        return 0;
    // Casting a double outside the range is undefined, so both ends are cut off first. The long
    // long maximum rounds up to 2^63 as a double, and `>=` catches that value too. Inside the
    // range the cast drops the fraction: -2.9 gives -2.
    if (d >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (d <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(d);
}

template <typename Int> Int integerOf(const Value& v)
{
    switch (v.type()) {
    case Value::value_t::string: return saturatingParse<Int>(v.get_ref<const std::string&>());
    case Value::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case Value::value_t::number_integer: {
        long long n = v.get<long long>();
        if (n > static_cast<long long>(std::numeric_limits<Int>::max()))
            return std::numeric_limits<Int>::max();
        if (n < static_cast<long long>(std::numeric_limits<Int>::min()))
            return std::numeric_limits<Int>::min();
        return static_cast<Int>(n);
    }
    case Value::value_t::number_unsigned: {
        unsigned long long n = v.get<unsigned long long>();
        // An unsigned value needs only the upper test. It is compared as unsigned, because a cast
        // to a signed type first could turn a large value negative.
        if (n > static_cast<unsigned long long>(std::numeric_limits<Int>::max()))
            return std::numeric_limits<Int>::max();
        return static_cast<Int>(n);
    }
    case Value::value_t::number_float: return saturatingCast<Int>(v.get<double>());
    default: return 0;
    }
}

// Decides whether a string may stand without quotes. Bytes from 0x80 up pass, so text in other
// scripts is printed as it is; the empty string fails and prints as "".
bool isPlainWordForDescription(std::string_view s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
            c == '$' || c == '/' || c == ':' || c == '-' || c >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

void appendQuotedForDescription(std::string& out, std::string_view s)
{
    if (isPlainWordForDescription(s)) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

// `level` is the depth of the container's own closing bracket, with members four spaces further
// in: {"a": [1]} puts "a" at 4 spaces, 1 at 8 and the ")" at 4. `nested` is false only for the
// outermost value, so a string on its own prints without quotes or escapes.
void describe(std::string& out, const Value& v, int level, bool nested)
{
    const std::string indent(static_cast<std::size_t>(level) * 4, ' ');
    if (v.is_object()) {
        if (v.empty()) {
            out += "{\n" + indent + "}";
            return;
        }
        out += "{\n";
        for (auto it = v.begin(); it != v.end(); ++it) {
            out += indent + "    ";
            appendQuotedForDescription(out, it.key());
            out += " = ";
            describe(out, it.value(), level + 1, true);
            out += ";\n";
        }
        out += indent + "}";
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "(\n" + indent + ")";
            return;
        }
        out += "(\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            out += indent + "    ";
            describe(out, v[i], level + 1, true);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += indent + ")";
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (nested)
            appendQuotedForDescription(out, s);
        else
            out += s;
    } else if (isDate(v)) {
        // floor keeps times before 1970 in the right second: -0.5 becomes -1, which is 23:59:59 of
        // the day before, where a plain cast would give 0.
        std::time_t t = static_cast<std::time_t>(std::floor(*dateSeconds(v)));
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
        out += buf;
    } else if (v.is_binary()) {
        static const char* hex = "0123456789abcdef";
        out += '<';
        const auto& bytes = v.get_binary();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Groups the digits by four bytes: five bytes 01 to 05 print as <01020304 05>.
            if (i > 0 && i % 4 == 0)
                out += ' ';
            out += hex[bytes[i] >> 4];
            out += hex[bytes[i] & 15];
        }
        out += '>';
    } else if (v.is_boolean()) {
        out += v.get<bool>() ? "1" : "0";
    } else if (v.is_number_float()) {
        out += realText(v.get<double>());
    } else if (v.is_number_unsigned()) {
        // Must come before the next branch, because is_number_integer() is also true for unsigned
        // values and would print those above the signed maximum as negative.
        out += std::to_string(v.get<unsigned long long>());
    } else if (v.is_number_integer()) {
        out += std::to_string(v.get<long long>());
    } else {
        out += "<null>";
    }
}

}  // namespace

bool isData(const Value& v)
{
    // Binary with any other subtype, or none, is data. A value with the date subtype but the wrong
    // size is neither data nor date; describe then prints it as hexadecimal.
    return v.is_binary() && !(v.get_binary().has_subtype() && v.get_binary().subtype() == kDateSubtype);
}

bool isDate(const Value& v)
{
    return v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == kDateSubtype &&
        v.get_binary().size() == sizeof(double);
}

Value data(std::string_view bytes)
{
    Value::binary_t::container_type c(bytes.begin(), bytes.end());
    return Value::binary(std::move(c));
}

std::string dataBytes(const Value& v)
{
    if (!isData(v))
        return {};
    const auto& b = v.get_binary();
    return std::string(b.begin(), b.end());
}

Value date(double secondsSince1970)
{
    Value::binary_t::container_type c(sizeof(double));
    // Copies the double bit for bit, so dateSeconds gives back exactly the same number, fractions
    // included. memcpy is used both ways because a byte buffer need not be aligned for a double.
    std::memcpy(c.data(), &secondsSince1970, sizeof(double));
    return Value::binary(std::move(c), kDateSubtype);
}

std::optional<double> dateSeconds(const Value& v)
{
    if (!isDate(v))
        return std::nullopt;
    double d;
    std::memcpy(&d, v.get_binary().data(), sizeof(double));
    return d;
}

int intValue(std::string_view text) { return saturatingParse<int>(text); }
long long integerValue(std::string_view text) { return saturatingParse<long long>(text); }

double doubleValue(std::string_view text)
{
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading "+". A second sign
    // fails the test below, so "--5" gives 0.
    std::string_view s = skipSpaceAndSign(text, negative);
    // from_chars in general format accepts exactly the decimal forms the
    // scanner reads; "inf", "nan" and hexadecimal are rejected first.
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.'))
        return 0.0;
    double d = 0.0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the exponent's sign.
        std::string_view rest = s;
        auto e = rest.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        d = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return 0.0;
    }
    (void)ptr;
    return negative ? -d : d;
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

bool boolValue(std::string_view text)
{
    bool negative = false;
    std::string_view s = skipSpaceAndSign(text, negative);
    // Leading zeros are skipped so that the first other character decides: "007" is true, "000" is
    // false, and "0.5" is false because it stops at the point.
    while (!s.empty() && s[0] == '0')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    char c = s[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int intValue(const Value& v) { return integerOf<int>(v); }
long long integerValue(const Value& v) { return integerOf<long long>(v); }

double doubleValue(const Value& v)
{
    switch (v.type()) {
    // The explicit string_view picks the reader for text; a bare std::string could also convert to
    // a Value.
    case Value::value_t::string: return doubleValue(std::string_view(v.get_ref<const std::string&>()));
    case Value::value_t::boolean: return v.get<bool>() ? 1.0 : 0.0;
    case Value::value_t::number_integer: return static_cast<double>(v.get<long long>());
    case Value::value_t::number_unsigned: return static_cast<double>(v.get<unsigned long long>());
    case Value::value_t::number_float: return v.get<double>();
    default: return 0.0;
    }
}

float floatValue(const Value& v) { return static_cast<float>(doubleValue(v)); }

bool boolValue(const Value& v)
{
    switch (v.type()) {
    case Value::value_t::string: return boolValue(std::string_view(v.get_ref<const std::string&>()));
    case Value::value_t::boolean: return v.get<bool>();
    case Value::value_t::number_integer: return v.get<long long>() != 0;
    case Value::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
    case Value::value_t::number_float: return v.get<double>() != 0.0;
    default: return false;
    }
}

std::string description(const Value& v)
{
    std::string out;
    describe(out, v, 0, false);
    return out;
}

double rounded(double d, int decimals)
{
    if (!std::isfinite(d) || decimals < 0 || decimals > 17)
        return d;
    // Large enough for the longest case: the largest double has 309 digits before the point, and a
    // sign, the point, 17 decimals and the terminator bring it to 329.
    char buf[512];
    // Rounds the exact binary value, not its short decimal form: 2.675 is stored slightly below
    // that, so two decimals give 2.67.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    return doubleValue(std::string_view(buf)) + 0.0;  // -0.00 becomes 0
}

std::string realText(double d)
{
    // Handled before to_chars, which may write a sign in front of a NaN.
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1" and 1.0 gives "1". That takes at most 24 characters, so the buffer cannot
    // run out.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

}  // namespace value
