#pragma once
// Property lists in their XML form, through libplist.
//
// They hold dictionaries, arrays, texts, integers, reals, booleans, data and
// dates (value::data / value::date; the XML form keeps a date to the whole
// second, so fractions are dropped on the way). Null has no property-list form: a value
// holding null anywhere is refused, and a refused or failed write leaves the
// old file exactly as it was. Files are written atomically (temporary file in
// the same folder, then rename) and read back as ordinary, changeable Values.
// Both the XML and the binary form are read.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plist {

// True when the value or anything inside it is null (or a real that is not
// finite, an integer beyond the signed 64-bit range, or a date outside the
// years 1933 to 2069, none of which the library can write faithfully), or
// when its arrays and dictionaries nest more than 64 levels deep. A file
// nesting deeper than 256 levels reads as no value.
bool holdsUnwritable(const Value& v);

std::optional<std::string> toXml(const Value& v);
std::optional<Value> fromBytes(std::string_view bytes);

bool writeFile(const std::string& path, const Value& v, mode_t mode = 0644);
std::optional<Value> readFile(const std::string& path);

}  // namespace plist
