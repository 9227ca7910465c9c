#pragma once
// DataCenter: the request centre bound to the portal server. JSON requests
// (RequestArgs as element text in the SOAP body), the action "doAct", the
// server's SOAP endpoint from the root URL setting; the delegate receives only
// the ServerReply text cut out of the answer, its entities decoded (the
// handlers read it with ServerReply::decode, which takes JSON nulls for "").

#include "data/KXDataCenter.h"

#include <optional>
#include <string>
#include <string_view>

class DataCenter : public KXDataCenter {
public:
    // The path of the portal's SOAP endpoint below its root URL.
    static constexpr const char* kSoapPath = "/Interface/www/soap/stdserver.php?wsdl";

    void init(std::shared_ptr<HttpTransport> transport = HttpTransport::shared()) override;
    std::string className() const override { return "DataCenter"; }

    void loadingFinished(const HttpRequestPtr& request) override;
    // The ServerReply text of an answer (still XML-escaped), or "" for a SOAP fault.
    std::string getSoapReturnCode(const std::string& text) override;

    // Sends one operation: bodyInfo {"args": the JSON text of `args`, "operate":
    // `operate`}, userInfo replaced by `userInfo` (an object; empty when the
    // sender has no keys, so no key of an earlier request leaks into this one);
    // `atMostOnce` for an operation that changes something on the server.
    void sendOperation(const std::string& operate, const Value& args, Value userInfo = Value::object(),
                       bool atMostOnce = false);

    // The centre's part of the reply path on an answer text: cut, then entities decoded. The
    // text lives in the centre's working buffer until the next call: it keeps its memory from
    // reply to reply, so a large answer is not paid for again in fresh pages each time.
    const std::string& replyTextForAnswer(std::string_view answer);

private:
    // Where the ServerReply text lies in the answer; nothing for a SOAP fault.
    std::optional<std::string_view> cutReplyText(std::string_view answer);

    std::string m_replyText;  // the text handed to the delegate
    bool m_delivering = false;  // a reply handler runs (a nested loop may bring another reply)
};
