/*
 * Runs a document held in memory through libxml2's push parser in a single call and turns the SAX2
 * callbacks into delegate calls made before parse() returns. The context handed to the callbacks
 * carries the parser object in its _private field, which must be set before any bytes are fed. The
 * delegate is locked anew for an event, so it stays alive during that call, and one freed midway
 * simply misses the rest. Errors gather in m_error, which parse() clears at the start and fills
 * with a general text if a failure left none.
 */
#include "platform/foundation/NSXMLParser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace {

// An absent prefix or namespace arrives as null and becomes an empty string.
std::string textOf(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

std::string textOf(const xmlChar* begin, const xmlChar* end)
{
    // Attribute values point into the parser's buffer without a terminating zero, so the length
    // has to come from the two pointers.
    return begin && end && end >= begin ? std::string(reinterpret_cast<const char*>(begin), std::size_t(end - begin))
                                        : std::string();
}

// Prefix "a" with local name "b" gives "a:b"; without a prefix it is just "b".
std::string qualified(const xmlChar* prefix, const xmlChar* localname)
{
    return prefix ? textOf(prefix) + ":" + textOf(localname) : textOf(localname);
}

}  // namespace

// The libxml2 callbacks, each handing its event to the parser's delegate.
struct NSXMLParser::Sax {
    static NSXMLParser& parserOf(void* context)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        return *static_cast<NSXMLParser*>(ctxt->_private);
    }

    static void startDocument(void* context)
    {
        NSXMLParser& p = parserOf(context);
        if (auto d = p.delegate())
            d->parserDidStartDocument(&p);
    }
    static void endDocument(void* context)
    {
        NSXMLParser& p = parserOf(context);
        if (auto d = p.delegate())
            d->parserDidEndDocument(&p);
    }
    static void startElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int,
                             const xmlChar**, int attributeCount, int, const xmlChar** attributes)
    {
        NSXMLParser& p = parserOf(context);
        Value dictionary = Value::object();
        // Five pointers an attribute: local name, prefix, namespace, value start, value end.
        for (int i = 0; i < attributeCount; ++i) {
            // The second attribute (i = 1) starts at pointer 5, so its value runs from pointer 8
            // up to, not including, pointer 9.
            const xmlChar** a = attributes + 5 * i;
            dictionary[qualified(a[1], a[0])] = textOf(a[3], a[4]);
        }
        if (auto d = p.delegate())
            d->parser_didStartElement_namespaceURI_qualifiedName_attributes(&p, textOf(localname), textOf(uri),
                                                                            qualified(prefix, localname), dictionary);
    }
    static void endElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
    {
        NSXMLParser& p = parserOf(context);
        if (auto d = p.delegate())
            d->parser_didEndElement_namespaceURI_qualifiedName(&p, textOf(localname), textOf(uri),
                                                               qualified(prefix, localname));
    }
    static void characters(void* context, const xmlChar* text, int length)
    {
        NSXMLParser& p = parserOf(context);
        // The text is not zero-terminated, and libxml2 may split one run over several calls, so a
        // delegate has to append the pieces.
        if (auto d = p.delegate())
            d->parser_foundCharacters(&p, std::string(reinterpret_cast<const char*>(text), std::size_t(length)));
    }
    static void error(void* context, const xmlError* error)
    {
        // Warnings rank below XML_ERR_ERROR and are dropped here, so they never reach m_error.
        if (!error || error->level < XML_ERR_ERROR)
            return;
        NSXMLParser& p = parserOf(context);
        std::string message = error->message ? error->message : "XML error";
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        // Later errors still go to the delegate, but the first message is kept.
        if (p.m_error.empty())
            p.m_error = message;
        if (auto d = p.delegate())
            d->parser_parseErrorOccurred(&p, message);
    }
};

bool NSXMLParser::parse()
{
    m_error.clear();
    // Only the callbacks below: no entity declarations are kept and no external subset or
    // entity is loaded, so a reference to one is an error where the document stops.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    // Without this mark libxml2 ignores the namespace-aware element callbacks and serror.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startDocument = &Sax::startDocument;
    handler.endDocument = &Sax::endDocument;
    handler.startElementNs = &Sax::startElement;
    handler.endElementNs = &Sax::endElement;
    handler.characters = &Sax::characters;
    handler.serror = reinterpret_cast<xmlStructuredErrorFunc>(&Sax::error);

    // No bytes are passed yet, so no callback can run before _private is set.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    if (!ctxt) {
        m_error = "The XML parser cannot be created";
        return false;
    }
    ctxt->_private = this;
    // The structured error handler receives the context as its first argument.
    ctxt->sax->serror = reinterpret_cast<xmlStructuredErrorFunc>(&Sax::error);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ctxt->userData = ctxt;
    // The final 1 marks the end of input, so a truncated document fails here.
    const int status = xmlParseChunk(ctxt, m_data.data(), int(m_data.size()), 1);
    const bool wellFormed = status == 0 && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!wellFormed && m_error.empty())
        m_error = "The document is not well-formed";
    return wellFormed;
}
