#pragma once
// Logging: one record per call, UTF-8, with a level. Records go to a sink:
// standard error by default, a capture in tests (logging::Capture).
//
// Every record passes through logging::redact before it reaches the sink, so
// the access key (`keycode`), passwords (`userpass`), tokens, secrets and
// private keys never land in a log even where a caller forgets; the settings
// also register their secret values, which are then masked wherever they
// appear. Callers that log records from the server (the "GetPayAccount" msg)
// may redact the Value first with logging::redacted for a tidier line.
//
// Any thread may log; the sink is called under a lock, one record at a time.

#include "platform/foundation/Format.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace logging {

using Sink = std::function<void(LogLevel, const std::string& line)>;

// Replaces the sink; returns the previous one. An empty sink drops records.
Sink setSink(Sink sink);
// Records below this level are dropped before formatting or redaction. Default: Info,
// or the level named by TRADEPORTAL_LOG_LEVEL ("debug", "info", "warning", "error"). The
// debug log (whole replies, request lines, pointers, file paths) is off by default.
void setMinimumLevel(LogLevel level);
LogLevel minimumLevel();
// The level a name stands for (any letter case), or nothing for an unknown name.
std::optional<LogLevel> levelNamed(std::string_view name);
inline bool enabled(LogLevel level) { return level >= minimumLevel(); }

void write(LogLevel level, std::string_view line);

template <typename... Args> void log(LogLevel level, std::string_view fmt, const Args&... args)
{
    if (enabled(level))
        write(level, text::format(fmt, args...));
}
template <typename... Args> void debug(std::string_view fmt, const Args&... args)
{
    log(LogLevel::Debug, fmt, args...);
}
template <typename... Args> void info(std::string_view fmt, const Args&... args) { log(LogLevel::Info, fmt, args...); }
template <typename... Args> void warning(std::string_view fmt, const Args&... args)
{
    log(LogLevel::Warning, fmt, args...);
}
template <typename... Args> void error(std::string_view fmt, const Args&... args)
{
    log(LogLevel::Error, fmt, args...);
}

// ---- redaction ----------------------------------------------------------------------
// The value after any key whose name holds "keycode", "pass" (userpass,
// password), "pwd", "token", "secret" or "private" (any letter case) becomes "***", in the
// forms a line can carry: JSON ("keycode":"…", also escaped inside another
// JSON text), property-list text (keycode = …;), queries (keycode=…&) and XML
// (<keycode>…</keycode>). A PEM private key block becomes "[private key]", and
// every registered secret value becomes "***".
std::string redact(std::string_view line);
// A copy of the record whose values under such keys are "***", at any depth.
Value redacted(const Value& v);
bool isSensitiveKey(std::string_view key);
// Masks this exact text wherever it appears in later records (texts shorter
// than 4 characters are ignored, to keep ordinary words intact).
void addSecret(std::string_view secret);

// Collects records while it lives (tests). Nested captures each see the
// records written during their own lifetime. A capture sees every level: it
// lowers the minimum level to Debug and puts the old one back when it goes (a
// test that checks what a level drops sets the level after making it).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
    Sink m_previous;
    LogLevel m_previousLevel;
};

}  // namespace logging
