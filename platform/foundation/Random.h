#pragma once
// Uniformly random 32-bit numbers (the shuffles draw "a uniformly random
// 32-bit number modulo n"). Drawn from the operating system's generator;
// tests can install a deterministic source.

#include <cstdint>
#include <functional>

std::uint32_t randomUInt32();
// Replaces the source (an empty function restores the system's); returns the previous one.
std::function<std::uint32_t()> setRandomSource(std::function<std::uint32_t()> source);
