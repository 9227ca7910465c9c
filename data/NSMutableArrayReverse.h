#pragma once
// NSMutableArray(Reverse): reversing in place and the filters of the search
// history.

#include "platform/foundation/Value.h"

#include <string_view>

namespace NSMutableArrayReverse {

void reverse(Value& array);
// The dictionaries whose value for `key`, read as an integer, equals `value`
// read as an integer (a missing key reads 0); an empty key gives a copy.
Value filtedMutableArrayByKey_value(const Value& array, std::string_view key, const Value& value);
// The texts that contain the keyword trimmed of white space and line breaks; a
// blank keyword gives a copy of the whole array.
Value filtedMutableArrayByKeyword(const Value& array, std::string_view keyword);

}  // namespace NSMutableArrayReverse
