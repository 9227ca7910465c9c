#pragma once
// Money and quantities of the order flow as exact decimals with two places.
//
// Amounts travel as texts written with two decimals ("25.00") and quantities are
// rounded to two decimals, so both are held here as a whole number of hundredths.
// Nothing goes through binary floating point on the way: a price of 1234567.89
// stays 1234567.89, and 2.5 times 10 is exactly 25.00.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Money {

// Reads a decimal number ("25", " 19.99 ", "-3.5", "1.2e3") exactly and rounds it
// half away from zero to hundredths. Anything else in the text (letters, a second
// point, an empty text) or a value too large for 64 bits gives nothing.
std::optional<std::int64_t> hundredthsFromText(std::string_view text);

// The same for a record value: a text as above, or a JSON number (integers
// exactly; floating-point numbers by their shortest round-trip decimal form).
// Null, booleans, arrays and objects give nothing.
std::optional<std::int64_t> hundredthsFromValue(const Value& value);

// "25.00", "-0.50": the two-decimal text servers and screens exchange.
std::string textFromHundredths(std::int64_t hundredths);

// a × b where both are hundredths (a price times a quantity), rounded half away
// from zero to hundredths; nothing when the result does not fit.
std::optional<std::int64_t> multiplyHundredths(std::int64_t a, std::int64_t b);

// a + b, or nothing when the sum does not fit.
std::optional<std::int64_t> addHundredths(std::int64_t a, std::int64_t b);

// The amount as a two-decimal text, or nothing when it is no readable number.
std::optional<std::string> twoDecimalText(const Value& value);

}  // namespace Money
