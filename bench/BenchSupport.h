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
template <typename T> T size(T normal, T tiny) { return quick() ? tiny : normal; }

// One figure with its goal, as the line "figure: NAME: VALUE UNIT (goal < GOAL UNIT)" that
// scripts/bench gathers into its summary; "over" ends the line when the goal is missed. A ratio's
// unit is "×" and a share's "%": their goal is met when they are at most the goal ("goal ≤ G×").
inline void figure(std::string_view name, double value, std::string_view unit, double goal, int decimals = 2)
{
    const bool ratio = unit == "×";
    // Built by insertion: GCC 12 warns (falsely) of overlapping copies in " " + std::string.
    std::string u(unit);
    if (!(unit.empty() || unit == "%" || ratio))
        u.insert(0, 1, ' ');
    const bool reachable = ratio || unit == "%";
    const bool met = reachable ? value <= goal : value < goal;
    std::printf("figure: %.*s: %.*f%s (goal %s %g%s)%s\n", int(name.size()), name.data(), decimals, value, u.c_str(),
                reachable ? "≤" : "<", goal, u.c_str(), met ? "" : " over");
    std::fflush(stdout);
}

// A figure whose goal is a least value: "figure: NAME: VALUE UNIT (goal ≥ GOAL UNIT)", "over" when
// it falls short.
inline void figureAtLeast(std::string_view name, double value, std::string_view unit, double goal, int decimals = 0)
{
    std::string u(unit);
    if (!(unit.empty() || unit == "%"))
        u.insert(0, 1, ' ');
    std::printf("figure: %.*s: %.*f%s (goal ≥ %g%s)%s\n", int(name.size()), name.data(), decimals, value, u.c_str(),
                goal, u.c_str(), value >= goal ? "" : " over");
    std::fflush(stdout);
}

// A figure that could not be taken, and why.
inline void missingFigure(std::string_view name, std::string_view why)
{
    std::printf("figure: %.*s: not measured: %.*s\n", int(name.size()), name.data(), int(why.size()), why.data());
    std::fflush(stdout);
}

}  // namespace benchsupport
