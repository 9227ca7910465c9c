#include "data/ServerReply.h"

#include "data/InputLimits.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace server_reply {

namespace {

// The entity at `p` (an '&') decoded into `o`; the position past it. One that is none of the
// three stays a plain '&'.
[[gnu::always_inline]] inline const char* decodeOneEntity(const char* p, const char* end, char*& o)
{
    const std::string_view rest(p, std::size_t(end - p));
    if (rest.starts_with("&gt;")) {
        *o++ = '>';
        return p + 4;
    }
    if (rest.starts_with("&lt;")) {
        *o++ = '<';
        return p + 4;
    }
    if (rest.starts_with("&amp;")) {
        std::size_t length = 5;
        while (rest.substr(length, 4) == "amp;")
            length += 4;
        *o++ = '&';
        return p + length;
    }
    *o++ = '&';
    return p + 1;
}

std::uint32_t entityWord(const char* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The four bytes of `s` as entityWord reads them from a text.
constexpr std::uint32_t entityWordOf(const char (&s)[5])
{
    return std::bit_cast<std::uint32_t>(std::array<char, 4>{s[0], s[1], s[2], s[3]});
}

// decodeOneEntity where at least sixteen bytes follow the '&': its four first bytes are compared
// at once and the outcome chosen without a branch (the three entities come in no order a
// processor could guess); only a repeated "amp;" takes one.
[[gnu::always_inline]] inline const char* decodeOneEntityAtOnce(const char* p, const char* end, char*& o)
{
    constexpr std::uint32_t gt = entityWordOf("&gt;");
    constexpr std::uint32_t lt = entityWordOf("&lt;");
    constexpr std::uint32_t amp = entityWordOf("&amp");
    constexpr std::uint32_t ampTail = entityWordOf("amp;");
    const std::uint32_t first = entityWord(p);
    const bool isGt = first == gt;
    const bool isLt = first == lt;
    const bool isAmp = (first == amp) & (p[4] == ';');
    *o++ = isGt ? '>' : isLt ? '<' : '&';
    p += (isGt | isLt) ? 4 : isAmp ? 5 : 1;
    if (isAmp & (entityWord(p) == ampTail)) {
        // Rare: a run of "amp;" may reach the end of the text.
        while (end - p >= 4 && entityWord(p) == ampTail)
            p += 4;
    }
    return p;
}

}  // namespace

void decodeEntities(std::string_view text, std::string& out)
{
    // One pass with the results of the three repeating replacements in their
    // order ("&gt;", then "&lt;", then "&amp;"): a decoded "&amp;" swallows
    // every "amp;" that follows it, while "&amp;lt;" ends as "&lt;".
    // A megabyte of catalogue holds an entity every forty bytes or so: the text between them is
    // copied sixteen bytes at a time (the buffer has that much room past the text, which
    // decoding only shortens).
    // The buffer is sized, not cleared first: the centre's buffer then keeps its bytes and only
    // what the text adds to it is filled in.
    out.resize(text.size() + 16);
    char* o = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    // At least 32 bytes left: an '&' in the block has sixteen behind it.
    while (end - p >= 32) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
        const unsigned ampersands = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('&'))));
        if (ampersands == 0) {
            p += 16;
            o += 16;
            continue;
        }
        const int plain = __builtin_ctz(ampersands);
        o += plain;
        p = decodeOneEntityAtOnce(p + plain, end, o);
    }
#endif
    while (p < end) {
        if (*p == '&')
            p = decodeOneEntity(p, end, o);
        else
            *o++ = *p++;
    }
    out.resize(std::size_t(o - out.data()));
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

// The reply's own level: nearly always a flag and a msg that is JSON text itself, a megabyte
// for a catalogue. Read as that flat form first (the msg unescaped once, straight into its
// string); anything else is read in full as above. The flat form holds no list and no null, so
// both ways give the same value.
std::optional<Value> readReplyObject(const std::string& text, std::size_t rows, json::ReadRefusal& refusal)
{
    if (auto flat = json::readFlatObject(text))
        return flat;
    return readReply(text, rows, refusal);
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

const Value& ServerReply::decodedMsg() const& { return msg.is_array() || msg.is_object() ? msg : decodedMsgText; }

Value ServerReply::decodedMsg() && { return std::move(msg.is_array() || msg.is_object() ? msg : decodedMsgText); }

ServerReply ServerReply::decode(const std::string& text, const Value& requestUserInfo, std::string_view handlerClass)
{
    ServerReply result;
    if (requestUserInfo.is_object()) {
        auto it = requestUserInfo.find("operate");
        if (it != requestUserInfo.end() && it->is_string())
            result.operate = it->get<std::string>();
    }
    const std::size_t rows = input_limits::replyRows();
    json::ReadRefusal refusal = json::ReadRefusal::None;
    if (auto parsed = readReplyObject(text, rows, refusal); parsed && parsed->is_object()) {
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
            result.decodedMsgText =
                readReply(result.msg.get_ref<const std::string&>(), rows, refusal).value_or(Value());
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
