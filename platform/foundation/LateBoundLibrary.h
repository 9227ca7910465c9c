#pragma once
// A library loaded when one of its functions is first called, for libraries that most runs never
// need (SDL for a window, FFmpeg for a movie): the program links none of them, so a run that does
// not call them never maps them and the many libraries they bring. Each function the program uses is
// defined under the library's own declaration (so the compiler holds the definition to it) and
// hands the call on to the library's function, found by `lookUp`, a function of the defining file
// that answers the address of a symbol or null. Without the library the function answers `failed`
// (or does nothing), as the library does when it cannot do the work.

// A function with a result.
#define TP_LATE_BOUND(lookUp, result, name, parameters, arguments, failed)                                             \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto forward = reinterpret_cast<decltype(&name)>(lookUp(#name));                                  \
        return forward ? forward arguments : failed;                                                                   \
    }

// A function without a result.
#define TP_LATE_BOUND_VOID(lookUp, name, parameters, arguments)                                                        \
    extern "C" void name parameters                                                                                    \
    {                                                                                                                  \
        static const auto forward = reinterpret_cast<decltype(&name)>(lookUp(#name));                                  \
        if (forward)                                                                                                   \
            forward arguments;                                                                                         \
    }
