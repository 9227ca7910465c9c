/*
 * Describes faults to be played on requests and picks the one that applies to a given request. A
 * fault comes from JSON or from a short TARGET=KIND[:MS] text, which is turned into JSON so that
 * both go through the same checks. The table gives each fault an id, and take then looks for a
 * match by target, arguments and connection state, newest first, and uses up its count. One mutex
 * guards the list and the id counter, so requests on several threads can share a table.
 */
#include "peers/Fault.h"

#include <algorithm>
#include <array>
#include <utility>

namespace peers {
namespace {

// Order matters for the kind that has two names: both "normal" and "delay" are accepted, but
// faultKindName returns the first, so a fault read as "delay" is listed as "normal" with its ms.
// The array size must equal the number of rows, because a spare row would hold a null name.
constexpr std::array<std::pair<FaultKind, const char*>, 15> kNames{{
    {FaultKind::Normal, "normal"},
    {FaultKind::Normal, "delay"},
    {FaultKind::Stall, "stall"},
    {FaultKind::SoapFault, "soap_fault"},
    {FaultKind::Empty, "empty"},
    {FaultKind::NoMarkers, "no_markers"},
    {FaultKind::Flag0, "flag0"},
    {FaultKind::BadJson, "bad_json"},
    {FaultKind::WrongType, "wrong_type"},
    {FaultKind::Drop, "drop"},
    {FaultKind::DropAfter, "drop_after"},
    {FaultKind::DropKept, "drop_kept"},
    {FaultKind::Html, "html"},
    {FaultKind::NotImage, "not_image"},
    {FaultKind::Reply, "reply"},
}};

// Gives a text without the quotes dump would add, so a wanted "5" matches an argument 5 and the
// other way round. It is a template because the two sides use different JSON types.
template <typename J> std::string textOf(const J& v)
{
    if (v.is_string())
        return v.template get<std::string>();
    return v.dump();
}

bool argsMatch(const nlohmann::json& when, const nlohmann::ordered_json& args)
{
    // No condition matches any request, even one whose arguments are no object. Otherwise each
    // wanted key must be there with an equal value; further arguments do not matter.
    if (!when.is_object() || when.empty())
        return true;
    if (!args.is_object())
        return false;
    for (const auto& [key, want] : when.items()) {
        auto it = args.find(key);
        if (it == args.end() || textOf(*it) != textOf(want))
            return false;
    }
    return true;
}

bool targetMatches(const std::string& target, const std::string& operate, const std::string& path)
{
    if (target == "*")
        return true;
    if (!target.empty() && target.front() == '/') {
        if (target.back() == '*')
            return path.compare(0, target.size() - 1, target, 0, target.size() - 1) == 0;
        return path == target;
    }
    // A target without a leading slash names an operation, so a request without an operation
    // cannot match it.
    return !operate.empty() && target == operate;
}

}  // namespace

std::optional<FaultKind> faultKindFromName(const std::string& name)
{
    for (const auto& [kind, n] : kNames)
        if (name == n)
            return kind;
    return std::nullopt;
}

const char* faultKindName(FaultKind kind)
{
    for (const auto& [k, n] : kNames)
        if (k == kind)
            return n;
    // A kind missing from the table reads as "normal" here, while an unknown name gives nothing in
    // faultKindFromName.
    return "normal";
}

std::optional<Fault> faultFromJson(const nlohmann::json& j, std::string& error)
{
    if (!j.is_object()) {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault f;
    f.target = j.value("target", std::string());
    if (f.target.empty()) {
        error = "a fault needs a target (operation name, path or \"*\")";
        return std::nullopt;
    }
    auto kind = faultKindFromName(j.value("kind", std::string("normal")));
    if (!kind) {
        error = "unknown fault kind";
        return std::nullopt;
    }
    f.kind = *kind;
    // value() takes the default for an absent field but throws when the type does not fit, as with
    // "ms" given as "200"; the catch turns that into an error text.
    try {
        f.delayMs = j.value("ms", 0);
        f.times = j.value("times", 0);
        f.status = j.value("status", 0);
        f.msg = j.value("msg", std::string());
        f.info = j.value("info", std::string());
        f.contentType = j.value("content_type", std::string());
        f.body = j.value("body", std::string());
    } catch (const nlohmann::json::exception&) {
        error = "a fault field has the wrong type";
        return std::nullopt;
    }
    // Without this entry the condition keeps its initial value, and faultToJson leaves out a null
    // one.
    if (j.contains("when")) {
        if (!j["when"].is_object()) {
            error = "\"when\" must be an object";
            return std::nullopt;
        }
        f.when = j["when"];
    }
    // Zero is allowed for both: no delay, and for times no limit, since take counts down only from
    // a positive number.
    if (f.delayMs < 0 || f.times < 0) {
        error = "\"ms\" and \"times\" cannot be negative";
        return std::nullopt;
    }
    return f;
}

nlohmann::json faultToJson(const Fault& f)
{
    nlohmann::json j = {{"id", f.id},      {"target", f.target}, {"kind", faultKindName(f.kind)},
                        {"ms", f.delayMs}, {"times", f.times},   {"status", f.status},
                        {"msg", f.msg},    {"info", f.info},     {"content_type", f.contentType},
                        {"body", f.body}};
    if (!f.when.is_null())
        j["when"] = f.when;
    return j;
}

std::optional<Fault> faultFromSpec(const std::string& spec, std::string& error)
{
    auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "a fault is TARGET=KIND[:MS]";
        return std::nullopt;
    }
    nlohmann::json j = {{"target", spec.substr(0, eq)}};
    std::string rest = spec.substr(eq + 1);
    auto colon = rest.find(':');
    j["kind"] = rest.substr(0, colon);
    if (colon != std::string::npos) {
        try {
            j["ms"] = std::stoi(rest.substr(colon + 1));
        } catch (const std::exception&) {
            error = "the delay of a fault is a number of milliseconds";
            return std::nullopt;
        }
    }
    return faultFromJson(j, error);
}

int FaultTable::add(Fault fault)
{
    std::lock_guard lock(m_mutex);
    // Replaces any id the caller set. clear does not reset the counter, so an id is not given out
    // again after the table was emptied.
    fault.id = m_nextId++;
    m_faults.push_back(std::move(fault));
    return m_faults.back().id;
}

void FaultTable::clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

nlohmann::json FaultTable::list() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::array();
    // Oldest first, with times showing the uses left, because take counts down in the stored
    // entry.
    for (const auto& f : m_faults)
        out.push_back(faultToJson(f));
    return out;
}

std::optional<Fault> FaultTable::take(const std::string& operate, const std::string& path,
                                      const nlohmann::ordered_json& args, bool keptConnection)
{
    // Held over both the search and the countdown, so two requests at once cannot both take the
    // last use of a fault.
    std::lock_guard lock(m_mutex);
    // Walks from the newest to the oldest, so a fault added later takes precedence over an earlier
    // one with the same target.
    for (auto it = m_faults.rbegin(); it != m_faults.rend(); ++it) {
        if (!targetMatches(it->target, operate, path) || !argsMatch(it->when, args))
            continue;
        // On a fresh connection this kind is passed over without using up a count, and an older
        // matching fault may still apply.
        if (it->kind == FaultKind::DropKept && !keptConnection)
            continue;
        // Copied before the countdown, since the entry may be erased next; the copy shows times as
        // it was before this use.
        Fault found = *it;
        // With times 2 the first take leaves 1 and the second reaches 0 and removes the fault. A
        // reverse iterator's base() points one place past its element, so the iterator is advanced
        // first to erase the right one. The loop ends here, as erasing invalidates it.
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(std::next(it).base());
        return found;
    }
    return std::nullopt;
}

}  // namespace peers
