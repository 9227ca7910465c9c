/*
 * Builds the text of a mail message with CRLF line ends: the headers first, then either the body
 * alone or a multipart with the body ahead of the attachments. Caller text reaches the headers
 * only after its control characters are replaced or, for MIME types, after a token check, so it
 * cannot add header lines. Body and attachment bytes go out as Base64, which keeps line breaks and
 * bytes beyond ASCII out of the message structure.
 */
#include "platform/services/MimeMessage.h"

#include "platform/foundation/Random.h"
#include "platform/foundation/Text.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

bool isAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// A Base64 body in lines of 76 characters, as MIME wants.
std::string base64Lines(const std::string& bytes)
{
    std::string encoded = text::base64Encode(bytes);
    std::string out;
    // An encoding of 100 characters becomes lines of 76 and 24. Each line, the last included, ends
    // in CRLF; empty input gives no line.
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        out += encoded.substr(i, 76);
        out += "\r\n";
    }
    return out;
}

// An unstructured header text: ASCII as it is, otherwise one RFC 2047 word per
// short piece (pieces split between UTF-8 characters, so no character is cut).
std::string encodedWords(const std::string& value)
{
    std::string safe = mimeHeaderSafe(value);
    if (isAscii(safe))
        return safe;
    std::string out;
    std::size_t i = 0;
    while (i < safe.size()) {
        // 45 bytes become 60 Base64 characters, and with the 12 of the frame around them the word
        // has 72, within the limit of 75 in RFC 2047.
        std::size_t end = std::min(safe.size(), i + 45);
        // Steps back while the next piece would begin with a UTF-8 continuation byte. In a run of
        // four-byte characters the cut moves from 45 to 44.
        while (end < safe.size() && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80)
            --end;
        // The line break and space fold the header. Decoders drop white space between adjacent
        // encoded words, so the pieces join without a gap.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + text::base64Encode(safe.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// An address as given ("a@b.c" or "Name <a@b.c>"), kept on its line; a display
// name beyond ASCII is encoded.
std::string addressList(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const auto& raw : addresses) {
        // Trimming follows the replacement of control characters, so an entry made only of line
        // breaks ends up empty and is skipped without leaving a stray comma.
        std::string address = text::trim(mimeHeaderSafe(raw));
        if (address.empty())
            continue;
        if (!out.empty())
            out += ", ";
        // Only the display name before the last angle bracket is encoded; the address in brackets
        // must stay literal to be usable.
        auto open = address.rfind('<');
        if (open != std::string::npos && open > 0 && !isAscii(address.substr(0, open)))
            out += encodedWords(text::trim(address.substr(0, open))) + " " + address.substr(open);
        else
            out += address;
    }
    return out;
}

bool isToken(const std::string& s)
{
    // An empty half is refused, so "image/" falls back to the generic type.
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || std::string_view("!#$&-^_.+").find(static_cast<char>(c)) != std::string_view::npos))
            return false;
    return true;
}

std::string contentType(const std::string& mimeType)
{
    // Only the first slash splits. A second slash, a space or a semicolon is not a token
    // character, so "text/html; charset=x" also becomes application/octet-stream.
    auto slash = mimeType.find('/');
    if (slash == std::string::npos || !isToken(mimeType.substr(0, slash)) || !isToken(mimeType.substr(slash + 1)))
        return "application/octet-stream";
    return mimeType;
}

// filename="…" for plain names, filename*=UTF-8''… (RFC 2231) for any other.
std::string fileNameParameter(const char* name, const std::string& fileName)
{
    std::string safe = mimeHeaderSafe(fileName);
    // A quote or backslash would need escaping inside the quoted form, so such names take the
    // percent-encoded form even when they are ASCII.
    bool plain = isAscii(safe) && safe.find_first_of("\"\\") == std::string::npos;
    if (plain)
        return std::string(name) + "=\"" + safe + "\"";
    return std::string(name) + "*=UTF-8''" + text::percentEncodeComponent(safe);
}

std::string rfc5322Date(long long seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The fixed +0000 in the format holds because the time is broken down as UTC. Zero seconds
    // gives Thu, 01 Jan 1970 00:00:00 +0000.
    gmtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buffer;
}

}  // namespace

std::string mimeHeaderSafe(const std::string& value)
{
    std::string out = value;
    // Each control character becomes one space, so the length is kept and CRLF turns into two
    // spaces. The unsigned cast lets UTF-8 bytes from 0x80 up pass unchanged.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

std::string MimeMessage::serialize() const
{
    char boundaryBuffer[64];
    // The underscore is not in the standard Base64 alphabet, so no encoded line can be mistaken
    // for this boundary.
    std::snprintf(boundaryBuffer, sizeof boundaryBuffer, "=_tp_%08x%08x", static_cast<unsigned>(randomUInt32()),
                  static_cast<unsigned>(randomUInt32()));
    std::string boundary = boundaryBuffer;
    char idBuffer[64];
    std::snprintf(idBuffer, sizeof idBuffer, "<%08x.%lld@localhost>", static_cast<unsigned>(randomUInt32()), date);

    std::string out;
    auto header = [&out](const std::string& name, const std::string& value) { out += name + ": " + value + "\r\n"; };
    header("From", addressList({from}));
    if (!to.empty())
        header("To", addressList(to));
    if (!cc.empty())
        header("Cc", addressList(cc));
    if (!bcc.empty())
        header("Bcc", addressList(bcc));
    header("Subject", encodedWords(subject));
    header("Date", rfc5322Date(date));
    header("Message-ID", idBuffer);
    header("MIME-Version", "1.0");

    std::string bodyType = std::string(bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8";
    // Without attachments the body is the whole content and the boundary goes unused.
    if (attachments.empty()) {
        header("Content-Type", bodyType);
        header("Content-Transfer-Encoding", "base64");
        out += "\r\n" + base64Lines(body);
        return out;
    }
    // The boundary contains an equals sign, which MIME allows in a parameter only within quotes.
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    out += "\r\nThis is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + bodyType + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body);
    // Each part's Base64 ends in CRLF or is empty after the blank line, so the next delimiter
    // starts on a line of its own.
    for (const auto& attachment : attachments) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + contentType(attachment.mimeType) + "; " +
            fileNameParameter("name", attachment.fileName) + "\r\n";
        out += "Content-Disposition: attachment; " + fileNameParameter("filename", attachment.fileName) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(attachment.data);
    }
    // The two trailing hyphens mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}
