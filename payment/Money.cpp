/*
 * Converts money between text, JSON values and whole hundredths in a 64-bit integer, and adds and
 * multiplies such amounts, without floating-point arithmetic. Text is read into a 128-bit mantissa
 * and a power of ten, then scaled to hundredths in one step; JSON integers are scaled directly,
 * while strings and floats take the text path. An empty optional means unreadable or out of range.
 * twoDecimalText chains reading and writing, so a price of 12.5 comes out as "12.50".
 */
#include "payment/Money.h"

#include <cctype>
#include <limits>

namespace Money {

namespace {

using Wide = __int128;
constexpr Wide kLimit = std::numeric_limits<std::int64_t>::max();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Divides by 10^shift, rounding half away from zero; shift may exceed any useful size.
Wide divideRounded(Wide value, int shift)
{
    if (shift <= 0)
        return value;
    bool negative = value < 0;
    Wide magnitude = negative ? -value : value;
    Wide divisor = 1;
    for (int i = 0; i < shift; ++i) {
        // Stopping here also keeps the divisor within ten times the magnitude, so a large shift
        // cannot overflow it.
        if (divisor > magnitude)  // the quotient is already 0 and the remainder below half
            return 0;
        divisor *= 10;
    }
    Wide quotient = magnitude / divisor;
    // Doubling the remainder tests for a half without fractions: 1005 by 10 leaves 5, and 10 >= 10
    // lifts 100 to 101.
    if ((magnitude % divisor) * 2 >= divisor)
        ++quotient;
    return negative ? -quotient : quotient;
}

}  // namespace

std::optional<std::int64_t> hundredthsFromText(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    std::string_view s = text.substr(begin, end - begin);

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    // Collect the significant digits and the power of ten of the last one.
    Wide mantissa = 0;
    int scale = 0;  // value = mantissa × 10^scale
    int dropped = 0;  // digits too many to hold, each one more power of ten
    bool anyDigit = false, seenPoint = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        anyDigit = true;
        // The bound is tested before the digit is added, so the mantissa stays below about ten
        // times kLimit * 100, far inside 128 bits. Leading zeros leave it at 0 and use up none of
        // the room.
        if (mantissa < kLimit * 100) {
            mantissa = mantissa * 10 + (c - '0');
            if (seenPoint)
                --scale;
        } else {
            // Beyond 21 significant digits a number is either far too large for
            // a money value or its further digits lie far below a hundredth.
            if (!seenPoint)
                ++dropped;
        }
    }
    // Refuses "", "-" and "."; ".5" and "5." each have a digit and pass.
    if (!anyDigit)
        return std::nullopt;

    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negativeExponent = s[i++] == '-';
        bool exponentDigit = false;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
            exponentDigit = true;
            // Later digits are still consumed but no longer counted, so a very long exponent
            // cannot overflow and stays far out of range.
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
        }
        if (!exponentDigit)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left over makes the whole text unreadable: "12abc" and "1,000" are refused, not
    // read as 12 and 1.
    if (i != s.size())
        return std::nullopt;

    // "1.005" has mantissa 1005 and scale -3, so shift is -1 and one division gives 101; "1e3" has
    // shift 5 and gives 100000.
    long shift = static_cast<long>(scale) + dropped + exponent + 2;  // to hundredths
    Wide result;
    // Zero is settled first, so that "0e999" reads as 0 and is not refused for its exponent.
    if (mantissa == 0) {
        result = 0;
    } else if (shift >= 0) {
        // The mantissa is at least 1 here, so a shift this large would exceed kLimit anyway.
        if (shift > 20)
            return std::nullopt;
        result = mantissa;
        for (long k = 0; k < shift; ++k) {
            result *= 10;
            if (result > kLimit)
                return std::nullopt;
        }
    } else {
        result = divideRounded(mantissa, shift < -60 ? 60 : static_cast<int>(-shift));
    }
    // Catches what the loop does not test: a shift of 0 and a divided result. As the limit is
    // applied before the sign, the lowest 64-bit value is never returned.
    if (result > kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(negative ? -result : result);
}

std::optional<std::int64_t> hundredthsFromValue(const Value& value)
{
    if (value.is_string())
        return hundredthsFromText(value.get_ref<const std::string&>());
    // Tested as unsigned first, so that a number above the signed range is refused before it is
    // narrowed.
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(kLimit / 100))
            return std::nullopt;
        return static_cast<std::int64_t>(n) * 100;
    }
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n > kLimit / 100 || n < -(kLimit / 100))
            return std::nullopt;
        return n * 100;
    }
    // The decimal text spares the binary error: a double written 1.005 lies slightly below that,
    // yet reads as 101 hundredths.
    if (value.is_number_float())
        return hundredthsFromText(value.dump());  // shortest round-trip form; NaN dumps as null
    return std::nullopt;
}

std::string textFromHundredths(std::int64_t hundredths)
{
    bool negative = hundredths < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

std::optional<std::int64_t> multiplyHundredths(std::int64_t a, std::int64_t b)
{
    // The product of two hundredths is in ten-thousandths, hence the division by 100: 105 times 50
    // is 5250, which rounds to 53, so 1.05 times 0.50 is 0.53. The 128-bit product cannot
    // overflow.
    Wide product = divideRounded(static_cast<Wide>(a) * b, 2);
    if (product > kLimit || product < -kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(product);
}

std::optional<std::int64_t> addHundredths(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<std::string> twoDecimalText(const Value& value)
{
    auto hundredths = hundredthsFromValue(value);
    if (!hundredths)
        return std::nullopt;
    return textFromHundredths(*hundredths);
}

}  // namespace Money
