/*
 * Wraps POSIX calls and std::filesystem so that failures come back as false, an empty list or
 * nothing. Replacing a file runs through a temporary sibling that is filled, flushed, closed and
 * only then renamed; a separate sweep finds such siblings by name if a process ended too early.
 * The path builders at the end turn arbitrary text into a single component before joining it to a
 * folder. The only shared state is the pair of test hooks, kept behind one mutex.
 */
#include "platform/foundation/Files.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace stdfs = std::filesystem;

bool exists(const std::string& path)
{
    // lstat looks at the link itself, so a link whose target is gone still counts; isFolder uses
    // stat and judges the target.
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileVersion> versionOf(const std::string& path)
{
    struct stat st { };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Device and inode change when a new file is renamed over the path; size and the nanosecond
    // modification time catch a change made in place.
    return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

namespace {

// Makes `path` (with the system's default permissions) after its missing parents; true when a
// folder is there afterwards. The folder is asked for first: most are made where their parent
// already is (the offline copy makes dozens of them in a row before a frame), and then one system
// call does it.
bool makeFolderAndParents(const std::string& path, bool* made)
{
    // With only /h present, /h/a/b fails here with ENOENT, the recursion makes /h/a, and the
    // second mkdir below then makes b.
    if (::mkdir(path.c_str(), 0777) == 0) {
        *made = true;
        return true;
    }
    if (errno == EEXIST)
        return isFolder(path);
    if (errno != ENOENT)
        return false;
    std::string parent = path;
    // Trailing slashes go first, otherwise the parent of "/h/a/" would come out as "/h/a", the
    // same folder again.
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::size_t slash = parent.find_last_of('/');
    // A bare name or a child of the root has no parent left to make, so the recursion ends here.
    if (slash == std::string::npos || slash == 0)
        return false;
    parent.resize(slash);
    // Whether the parent was new is not passed on: makeFolders applies its mode to the last folder
    // only, and new parents keep what the umask left them.
    bool parentMade = false;
    if (!makeFolderAndParents(parent, &parentMade))
        return false;
    if (::mkdir(path.c_str(), 0777) == 0) {
        *made = true;
        return true;
    }
    // Another thread or process may have made the folder since the first attempt, which counts as
    // success, though *made stays false and its permissions are left alone.
    return errno == EEXIST && isFolder(path);
}

}  // namespace

bool makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    bool made = false;
    if (!makeFolderAndParents(path, &made))
        return false;
    // A folder that was there keeps its permissions; a new one takes `mode` whatever the umask.
    if (made)
        ::chmod(path.c_str(), mode);
    return true;
}

std::vector<std::string> list(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (!isFolder(folder))
        return names;
    // The error_code forms do not throw on a file system error; one part way through ends the
    // loop, and the names read so far are returned.
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

void walkInto(const std::string& folder, std::vector<std::string>& out)
{
    for (const auto& name : list(folder)) {
        std::string path = joinPath(folder, name);
        out.push_back(path);
        struct stat st;
        // The path is already in the list, so a linked folder is reported, but lstat sees it as a
        // link and its contents are not visited. A real folder comes before what it holds.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            walkInto(path, out);
    }
}

}  // namespace

std::vector<std::string> walk(const std::string& folder)
{
    std::vector<std::string> out;
    walkInto(folder, out);
    return out;
}

bool removeFile(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool removeTree(const std::string& path)
{
    if (path.empty())
        return false;
    // std::filesystem::remove_all removes a symbolic link itself and never
    // descends through one.
    std::error_code ec;
    stdfs::remove_all(path, ec);
    // Success is judged by what is left rather than by the error code, so a path that never
    // existed answers true.
    return !exists(path);
}

namespace {

// Guards both hooks below. All three are function-local statics, made on first use, so a write
// during static initialisation finds them ready.
std::mutex& seamLock()
{
    static std::mutex lock;
    return lock;
}
testing::WriteStepHook& stepHook()
{
    static testing::WriteStepHook hook;
    return hook;
}
testing::WriteFailure& writeFailure()
{
    static testing::WriteFailure failure;
    return failure;
}

void stepDone(const std::string& path, testing::WriteStep step)
{
    // The hook is copied under the lock and called after it is released: a hook may then throw,
    // take its time or set another hook without deadlocking on the mutex.
    testing::WriteStepHook hook;
    {
        std::lock_guard<std::mutex> guard(seamLock());
        hook = stepHook();
    }
    if (hook)
        hook(path, step);
}

int injectedFailure(const std::string& path)
{
    testing::WriteFailure failure;
    {
        std::lock_guard<std::mutex> guard(seamLock());
        failure = writeFailure();
    }
    return failure ? failure(path) : 0;
}

// The file's own name: what the warning says could not be stored. The folders above it are
// the application home's, which the log at its usual level never shows.
std::string_view fileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Always answers false, so a caller can log and return in one statement.
bool writeFailed(const std::string& path, int error)
{
    logging::warning("could not store %@: %@", std::string(fileName(path)),
                     std::string(error != 0 ? std::strerror(error) : "unknown error"));
    return false;
}

bool isTemporaryLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    if (path.empty())
        return writeFailed(path, EINVAL);
    // A link to a folder is refused as well; rename would otherwise replace the link itself with
    // the file.
    if (isFolder(path))
        return writeFailed(path, EISDIR);
    // The temporary file must share the folder because rename cannot cross file systems. mkstemp
    // replaces the six X characters in place with a unique suffix.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return writeFailed(path, errno);
    int error = 0;
    // mkstemp creates the file for its owner only; fchmod sets the requested mode exactly, without
    // the umask.
    if (::fchmod(fd, mode) != 0)
        error = errno;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    if (error == 0)
        error = injectedFailure(path);
    while (error == 0 && left > 0) {
        // write may take fewer bytes than asked, so the pointer and the count move on by what it
        // took. An interrupted call is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushing before the rename keeps the new name from pointing at data that a power loss could
    // still drop.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed on every path from here, but an earlier error is kept since it is
    // the real cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        // A hook that throws here leaves the temporary file behind, just as a process ending at
        // this point would.
        stepDone(path, testing::WriteStep::TemporaryWritten);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return writeFailed(path, error);
    }
    stepDone(path, testing::WriteStep::Renamed);
    return true;
}

// Must not run while a write of the same path is under way: its temporary file matches too, and
// deleting it makes that write's rename fail.
int removeLeftoverTemporaries(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = std::string(fileName(path)) + ".";
    int removed = 0;
    for (const auto& name : list(folder)) {
        // For "a.json" the prefix is "a.json." with 7 characters, so only names of 13 are
        // considered: "a.json.Ab3xYz" goes, "a.json.old" stays.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(), isTemporaryLetter))
            continue;
        if (removeFile(joinPath(folder, name)))
            ++removed;
    }
    return removed;
}

namespace testing {

// Replaces the previous hook; an empty function switches it off.
void setWriteStepHook(WriteStepHook hook)
{
    std::lock_guard<std::mutex> guard(seamLock());
    stepHook() = std::move(hook);
}

void setWriteFailure(WriteFailure failure)
{
    std::lock_guard<std::mutex> guard(seamLock());
    writeFailure() = std::move(failure);
}

}  // namespace testing

std::optional<std::string> readWhole(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // Opening a folder for reading succeeds, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    // The size is only a hint for the allocation. Reading goes on until read answers 0, so a file
    // that grows meanwhile is still taken to its end.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!out.empty() && out.back() != '/' && !name.empty())
        out += '/';
    // "a/" and "/b" give "a/b"; with an empty folder nothing is stripped, so "/b" stays absolute.
    while (!out.empty() && out.back() == '/' && !name.empty() && name.front() == '/')
        name.remove_prefix(1);
    out += name;
    return out;
}

std::string encodePathComponent(std::string_view name)
{
    if (name.empty())
        return "%";
    if (name == ".")
        return "%2E";
    if (name == "..")
        return "%2E%2E";
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        // Without the unsigned copy, bytes of Chinese characters would be negative where char is
        // signed, and so fall under the control character test.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%') {
            out += '%';
            // The high and low four bits each pick a digit: "/" is 0x2F and becomes "%2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string childPath(std::string_view folder, std::string_view name)
{
    return joinPath(folder, encodePathComponent(name));
}

}  // namespace files
