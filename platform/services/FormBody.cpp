/*
 * Turns form fields into the body of an HTTP request and sets the Content-Type that matches it.
 * Both setters build the whole body in memory before handing it to the request, and fields keep
 * the order and the duplicates of the list they came in.
 */
#include "platform/services/FormBody.h"

#include "platform/foundation/Random.h"
#include "platform/foundation/Text.h"

#include <cstdio>

namespace form_body {

std::string urlEncoded(const Fields& fields)
{
    std::vector<std::string> pairs;
    for (const auto& [name, value] : fields)
        pairs.push_back(text::percentEncodeComponent(name) + "=" + text::percentEncodeComponent(value));
    // Encoding each side before joining keeps a "&" or "=" inside a value apart from the
    // separators: a = "x&y" and b = "1" give a=x%26y&b=1.
    return text::join(pairs, "&");
}

void setUrlEncoded(HttpRequest& request, const Fields& fields)
{
    request.addRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setPostBody(urlEncoded(fields));
}

void setMultipart(HttpRequest& request, const Fields& fields, const std::string& fileField, const std::string& fileName,
                  const std::string& fileType, std::string_view fileBytes)
{
    // Ten fixed characters, sixteen hex digits and the terminator take 27 of the 48 bytes.
    char boundary[48];
    std::snprintf(boundary, sizeof boundary, "----tpForm%08x%08x", static_cast<unsigned>(randomUInt32()),
                  static_cast<unsigned>(randomUInt32()));
    std::string body;
    for (const auto& [name, value] : fields)
        body += std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
    body += std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField +
        "\"; filename=\"" + fileName + "\"\r\nContent-Type: " + fileType + "\r\n\r\n";
    body.append(fileBytes);
    // In the body a boundary line is the boundary with "--" in front, and the last one also has
    // "--" behind it to end the form. The line break before it belongs to the delimiter, not to
    // the file.
    body += std::string("\r\n--") + boundary + "--\r\n";
    request.addRequestHeader("Content-Type", std::string("multipart/form-data; boundary=") + boundary);
    request.setPostBody(std::move(body));
}

}  // namespace form_body
