#include "data/DataCenter.h"

#include "data/ReplacingOccurencesOfString.h"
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
        std::string decoded = text;
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(decoded, "&gt;", ">");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(decoded, "&lt;", "<");
        ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(decoded, "&amp;", "&");
        logFault(decoded, "获取响应字符串中的有效部分时发现服务器出现异常:-----------------------------------");
        return {};
    }
    std::string cut = text;
    ReplacingOccurencesOfString::remainBeforeString(cut, "</parameters>");
    ReplacingOccurencesOfString::remainAfterString(cut, "<parameter");
    ReplacingOccurencesOfString::remainAfterString(cut, ">");
    return cut;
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
