/*
 * Wraps the file helpers and reports each outcome as a bool, keeping no state between calls.
 */
#include "data/NSFileManagerAdditions.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

namespace NSFileManagerAdditions {

bool createFolderAtPath(const std::string& path)
{
    // False covers both an existing path and a failed creation, so a caller cannot read it as
    // failure alone.
    if (files::exists(path))
        return false;
    return files::makeFolders(path);
}

bool clear(const std::string& path)
{
    files::removeTree(path);
    return true;
}

bool writeInfo_toFileAtPath(const Value& info, const std::string& path)
{
    bool written = false;
    if (info.is_string())
        written = files::writeAtomically(path, info.get_ref<const std::string&>());
    else if (info.is_array() || info.is_object())
        written = plist::writeFile(path, info);
    if (!written)
        logging::write(LogLevel::Debug, "文件写入失败。！");
    return written;
}

}  // namespace NSFileManagerAdditions
