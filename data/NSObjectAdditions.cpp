/*
 * Reads loosely typed server values so that null-like ones do not reach the callers. The plain
 * lookup turns them into the empty text; the typed lookup builds on it, tests emptiness and class,
 * and falls back to a default; the text helpers format the plain lookup's result. Entity decoding
 * and the basic shuffle change their argument in place. What lasts between calls is a constant
 * entity table and one random generator per thread.
 */
#include "data/NSObjectAdditions.h"

#include "platform/foundation/Log.h"
#include "data/ReplacingOccurencesOfString.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <utility>

namespace NSObjectAdditions {

namespace {

// A text the server (or a PHP template) wrote for "no value". Only the whole
// text counts: "Nil Nilsson" or "nullable" are real values and stay.
bool isNullText(const std::string& text)
{
    std::string t = text::trim(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a UTF-8 text can be where char is signed.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t == "null" || t == "nil" || t == "(null)" || t == "<null>";
}

bool isOfClass(const Value& v, ValueClass c)
{
    switch (c) {
    case ValueClass::Array: return v.is_array();
    case ValueClass::Dictionary: return v.is_object();
    case ValueClass::String: return v.is_string();
    // Booleans count as numbers because the platform's NSNumber holds both.
    case ValueClass::Number: return v.is_number() || v.is_boolean();
    }
    return false;
}

const char* nameOfClass(ValueClass c)
{
    switch (c) {
    case ValueClass::Array: return "NSArray";
    case ValueClass::Dictionary: return "NSDictionary";
    case ValueClass::String: return "NSString";
    case ValueClass::Number: return "NSNumber";
    }
    return "";
}

std::mt19937& random32()
{
    // Seeded once per thread, on first use. Each thread has its own engine, so simultaneous
    // shuffles need no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

std::string className(const Value& value)
{
    if (value.is_string())
        return "NSString";
    if (value.is_number() || value.is_boolean())
        return "NSNumber";
    if (value.is_array())
        return "NSArray";
    if (value.is_object())
        return "NSDictionary";
    if (value.is_binary())
        return "NSData";
    // Whatever matched no test above ends here, null included.
    return "NSNull";
}

Value objectForKey_inDictionary(std::string_view key, const Value& container)
{
    if (!container.is_object())
        return "";
    auto it = container.find(key);
    if (it == container.end() || it->is_null())
        return "";
    if (it->is_string() && isNullText(it->get_ref<const std::string&>()))
        return "";
    return *it;
}

Value objectForKey_inDictionary_espectedType(std::string_view key, const Value& container, ValueClass expected)
{
    Value v = objectForKey_inDictionary(key, container);
    // Emptiness is tested before the class, so a missing key, a blank text or an empty collection
    // gives the default without a log line, even when its class differs from the expected one. An
    // empty array where a dictionary is wanted silently becomes an empty dictionary.
    if (isEmpty(v))
        return defaultValueForType(expected);
    if (isOfClass(v, expected))
        return v;
    logging::write(LogLevel::Debug,
                   "[" + std::string(key) + "]需要的类型是[" + nameOfClass(expected) + "]而获取到的数据类型是[" +
                       className(v) + "]，值为[" + value::description(v) + "]");
    return defaultValueForType(expected);
}

Value defaultValueForType(ValueClass type)
{
    switch (type) {
    case ValueClass::Array: return Value::array();
    case ValueClass::Dictionary: return Value::object();
    case ValueClass::String: return "";
    // Null keeps a missing number apart from a real 0.
    case ValueClass::Number: return nullptr;
    }
    return nullptr;
}

bool isEmpty(const Value& value)
{
    if (value.is_null())
        return true;
    if (value.is_string())
        return text::trim(value.get_ref<const std::string&>()).empty();
    if (value.is_array() || value.is_object())
        return value.empty();
    return false;
}

void transferHtmlString(std::string& text)
{
    // The order is part of the result: "&amp;" comes third, so "&amp;copy;"
    // ends as the sign while "&amp;gt;" stays "&gt;".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;nbsp;", " "},
        {"&nbsp;", " "},
        {"&gt;", ">"},
        {"&lt;", "<"},
        {"&amp;", "&"},
        {"&ldquo;", "\u201C"},
        {"&rdquo;", "\u201D"},
        {"&quot;", "\""},
        {"&sup3;", "\u00B3"},
        {"&sup2;", "\u00B2"},
        {"&plusmn;", "\u00B1"},
        {"&deg;", "\u00B0"},
        {"&macr;", "\u00AF"},
        {"&reg;", "\u00AE"},
        {"&laquo;", "\u00AB"},
        {"&not;", "\u00AC"},
        {"&ordf;", "\u00AA"},
        {"&copy;", "\u00A9"},
        {"&yen;", "\u00A5"},
        {"&brvbar;", "\u00A6"},
        {"&sect;", "\u00A7"},
        {"&curren;", "\u00A4"},
        {"&diams;", "\u2666"},
        {"&hearts;", "\u2665"},
        {"&clubs;", "\u2663"},
        {"&spades;", "\u2660"},
        {"&loz;", "\u25CA"},
        {"&sdot;", "\u22C5"},
        {"&perp;", "\u22A5"},
        {"&otimes;", "\u2297"},
        {"&oplus;", "\u2295"},
        {"&sube;", "\u2286"},
        {"&nsub;", "\u2284"},
        {"&supe;", "\u2287"},
        {"&sup;", "\u2283"},
        {"&sub;", "\u2282"},
        {"&ge;", "\u2265"},
        {"&le;", "\u2264"},
        {"&equiv;", "\u2261"},
        {"&ne;", "\u2260"},
        {"&asymp;", "\u2248"},
        {"&cong;", "\u2245"},
        {"&sim;", "\u223C"},
        {"&cup;", "\u222A"},
        {"&int;", "\u222B"},
        {"&there4;", "\u2234"},
        {"&cap;", "\u2229"},
        {"&or;", "\u2228"},
        {"&and;", "\u2227"},
        {"&prop;", "\u221D"},
        {"&infin;", "\u221E"},
        {"&ang;", "\u2220"},
        {"&radic;", "\u221A"},
        {"&lowast;", "\u2217"},
        {"&minus;", "\u2212"},
        {"&sum;", "\u2211"},
        {"&ni;", "\u220B"},
        {"&hArr;", "\u21D4"},
        {"&exist;", "\u2203"},
        {"&lArr;", "\u21D0"},
        {"&dArr;", "\u21D3"},
        {"&rArr;", "\u21D2"},
        {"&uArr;", "\u21D1"},
        {"&crarr;", "\u21B5"},
        {"&harr;", "\u2194"},
        {"&darr;", "\u2193"},
        {"&rarr;", "\u2192"},
        {"&uarr;", "\u2191"},
        {"&larr;", "\u2190"},
        {"&trade;", "\u2122"},
        {"&real;", "\u211C"},
        {"&image;", "\u2111"},
        {"&weierp;", "\u2118"},
        {"&frasl;", "\u2044"},
        {"&prime;", "\u2032"},
        {"&Prime;", "\u2033"},
        {"&oline;", "\u203E"},
        {"&hellip;", "\u2026"},
        {"&bull;", "\u2022"},
        {"&pi;", "\u03C0"},
        {"&kappa;", "\u03BA"},
        {"&alpha;", "\u03B1"},
        {"&Omega;", "\u03A9"},
        {"&rho;", "\u03C1"},
        {"&xi;", "\u03BE"},
        {"&lambda;", "\u03BB"},
        {"&beta;", "\u03B2"},
        {"&gamma;", "\u03B3"},
        {"&delta;", "\u03B4"},
        {"&epsilon;", "\u03B5"},
        {"&zeta;", "\u03B6"},
        {"&eta;", "\u03B7"},
        {"&theta;", "\u03B8"},
        {"&iota;", "\u03B9"},
        {"&mu;", "\u03BC"},
        {"&nu;", "\u03BD"},
        {"&omicron;", "\u03BF"},
        {"&sigmaf;", "\u03C2"},
        {"&tau;", "\u03C4"},
        {"&upsilon;", "\u03C5"},
        {"&psi;", "\u03C8"},
        {"&chi;", "\u03C7"},
        {"&phi;", "\u03C6"},
        {"&omega;", "\u03C9"},
        {"&thetasym;", "\u03D1"},
        {"&piv;", "\u03D6"},
        {"&;", ""},
    };
    // Every entity in the table starts with an ampersand, so a text without one can skip all the
    // searches.
    if (text.find('&') == std::string::npos)
        return;
    // Each pass works on the text left by the passes before it. "&amp;nbsp;" needs its own row
    // because "&nbsp;" is handled before "&amp;"; without that row the double-escaped form would
    // end as "&nbsp;". The closing semicolon is part of each name, so "&sup;" does not match
    // inside "&sup2;".
    for (const auto& [entity, character] : kEntities)
        if (text.find(entity) != std::string::npos)
            ReplacingOccurencesOfString::replaceOccurrencesOfString_withString(text, entity, character);
}

void confuseMutable(Value& value)
{
    auto& rng = random32();
    if (value.is_array()) {
        std::size_t n = value.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The remainder keeps j below n, and an empty array never enters the loop, so there is
            // no division by zero.
            std::size_t j = static_cast<std::uint32_t>(rng()) % n;
            if (j != i)
                std::swap(value[i], value[j]);
        }
    } else if (value.is_string()) {
        // Swapping UTF-16 units instead of UTF-8 bytes keeps a common Chinese character, three
        // bytes but one unit, in one piece.
        std::u16string units = text::toUtf16(value.get_ref<const std::string&>());
        std::size_t n = units.size();
        if (n < 2)
            return;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = static_cast<std::uint32_t>(rng()) % n;
            if (j != i)
                std::swap(units[i], units[j]);
        }
        value = text::fromUtf16(units);
    }
}

Value confuse(const Value& value)
{
    // confuseMutable ignores other types, so without this test a number would come back unchanged
    // instead of as null.
    if (!value.is_string() && !value.is_array())
        return nullptr;
    Value copy = value;
    confuseMutable(copy);
    return copy;
}

std::string textOf(const Value& value)
{
    return value.is_string() ? value.get<std::string>() : value::description(value);
}

std::string textForKey_inDictionary(std::string_view key, const Value& container)
{
    // The lookup replaces null by the empty text, so a missing value is never passed on to be
    // described.
    return textOf(objectForKey_inDictionary(key, container));
}

// The parameter is taken by value so that an array given as a temporary can be moved through
// without copying its elements.
Value arrayOrEmpty(Value value) { return value.is_array() ? std::move(value) : Value::array(); }

std::size_t countOf(const Value& value) { return value.is_array() ? value.size() : 0; }

}  // namespace NSObjectAdditions
