#pragma once
// KXDataCenter: the request centre. A caller fills in the settings and the body
// dictionary, calls readData, and later hears the reply text or a failure text
// through KXDataCenterDelegate, with the RequestUserInfo that echoes the
// request's own keys. Each centre owns one request queue: its requests run at
// most four at once, and a failure cancels the others still on it.
//
// Main thread only. Created in two phases: make the object (alloc<T>()), then init().

#include "data/KXDataCenterDelegate.h"
#include "data/KXXMLParser.h"
#include "data/XmlElement.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpRequestQueue.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How readData builds the request.
enum KXRequestType : int {
    KXRequestTypePlainURL = 0,  // GET of urlString, no body
    KXRequestTypeText = 1,  // the SOAP address with an empty body
    KXRequestTypeXML = 2,  // SoapEnvelope of bodyInfo or of the mapped object
    KXRequestTypeJSON = 3,  // SoapEnvelope of bodyInfo, Content-Type "text/json"
};

class KXDataCenter : public std::enable_shared_from_this<KXDataCenter> {
public:
    KXDataCenter() = default;
    virtual ~KXDataCenter();
    KXDataCenter(const KXDataCenter&) = delete;
    KXDataCenter& operator=(const KXDataCenter&) = delete;

    // Makes and starts the request queue. The queue's transport is the shared
    // one unless a test hands its own.
    virtual void init(std::shared_ptr<HttpTransport> transport = HttpTransport::shared());
    virtual std::string className() const { return "KXDataCenter"; }

    // ---- settings --------------------------------------------------------------
    bool debugging() const { return m_debugging; }
    void setDebugging(bool on) { m_debugging = on; }
    int requestType() const { return m_requestType; }
    void setRequestType(int type) { m_requestType = type; }
    int responseType() const { return m_responseType; }
    void setResponseType(int type) { m_responseType = type; }
    const std::shared_ptr<HttpRequestQueue>& networkQueue() const { return m_networkQueue; }
    std::shared_ptr<KXDataCenterDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXDataCenterDelegate> delegate) { m_delegate = std::move(delegate); }
    // The caller's keys, merged into every later request's RequestUserInfo.
    const Value& userInfo() const { return m_userInfo; }
    void setUserInfo(Value userInfo) { m_userInfo = std::move(userInfo); }
    const std::string& action() const { return m_action; }
    void setAction(std::string action) { m_action = std::move(action); }
    const std::string& urlString() const { return m_urlString; }
    void setUrlString(std::string url) { m_urlString = std::move(url); }
    const std::string& dataForCommonRequest() const { return m_dataForCommonRequest; }
    void setDataForCommonRequest(std::string data) { m_dataForCommonRequest = std::move(data); }
    const std::string& xmlns() const { return m_xmlns; }
    void setXmlns(std::string xmlns) { m_xmlns = std::move(xmlns); }
    const std::string& soapAddress() const { return m_soapAddress; }
    void setSoapAddress(std::string address) { m_soapAddress = std::move(address); }
    const std::shared_ptr<KXObject>& object() const { return m_object; }
    void setObject(std::shared_ptr<KXObject> object) { m_object = std::move(object); }
    // Text keys and text values; each entry becomes one element of the body.
    const Value& bodyInfo() const { return m_bodyInfo; }
    void setBodyInfo(Value bodyInfo) { m_bodyInfo = std::move(bodyInfo); }
    const std::string& rootElementName() const { return m_rootElementName; }
    void setRootElementName(std::string name) { m_rootElementName = std::move(name); }
    Value& mappingInfo() { return m_mappingInfo; }
    void setMappingInfo(Value info) { m_mappingInfo = std::move(info); }
    Value& associationInfo() { return m_associationInfo; }
    void setAssociationInfo(Value info) { m_associationInfo = std::move(info); }
    const std::string& jsonString() const { return m_jsonString; }
    void setJsonString(std::string json) { m_jsonString = std::move(json); }
    // Whether the requests built from now on are sent at most once (HttpRequestSpec::atMostOnce).
    bool sendsAtMostOnce() const { return m_sendsAtMostOnce; }
    void setSendsAtMostOnce(bool once) { m_sendsAtMostOnce = once; }

    // ---- requests ----------------------------------------------------------------
    // Builds one request from the current settings and queues it; the outcome
    // arrives later through the delegate.
    void readData();

    // The SoapEnvelope whose body holds one element per entry ("" for none).
    std::string generateSOAPStringWithBodyInfo(const Value& bodyInfo);
    // The SoapEnvelope around a body text; nothing when xmlns, action or
    // soapAddress is missing.
    std::optional<std::string> generateSOAPStringWithParameter(std::string_view parameter);
    std::optional<std::string> generateSOAPStringWithJSONString(std::string_view json);

    // The queue's callbacks.
    virtual void loadingFinished(const HttpRequestPtr& request);
    void loadingFailed(const HttpRequestPtr& request);

    // Cuts the useful part out of a SOAP answer (the base form serves the XML path).
    virtual std::string getSoapReturnCode(const std::string& text);

    // RequestFailureMessages: the failure text of an HTTP client failure code.
    static std::string failureMessageForCode(int code);

    // ---- the XML path --------------------------------------------------------------
    std::optional<std::string> generateSOAPStringWithObject(const std::shared_ptr<KXObject>& object);
    // The answer mapped onto objects: "data" holds one entry per child of the
    // document's body; `other` holds what the hook below adds.
    struct XMLResult {
        std::vector<KXMapped> data;
        Value other = Value::object();
    };
    XMLResult parseXMLString(const std::string& answer);
    virtual void parseOtherInfoIntoDictionary_withParser_document(XMLResult& result, KXXMLParser& parser,
                                                                  const XmlDocument& document);
    XmlElement createDefaultHeadElement();
    std::optional<std::string> generateXMLDataWithObject(const std::shared_ptr<KXObject>& object);
    std::optional<std::string> generateXMLDataWithObjects(const std::vector<std::shared_ptr<KXObject>>& objects);
    std::string generateXMLDataWithBodyInfo(const Value& bodyInfo);
    std::string generateXMLDataWithHeaderInfo_bodyInfo(const Value& headerInfo, const Value& bodyInfo);
    XmlDocument generateDocumentWithHead_body(const XmlElement* head, const XmlElement& body);

protected:
    // The RequestUserInfo of a request built now: "action", then the caller's
    // keys, then the body's entries; a later key replaces an earlier one.
    Value requestUserInfo() const;
    void logFault(const std::string& text, const char* firstLine);
    // Hands the reply text to the delegate, if there is one that listens.
    void deliverReply(const std::string& text, const HttpRequestPtr& request);

private:
    bool m_debugging = false;
    int m_requestType = KXRequestTypePlainURL;
    int m_responseType = 0;
    std::shared_ptr<HttpRequestQueue> m_networkQueue;
    std::weak_ptr<KXDataCenterDelegate> m_delegate;
    Value m_userInfo = Value::object();
    std::string m_action;
    std::string m_urlString;
    std::string m_dataForCommonRequest;
    std::string m_xmlns;
    std::string m_soapAddress;
    std::shared_ptr<KXObject> m_object;
    Value m_bodyInfo;
    std::string m_rootElementName;
    Value m_mappingInfo = Value::object();
    Value m_associationInfo = Value::object();
    std::string m_jsonString;
    bool m_sendsAtMostOnce = false;
    // The reply_byte_limit setting, read once in init().
    std::size_t m_replyByteLimit = 0;
};
