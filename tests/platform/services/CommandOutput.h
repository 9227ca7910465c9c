#pragma once
// What a shell command writes, for tests that read the client's files back with another program
// (Python's mail parser), independent of the client's own writers.
#include <cstdio>
#include <memory>
#include <string>

inline std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}
