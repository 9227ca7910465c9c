/*
 * Gives each new file the lowest free five-digit number for its prefix and extension, and finds
 * files again by prefix. Both directions build on folder(), so whatever write() stores, entries()
 * can list.
 */
#include "platform/services/Outbox.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cstdio>

namespace outbox {

std::string folder() { return files::joinPath(appHome::root(), "Outbox"); }

std::optional<std::string> write(std::string_view prefix, std::string_view extension, std::string_view bytes)
{
    std::string dir = folder();
    // The folder is made on first use, with access for the owner alone.
    if (!files::isFolder(dir) && !files::makeFolders(dir, 0700))
        return std::nullopt;
    // Numbered names keep the order of sending visible and never overwrite an
    // earlier message.
    for (int n = 1; n < 100000; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%05d", n);
        std::string path = files::joinPath(dir, std::string(prefix) + "-" + number + std::string(extension));
        if (files::exists(path))
            continue;
        if (!files::writeAtomically(path, bytes, 0600))
            return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::vector<std::string> entries(std::string_view prefix)
{
    std::vector<std::string> out;
    for (const auto& name : files::list(folder()))
        if (text::hasPrefix(name, prefix))
            out.push_back(files::joinPath(folder(), name));
    // The zero padding lets plain text order follow the numbers: call-00009.txt sorts before
    // call-00010.txt, where unpadded 10 would come before 9.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace outbox
