#pragma once
// What the benchmarks share: the quick mode of `scripts/bench --quick` (run by CI), where every
// benchmark runs once on tiny inputs, only to prove that it still builds and runs. Its figures
// mean nothing; the full run (`scripts/bench`) measures.

#include <cstdlib>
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

}  // namespace benchsupport
