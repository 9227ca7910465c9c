#pragma once
// text::format: the printf-like formatter of the client's log lines and
// texts ("[%@].请求[%@].%@---->\n%@", "%.2f", "%d条").
//
//   %@          the "%@" description of any argument (value::description for
//               a Value; a text as itself; numbers as value::realText/decimal)
//   %d %i %ld %lld %u %lu %x %X %o   integers (length modifiers are accepted and
//               ignored: every integer is printed in full, never truncated)
//   %f %e %g (and upper case)   reals, with flags, width and precision ("%.2f")
//   %s          a text
//   %c          a character code
//   %%          a percent sign
// Flags, width and precision work as in printf for numbers and %s. An argument
// of another kind is converted the Foundation way (a text for %d reads its
// integerValue, a number for %s its description). A missing argument writes
// nothing; an unknown conversion is copied as it is.
//
// Usage: text::format("%@ has %d items", name, count)

#include "platform/foundation/Value.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

class FormatArg {
public:
    enum class Kind { Integer, Unsigned, Real, Text, Json };

    FormatArg(const Value& v) : m_kind(Kind::Json), m_value(&v) { }
    FormatArg(std::string_view s) : m_kind(Kind::Text), m_text(s) { }
    FormatArg(const std::string& s) : m_kind(Kind::Text), m_text(s) { }
    FormatArg(const char* s) : m_kind(Kind::Text), m_text(s ? std::string_view(s) : std::string_view("(null)")) { }
    FormatArg(double d) : m_kind(Kind::Real), m_real(d) { }
    template <std::signed_integral T> FormatArg(T i) : m_kind(Kind::Integer), m_integer(i) { }
    template <std::unsigned_integral T> FormatArg(T u) : m_kind(Kind::Unsigned), m_unsigned(u) { }
    // Anything else a Value can be made from (nullptr, nlohmann::json, a
    // container) is converted into a Value the argument keeps.
    template <typename T>
    requires(!std::is_arithmetic_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
             !std::is_same_v<T, Value> && std::is_constructible_v<Value, const T&>) FormatArg(const T& other)
        : m_kind(Kind::Json), m_owned(std::make_shared<const Value>(other)), m_value(m_owned.get())
    {
    }

    Kind kind() const { return m_kind; }
    long long integer() const;
    unsigned long long unsignedInteger() const;
    double real() const;
    std::string describe() const;  // the %@ / %s text

private:
    Kind m_kind;
    std::shared_ptr<const Value> m_owned;
    const Value* m_value = nullptr;
    std::string_view m_text;
    long long m_integer = 0;
    unsigned long long m_unsigned = 0;
    double m_real = 0;
};

std::string formatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args> std::string format(std::string_view fmt, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return formatArgs(fmt, std::span<const FormatArg>(list.data(), list.size()));
}

}  // namespace text
