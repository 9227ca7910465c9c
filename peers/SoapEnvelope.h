#pragma once
// The portal's SOAP 1.1 wire form as the server side sees it: reading the client's envelope and
// writing the answer envelope whose `parameters` element carries the ServerReply JSON text.

#include <string>

namespace peers {

inline constexpr const char* kPortalPath = "/Interface/www/soap/stdserver.php";
inline constexpr const char* kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

struct SoapRequest {
    bool wellFormed = false;  // parsed as XML with a soap:Envelope and soap:Body
    std::string error;  // why it was not, or why the body is unusable
    std::string action;  // local name of the element inside soap:Body ("doAct")
    std::string actionNs;  // its namespace (the portal's root URL)
    bool hasOperate = false;
    std::string operate;
    bool hasArgs = false;
    std::string args;  // the text of the `args` element, entities decoded
};

// Parses with libxml2, without network access or entity expansion.
SoapRequest parseSoapRequest(const std::string& body);

// Escapes the three characters XML text must escape; quotes stay literal because the client cuts
// the reply text out by markers and decodes only these three entities.
std::string escapeXmlText(const std::string& text);

// The answer element "doActResponse" holding <parameters>ServerReply</parameters>.
std::string soapReplyEnvelope(const std::string& serverReplyJson, const std::string& ns);

// A well-formed SOAP answer that carries the reply under another element name, so a client that
// cuts by the `parameters` markers finds none.
std::string soapReplyWithoutMarkers(const std::string& serverReplyJson, const std::string& ns);

// A soap:Fault (the client looks for "<soap:Fault").
std::string soapFaultEnvelope(const std::string& faultCode, const std::string& faultString);

}  // namespace peers
