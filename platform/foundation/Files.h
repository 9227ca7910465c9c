#pragma once
// File helpers on plain path texts (UTF-8). Nothing here follows a symbolic
// link into another folder when it deletes or walks, and every write that
// replaces a file goes through a temporary file in the same folder and a
// rename, so a reader never sees half a file and the old copy stays until the
// new one is complete.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <tuple>
#include <vector>

namespace files {

// Anything at the path (a dangling symbolic link counts).
bool exists(const std::string& path);
// A folder, or a symbolic link to one.
bool isFolder(const std::string& path);
// Creates the folder and any missing parents; true when a folder is there afterwards.
bool makeFolders(const std::string& path, mode_t mode = 0755);
// Names of the entries of a folder, sorted; empty when it is no folder.
std::vector<std::string> list(const std::string& folder);
// Every path under the folder, depth first, sorted by name, without entering
// linked folders.
std::vector<std::string> walk(const std::string& folder);
// Deletes a file or a symbolic link (never a folder); true when it was deleted.
bool removeFile(const std::string& path);
// Deletes the path with everything under it; links are deleted, never
// followed. True when nothing is left at the path (also when nothing was there).
bool removeTree(const std::string& path);
// Writes the bytes to a temporary file in the same folder, flushes it and
// renames it over `path`. On failure (a full disk, a missing folder) the old
// file stays, the temporary file goes, false is returned and one warning is
// logged naming the file (its name only, never the bytes) and the reason.
bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);
// Deletes what writes of `path` left behind when the process ended between
// writing a temporary file and renaming it: the siblings named `path`, a dot
// and six letters or digits. Answers how many went.
int removeLeftoverTemporaries(const std::string& path);
// The whole file, or nothing when it cannot be read (or is a folder).
std::optional<std::string> readWhole(const std::string& path);
// What tells one version of a file from another: a copy written anew (renamed over the old one, or
// its folder exchanged) is another file, and a file changed in place has another size or time.
using FileVersion = std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>;
// The version of the file at `path` now; nothing when there is none.
std::optional<FileVersion> versionOf(const std::string& path);

// "a" + "/" + "b", without doubling a "/" at the join.
std::string joinPath(std::string_view folder, std::string_view name);

// Turns a text from the server or the user (a menu title, a category id, a
// shop or city name, a keyword) into one safe path component. Ordinary names,
// Chinese included, stay unchanged; "/", "\\", "%", NUL, the control
// characters and DEL become %XX; "" becomes "%", "." becomes "%2E" and ".."
// becomes "%2E%2E". The result is never empty, never "." or "..", and never
// holds "/", so a path built from it stays inside its folder. Different names
// give different components ("%" itself is escaped), so reads, writes and
// deletes of one name always meet the same file.
std::string encodePathComponent(std::string_view name);
// joinPath(folder, encodePathComponent(name)).
std::string childPath(std::string_view folder, std::string_view name);

// Seams for tests of what a write that fails or a process that ends half-way
// leaves behind. Any thread may write while they are set.
namespace testing {

// The steps of writeAtomically after which a process may end: the temporary
// file is complete (written, flushed and closed), then it has been renamed
// over the path.
enum class WriteStep { TemporaryWritten, Renamed };
// Called after each step; a test may throw from it to end the "process" there.
using WriteStepHook = std::function<void(const std::string& path, WriteStep step)>;
void setWriteStepHook(WriteStepHook hook);
// The error number a write of a path fails with (ENOSPC for a full disk), 0 to
// write normally; asked as the bytes are written.
using WriteFailure = std::function<int(const std::string& path)>;
void setWriteFailure(WriteFailure failure);

}  // namespace testing

}  // namespace files
