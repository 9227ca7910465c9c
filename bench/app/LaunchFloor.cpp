// The floor of the launch figures (ClientBench.cpp): a program that does nothing, linked to the
// same shared libraries as the client and started the same way, so that what it takes to start
// is what loading those libraries costs before any of the client's own work. It answers the
// client's bench hook at once: with TRADEPORTAL_LAUNCH_TIMES=FILE it appends "first-frame T" and
// "captions T" to FILE (T in seconds of CLOCK_MONOTONIC) and ends.
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main()
{
    const char* path = std::getenv("TRADEPORTAL_LAUNCH_TIMES");
    if (!path || !*path)
        return 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    FILE* out = std::fopen(path, "a");
    if (!out)
        return 1;
    std::fprintf(out, "first-frame %.6f\ncaptions %.6f\n", seconds, seconds);
    std::fclose(out);
    return 0;
}
