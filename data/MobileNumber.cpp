/*
 * Tests run from cheap to costly: length, then digits, then a linear search of the prefix table.
 * The length test comes first, so the three-character view made later always lies inside the text.
 */
#include "data/MobileNumber.h"

#include <array>
#include <string_view>

namespace mobile_number {

bool isMobileNumber(const std::string& text)
{
    static constexpr std::array<std::string_view, 31> kPrefixes{
        "134", "135", "136", "137", "138", "139", "150", "151", "152", "157", "158", "159", "147", "182", "183", "184",
        "187", "188", "130", "131", "132", "145", "155", "156", "185", "186", "133", "153", "180", "181", "189"};
    if (text.size() != 11)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const std::string_view prefix(text.data(), 3);
    for (auto p : kPrefixes)
        if (p == prefix)
            return true;
    return false;
}

}  // namespace mobile_number
