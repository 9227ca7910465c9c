#pragma once
// The portal's rule for a mobile number, shared by the member registration and the delivery
// address form: exactly 11 digits whose first three are one of the carriers' prefixes.
#include <string>

namespace mobile_number {

bool isMobileNumber(const std::string& text);

}  // namespace mobile_number
