#pragma once
// Records from the server stay dictionaries, as the portal sends them.
// ordered_json keeps insertion order, which is "the dictionary's own key order"
// the request body and the debug dump rely on.
//
// The `value::` helpers give a Value the Foundation semantics the client's
// code was written against: intValue/integerValue/floatValue/doubleValue/
// boolValue of texts and numbers, the "%@" description, and the kind tests.
// Binary data and dates (which property lists can hold) are kept as binary
// values; a date is a binary value of subtype `value::kDateSubtype`.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using Value = nlohmann::ordered_json;

namespace value {

// ---- kinds ("is a dictionary/array/text/number") --------------------------
inline bool isDictionary(const Value& v) { return v.is_object(); }
inline bool isArray(const Value& v) { return v.is_array(); }
inline bool isText(const Value& v) { return v.is_string(); }
// Booleans count as numbers, as NSNumber holds them.
inline bool isNumber(const Value& v) { return v.is_number() || v.is_boolean(); }
inline bool isBoolean(const Value& v) { return v.is_boolean(); }
inline bool isNull(const Value& v) { return v.is_null(); }
bool isData(const Value& v);
bool isDate(const Value& v);

// ---- data and dates --------------------------------------------------------
constexpr std::uint64_t kDateSubtype = 0x44;  // 'D'
Value data(std::string_view bytes);
std::string dataBytes(const Value& v);  // the bytes of a data value, else ""
Value date(double secondsSince1970);
std::optional<double> dateSeconds(const Value& v);

// ---- numbers from texts, as NSString reads them ------------------------------
// Leading white space (and line breaks) is skipped, then an optional sign and
// digits are read; anything after them is ignored. No leading number gives 0.
// Results beyond the type's range saturate at its limits.
int intValue(std::string_view text);
long long integerValue(std::string_view text);
double doubleValue(std::string_view text);  // decimal with optional fraction and exponent
float floatValue(std::string_view text);
// YES for a leading "Y", "y", "T", "t" or a non-zero digit (after white space,
// an optional sign and leading zeros); NO otherwise.
bool boolValue(std::string_view text);
// (std::string and literals would otherwise be ambiguous between the text and
// the Value forms.)
inline int intValue(const std::string& t) { return intValue(std::string_view(t)); }
inline long long integerValue(const std::string& t) { return integerValue(std::string_view(t)); }
inline double doubleValue(const std::string& t) { return doubleValue(std::string_view(t)); }
inline float floatValue(const std::string& t) { return floatValue(std::string_view(t)); }
inline bool boolValue(const std::string& t) { return boolValue(std::string_view(t)); }
inline int intValue(const char* t) { return intValue(std::string_view(t)); }
inline long long integerValue(const char* t) { return integerValue(std::string_view(t)); }
inline double doubleValue(const char* t) { return doubleValue(std::string_view(t)); }
inline float floatValue(const char* t) { return floatValue(std::string_view(t)); }
inline bool boolValue(const char* t) { return boolValue(std::string_view(t)); }

// ---- numbers from any value --------------------------------------------------
// Texts as above; numbers converted (reals truncated toward zero, saturating);
// booleans 1 or 0; null, arrays, dictionaries, data and dates give 0.
int intValue(const Value& v);
long long integerValue(const Value& v);
double doubleValue(const Value& v);
float floatValue(const Value& v);
bool boolValue(const Value& v);

// ---- "%@" ---------------------------------------------------------------------
// A text is itself; an integer in decimal; a real in the shortest form that
// reads back to the same number ("2.5", "3"); a boolean "1" or "0"; null
// "<null>"; data "<68656c6c 6f>"; a date "2026-01-31 08:00:00 +0000";
// arrays and dictionaries in the property-list text form:
//   {
//       key = value;
//       "two words" = (
//           1,
//           "a b"
//       );
//   }
std::string description(const Value& v);

// Shortest text that reads back to the same double, without exponent for
// ordinary magnitudes; integral values have no fraction ("3"). Shared by the
// JSON writer and description().
std::string realText(double d);

// The double nearest to `d` written with `decimals` decimals ("%.2f"), for
// numbers the server reads with a fixed number of decimals ("goodsnumber":
// the quantity rounded to two decimals). A single-precision quantity such as
// 1.1f becomes 1.1, which the JSON writer then writes as "1.1", not
// "1.100000023841858".
double rounded(double d, int decimals);

}  // namespace value
