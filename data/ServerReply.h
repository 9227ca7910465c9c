#pragma once
// The portal's answer as the screens receive it. The request centre cuts the
// ServerReply text out of the SOAP answer and decodes its entities; every reply
// handler then decodes it with ServerReply::decode: flag, msg and, where an
// operation's msg is JSON text itself, the msg decoded once more. Both readings
// take every JSON null inside the reply or the msg for the empty text.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

struct ServerReply {
    std::string operate;  // from the RequestUserInfo
    int flag = 0;  // 1 means success; an answer that is no JSON reads 0
    // The decoded ServerReply object (null when there is none). Its "msg" is
    // moved out into `msg` (the key stays, holding null): the msg is the bulk
    // of a reply and is never copied on the way.
    Value reply;
    Value msg;  // reply's "msg" as it came (null when missing)

    bool succeeded() const { return flag == 1; }
    // msg decoded a second time with the JSON reader (an operation whose msg
    // is JSON text; nulls as empty texts); msg itself when it already is an
    // object or array; null when it is neither (or nests too deep). The
    // reference lives as long as the reply; on a reply about to go the value
    // is handed over instead.
    const Value& decodedMsg() const&;
    Value decodedMsg() &&;

    // The decode rule: operate from the RequestUserInfo, the text with the JSON
    // reader (nulls as empty texts), flag and msg, and a msg that is text read
    // again at once; logs "[%@].请求[%@].%@---->\n%@" with the handler's class
    // name, the operation, "成功" or "失败", and msg with secrets removed.
    // A reply holding a list longer than the reply_row_limit setting
    // (input_limits::replyRows) counts as failed: flag 0, no reply, no msg.
    static ServerReply decode(const std::string& text, const Value& requestUserInfo, std::string_view handlerClass);

    // The msg text read again (null when it is no JSON, or msg is no text).
    Value decodedMsgText;
};

namespace server_reply {

// "&gt;", "&lt;" and then "&amp;" decoded in one pass as three repeating replacements in that
// order would decode them (a repeated "&amp;amp;" collapses to "&"). The request centre decodes
// the cut ServerReply text so; JSON nulls are left to the reading (ServerReply::decode).
std::string decodeEntities(std::string_view text);
// The same into a buffer the caller keeps from reply to reply, whose memory is then reused.
void decodeEntities(std::string_view text, std::string& out);

}  // namespace server_reply
