#pragma once
// The portal's answer as the screens receive it. The request centre cuts the
// ServerReply text out of the SOAP answer and cleans it; every reply handler
// then decodes it with ServerReply::decode: flag, msg and, where an operation's
// msg is JSON text itself, the msg decoded once more.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

struct ServerReply {
    std::string operate;  // from the RequestUserInfo
    int flag = 0;         // 1 means success; an answer that is no JSON reads 0
    // The decoded ServerReply object (null when there is none). Its "msg" is
    // moved out into `msg` (the key stays, holding null): the msg is the bulk
    // of a reply and is never copied on the way.
    Value reply;
    Value msg;            // reply's "msg" as it came (null when missing)

    bool succeeded() const { return flag == 1; }
    // msg decoded a second time with the JSON reader (an operation whose msg
    // is JSON text), on first use and then kept; msg itself when it already is
    // an object or array; null when it is neither (or nests too deep). The
    // reference lives as long as the reply; on a reply about to go the value
    // is handed over instead.
    const Value& decodedMsg() const&;
    Value decodedMsg() &&;

    // The decode rule: operate from the RequestUserInfo, the text with the JSON
    // reader, flag and msg; logs "[%@].请求[%@].%@---->\n%@" with the handler's
    // class name, the operation, "成功" or "失败", and msg with secrets removed.
    static ServerReply decode(std::string_view text, const Value& requestUserInfo,
                              std::string_view handlerClass);

    // The decoded msg text, made by the first decodedMsg().
    mutable std::optional<Value> decodedMsgText;
};

namespace server_reply {

// "&gt;", "&lt;" and then "&amp;" decoded as three repeating replacements in
// that order would decode them, in one pass.
std::string decodeEntities(std::string_view text);

// The cleaning of the cut ServerReply text (still XML-escaped): "&gt;", "&lt;"
// and then "&amp;" decoded (a repeated "&amp;amp;" collapses to "&"), then every
// JSON null, in the reply and inside a msg that holds JSON text, made the empty
// text. Ordinary texts ("Nullarbor", ":,", "</parameters>") stay as they are.
std::string clean(std::string_view cutText);
// The same into buffers the caller keeps from reply to reply, whose memory is
// then reused: `out` receives the text; `scratch` and `inner` are working space.
void clean(std::string_view cutText, std::string& out, std::string& scratch, std::string& inner);

// Every null literal of a JSON text becomes "", and so does every null of the
// JSON text held by the top-level "msg" text; nothing else changes, bytes
// included. A text that is just null becomes the empty text.
std::string emptyNulls(std::string json);

}  // namespace server_reply
