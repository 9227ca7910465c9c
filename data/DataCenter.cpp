#include "data/DataCenter.h"

#include "data/ServerReply.h"
#include "platform/foundation/Json.h"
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

std::string DataCenter::getSoapReturnCode(const std::string& text)
{
    // Worked on the answer as it came: markers inside the reply's own texts
    // are still escaped here ("&lt;/parameters&gt;"), so a comment holding
    // "</parameters>" or "<soap:Fault" cannot cut or fail the reply.
    if (text.find("<soap:Fault") != std::string::npos) {
        logFault(server_reply::decodeEntities(text), "获取响应字符串中的有效部分时发现服务器出现异常:-----------------------------------");
        return {};
    }
    // Delete from the first "</parameters>" to the end, then up to and
    // including the first "<parameter", then up to and including the first
    // ">"; a marker that does not occur changes nothing. Done on positions,
    // so the answer is copied once.
    const std::string_view view(text);
    std::size_t end = view.find("</parameters>");
    if (end == std::string_view::npos)
        end = view.size();
    const std::string_view head = view.substr(0, end);
    std::size_t begin = 0;
    if (std::size_t p = head.find("<parameter"); p != std::string_view::npos)
        begin = p + std::string_view("<parameter").size();
    if (std::size_t q = head.find('>', begin); q != std::string_view::npos)
        begin = q + 1;
    return std::string(head.substr(begin));
}

std::string DataCenter::replyTextForAnswer(const std::string& answer)
{
    return server_reply::clean(getSoapReturnCode(answer));
}

void DataCenter::loadingFinished(const HttpRequestPtr& request)
{
    deliverReply(replyTextForAnswer(request->responseString()), request);
}

void DataCenter::sendOperation(const std::string& operate, const Value& args, Value userInfo)
{
    Value body = Value::object();
    body["args"] = json::write(args);
    body["operate"] = operate;
    setBodyInfo(std::move(body));
    setUserInfo(std::move(userInfo));
    readData();
}
