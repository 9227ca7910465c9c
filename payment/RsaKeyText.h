#pragma once
// Helpers shared by OrderSigner and ResultVerifier: the pay account's key texts
// arrive as the bare Base64 body of a key, with or without line breaks, and are
// wrapped into PEM in memory only. Not for use outside the payment adapter.

#include <string>
#include <string_view>

namespace RsaKeyText {

// begin marker line, the body without CR/LF in lines of 76 characters, the end
// marker line, and a final line feed when asked for.
std::string pem(std::string_view keyBody, std::string_view label, bool finalLineFeed);

// Overwrites a text holding key material before it is released.
void wipe(std::string& text);

}  // namespace RsaKeyText
