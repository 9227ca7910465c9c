// The request centre's XML path: envelopes and documents from mapped objects,
// and answers mapped back onto objects.

#include "data/KXDataCenter.h"

#include "data/ReplacingOccurencesOfString.h"
#include "platform/foundation/Log.h"

namespace {

// Entries that are not an object, such as a null value, give a childless element rather than none.
XmlElement elementWithEntries(const char* name, const Value& entries)
{
    XmlElement element = XmlElement::make(name);
    if (entries.is_object())
        for (auto it = entries.begin(); it != entries.end(); ++it)
            element.addChild(XmlElement::make(
                it.key(), it.value().is_string() ? it.value().get<std::string>() : value::description(it.value())));
    return element;
}

}  // namespace

// Uses the flat conversion, which does not follow associated fields; generateXMLDataWithObject is
// the form that does. The result is missing for a null object and for a missing SOAP setting
// alike.
std::optional<std::string> KXDataCenter::generateSOAPStringWithObject(const std::shared_ptr<KXObject>& object)
{
    if (!object)
        return std::nullopt;
    KXXMLParser parser(m_mappingInfo);
    parser.debugging = m_debugging;
    return generateSOAPStringWithParameter(parser.convertObjectToXMLElement(*object).xmlString());
}

KXDataCenter::XMLResult KXDataCenter::parseXMLString(const std::string& answer)
{
    XMLResult result;
    std::string text = answer;
    // An inner document can arrive as escaped text inside the SOAP answer. Its brackets have to be
    // real ones before XmlDocument::parse runs, or its elements would be read as plain text.
    ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(text, "&lt;", "<");
    ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(text, "&gt;", ">");
    ReplacingOccurencesOfString::deleteOccurencesOfString(text, "(null)");
    ReplacingOccurencesOfString::deleteOccurencesOfString(text, "null");
    if (m_debugging)
        logging::debug("本次[%@]请求返回的有效xml字符串是------------------->\n%@------------------------", m_action,
                       text);
    // Text without the envelope namespace is taken as the document itself. A fault comes back from
    // this call as "0", which is no XML document.
    if (text.find("http://schemas.xmlsoap.org/soap/envelope/") != std::string::npos)
        text = getSoapReturnCode(text);

    std::optional<XmlDocument> document = XmlDocument::parse(text);
    if (!document)
        return result;
    XmlElement root = document->rootElement();
    // generateDocumentWithHead_body reads the same field, so a document built later takes the root
    // name of this answer unless setRootElementName is called in between.
    m_rootElementName = root.name();

    // One parser serves the whole answer, so a mapping it learns from one node also applies to
    // later nodes.
    KXXMLParser parser(m_mappingInfo);
    parser.debugging = m_debugging;
    if (m_debugging)
        logging::debug("1.parse[Other]");
    // The hook has to run before the body is read, because its entries decide what the loop leaves
    // out: once it has added "page" to other, a page child of the body is skipped.
    parseOtherInfoIntoDictionary_withParser_document(result, parser, *document);
    if (m_debugging)
        logging::debug("2.parse[Body]");
    auto bodies = document->nodesForXPath("/" + m_rootElementName + "/body");
    if (!bodies.empty()) {
        for (const auto& child : bodies.front().children()) {
            if (result.other.contains(child.name()))
                continue;
            // A child that cannot be mapped still takes its place in data, as an empty entry.
            result.data.push_back(parser.parseXMLNode_withAssociationInfo(&child, m_associationInfo));
        }
    }
    if (m_debugging)
        logging::debug("3.parsing finished...");
    return result;
}

void KXDataCenter::parseOtherInfoIntoDictionary_withParser_document(XMLResult&, KXXMLParser&, const XmlDocument&) { }

XmlElement KXDataCenter::createDefaultHeadElement() { return XmlElement::make("head"); }

XmlDocument KXDataCenter::generateDocumentWithHead_body(const XmlElement* head, const XmlElement& body)
{
    // The root name has to be set by now, through setRootElementName or an earlier parse. A null
    // head is left out altogether.
    XmlElement root = XmlElement::make(m_rootElementName);
    if (head)
        root.addChild(*head);
    root.addChild(body);
    return XmlDocument::withRoot(root, "UTF-8");
}

std::string KXDataCenter::generateXMLDataWithHeaderInfo_bodyInfo(const Value& headerInfo, const Value& bodyInfo)
{
    XmlElement head = elementWithEntries("head", headerInfo);
    XmlElement body = elementWithEntries("body", bodyInfo);
    return generateDocumentWithHead_body(&head, body).xmlData();
}

std::string KXDataCenter::generateXMLDataWithBodyInfo(const Value& bodyInfo)
{
    // The empty header dictionary still produces a childless head element, whereas the object
    // forms pass null and have no head.
    return generateXMLDataWithHeaderInfo_bodyInfo(Value::object(), bodyInfo);
}

std::optional<std::string> KXDataCenter::generateXMLDataWithObject(const std::shared_ptr<KXObject>& object)
{
    if (!object)
        return std::nullopt;
    KXXMLParser parser(m_mappingInfo);
    parser.debugging = m_debugging;
    XmlElement body = XmlElement::make("body");
    body.addChild(parser.convertObjectToXMLElement_withAssociationInfo(*object, m_associationInfo));
    return generateDocumentWithHead_body(nullptr, body).xmlData();
}

std::optional<std::string>
KXDataCenter::generateXMLDataWithObjects(const std::vector<std::shared_ptr<KXObject>>& objects)
{
    KXXMLParser parser(m_mappingInfo);
    parser.debugging = m_debugging;
    // There is no list, and so no document, when objects is empty or starts with a null pointer.
    auto list = parser.convertObjectsToXMLElement_withAssociationInfo(objects, m_associationInfo);
    if (!list)
        return std::nullopt;
    XmlElement body = XmlElement::make("body");
    body.addChild(*list);
    return generateDocumentWithHead_body(nullptr, body).xmlData();
}
