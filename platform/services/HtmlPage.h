#pragma once
// What the web view shows of an HTML page: its title and a list of blocks —
// paragraphs and headings with their size, weight and colour, links with their
// address, pictures, and the text fields and submit buttons of forms — read with libxml2's forgiving HTML parser.
// Scripts, styles and the head are left out; white space collapses as in HTML.

#include <string>
#include <vector>

struct HtmlBlock {
    enum class Kind { Text, Link, Image, Field, Submit };
    Kind kind = Kind::Text;
    std::string text;  // Text and Link: the words; Image: the alt text
    std::string href;  // Link: the address as written; Image: the src
    double fontSize = 14;
    bool bold = false;
    std::string color;  // "#rrggbb" from <font color>, or empty for the default
    // Field (a text or password input) and Submit (a submit button): the form's input.
    int form = -1;  // index into HtmlPage::forms
    std::string name;
    std::string value;  // Field: the initial value; Submit: its caption and value
    std::string placeholder;  // Field only
    bool secure = false;  // a password field
};

// A form of the page: where it goes and how, and its hidden inputs (name, value) in order.
struct HtmlForm {
    std::string action;  // as written ("" is the page itself)
    std::string method = "get";  // "get" or "post", lower case
    std::vector<std::pair<std::string, std::string>> hidden;
};

struct HtmlPage {
    std::string title;
    std::vector<HtmlBlock> blocks;
    std::vector<HtmlForm> forms;

    static HtmlPage parse(const std::string& html, const std::string& baseURL);
};

// `reference` resolved against `base` (RFC 3986); empty when it cannot be.
std::string resolveURL(const std::string& base, const std::string& reference);
