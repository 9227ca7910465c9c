/*
 * Turns a client's envelope into a SoapRequest and builds the answer envelopes as plain strings.
 * Reading walks a libxml2 tree from the root to the Body to the first element inside it, and
 * copies out each text it needs, so the result holds no pointer into the tree that is freed on
 * return. Problems with the input are reported in `error`, not thrown. The writers escape their
 * own values first and then pass finished markup to one shared wrapper, which adds it unchanged.
 */
#include "peers/SoapEnvelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace peers {
namespace {

// Compares the local name and the namespace URI, not the prefix, so a Body under any prefix
// matches if that prefix is bound to the right URI. A null `ns` accepts any namespace or none, and
// a null node simply does not match.
bool isNamed(const xmlNode* node, const char* localName, const char* ns)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    if (std::strcmp(reinterpret_cast<const char*>(node->name), localName) != 0)
        return false;
    if (ns == nullptr)
        return true;
    return node->ns != nullptr && node->ns->href != nullptr &&
        std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

// Skips text and comment nodes, because the line breaks of an indented body are children too.
const xmlNode* firstElementChild(const xmlNode* node)
{
    for (const xmlNode* c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

std::string contentOf(const xmlNode* node)
{
    // libxml2 returns a newly allocated string with the text of all descendants joined, so it is
    // copied and then released with xmlFree.
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

std::string envelopeAround(const std::string& inner)
{
    std::string out;
    out.reserve(inner.size() + 256);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<soap:Envelope xmlns:soap=\"";
    out += kSoapEnvelopeNs;
    out += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
    out += inner;
    out += "</soap:Body></soap:Envelope>\n";
    return out;
}

}  // namespace

SoapRequest parseSoapRequest(const std::string& body)
{
    SoapRequest out;
    struct DocFree {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };
    // Malformed input yields a null document. The NOERROR and NOWARNING flags keep libxml2 from
    // printing its own messages.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml",
                                                       nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        out.error = "not XML";
        return out;
    }
    const xmlNode* envelope = xmlDocGetRootElement(doc.get());
    if (!isNamed(envelope, "Envelope", kSoapEnvelopeNs)) {
        out.error = "no soap:Envelope";
        return out;
    }
    const xmlNode* soapBody = nullptr;
    for (const xmlNode* c = envelope->children; c != nullptr; c = c->next)
        if (isNamed(c, "Body", kSoapEnvelopeNs))
            soapBody = c;
    if (soapBody == nullptr) {
        out.error = "no soap:Body";
        return out;
    }
    // Set before the action is looked for, so an empty Body gives wellFormed true together with an
    // error; callers have to look at both.
    out.wellFormed = true;
    const xmlNode* action = firstElementChild(soapBody);
    if (action == nullptr) {
        out.error = "empty soap:Body";
        return out;
    }
    out.action = reinterpret_cast<const char*>(action->name);
    if (action->ns != nullptr && action->ns->href != nullptr)
        out.actionNs = reinterpret_cast<const char*>(action->ns->href);
    for (const xmlNode* c = action->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        // The first `operate` and the first `args` win, in either order and in any namespace. The
        // flags tell an empty element from an absent one.
        if (isNamed(c, "operate", nullptr) && !out.hasOperate) {
            out.hasOperate = true;
            out.operate = contentOf(c);
        } else if (isNamed(c, "args", nullptr) && !out.hasArgs) {
            out.hasArgs = true;
            out.args = contentOf(c);
        }
    }
    return out;
}

std::string escapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the input means an ampersand written by an escape is not escaped again: "a<b"
    // becomes "a&lt;b".
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string escapeXmlAttribute(const std::string& text)
{
    std::string out;
    // Quotes are replaced after the text escapes; the other way round, the ampersand of the quote
    // entity would itself be escaped.
    for (char ch : escapeXmlText(text)) {
        if (ch == '"')
            out += "&quot;";
        else
            out += ch;
    }
    return out;
}

std::string soapReplyEnvelope(const std::string& serverReplyJson, const std::string& ns)
{
    return envelopeAround("<ns1:doActResponse xmlns:ns1=\"" + escapeXmlAttribute(ns) + "\"><parameters>" +
                          escapeXmlText(serverReplyJson) + "</parameters></ns1:doActResponse>");
}

std::string soapReplyWithoutMarkers(const std::string& serverReplyJson, const std::string& ns)
{
    return envelopeAround("<ns1:doActResponse xmlns:ns1=\"" + escapeXmlAttribute(ns) + "\"><return>" +
                          escapeXmlText(serverReplyJson) + "</return></ns1:doActResponse>");
}

std::string soapFaultEnvelope(const std::string& faultCode, const std::string& faultString)
{
    return envelopeAround("<soap:Fault><faultcode>" + escapeXmlText(faultCode) + "</faultcode><faultstring>" +
                          escapeXmlText(faultString) + "</faultstring></soap:Fault>");
}

}  // namespace peers
