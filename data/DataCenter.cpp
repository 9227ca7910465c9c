#include "data/DataCenter.h"

#include "data/ServerReply.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

void DataCenter::init(std::shared_ptr<HttpTransport> transport)
{
    KXDataCenter::init(std::move(transport));
    setDebugging(true);
    setRequestType(KXRequestTypeJSON);
    const std::string root = settings::rootURL();
    setXmlns(root);
    setSoapAddress(root + kSoapPath);
    setAction("doAct");
}

std::optional<std::string_view> DataCenter::cutReplyText(std::string_view text)
{
    // Worked on the answer as it came: markers inside the reply's own texts
    // are still escaped here ("&lt;/parameters&gt;"), so a comment holding
    // "</parameters>" or "<soap:Fault" cannot cut or fail the reply.
    if (text.find("<soap:Fault") != std::string_view::npos) {
        if (debugging() && logging::enabled(LogLevel::Debug))
            logFault(server_reply::decodeEntities(text),
                     "获取响应字符串中的有效部分时发现服务器出现异常:-----------------------------------");
        return std::nullopt;
    }
    // Delete from the first "</parameters>" to the end, then up to and
    // including the first "<parameter", then up to and including the first
    // ">"; a marker that does not occur changes nothing. Done on positions:
    // the answer is not copied.
    std::size_t end = text.find("</parameters>");
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view head = text.substr(0, end);
    std::size_t begin = 0;
    if (std::size_t p = head.find("<parameter"); p != std::string_view::npos)
        begin = p + std::string_view("<parameter").size();
    if (std::size_t q = head.find('>', begin); q != std::string_view::npos)
        begin = q + 1;
    return head.substr(begin);
}

std::string DataCenter::getSoapReturnCode(const std::string& text)
{
    return std::string(cutReplyText(text).value_or(std::string_view()));
}

const std::string& DataCenter::replyTextForAnswer(std::string_view answer)
{
    const std::string_view cut = cutReplyText(answer).value_or(std::string_view());
    // Room for the JSON reader behind the text (decoding entities only shortens it): the
    // handler's decode reads it where it lies.
    m_replyText.reserve(cut.size() + json::kReadPadding);
    server_reply::decodeEntities(cut, m_replyText);
    return m_replyText;
}

void DataCenter::loadingFinished(const HttpRequestPtr& request)
{
    // The body as it came when it already is UTF-8 text: a large answer is not copied once more.
    std::string converted;
    std::string_view answer = request->responseData();
    if (!isUtf8Text(answer, request->responseHeaders())) {
        converted = request->responseString();
        answer = converted;
    }
    if (m_delivering) {
        // A reply that arrives while a handler of this centre still reads the last one (the
        // handler runs the loop): it gets a buffer of its own.
        std::string text;
        server_reply::decodeEntities(cutReplyText(answer).value_or(std::string_view()), text);
        deliverReply(text, request);
        return;
    }
    // Held for the call (and freed after the flag is down): the handler may let go of its
    // centre while it reads the text.
    auto self = shared_from_this();
    m_delivering = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_delivering};
    deliverReply(replyTextForAnswer(answer), request);
}

void DataCenter::sendOperation(const std::string& operate, const Value& args, Value userInfo, bool atMostOnce)
{
    Value body = Value::object();
    body["args"] = json::write(args);
    body["operate"] = operate;
    setBodyInfo(std::move(body));
    setUserInfo(std::move(userInfo));
    setSendsAtMostOnce(atMostOnce);
    readData();
}
