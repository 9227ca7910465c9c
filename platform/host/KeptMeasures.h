#pragma once
// The measures of texts one run keeps for the next (gfx::keptMeasures, Text.h), in a file of the
// platform's own in the application home's caches: <home>/Library/Caches/Measures. The program
// reads it as it starts, before the application measures anything, and writes it once the launch
// is over and again as the run ends; each write goes through a temporary file and a rename, so a
// run ended at any moment leaves the last whole file. A file of other fonts or of another program,
// or one that is damaged, is not used, and the next write replaces it.

#include <cstddef>
#include <string>

namespace host::kept_measures {

// The file in the caches folder `caches`.
std::string path(const std::string& caches);
// Takes the measures kept at `path` and returns how many (0: no file, or one not used).
std::size_t read(const std::string& path);
// Writes this run's measures to `path`; false when it cannot (the file stays as it was).
bool write(const std::string& path);

// Larger than any file write() makes (gfx::kKeptMeasures measures of gfx::kKeptKeyBytes bytes
// each): a larger file is not read.
inline constexpr std::size_t kLargestFile = std::size_t(2) << 20;

}  // namespace host::kept_measures
