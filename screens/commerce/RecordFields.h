#pragma once
// The field lookups the commerce screens share: the safe dictionary lookup, its text, and the
// length of a list (0 for anything that is no list).

#include "data/NSObjectAdditions.h"

#include <string>

namespace RecordFields {

inline Value entry(const char* key, const Value& record)
{
    return NSObjectAdditions::objectForKey_inDictionary(key, record);
}
inline std::string entryText(const char* key, const Value& record)
{
    return NSObjectAdditions::textForKey_inDictionary(key, record);
}
inline long count(const Value& list) { return long(NSObjectAdditions::countOf(list)); }

}  // namespace RecordFields
