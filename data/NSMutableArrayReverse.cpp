/*
 * Reverses arrays in place and filters them into new arrays that keep the original order. The
 * reversal leaves a value that is no array untouched, while the filters answer it with an empty
 * array.
 */
#include "data/NSMutableArrayReverse.h"

#include "platform/foundation/Text.h"

#include <string>
#include <utility>

namespace NSMutableArrayReverse {

void reverse(Value& array)
{
    if (!array.is_array())
        return;
    std::size_t n = array.size();
    // The n > 1 test comes first because n is unsigned and n - 1 would wrap for an empty array.
    // With n = 5 the swaps are 0-4 and 1-3.
    for (std::size_t i = 0; n > 1 && i < n - 1 - i; ++i)
        std::swap(array[i], array[n - 1 - i]);
}

Value filtedMutableArrayByKey_value(const Value& array, std::string_view key, const Value& value)
{
    if (!array.is_array())
        return Value::array();
    if (key.empty())
        return array;
    const long long wanted = value::integerValue(value);
    Value result = Value::array();
    for (const Value& element : array) {
        long long v = 0;
        if (element.is_object()) {
            auto it = element.find(key);
            if (it != element.end())
                v = value::integerValue(*it);
        }
        // v starts at 0, so a wanted value of 0 also keeps elements without the key.
        if (v == wanted)
            result.push_back(element);
    }
    return result;
}

Value filtedMutableArrayByKeyword(const Value& array, std::string_view keyword)
{
    if (!array.is_array())
        return Value::array();
    const std::string trimmed = text::trim(keyword);
    if (trimmed.empty())
        return array;
    Value result = Value::array();
    for (const Value& element : array)
        if (element.is_string() && element.get_ref<const std::string&>().find(trimmed) != std::string::npos)
            result.push_back(element);
    return result;
}

}  // namespace NSMutableArrayReverse
