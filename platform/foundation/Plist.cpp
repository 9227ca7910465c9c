#include "platform/foundation/Plist.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace plist {

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDate = 978307200.0;

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// The XML form indents every level by one more tab: a value nested a few
// hundred levels deep turns a reply of kilobytes into a file of hundreds of
// megabytes, and the library writes it recursively. Nothing the client keeps
// nests past a dozen levels, so deeper values are refused like nulls.
constexpr int kMaxWriteDepth = 64;

plist_t toNode(const Value& v)
{
    switch (v.type()) {
    case Value::value_t::object: {
        plist_t dict = plist_new_dict();
        for (auto it = v.begin(); it != v.end(); ++it)
            plist_dict_set_item(dict, it.key().c_str(), toNode(it.value()));
        return dict;
    }
    case Value::value_t::array: {
        plist_t array = plist_new_array();
        for (const auto& e : v)
            plist_array_append_item(array, toNode(e));
        return array;
    }
    case Value::value_t::string: return plist_new_string(v.get_ref<const std::string&>().c_str());
    case Value::value_t::boolean: return plist_new_bool(v.get<bool>() ? 1 : 0);
    case Value::value_t::number_integer: return plist_new_uint(static_cast<uint64_t>(v.get<long long>()));
    case Value::value_t::number_unsigned: return plist_new_uint(v.get<unsigned long long>());
    case Value::value_t::number_float: return plist_new_real(v.get<double>());
    case Value::value_t::binary: {
        if (auto seconds = value::dateSeconds(v)) {
            double since2001 = std::floor(*seconds - kReferenceDate);
            if (since2001 < std::numeric_limits<int32_t>::min() || since2001 > std::numeric_limits<int32_t>::max())
                since2001 = 0;
            return plist_new_date(static_cast<int32_t>(since2001), 0);
        }
        std::string bytes = value::dataBytes(v);
        return plist_new_data(bytes.data(), bytes.size());
    }
    default: return nullptr;  // refused before we get here
    }
}

// Stored copies nest no deeper than a dozen levels; a file that nests deeper
// than the JSON reader allows was not written by us and reads as no value.
constexpr int kMaxReadDepth = 256;

Value fromNode(plist_t node, int depth, bool& tooDeep)
{
    if (depth > kMaxReadDepth) {
        tooDeep = true;
        return Value();
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        Value dict = Value::object();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!key)
                break;
            dict[key] = item ? fromNode(item, depth + 1, tooDeep) : Value("");
            std::free(key);
        }
        std::free(iter);
        return dict;
    }
    case PLIST_ARRAY: {
        Value array = Value::array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            array.push_back(fromNode(plist_array_get_item(node, i), depth + 1, tooDeep));
        return array;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        Value out = s ? std::string(s) : std::string();
        std::free(s);
        return out;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The library keeps negative integers in two's complement.
        return Value(static_cast<long long>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        Value out = value::data(std::string_view(bytes ? bytes : "", bytes ? length : 0));
        std::free(bytes);
        return out;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return value::date(kReferenceDate + sec + usec / 1e6);
    }
    default: return Value("");
    }
}

bool holdsUnwritable(const Value& v, int depth)
{
    switch (v.type()) {
    case Value::value_t::object:
    case Value::value_t::array:
        if (depth >= kMaxWriteDepth)
            return true;
        for (const auto& e : v)
            if (holdsUnwritable(e, depth + 1))
                return true;
        return false;
    case Value::value_t::number_float: return !std::isfinite(v.get<double>());
    case Value::value_t::binary:
        // The library counts date seconds from 2001 in 32 bits (1933 to 2069).
        if (auto seconds = value::dateSeconds(v)) {
            double since2001 = std::floor(*seconds - kReferenceDate);
            return since2001 < std::numeric_limits<int32_t>::min() || since2001 > std::numeric_limits<int32_t>::max();
        }
        return false;
    case Value::value_t::number_unsigned:
        // Beyond the signed range the XML form would read back negative.
        return v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    case Value::value_t::null:
    case Value::value_t::discarded: return true;
    default: return false;
    }
}

}  // namespace

bool holdsUnwritable(const Value& v) { return holdsUnwritable(v, 0); }

std::optional<std::string> toXml(const Value& v)
{
    if (holdsUnwritable(v))
        return std::nullopt;
    Node node(toNode(v));
    if (!node)
        return std::nullopt;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(node.get()), &xml, &length);
    if (!xml)
        return std::nullopt;
    std::string out(xml, length);
    plist_to_xml_free(xml);
    return out;
}

std::optional<Value> fromBytes(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    Node holder(root);
    bool tooDeep = false;
    Value v = fromNode(root, 1, tooDeep);
    if (tooDeep)
        return std::nullopt;
    return v;
}

bool writeFile(const std::string& path, const Value& v, mode_t mode)
{
    auto xml = toXml(v);
    if (!xml) {
        // Said like a failed write of the file (its name only): the old copy stays.
        const auto slash = path.rfind('/');
        logging::warning("could not store %@: the value has no property-list form",
                         slash == std::string::npos ? path : path.substr(slash + 1));
        return false;
    }
    return files::writeAtomically(path, *xml, mode);
}

std::optional<Value> readFile(const std::string& path)
{
    auto bytes = files::readWhole(path);
    if (!bytes)
        return std::nullopt;
    return fromBytes(*bytes);
}

}  // namespace plist
