/*
 * Reading loads the file completely or yields 0, so gfx never gets a partial buffer; writing
 * stores whatever gfx holds at that moment.
 */
#include "platform/host/KeptMeasures.h"

#include "platform/foundation/Files.h"
#include "platform/gfx/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::kept_measures {

std::string path(const std::string& caches) { return files::joinPath(caches, "Measures"); }

std::size_t read(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    struct stat status { };
    std::string bytes;
    bool whole = false;
    // Checked on the open descriptor, so a rename over the path meanwhile cannot swap the file;
    // the size bound caps the allocation below at 2 MiB.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        std::size_t(status.st_size) <= kLargestFile) {
        bytes.resize(std::size_t(status.st_size));
        std::size_t at = 0;
        // One read may return less than asked: 5000 bytes can arrive as 4096, then 904.
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file shrank after fstat; `at` stays short and the result is 0.
            if (n <= 0)
                break;
            at += std::size_t(n);
        }
        whole = at == bytes.size();
    }
    ::close(fd);
    return whole ? gfx::takeKeptMeasures(bytes) : 0;
}

bool write(const std::string& path)
{
    // A run ended between writing the temporary file and renaming it left that file behind.
    files::removeLeftoverTemporaries(path);
    return files::writeAtomically(path, gfx::keptMeasures(), 0600);
}

}  // namespace host::kept_measures
