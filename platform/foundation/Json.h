#pragma once
// JSON text in and out, in the exact form the portal server reads.
//
// Writer (the RequestArgs form): compact, no white space; object keys in the
// dictionary's own (insertion) order; in texts only the double quote, the
// backslash and the control characters below 32 are escaped: \" \\ \b \t \n
// \f \r, and \u00xx with lower-case hexadecimal for the other control
// characters. "/" and every other character (Chinese included) go out as
// they are, in UTF-8.
//
// Numbers: integers in decimal. A real number is written in the shortest
// decimal form that reads back to the same double (std::to_chars): 2.5 is
// "2.5", 0.1 is "0.1" (never "0.10000000000000001"), an integral real is
// written without fraction ("3"), as the platform's JSON writer does, and very
// large or small magnitudes take an exponent ("1e+21"). A quantity rounded to
// two decimals with value::rounded(q, 2) therefore shows at most two
// decimals ("goodsnumber": 1.5 → "1.5", 2 → "2", 1.1f → "1.1"). Money is
// never sent as a real: it travels as a "%.2f" text. NaN and infinities have no
// JSON form and are written as null.
// Booleans are true/false; data is written as a Base64 text and a date as
// its "yyyy-MM-dd HH:mm:ss" local-time text (the server never receives
// either; the rule only keeps the writer total).
//
// Reader: any text that is not one complete JSON value (empty, truncated,
// invalid UTF-8, trailing garbage) gives no value; it never throws. Nor does
// a text whose arrays and objects nest deeper than kMaxDepth: every copy, log
// line, property-list write and teardown of a Value walks it recursively, so a
// sender that nests 100,000 arrays would otherwise blow the stack of whoever
// touches the value next. No answer of the portal nests past a dozen levels.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace json {

std::string write(const Value& v);
void appendEscapedText(std::string& out, std::string_view text);  // the quoted text form

// How a text is read.
struct ReadOptions {
    // Every null inside an array or object reads as the empty text (a text that is just null
    // still reads as null): the portal's replies, whose handlers take a null for "".
    bool nullsAsEmptyTexts = false;
    // Bytes behind the text that belong to its buffer and may be read (a std::string's spare
    // capacity). With kReadPadding of them the text is read where it lies; otherwise it is
    // copied first, since the reader loads whole SIMD words past its end.
    std::size_t roomBehind = 0;
    // An array with more elements gives no value, refused before any of them is built (0: no
    // limit).
    std::size_t maxListLength = 0;
};
constexpr std::size_t kReadPadding = 64;
// The room behind a text held by a string (see ReadOptions::roomBehind).
inline std::size_t roomBehind(const std::string& text) { return text.capacity() - text.size(); }

// Why a text gave no value.
enum class ReadRefusal { None, NotJson, TooDeep, TooLong };

// The value of a JSON text; nothing, and the reason in `refusal` when one is asked for, when the
// text is no JSON or is refused by the rules above and below.
std::optional<Value> read(std::string_view text, ReadOptions options = {}, ReadRefusal* refusal = nullptr);

// The value of a text that is one object whose members are texts and non-negative integers
// (the outer level of a portal reply: a flag and a msg that holds a megabyte of JSON text),
// read in one pass without the SIMD reader's tape: exactly the value read() gives it (a long
// text keeps room behind it for its own reading). Nothing for any other form (nested values,
// reals, negative numbers, booleans, nulls, \u escapes, control characters, a key given twice,
// more than a few members, invalid UTF-8): the caller then reads the text with read(), which
// decides on it as before.
std::optional<Value> readFlatObject(std::string_view text);

// How deep arrays and objects may nest in a text the reader accepts (the
// outermost container is level 1).
constexpr std::size_t kMaxDepth = 256;
// True when the arrays and objects of a JSON text nest deeper than `depth`
// (brackets inside texts do not count). One pass, no allocation. (The reader
// counts the nesting as it reads; this is for texts it hands to the library's
// general reader.)
bool nestsDeeperThan(std::string_view text, std::size_t depth);

}  // namespace json
