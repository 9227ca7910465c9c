#include "data/ServerReply.h"

#include "data/InputLimits.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"


namespace server_reply {

void decodeEntities(std::string_view text, std::string& out)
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
    decodeEntities(text, out);
    return out;
}

}  // namespace server_reply

namespace {

// Both levels of a reply are read with every JSON null as the empty text: the handlers take a
// null for "", and working on the parsed values leaves every text as it came ("Nullarbor",
// "null id"). A text with room behind it (the centre's buffer, a long msg) is read in place. No
// list may hold more than `rows` elements.
std::optional<Value> readReply(const std::string& text, std::size_t rows, json::ReadRefusal& refusal)
{
    return json::read(text, {.nullsAsEmptyTexts = true, .roomBehind = json::roomBehind(text), .maxListLength = rows},
                      &refusal);
}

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
    return msg.is_array() || msg.is_object() ? msg : decodedMsgText;
}

Value ServerReply::decodedMsg() &&
{
    return std::move(msg.is_array() || msg.is_object() ? msg : decodedMsgText);
}

ServerReply ServerReply::decode(const std::string& text, const Value& requestUserInfo,
                                std::string_view handlerClass)
{
    ServerReply result;
    if (requestUserInfo.is_object()) {
        auto it = requestUserInfo.find("operate");
        if (it != requestUserInfo.end() && it->is_string())
            result.operate = it->get<std::string>();
    }
    const std::size_t rows = input_limits::replyRows();
    json::ReadRefusal refusal = json::ReadRefusal::None;
    if (auto parsed = readReply(text, rows, refusal); parsed && parsed->is_object()) {
        result.reply = std::move(*parsed);
        auto flag = result.reply.find("flag");
        if (flag != result.reply.end())
            result.flag = value::intValue(*flag);
        auto msg = result.reply.find("msg");
        if (msg != result.reply.end()) {
            result.msg = std::move(*msg);
            *msg = nullptr;
        }
        // A msg that holds JSON text is read with the reply, under the same bound.
        if (result.msg.is_string())
            result.decodedMsgText = readReply(result.msg.get_ref<const std::string&>(), rows, refusal).value_or(Value());
    }
    if (refusal == json::ReadRefusal::TooLong) {
        // A list longer than any real portal sends: the reply counts as failed, and nothing of
        // it (a tree of 100,000 rows, its copies) is built or kept.
        logging::warning("[%@].请求[%@] a reply with a list past the limit (at most %@ rows) is refused",
                         std::string(handlerClass), result.operate, rows);
        ServerReply refused;
        refused.operate = std::move(result.operate);
        return refused;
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
