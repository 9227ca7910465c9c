#pragma once
// The telephone stand-in: a tel: URL becomes a call sheet showing the number,
// and the call is recorded in the outbox ("call-NNNNN.txt"). Only the dialable
// characters of the URL are kept (digits, +, *, #, "," and ";"), so a number
// taken from a server text cannot carry anything else to the dialler.

#include <optional>
#include <string>

namespace telephone {

// The number a tel: URL dials, or nothing for another scheme or no digits.
std::optional<std::string> numberFromURL(const std::string& url);
// Places the call: records it and shows the call sheet. False for a URL that dials nothing.
bool openTelURL(const std::string& url);
// The number of the last call placed (empty before any).
std::string lastDialledNumber();

}  // namespace telephone
