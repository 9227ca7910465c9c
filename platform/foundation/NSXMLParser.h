#pragma once
// NSXMLParser: the event-driven XML reader of the platform, over libxml2's SAX interface. The
// delegate hears of the document's start, each element's start (with its attribute dictionary:
// attribute name to value, all texts) and end, character data and the document's end, in file
// order, on the calling thread. A document that is not well-formed stops at the fault; what was
// reported up to there stays reported. External entities and DTDs are never fetched or read,
// whatever setShouldResolveExternalEntities says: a bundled data file has no business naming
// other files.
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class NSXMLParser;

struct NSXMLParserDelegate {
    virtual ~NSXMLParserDelegate() = default;
    virtual void parserDidStartDocument(NSXMLParser* parser) { (void)parser; }
    virtual void parserDidEndDocument(NSXMLParser* parser) { (void)parser; }
    virtual void parser_didStartElement_namespaceURI_qualifiedName_attributes(NSXMLParser* parser,
                                                                              const std::string& elementName,
                                                                              const std::string& namespaceURI,
                                                                              const std::string& qualifiedName,
                                                                              const Value& attributes)
    {
        (void)parser, (void)elementName, (void)namespaceURI, (void)qualifiedName, (void)attributes;
    }
    virtual void parser_didEndElement_namespaceURI_qualifiedName(NSXMLParser* parser, const std::string& elementName,
                                                                 const std::string& namespaceURI,
                                                                 const std::string& qualifiedName)
    {
        (void)parser, (void)elementName, (void)namespaceURI, (void)qualifiedName;
    }
    virtual void parser_foundCharacters(NSXMLParser* parser, const std::string& characters)
    {
        (void)parser, (void)characters;
    }
    virtual void parser_parseErrorOccurred(NSXMLParser* parser, const std::string& error) { (void)parser, (void)error; }
};

class NSXMLParser {
public:
    // The parser reads these bytes (a copy is kept).
    void initWithData(std::string data) { m_data = std::move(data); }

    void setDelegate(std::weak_ptr<NSXMLParserDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NSXMLParserDelegate> delegate() const { return m_delegate.lock(); }
    bool shouldResolveExternalEntities() const { return m_resolveExternal; }
    void setShouldResolveExternalEntities(bool resolve) { m_resolveExternal = resolve; }

    // Parses the whole data now; true when the document was well-formed to its end.
    bool parse();
    // The first fault's message, empty after a clean parse.
    const std::string& parserError() const { return m_error; }

private:
    struct Sax;
    std::string m_data;
    std::weak_ptr<NSXMLParserDelegate> m_delegate;
    bool m_resolveExternal = false;
    std::string m_error;
};
