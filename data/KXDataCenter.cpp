/*
 * Turns a centre's settings into one HTTP request and brings the outcome back to the delegate.
 * init has to run first, since it makes the queue that readData adds to. readData picks address
 * and body by request type, lets the generateSOAP functions wrap the body, and attaches the
 * dictionary from requestUserInfo so that an outcome can be matched with its request. The queue
 * later calls loadingFinished or loadingFailed, which pass a reply text or a failure message to
 * the weakly held delegate.
 */
#include "data/KXDataCenter.h"

#include "data/InputLimits.h"
#include "data/ReplacingOccurencesOfString.h"
#include "data/XmlElement.h"
#include "platform/foundation/Log.h"

namespace {

constexpr double kTimeOutSeconds = 60;

// Strings are taken as they are; a value of another kind goes through value::description, so a
// number in the body dictionary still yields element text.
std::string textOf(const Value& v) { return v.is_string() ? v.get<std::string>() : value::description(v); }

}  // namespace

// The queue gets an empty delegate before it is released, so its last cancellations are not
// reported to a centre that is being destroyed. The null check covers a centre whose init never
// ran.
KXDataCenter::~KXDataCenter()
{
    // Nobody hears of this centre's requests any more: the delegate goes first,
    // then every waiting or running request is cancelled with the queue.
    m_delegate.reset();
    if (m_networkQueue) {
        m_networkQueue->setDelegate(HttpDelegate());
        m_networkQueue.reset();
    }
}

// shared_from_this needs an owning shared_ptr, which does not exist yet inside a constructor, so
// this setup has to be a second phase. The callbacks are set before go starts the queue.
void KXDataCenter::init(std::shared_ptr<HttpTransport> transport)
{
    m_mappingInfo = Value::object();
    m_associationInfo = Value::object();
    m_userInfo = Value::object();
    m_requestType = KXRequestTypePlainURL;
    m_debugging = false;
    m_replyByteLimit = input_limits::replyBytes();
    m_networkQueue = HttpRequestQueue::queue(std::move(transport));
    m_networkQueue->setMaxConcurrent(4);
    m_networkQueue->setDelegate(
        HttpDelegate::of(shared_from_this(), &KXDataCenter::loadingFinished, &KXDataCenter::loadingFailed));
    m_networkQueue->go();
}

// A code outside 1 to 11 gives empty text. loadingFailed passes 0 when the request carries no
// error, so the delegate then finds "error" present but empty.
std::string KXDataCenter::failureMessageForCode(int code)
{
    switch (code) {
    case 1: return "连接服务器失败";
    case 2: return "请求超时";
    case 3: return "验证失败";
    case 4: return "请求被取消";
    case 5: return "不能创建请求";
    case 6:
    case 7: return "系统出错，不能发送请求";
    case 8: return "文件管理出错";
    case 9: return "重定向请求过多";
    case 10: return "展示未处理";
    case 11: return "数据压缩时出现问题";
    default: return "";
    }
}

Value KXDataCenter::requestUserInfo() const
{
    Value info = Value::object();
    info["action"] = m_action;
    if (m_userInfo.is_object())
        for (auto it = m_userInfo.begin(); it != m_userInfo.end(); ++it)
            info[it.key()] = it.value();
    // The body stays a null value until setBodyInfo is called, hence the check. A body entry named
    // "action" replaces the centre's action in this dictionary, though not in the envelope.
    if (m_bodyInfo.is_object())
        for (auto it = m_bodyInfo.begin(); it != m_bodyInfo.end(); ++it)
            info[it.key()] = it.value();
    return info;
}

std::optional<std::string> KXDataCenter::generateSOAPStringWithParameter(std::string_view parameter)
{
    // The soapAddress is not written into the envelope, yet it is required here too, so no
    // envelope is built without a destination. The first empty setting ends the call.
    const std::pair<const std::string*, const char*> required[] = {
        {&m_xmlns, "xmlns"}, {&m_action, "action"}, {&m_soapAddress, "soapAddress"}};
    for (const auto& [setting, name] : required) {
        if (setting->empty()) {
            if (m_debugging)
                logging::debug("soap请求的[%@]项没有设置", name);
            return std::nullopt;
        }
    }
    // The namespace is a build setting; it goes through libxml2's escaping
    // like every other text, which leaves an ordinary URL unchanged.
    std::string start = "<" + m_action + " xmlns=\"" + XmlElement::escapedAttributeValue(m_xmlns) + "\">";
    std::string envelope;
    envelope.reserve(parameter.size() + 400);
    envelope += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    envelope += "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n";
    envelope += "\t\t<soap:Body>\n";
    envelope += "\t\t\t" + start + "\n";
    envelope += "\t\t\t\t";
    // The parameter goes in exactly as given, so a caller has to pass finished markup with its
    // special characters already escaped.
    envelope += parameter;
    envelope += "\n";
    envelope += "\t\t\t</" + m_action + ">\n";
    envelope += "\t\t</soap:Body>\n";
    envelope += "</soap:Envelope>\n";
    return envelope;
}

std::optional<std::string> KXDataCenter::generateSOAPStringWithJSONString(std::string_view json)
{
    return generateSOAPStringWithParameter(json);
}

std::string KXDataCenter::generateSOAPStringWithBodyInfo(const Value& bodyInfo)
{
    if (!bodyInfo.is_object() || bodyInfo.empty())
        return {};
    std::string body;
    for (auto it = bodyInfo.begin(); it != bodyInfo.end(); ++it) {
        body += XmlElement::textElementString(it.key(), textOf(it.value()));
        body += "\n";
    }
    // Empty text can mean that there were no entries or that a SOAP setting is missing; the caller
    // cannot tell which.
    return generateSOAPStringWithParameter(body).value_or(std::string());
}

// The three SOAP types overwrite m_urlString with the SOAP address, and it keeps that value
// afterwards: a later plain request needs setUrlString first.
void KXDataCenter::readData()
{
    std::string url;
    std::string body;
    std::string contentSubtype;
    const std::string operate =
        m_bodyInfo.is_object() && m_bodyInfo.contains("operate") ? textOf(m_bodyInfo["operate"]) : std::string();
    switch (m_requestType) {
    case KXRequestTypeText: m_urlString = m_soapAddress; break;
    case KXRequestTypeXML: {
        m_urlString = m_soapAddress;
        // A mapped object wins over bodyInfo when both are set. If neither yields text, an
        // envelope with an empty parameter is tried; that is empty as well when a SOAP setting is
        // missing, and the request is queued even then.
        if (m_object)
            body = generateSOAPStringWithObject(m_object).value_or(std::string());
        else if (m_bodyInfo.is_object() && !m_bodyInfo.empty())
            body = generateSOAPStringWithBodyInfo(m_bodyInfo);
        if (body.empty())
            body = generateSOAPStringWithParameter("").value_or(std::string());
        contentSubtype = "xml";
        break;
    }
    case KXRequestTypeJSON:
        m_urlString = m_soapAddress;
        body = generateSOAPStringWithBodyInfo(m_bodyInfo);
        contentSubtype = "json";
        break;
    default:
        if (m_debugging)
            logging::debug("本次[%@]请求字符串是\n%@", m_action, m_urlString);
        break;
    }
    // Only the operation's name is logged: the body carries the access key
    // and, for some operations, a password.
    if (m_debugging && (m_requestType == KXRequestTypeXML || m_requestType == KXRequestTypeJSON))
        logging::debug("本次[%@]请求的soap字符串是\n%@", m_action, operate);
    url = m_urlString;

    HttpRequestPtr request = HttpRequest::requestWithURL(url);
    request->setUserInfo(requestUserInfo());
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setMaxBodyBytes(m_replyByteLimit);
    request->setSentAtMostOnce(m_sendsAtMostOnce);
    if (m_requestType == KXRequestTypeText || m_requestType == KXRequestTypeXML || m_requestType == KXRequestTypeJSON) {
        request->addRequestHeader("Content-Type", "text/" + contentSubtype + "; charset=utf-8");
        // The length is taken in bytes, which is what this header counts, and before the next
        // statement moves the body away.
        request->addRequestHeader("Content-Length", std::to_string(body.size()));
        request->setPostBody(std::move(body));
    }
    m_networkQueue->addRequest(request);
}

void KXDataCenter::deliverReply(const std::string& text, const HttpRequestPtr& request)
{
    // The lock keeps the delegate alive until the call returns.
    if (auto delegate = m_delegate.lock())
        delegate->kxDataCenter_loadingFinishedWithDataString_withUserInfo(this, text, request->userInfo());
}

void KXDataCenter::loadingFinished(const HttpRequestPtr& request)
{
    std::string text = request->responseString();
    ReplacingOccurencesOfString::deleteOccurencesOfString(text, "NULL");
    ReplacingOccurencesOfString::deleteOccurencesOfString(text, "null");
    deliverReply(text, request);
}

void KXDataCenter::loadingFailed(const HttpRequestPtr& request)
{
    // Held for the call: the delegate may let go of its centre while it is told.
    auto self = shared_from_this();
    const auto& failure = request->error();
    const int code = failure ? failure->code() : 0;
    const std::string message = failureMessageForCode(code);
    if (m_debugging)
        logging::debug("[%@]的HttpRequest请求失败[%@]", className(), message);
    if (m_debugging && failure && !failure->detail.empty())
        logging::debug("[%@] transport: %@", className(), failure->detail);
    // One failure ends the centre's other requests; each reports as cancelled
    // on a later turn, so the delegate still hears this failure first. They
    // are cancelled before the delegate is told, so that a request it sends
    // from its failure handler (a retry) is not swept away with them; and a
    // cancellation itself cancels nothing more.
    if (code != static_cast<int>(HttpFailureKind::RequestCancelled) && m_networkQueue)
        m_networkQueue->cancelAll();
    if (auto delegate = m_delegate.lock()) {
        // The message goes into a copy, so the request's own dictionary stays unchanged. A body
        // entry named "error" is replaced in that copy.
        Value info = request->userInfo();
        info["error"] = message;
        delegate->kxDataCenterLoadDataFailed_withUserInfo(this, info);
    }
}

void KXDataCenter::logFault(const std::string& text, const char* firstLine)
{
    if (!m_debugging)
        return;
    std::string fault = text;
    ReplacingOccurencesOfString::remainFromString(fault, "<soap:Fault");
    ReplacingOccurencesOfString::remainAfterString(fault, ">");
    std::size_t end = fault.find("</soap:Fault>");
    if (end != std::string::npos)
        fault.erase(end + std::string_view("</soap:Fault>").size());
    logging::debug("%@", firstLine);
    logging::debug("%@", fault);
    logging::debug("%@", std::string(69, '-'));
}

std::string KXDataCenter::getSoapReturnCode(const std::string& text)
{
    // A fault yields "0" whatever it says; its details go to the debug log.
    if (text.find("<soap:Fault") != std::string::npos) {
        logFault(text, "getSoapReturnCode时发现服务器出现异常:-----------------------------------");
        return "0";
    }
    std::string cut = text;
    ReplacingOccurencesOfString::remainBeforeString(cut, "</ns1:out>");
    // The opening tag goes in two cuts because it may carry attributes. In <ns1:out
    // a="b">OK</ns1:out> the first cut ends behind <ns1:out and the second behind the bracket,
    // which leaves OK.
    ReplacingOccurencesOfString::remainAfterString(cut, "<ns1:out");
    ReplacingOccurencesOfString::remainAfterString(cut, ">");
    return cut;
}
