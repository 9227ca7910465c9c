#pragma once
// NSObject(Additions): the lookups every handler uses on server dictionaries. A
// missing key, a null or a "null" text never reaches a screen as such; it reads
// as the empty text. Also the emptiness test, HTML entity decoding and shuffles.

#include "platform/foundation/Value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace NSObjectAdditions {

// The platform classes a typed lookup can expect.
enum class ValueClass { Array, Dictionary, String, Number };

// The value for `key`, or "" when `container` is no dictionary, lacks the key,
// holds null there, or holds a text that is wholly null, nil, (null) or <null>
// (any case, after trimming). Any other value comes back as it is.
Value objectForKey_inDictionary(std::string_view key, const Value& container);

// The safe lookup, when it is not empty and of the expected class; otherwise the
// class's default (a type mismatch is logged).
Value objectForKey_inDictionary_espectedType(std::string_view key, const Value& container, ValueClass expected);

// A value as a screen writes it: a text as it is, anything else as its "%@" description.
std::string textOf(const Value& value);

// textOf of the safe lookup: "" for a missing key, null or a null text.
std::string textForKey_inDictionary(std::string_view key, const Value& container);

// The value when it is an array, else an empty array.
Value arrayOrEmpty(Value value);

// The number of elements of an array; 0 for anything else.
std::size_t countOf(const Value& value);

// A new empty array, dictionary or text; null ("nothing") for a number.
Value defaultValueForType(ValueClass type);

// True for nothing (null), a text of white space and line breaks only, an empty
// array or dictionary; false for anything else, numbers included.
bool isEmpty(const Value& value);

// Decodes "&nbsp;" and the named HTML 4 entities the item and shop pages meet,
// in place, then deletes every "&;". Numeric references stay as they are.
void transferHtmlString(std::string& text);

// Random shuffles for sample records. confuseMutable shuffles an array's
// elements or a text's UTF-16 units in place; confuse returns a shuffled copy
// of a text or array, or null for anything else.
void confuseMutable(Value& value);
Value confuse(const Value& value);

// The platform's class name of a value, as debug lines print it.
std::string className(const Value& value);

}  // namespace NSObjectAdditions
