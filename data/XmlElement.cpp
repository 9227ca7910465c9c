/*
 * Builds, reads and writes XML through libxml2, keeping the C trees alive by reference counting.
 * An element is a raw node pointer plus a share of the Owner that frees the tree it lies in; a
 * document holds just the share. make() and withRoot() start new trees, parse() wraps one read
 * from text, and lookups hand out further elements on the same Owner. A node enters another tree
 * only as a copy, so no node is freed by two Owners.
 */
#include "data/XmlElement.h"

#include "platform/foundation/Text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

// Owns a free-standing node tree or a whole document; the elements handed out
// share it, so a child stays valid while anyone holds it.
struct XmlElement::Owner {
    // make() sets tree; parse() and withRoot() set doc. xmlFreeDoc releases the nodes of its
    // document too, so a node inside one must not also be freed by itself.
    xmlNodePtr tree = nullptr;
    xmlDocPtr doc = nullptr;
    ~Owner()
    {
        if (doc)
            xmlFreeDoc(doc);
        else if (tree)
            xmlFreeNode(tree);
    }
};

namespace {

// The pointer lasts only as long as the string. A temporary passed in lives to the end of the full
// expression, enough for a libxml2 call that copies or reads the text before it returns.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string fromXml(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

}  // namespace

XmlElement XmlElement::make(std::string_view name, std::string_view textValue)
{
    auto owner = std::make_shared<Owner>();
    xmlNodePtr node = xmlNewNode(nullptr, X(std::string(name)));
    xmlNodePtr text =
        xmlNewTextLen(reinterpret_cast<const xmlChar*>(textValue.data()), static_cast<int>(textValue.size()));
    xmlAddChild(node, text);
    owner->tree = node;
    return XmlElement(owner, node);
}

std::string XmlElement::xmlString() const
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, m_node->doc, m_node, 0, 0);
    std::string out = fromXml(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return text::trim(out);
}

std::string XmlElement::textElementString(std::string_view name, std::string_view textValue)
{
    // libxml2 holds both as C strings, so each ends at a NUL. It writes the name as it stands and,
    // in the text, escapes "&", "<", ">" and a carriage return (so that a reader keeps it), and
    // nothing else: other bytes go out as they are.
    name = name.substr(0, name.find('\0'));
    textValue = textValue.substr(0, textValue.find('\0'));
    std::string out;
    // The 5 counts the fixed characters of both tags, and the quarter leaves room for entities. A
    // text full of "&" outgrows this, and the string then reallocates.
    out.reserve(2 * name.size() + textValue.size() + textValue.size() / 4 + 5);
    out += '<';
    out += name;
    out += '>';
    for (const char c : textValue) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    out += "</";
    out += name;
    out += '>';
    return out;
}

std::string XmlElement::escapedAttributeValue(std::string_view value)
{
    xmlChar* escaped = xmlEncodeSpecialChars(nullptr, X(std::string(value)));
    std::string out = fromXml(escaped);
    xmlFree(escaped);
    return out;
}

std::string XmlElement::name() const { return fromXml(m_node->name); }

std::string XmlElement::stringValue() const
{
    xmlChar* content = xmlNodeGetContent(m_node);
    std::string out = fromXml(content);
    xmlFree(content);
    return out;
}

std::vector<XmlElement> XmlElement::children() const
{
    std::vector<XmlElement> out;
    for (xmlNodePtr child = m_node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            out.push_back(XmlElement(m_owner, child));
    return out;
}

// The index counts element children alone: among a text, an element b, a text and an element c,
// index 1 is c. The list is rebuilt at each call, so a loop is cheaper over children().
std::optional<XmlElement> XmlElement::childAtIndex(std::size_t index) const
{
    auto all = children();
    if (index >= all.size())
        return std::nullopt;
    return all[index];
}

void XmlElement::addChild(const XmlElement& child)
{
    // The copy is deep (the 1) and bound to this element's document, which is null for a
    // free-standing tree. Linking the child's own node instead would have both Owners free it.
    xmlNodePtr copy = xmlDocCopyNode(child.m_node, m_node->doc, 1);
    xmlAddChild(m_node, copy);
}

std::optional<XmlDocument> XmlDocument::parse(std::string_view xml)
{
    // The encoding given here overrides the one in the XML declaration, so the bytes must be
    // UTF-8.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return std::nullopt;
    if (!xmlDocGetRootElement(doc)) {
        // No Owner holds the document yet, so this path has to free it by hand.
        xmlFreeDoc(doc);
        return std::nullopt;
    }
    auto owner = std::make_shared<XmlElement::Owner>();
    owner->doc = doc;
    return XmlDocument(owner);
}

XmlDocument XmlDocument::withRoot(const XmlElement& root, std::string_view encoding)
{
    auto owner = std::make_shared<XmlElement::Owner>();
    owner->doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // xmlFreeDoc frees this string with the document, so it has to be an allocation of libxml2's
    // own.
    owner->doc->encoding = xmlStrdup(X(std::string(encoding)));
    xmlDocSetRootElement(owner->doc, xmlDocCopyNode(root.m_node, owner->doc, 1));
    return XmlDocument(owner);
}

XmlElement XmlDocument::rootElement() const { return XmlElement(m_owner, xmlDocGetRootElement(m_owner->doc)); }

std::vector<XmlElement> XmlDocument::nodesForXPath(std::string_view xpath) const
{
    std::vector<XmlElement> out;
    xmlXPathContextPtr context = xmlXPathNewContext(m_owner->doc);
    if (!context)
        return out;
    // A malformed expression gives null, and one that yields a number or a text has no node set;
    // both end as an empty list. No namespace prefixes are registered, so elements in a namespace
    // need a test such as local-name().
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(std::string(xpath)), context);
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            if (node && node->type == XML_ELEMENT_NODE)
                out.push_back(XmlElement(m_owner, node));
        }
    }
    // Frees the result and its node list, not the nodes, which stay with the document.
    if (result)
        xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return out;
}

std::string XmlDocument::xmlData() const
{
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(m_owner->doc, &bytes, &size, "UTF-8");
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    xmlFree(bytes);
    return out;
}
