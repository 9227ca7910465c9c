#include "payment/RsaKeyText.h"

#include <openssl/crypto.h>

namespace RsaKeyText {

std::string pem(std::string_view keyBody, std::string_view label, bool finalLineFeed)
{
    std::string body;
    body.reserve(keyBody.size());
    for (char c : keyBody) {
        if (c != '\r' && c != '\n')
            body += c;
    }
    std::string text;
    text.reserve(body.size() + body.size() / 76 + 2 * label.size() + 40);
    text += "-----BEGIN ";
    text += label;
    text += "-----\n";
    for (std::size_t i = 0; i < body.size(); i += 76) {
        // NOTE: Lines are joined, not ended, by the line feed, so a body whose length
        // is a multiple of 76 leaves no empty line before the end marker.
        if (i > 0)
            text += '\n';
        text.append(body, i, 76);
    }
    text += "\n-----END ";
    text += label;
    text += "-----";
    if (finalLineFeed)
        text += '\n';
    wipe(body);
    return text;
}

void wipe(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace RsaKeyText
