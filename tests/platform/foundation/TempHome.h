#pragma once
// A fresh application home for one test: a new temporary folder set as
// TRADEPORTAL_HOME while the object lives, deleted afterwards.

#include "platform/foundation/Files.h"

#include <cstdlib>
#include <optional>
#include <string>

class TempHome {
public:
    TempHome()
    {
        if (const char* old = std::getenv("TRADEPORTAL_HOME"))
            m_previous = old;
        std::string pattern = "/tmp/tradeportal-home-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            m_path = made;
        ::setenv("TRADEPORTAL_HOME", m_path.c_str(), 1);
    }
    ~TempHome()
    {
        if (m_previous)
            ::setenv("TRADEPORTAL_HOME", m_previous->c_str(), 1);
        else
            ::unsetenv("TRADEPORTAL_HOME");
        files::removeTree(m_path);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::optional<std::string> m_previous;
};

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name))
    {
        if (const char* old = std::getenv(m_name.c_str()))
            m_previous = old;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};
