#include "platform/foundation/Log.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <optional>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace logging {

namespace {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void writeToStandardError(LogLevel level, const std::string& line)
{
    std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
}

// The console shows info and above unless TRADEPORTAL_LOG_LEVEL asks for more (debug: whole
// replies, request lines, pointers, file paths) or less.
LogLevel levelFromEnvironment()
{
    const char* name = std::getenv("TRADEPORTAL_LOG_LEVEL");
    return levelNamed(name ? name : "").value_or(LogLevel::Info);
}

struct Registry {
    std::mutex mutex;
    Sink sink = writeToStandardError;
    std::vector<std::string> secrets;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<int>& minimumLevelStore()
{
    static std::atomic<int> level{static_cast<int>(levelFromEnvironment())};
    return level;
}

// "pass" covers userpass, password and passwd; "pwd" the short forms.
constexpr std::string_view kSensitiveFragments[] = {"keycode", "pass", "pwd", "token", "secret", "private"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool startsWithAt(std::string_view s, std::size_t pos, std::string_view what)
{
    return s.substr(pos, what.size()) == what;
}

// Length of the sensitive fragment starting at `pos` (lower-cased text), or 0.
std::size_t fragmentAt(std::string_view lowered, std::size_t pos)
{
    for (auto f : kSensitiveFragments)
        if (startsWithAt(lowered, pos, f))
            return f.size();
    return 0;
}

std::string redactPem(std::string_view line)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t begin = line.find("-----BEGIN", pos);
        if (begin == std::string_view::npos)
            break;
        std::size_t headerEnd = line.find("-----", begin + 10);
        if (headerEnd == std::string_view::npos)
            break;
        if (line.substr(begin, headerEnd - begin).find("PRIVATE KEY") == std::string_view::npos) {
            out.append(line.substr(pos, headerEnd + 5 - pos));
            pos = headerEnd + 5;
            continue;
        }
        out.append(line.substr(pos, begin - pos));
        out += "[private key]";
        std::size_t end = line.find("-----END", headerEnd + 5);
        if (end == std::string_view::npos)
            return out;  // an unterminated key hides the rest of the record
        std::size_t footerEnd = line.find("-----", end + 8);
        pos = footerEnd == std::string_view::npos ? line.size() : footerEnd + 5;
    }
    out.append(line.substr(pos));
    return out;
}

std::string redactKeys(std::string_view line)
{
    std::string lowered(line);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    std::string out;
    out.reserve(line.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        std::size_t f = fragmentAt(lowered, i);
        if (f == 0) {
            ++i;
            continue;
        }
        bool xmlKey = false;
        {
            std::size_t k = i;
            while (k > 0 && isKeyChar(line[k - 1]))
                --k;
            xmlKey = k > 0 && line[k - 1] == '<';
        }
        std::size_t p = i + f;
        while (p < n && isKeyChar(line[p]))
            ++p;
        // The key's closing quote, plain or escaped inside another JSON text.
        if (startsWithAt(line, p, "\\\""))
            p += 2;
        else if (p < n && (line[p] == '"' || line[p] == '\''))
            ++p;
        while (p < n && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p < n && (line[p] == ':' || line[p] == '=' || (xmlKey && line[p] == '>'))) {
            ++p;
        } else {
            i += f;
            continue;
        }
        while (p < n && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::size_t start = p;
        std::size_t end = p;
        if (startsWithAt(line, p, "\\\"")) {
            start = p + 2;
            std::size_t close = line.find("\\\"", start);
            end = close == std::string_view::npos ? n : close;
        } else if (p < n && (line[p] == '"' || line[p] == '\'')) {
            char quote = line[p];
            start = p + 1;
            end = start;
            while (end < n && line[end] != quote) {
                if (line[end] == '\\' && end + 1 < n)
                    ++end;
                ++end;
            }
        } else {
            while (end < n && std::string_view("&,;}]<)\"\\ \t\r\n").find(line[end]) == std::string_view::npos)
                ++end;
        }
        if (end > start) {
            out.append(line.substr(copied, start - copied));
            out += "***";
            copied = end;
        }
        i = std::max(end, i + f);
    }
    out.append(line.substr(copied));
    return out;
}

}  // namespace

Sink setSink(Sink sink)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    Sink previous = std::move(r.sink);
    r.sink = std::move(sink);
    return previous;
}

std::optional<LogLevel> levelNamed(std::string_view name)
{
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return lower(c); });
    if (lowered == "debug")
        return LogLevel::Debug;
    if (lowered == "info")
        return LogLevel::Info;
    if (lowered == "warning" || lowered == "warn")
        return LogLevel::Warning;
    if (lowered == "error")
        return LogLevel::Error;
    return std::nullopt;
}

void setMinimumLevel(LogLevel level) { minimumLevelStore().store(static_cast<int>(level)); }
LogLevel minimumLevel() { return static_cast<LogLevel>(minimumLevelStore().load()); }

bool isSensitiveKey(std::string_view key)
{
    std::string lowered(key);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    for (auto f : kSensitiveFragments)
        if (lowered.find(f) != std::string::npos)
            return true;
    return false;
}

void addSecret(std::string_view secret)
{
    if (secret.size() < 4)
        return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (std::find(r.secrets.begin(), r.secrets.end(), secret) == r.secrets.end()) {
        r.secrets.emplace_back(secret);
        // Longer secrets first, so one holding another is masked whole.
        std::sort(r.secrets.begin(), r.secrets.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    }
}

std::string redact(std::string_view line)
{
    std::string out = redactKeys(redactPem(line));
    std::vector<std::string> secrets;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        secrets = r.secrets;
    }
    for (const auto& s : secrets)
        out = text::replaceAll(out, s, "***");
    return out;
}

Value redacted(const Value& v)
{
    if (v.is_object()) {
        Value out = Value::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[it.key()] = isSensitiveKey(it.key()) ? Value("***") : redacted(it.value());
        return out;
    }
    if (v.is_array()) {
        Value out = Value::array();
        for (const auto& e : v)
            out.push_back(redacted(e));
        return out;
    }
    if (v.is_string())
        return redact(v.get_ref<const std::string&>());
    return v;
}

void write(LogLevel level, std::string_view line)
{
    if (!enabled(level))
        return;
    std::string clean = redact(line);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.sink)
        r.sink(level, clean);
}

struct Capture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

Capture::Capture() : m_state(std::make_shared<State>()), m_previousLevel(minimumLevel())
{
    setMinimumLevel(LogLevel::Debug);
    auto state = m_state;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    m_previous = std::move(r.sink);
    Sink previous = m_previous;
    r.sink = [state, previous](LogLevel level, const std::string& line) {
        {
            std::lock_guard l(state->mutex);
            state->lines.push_back(line);
        }
        // Outer captures keep seeing the records; standard error stays quiet.
        if (previous && !previous.target<void (*)(LogLevel, const std::string&)>())
            previous(level, line);
    };
}

Capture::~Capture()
{
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.sink = std::move(m_previous);
    }
    setMinimumLevel(m_previousLevel);
}

std::vector<std::string> Capture::lines() const
{
    std::lock_guard l(m_state->mutex);
    return m_state->lines;
}

bool Capture::contains(std::string_view fragment) const
{
    std::lock_guard l(m_state->mutex);
    for (const auto& line : m_state->lines)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

void Capture::clear()
{
    std::lock_guard l(m_state->mutex);
    m_state->lines.clear();
}

}  // namespace logging
