#pragma once
// A mail message in the Internet message format (RFC 5322 with MIME): the
// headers, a plain-text (or HTML) body and attachments, written as the bytes of
// an .eml file with CRLF line ends.
//
// Every header value is made safe for its line: line breaks and other control
// characters in recipients, the subject or a file name never start a header of
// their own. Texts beyond ASCII are encoded (RFC 2047 words, RFC 2231 names).

#include <string>
#include <vector>

struct MimeAttachment {
    std::string data;
    std::string mimeType;  // "image/png"; anything not of the form type/subtype becomes application/octet-stream
    std::string fileName;
};

struct MimeMessage {
    std::string from;
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MimeAttachment> attachments;
    // Seconds since 1970 for the Date header.
    long long date = 0;

    std::string serialize() const;
};

// A header value on one line: control characters (CR and LF included) become blanks.
std::string mimeHeaderSafe(const std::string& value);
