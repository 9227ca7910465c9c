#pragma once
// The thin element layer over libxml2 that the request centre builds and reads
// XML with: elements with a name and a text, children, their XML text, parsed
// documents with XPath lookups. libxml2 does the escaping, so a body value can
// never break out of its element.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

class XmlDocument;

class XmlElement {
public:
    // A new element with a name and a text value (which may be empty).
    static XmlElement make(std::string_view name, std::string_view textValue = {});

    // The element's XML, with leading and trailing white space trimmed; "&",
    // "<" and ">" in texts are written as entities, other characters as UTF-8.
    std::string xmlString() const;
    std::string name() const;
    // The text content of the element and its descendants, entities decoded.
    std::string stringValue() const;
    std::vector<XmlElement> children() const;  // element children only
    std::optional<XmlElement> childAtIndex(std::size_t index) const;
    // Appends a copy of `child` (the caller's element stays its own).
    void addChild(const XmlElement& child);

    _xmlNode* node() const { return m_node; }

    // The XML of an element holding only a text, exactly as make(name, textValue).xmlString()
    // writes it, without building the tree: the request centre writes one for every field of
    // every request.
    static std::string textElementString(std::string_view name, std::string_view textValue);
    // A text as libxml2 writes it inside a double-quoted attribute value.
    static std::string escapedAttributeValue(std::string_view value);

private:
    friend class XmlDocument;
    struct Owner;
    XmlElement(std::shared_ptr<Owner> owner, _xmlNode* node) : m_owner(std::move(owner)), m_node(node) { }
    std::shared_ptr<Owner> m_owner;
    _xmlNode* m_node = nullptr;
};

class XmlDocument {
public:
    // Parses a text; nothing when it is not well-formed XML. No network access
    // and no external entities.
    static std::optional<XmlDocument> parse(std::string_view xml);
    // A document around a copy of `root`, with the given character encoding.
    static XmlDocument withRoot(const XmlElement& root, std::string_view encoding = "UTF-8");

    XmlElement rootElement() const;
    // Element nodes matching an XPath expression, in document order.
    std::vector<XmlElement> nodesForXPath(std::string_view xpath) const;
    // The document's XML bytes, with its declaration.
    std::string xmlData() const;

private:
    explicit XmlDocument(std::shared_ptr<XmlElement::Owner> owner) : m_owner(std::move(owner)) { }
    std::shared_ptr<XmlElement::Owner> m_owner;
};
