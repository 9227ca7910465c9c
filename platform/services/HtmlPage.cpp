/*
 * Reads HTML into a libxml2 tree and flattens that tree into the page's title, blocks and forms.
 * The walker goes through the tree in document order and gathers running text in one buffer. A
 * block element, link, picture or visible input first flushes that buffer into a text block, which
 * keeps the blocks in reading order. Inputs are tied to their form by an index that the walker
 * sets while it is inside the form. Text after the last such element is still in the buffer when
 * the walk ends, so parse flushes once more.
 */
#include "platform/services/HtmlPage.h"

#include "platform/foundation/Text.h"

#include <libxml/HTMLparser.h>
#include <libxml/uri.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// Lets a unique_ptr free the libxml2 tree on every way out of parse.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The comparison is exact and relies on libxml2's HTML parser giving element names in lower case.
// Because "br" is in the list, a line break also ends the current text block.
bool isBlockElement(const char* name)
{
    static const char* const blocks[] = {"p",     "div",     "br",      "li",     "ul",     "ol",  "tr",
                                         "table", "section", "article", "header", "footer", "pre", "blockquote",
                                         "form",  "hr",      "dt",      "dd",     "h1",     "h2",  "h3",
                                         "h4",    "h5",      "h6",      "body",   "center", "nav", "main"};
    for (const char* block : blocks)
        if (std::strcmp(name, block) == 0)
            return true;
    return false;
}

// Gives 24 for h1 down to 13 for h6. The 0 for any other name doubles as "not a heading" in walk.
// The checks run from left to right and stop at the terminator, so a short name such as "b" is not
// read past its end.
double headingSize(const char* name)
{
    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') {
        static const double sizes[] = {24, 20, 18, 16, 14, 13};
        return sizes[name[1] - '1'];
    }
    return 0;
}

// xmlGetProp returns a copy that the caller must free. A missing attribute and an empty one both
// come out as an empty string.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// Collapses runs of white space into one blank, as HTML does.
void appendCollapsed(std::string& out, const char* text)
{
    for (const char* p = text; *p; ++p) {
        bool space = *p == ' ' || *p == '\n' || *p == '\t' || *p == '\r' || *p == '\f';
        if (space) {
            // The check looks at what is already in out, so a run of blanks split over two calls
            // also collapses: "a " followed by " b" gives "a b". Leading blanks are dropped, but
            // one trailing blank can stay, which is why callers trim the result.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += *p;
        }
    }
}

// The text style in force at a point of the tree. It is passed down by value, so what an element
// changes reaches its children but not its siblings.
struct Style {
    double fontSize = 14;
    bool bold = false;
    std::string color;
};

class Walker {
public:
    explicit Walker(HtmlPage& page) : m_page(page) { }

    // Handles node and its following siblings and calls itself for their children. Branches that
    // end in continue have dealt with the element completely, and its children are not walked
    // again.
    void walk(xmlNode* node, Style style)
    {
        for (xmlNode* child = node; child; child = child->next) {
            // Blank text does not count as first words. "<p>Hi <b>you</b></p>" becomes one plain
            // block "Hi you", while "<p><b>Hi</b> you</p>" becomes one bold block.
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                // A paragraph takes the style of its first words.
                if (text::trim(m_text).empty())
                    m_style = style;
                appendCollapsed(m_text, reinterpret_cast<const char*>(child->content));
                continue;
            }
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const char* name = reinterpret_cast<const char*>(child->name);
            if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
                std::strcmp(name, "noscript") == 0)
                continue;
            if (std::strcmp(name, "title") == 0) {
                std::string title;
                for (xmlNode* t = child->children; t; t = t->next)
                    if (t->type == XML_TEXT_NODE)
                        appendCollapsed(title, reinterpret_cast<const char*>(t->content));
                m_page.title = text::trim(title);
                continue;
            }
            // The head is entered because the title is inside it.
            if (std::strcmp(name, "head") == 0) {
                walk(child->children, style);
                continue;
            }
            Style inner = style;
            if (double size = headingSize(name)) {
                inner.fontSize = size;
                inner.bold = true;
            }
            if (std::strcmp(name, "b") == 0 || std::strcmp(name, "strong") == 0 || std::strcmp(name, "th") == 0)
                inner.bold = true;
            if (std::strcmp(name, "font") == 0) {
                std::string color = attribute(child, "color");
                // Other notations, such as a colour name or "#f00", leave the inherited colour in
                // place.
                if (color.size() == 7 && color[0] == '#')
                    inner.color = color;
            }
            bool block = isBlockElement(name);
            // Text gathered before a block element belongs to an earlier paragraph. The flush
            // after the children closes the element's own text in the same way.
            if (block)
                flush();
            if (std::strcmp(name, "img") == 0) {
                flush();
                HtmlBlock image;
                image.kind = HtmlBlock::Kind::Image;
                image.href = attribute(child, "src");
                image.text = attribute(child, "alt");
                m_page.blocks.push_back(image);
                continue;
            }
            if (std::strcmp(name, "form") == 0) {
                HtmlForm form;
                form.action = text::trim(attribute(child, "action"));
                std::string method = text::trim(attribute(child, "method"));
                for (auto& c : method)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                form.method = method == "post" ? "post" : "get";
                m_page.forms.push_back(form);
                // The form is remembered by index because a pointer into the vector could dangle
                // once another form is added. The old index comes back afterwards, so inputs
                // behind the form are not counted as its own.
                const int outer = m_form;
                m_form = static_cast<int>(m_page.forms.size()) - 1;
                walk(child->children, inner);
                // The text must be flushed here, since the continue skips the flush at the end of
                // the loop.
                flush();
                m_form = outer;
                continue;
            }
            if (std::strcmp(name, "input") == 0 || std::strcmp(name, "button") == 0) {
                // A hidden input must not split the paragraph around it, so input itself decides
                // whether to flush.
                input(child, name, inner);
                continue;
            }
            // An anchor without an address falls through and its words join the running text. With
            // an address it becomes a block of its own, even in the middle of a sentence, unless
            // it has no words.
            if (std::strcmp(name, "a") == 0 && !attribute(child, "href").empty()) {
                flush();
                std::string words;
                collectText(child->children, words);
                HtmlBlock link;
                link.kind = HtmlBlock::Kind::Link;
                link.text = text::trim(words);
                link.href = text::trim(attribute(child, "href"));
                link.fontSize = inner.fontSize;
                link.bold = inner.bold;
                if (!link.text.empty())
                    m_page.blocks.push_back(link);
                continue;
            }
            walk(child->children, inner);
            if (block)
                flush();
        }
    }

    // Inputs outside a form, and kinds other than text, password, hidden and submit, are not shown.
    void input(xmlNode* node, const char* element, const Style& style)
    {
        if (m_form < 0)
            return;
        std::string type = text::trim(attribute(node, "type"));
        for (auto& c : type)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Without a type, a button element submits and an input element is a text field.
        if (type.empty())
            type = std::strcmp(element, "button") == 0 ? "submit" : "text";
        HtmlBlock block;
        block.form = m_form;
        block.name = attribute(node, "name");
        block.value = attribute(node, "value");
        block.fontSize = style.fontSize;
        if (type == "hidden") {
            // Hidden values are kept with the form instead of among the blocks. The index is valid
            // here because negative ones returned above.
            m_page.forms[static_cast<std::size_t>(m_form)].hidden.emplace_back(block.name, block.value);
            return;
        }
        if (type == "text" || type == "password" || type == "email" || type == "tel") {
            flush();
            block.kind = HtmlBlock::Kind::Field;
            block.placeholder = attribute(node, "placeholder");
            block.secure = type == "password";
        } else if (type == "submit") {
            flush();
            block.kind = HtmlBlock::Kind::Submit;
            // The caption is the value attribute, else the words inside a button element, else
            // "Submit". The chosen caption also becomes the value of the block.
            if (std::strcmp(element, "button") == 0 && block.value.empty()) {
                std::string words;
                collectText(node->children, words);
                block.value = text::trim(words);
            }
            if (block.value.empty())
                block.value = "Submit";
            block.text = block.value;
        } else {
            return;
        }
        m_page.blocks.push_back(block);
    }

    // Turns the gathered text into a block with the style noted at its first words, not the style
    // at the point of the flush. The buffer is emptied even when it held only blanks.
    void flush()
    {
        std::string words = text::trim(m_text);
        m_text.clear();
        if (words.empty())
            return;
        HtmlBlock block;
        block.text = words;
        block.fontSize = m_style.fontSize;
        block.bold = m_style.bold;
        block.color = m_style.color;
        m_page.blocks.push_back(block);
    }

private:
    // Appends the text of node, its following siblings and all their descendants, ignoring styles,
    // so the caller passes the first child of the element it wants.
    static void collectText(xmlNode* node, std::string& out)
    {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE)
                appendCollapsed(out, reinterpret_cast<const char*>(node->content));
            else if (node->type == XML_ELEMENT_NODE)
                collectText(node->children, out);
        }
    }

    // Held by reference, so the page must outlive the walker.
    HtmlPage& m_page;
    std::string m_text;
    // Index into the page's forms of the form being walked, or -1 outside a form.
    int m_form = -1;
    Style m_style;
};

}  // namespace

HtmlPage HtmlPage::parse(const std::string& html, const std::string& baseURL)
{
    HtmlPage page;
    if (html.empty())
        return page;
    // RECOVER makes libxml2 return a tree for broken markup too, and NONET keeps it from fetching
    // anything over the network. All strings are copied into the page, so nothing in it points
    // into the tree.
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), baseURL.empty() ? nullptr : baseURL.c_str(), "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        return page;
    Walker walker(page);
    walker.walk(xmlDocGetRootElement(doc.get()), Style{});
    walker.flush();
    return page;
}

std::string resolveURL(const std::string& base, const std::string& reference)
{
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(reference.c_str()),
                                 base.empty() ? nullptr : reinterpret_cast<const xmlChar*>(base.c_str()));
    if (!built)
        return {};
    std::string out(reinterpret_cast<const char*>(built));
    xmlFree(built);
    return out;
}
