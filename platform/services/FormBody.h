#pragma once
// Request bodies of HTML forms, as the open platforms' APIs take them: URL-encoded fields, or
// multipart/form-data with one file part after the text fields.
#include "platform/net/HttpRequest.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace form_body {

using Fields = std::vector<std::pair<std::string, std::string>>;

// name=value pairs, each side percent-encoded (RFC 3986 unreserved characters stay), joined by "&".
std::string urlEncoded(const Fields& fields);

// Sets `request`'s Content-Type and body: the fields URL-encoded.
void setUrlEncoded(HttpRequest& request, const Fields& fields);
// Sets `request`'s Content-Type and body: the text fields, then the file as part `fileField`.
void setMultipart(HttpRequest& request, const Fields& fields, const std::string& fileField, const std::string& fileName,
                  const std::string& fileType, std::string_view fileBytes);

}  // namespace form_body
