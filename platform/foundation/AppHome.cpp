/*
 * Works out where the application keeps its files and passes each folder to files::makeFolders
 * before returning its path. The environment is read again on each call, so a changed variable
 * takes effect at once.
 */
#include "platform/foundation/AppHome.h"

#include "platform/foundation/Files.h"

#include <cstdlib>

namespace appHome {

namespace {

std::string folder(const std::string& path)
{
    files::makeFolders(path, 0700);
    return path;
}

}  // namespace

// The first variable that is set and not empty wins; TRADEPORTAL_HOME is used as it stands,
// without a subfolder.
std::string root()
{
    if (const char* home = std::getenv("TRADEPORTAL_HOME"); home && *home)
        return folder(home);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return folder(files::joinPath(data, "tradeportal"));
    const char* user = std::getenv("HOME");
    return folder(files::joinPath(user && *user ? user : "/tmp", ".local/share/tradeportal"));
}

std::string documents() { return folder(files::joinPath(root(), "Documents")); }
std::string library() { return folder(files::joinPath(root(), "Library")); }
std::string caches() { return folder(files::joinPath(library(), "Caches")); }
std::string tmp() { return folder(files::joinPath(root(), "tmp")); }

}  // namespace appHome
