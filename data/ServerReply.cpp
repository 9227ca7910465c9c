#include "data/ServerReply.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <cctype>
#include <vector>

namespace server_reply {

namespace {

// Index of the closing quote of a JSON string whose content starts at `from`
// (the size of the text when it is not closed).
std::size_t stringEnd(std::string_view s, std::size_t from)
{
    const char* data = s.data();
    for (std::size_t j = from; j < s.size(); ++j) {
        if (data[j] == '\\')
            ++j;
        else if (data[j] == '"')
            return j;
    }
    return s.size();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One character of JSON text held inside a JSON string, read through the outer
// string's escapes: `len` raw bytes make the character `logical`.
char readEscaped(std::string_view raw, std::size_t j, std::size_t& len)
{
    if (raw[j] != '\\' || j + 1 >= raw.size()) {
        len = 1;
        return raw[j];
    }
    char e = raw[j + 1];
    len = 2;
    switch (e) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'u': {
        if (j + 6 > raw.size())
            return ' ';
        int code = 0;
        for (std::size_t k = j + 2; k < j + 6; ++k) {
            int h = hexValue(raw[k]);
            if (h < 0)
                return ' ';
            code = code * 16 + h;
        }
        len = 6;
        return code < 0x80 ? static_cast<char>(code) : 'x';
    }
    default: return ' ';  // \n \t \r \b \f: white space to the inner reader
    }
}

// The first and last characters of the inner text say whether msg holds JSON
// at all; a plain message such as "null is no valid id" is left alone.
bool holdsJsonText(std::string_view raw)
{
    std::size_t j = 0;
    std::size_t len = 0;
    char first = 0;
    while (j < raw.size()) {
        first = readEscaped(raw, j, len);
        if (!std::isspace(static_cast<unsigned char>(first)))
            break;
        j += len;
    }
    // From the end: blanks and escaped line breaks, then the last character.
    std::size_t end = raw.size();
    while (end > 0) {
        char c = raw[end - 1];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            --end;
        else if (end >= 2 && raw[end - 2] == '\\' && (c == 'n' || c == 'r' || c == 't'))
            end -= 2;
        else
            break;
    }
    std::string_view tail = raw.substr(0, end);
    if (tail.empty())
        return false;
    char last = tail.back();
    return (first == '{' && last == '}') || (first == '[' && last == ']');
}

// Nulls of the JSON text held by a string, worked on in its escaped form: an
// inner null becomes the escaped empty text \"\".
bool emptyInnerNulls(std::string_view raw, std::string& out)
{
    if (raw.find("null") == std::string_view::npos || !holdsJsonText(raw))
        return false;
    bool changed = false;
    bool inString = false;
    std::size_t copyFrom = 0;
    const char* data = raw.data();
    const std::size_t size = raw.size();
    for (std::size_t j = 0; j < size;) {
        if (inString) {
            // Inside an inner text only a backslash matters: the inner quote
            // that ends it is written \" and every inner escape starts with \\.
            while (j < size && data[j] != '\\')
                ++j;
            if (j + 1 >= size)
                break;
            std::size_t len = 1;
            char c = readEscaped(raw, j, len);
            j += len;
            if (c == '"') {
                inString = false;
            } else if (c == '\\' && j < size) {
                // The inner escape's own character, itself possibly escaped.
                readEscaped(raw, j, len);
                j += len;
            }
            continue;
        }
        char c = data[j];
        std::size_t len = 1;
        if (c == '\\')
            c = readEscaped(raw, j, len);
        if (c == '"') {
            inString = true;
        } else if (c == 'n' && len == 1 && raw.substr(j, 4) == "null") {
            if (!changed)
                out.reserve(raw.size() + 1024);
            out.append(raw.substr(copyFrom, j - copyFrom));
            out.append("\\\"\\\"");
            j += 4;
            copyFrom = j;
            changed = true;
            continue;
        }
        j += len;
    }
    if (changed)
        out.append(raw.substr(copyFrom));
    return changed;
}

}  // namespace

static bool emptyNullsInto(std::string_view json, std::string& out, std::string& inner)
{
    out.clear();
    if (json.find("null") == std::string_view::npos)
        return false;
    {
        // A reply that is just null (JSON allows blanks around it).
        std::size_t b = json.find_first_not_of(" \t\r\n");
        std::size_t e = json.find_last_not_of(" \t\r\n");
        if (b != std::string_view::npos && json.substr(b, e - b + 1) == "null")
            return true;
    }

    out.reserve(json.size() + 1024);
    std::size_t copyFrom = 0;
    std::vector<char> open;  // the containers around the current position
    std::string_view lastKey;
    bool msgValueNext = false;
    auto atTopObject = [&] { return open.size() == 1 && open.back() == '{'; };

    for (std::size_t i = 0; i < json.size();) {
        char c = json[i];
        if (c == '"') {
            std::size_t end = stringEnd(json, i + 1);
            std::string_view content = json.substr(i + 1, end - i - 1);
            if (msgValueNext && atTopObject()) {
                inner.clear();
                if (emptyInnerNulls(content, inner)) {
                    out.append(json.substr(copyFrom, i + 1 - copyFrom));
                    out.append(inner);
                    copyFrom = end;
                }
                lastKey = {};
            } else if (atTopObject()) {
                lastKey = content;
            }
            msgValueNext = false;
            i = end + 1;
            continue;
        }
        switch (c) {
        case ':':
            msgValueNext = atTopObject() && lastKey == "msg";
            break;
        case '{':
        case '[':
            open.push_back(c);
            msgValueNext = false;
            lastKey = {};
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            msgValueNext = false;
            lastKey = {};
            break;
        case ' ': case '\t': case '\n': case '\r':
            break;
        case 'n':
            if (json.substr(i, 4) == "null") {
                out.append(json.substr(copyFrom, i - copyFrom));
                out.append("\"\"");
                i += 4;
                copyFrom = i;
                msgValueNext = false;
                continue;
            }
            [[fallthrough]];
        default:
            msgValueNext = false;
            break;
        }
        ++i;
    }
    if (copyFrom == 0)
        return false;
    out.append(json.substr(copyFrom));
    return true;
}

std::string emptyNulls(std::string text)
{
    std::string out, inner;
    return emptyNullsInto(text, out, inner) ? out : text;
}

static void decodeEntitiesInto(std::string_view text, std::string& out)
{
    // One pass with the results of the three repeating replacements in their
    // order ("&gt;", then "&lt;", then "&amp;"): a decoded "&amp;" swallows
    // every "amp;" that follows it, while "&amp;lt;" ends as "&lt;".
    out.clear();
    out.reserve(text.size());
    std::size_t copyFrom = 0;
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i)) {
        std::string_view rest = text.substr(i);
        char decoded = 0;
        std::size_t length = 0;
        if (rest.starts_with("&gt;")) {
            decoded = '>';
            length = 4;
        } else if (rest.starts_with("&lt;")) {
            decoded = '<';
            length = 4;
        } else if (rest.starts_with("&amp;")) {
            decoded = '&';
            length = 5;
            while (rest.substr(length, 4) == "amp;")
                length += 4;
        }
        if (!decoded) {
            ++i;
            continue;
        }
        out.append(text.substr(copyFrom, i - copyFrom));
        out.push_back(decoded);
        i += length;
        copyFrom = i;
    }
    out.append(text.substr(copyFrom));
}

std::string decodeEntities(std::string_view text)
{
    std::string out;
    decodeEntitiesInto(text, out);
    return out;
}

std::string clean(std::string_view cutText)
{
    std::string out, scratch, inner;
    clean(cutText, out, scratch, inner);
    return out;
}

void clean(std::string_view cutText, std::string& out, std::string& scratch, std::string& inner)
{
    // Entities first; the nulls are then found as JSON, never as letters
    // inside a text.
    decodeEntitiesInto(cutText, scratch);
    if (!emptyNullsInto(scratch, out, inner))
        out.swap(scratch);
}

}  // namespace server_reply

namespace {

// The merchant's payment account answer carries its private signing key under
// a name the server chooses: only its shape is logged, never a value.
Value maskedLeaves(const Value& v)
{
    if (v.is_object() || v.is_array()) {
        Value out = v;
        for (auto& element : out)
            element = maskedLeaves(element);
        return out;
    }
    return "***";
}

}  // namespace

const Value& ServerReply::decodedMsg() const&
{
    static const Value none;
    if (msg.is_array() || msg.is_object())
        return msg;
    if (!msg.is_string())
        return none;
    if (!decodedMsgText)
        decodedMsgText = json::read(msg.get_ref<const std::string&>()).value_or(Value());
    return *decodedMsgText;
}

Value ServerReply::decodedMsg() &&
{
    if (msg.is_array() || msg.is_object())
        return std::move(msg);
    if (decodedMsgText)
        return std::move(*decodedMsgText);
    if (!msg.is_string())
        return nullptr;
    return json::read(msg.get_ref<const std::string&>()).value_or(Value());
}

ServerReply ServerReply::decode(std::string_view text, const Value& requestUserInfo,
                                std::string_view handlerClass)
{
    ServerReply result;
    if (requestUserInfo.is_object()) {
        auto it = requestUserInfo.find("operate");
        if (it != requestUserInfo.end() && it->is_string())
            result.operate = it->get<std::string>();
    }
    if (auto parsed = json::read(text); parsed && parsed->is_object()) {
        result.reply = std::move(*parsed);
        auto flag = result.reply.find("flag");
        if (flag != result.reply.end())
            result.flag = value::intValue(*flag);
        auto msg = result.reply.find("msg");
        if (msg != result.reply.end()) {
            result.msg = std::move(*msg);
            *msg = nullptr;
        }
    }
    // The line is only made when the debug log is on: the redacted copy of a
    // large msg costs more than handling the reply itself. The merchant's
    // payment answer holds a private key, and the member answers ("chklogin",
    // "register") the MemberRecord, which lives in memory only: neither is
    // ever logged as it came, whatever shape it has.
    if (logging::enabled(LogLevel::Debug)) {
        const bool member = result.operate == "chklogin" || result.operate == "register";
        const bool masked = result.operate == "GetPayAccount" || (member && result.succeeded());
        Value logged = masked ? maskedLeaves(result.decodedMsg()) : logging::redacted(result.msg);
        logging::debug("[%@].请求[%@].%@---->\n%@", std::string(handlerClass), result.operate,
                       result.succeeded() ? "成功" : "失败", logged);
    }
    return result;
}
