#include "platform/net/HttpMessage.h"

#include "platform/foundation/Text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The charset parameter of a Content-Type value ("text/xml; charset=GBK"), or "".
std::string charsetOf(std::string_view contentType)
{
    size_t pos = 0;
    while ((pos = contentType.find(';', pos)) != std::string_view::npos) {
        ++pos;
        std::string_view param = contentType.substr(pos);
        param = param.substr(0, param.find(';'));
        size_t eq = param.find('=');
        if (eq == std::string_view::npos || !httpNameEquals(trim(param.substr(0, eq)), "charset"))
            continue;
        std::string_view value = trim(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

}  // namespace

bool httpNameEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> findHttpHeader(const HttpHeaders& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (httpNameEquals(key, name))
            return value;
    }
    return std::nullopt;
}

std::string HttpRequestSpec::effectiveMethod() const
{
    if (!method.empty())
        return method;
    return body.empty() ? "GET" : "POST";
}

bool HttpRequestSpec::isSentAtMostOnce() const
{
    if (atMostOnce)
        return *atMostOnce;
    const std::string m = effectiveMethod();
    return !(httpNameEquals(m, "GET") || httpNameEquals(m, "HEAD") || httpNameEquals(m, "OPTIONS"));
}

HttpResult HttpResult::failed(HttpFailureKind kind, std::string detail)
{
    HttpResult result;
    result.failure = HttpFailure{kind, std::move(detail)};
    return result;
}

namespace {

bool declaresUtf8(const std::string& charset)
{
    return charset.empty() || httpNameEquals(charset, "UTF-8") || httpNameEquals(charset, "UTF8");
}

}  // namespace

bool isUtf8Text(std::string_view body, const HttpHeaders& headers)
{
    return declaresUtf8(charsetOf(findHttpHeader(headers, "Content-Type").value_or(""))) && text::isValidUtf8(body);
}

std::string decodeHttpText(std::string_view body, const HttpHeaders& headers)
{
    std::string charset = charsetOf(findHttpHeader(headers, "Content-Type").value_or(""));
    // The usual case, UTF-8 declared or assumed, is only checked: opening a converter costs more
    // than a small answer, and checking a large one is faster without it.
    if (declaresUtf8(charset))
        return text::isValidUtf8(body) ? std::string(body) : std::string();
    // Converting UTF-8 to UTF-8 still makes iconv check every sequence, so one
    // path both converts declared sets and rejects invalid bytes.
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(body.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(body.data());
    size_t inLeft = body.size();
    size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        done = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ or a truncated sequence at the end (EINVAL)
        break;
    }
    if (ok) {
        // Stateful sets (ISO-2022) may still owe a shift back to the initial state.
        out.resize(done + 16);
        char* outPtr = out.data() + done;
        size_t outLeft = 16;
        ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        done = out.size() - outLeft;
    }
    iconv_close(cd);
    if (!ok)
        return {};
    out.resize(done);
    return out;
}
