#pragma once
// What the web view shows of an HTML page: its title and a list of blocks —
// paragraphs and headings with their size, weight and colour, links with their
// address, and pictures — read with libxml2's forgiving HTML parser. Scripts,
// styles and the head are left out; white space collapses as in HTML.

#include <string>
#include <vector>

struct HtmlBlock {
    enum class Kind { Text, Link, Image };
    Kind kind = Kind::Text;
    std::string text;          // Text and Link: the words; Image: the alt text
    std::string href;          // Link: the address as written; Image: the src
    double fontSize = 14;
    bool bold = false;
    std::string color;         // "#rrggbb" from <font color>, or empty for the default
};

struct HtmlPage {
    std::string title;
    std::vector<HtmlBlock> blocks;

    static HtmlPage parse(const std::string& html, const std::string& baseURL);
};

// `reference` resolved against `base` (RFC 3986); empty when it cannot be.
std::string resolveURL(const std::string& base, const std::string& reference);
