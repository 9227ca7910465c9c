#pragma once
// What the benchmarks share: the quick mode of `scripts/bench --quick` (run by CI), where every
// benchmark runs once on tiny inputs, only to prove that it still builds and runs. Its figures
// mean nothing; the full run (`scripts/bench`) measures.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace benchsupport {

// TRADEPORTAL_BENCH_QUICK set to anything but "" or "0".
inline bool quick()
{
    static const bool on = [] {
        const char* value = std::getenv("TRADEPORTAL_BENCH_QUICK");
        return value && *value && std::string_view(value) != "0";
    }();
    return on;
}

// `normal` iterations of a benchmark that fixes its own count, or one in quick mode.
inline int iterations(int normal) { return quick() ? 1 : normal; }

// An input size: `normal` when measuring, `tiny` in quick mode.
template <typename T>
T size(T normal, T tiny)
{
    return quick() ? tiny : normal;
}

// One figure of the printout, on a line of its own: "figure: <name> = <value> (goal <goal>)".
// scripts/bench gathers these lines from every benchmark into one table at the end of its run.
inline void figure(std::string_view name, std::string_view value, std::string_view goal)
{
    std::printf("figure: %.*s = %.*s (goal %.*s)\n", int(name.size()), name.data(), int(value.size()), value.data(),
                int(goal.size()), goal.data());
    std::fflush(stdout);
}

// A ratio as the figures show it: "0.93×".
inline std::string times(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f×", ratio);
    return text;
}

}  // namespace benchsupport
