#pragma once
// NSFileManager(Additions): folder creation, recursive removal and whole-file
// writes of texts and collections.

#include "platform/foundation/Value.h"

#include <string>

namespace NSFileManagerAdditions {

// NO when anything already exists at the path; otherwise creates the folder with
// its parents and says whether that worked.
bool createFolderAtPath(const std::string& path);
// Removes the path and everything under it, depth first, never following a
// symbolic link out of the tree. Errors are ignored; always YES.
bool clear(const std::string& path);
// A text as UTF-8, an array or dictionary as an XML property list; written to
// a temporary file and renamed into place. Anything else, or a failed write,
// logs "文件写入失败。！" and gives NO.
bool writeInfo_toFileAtPath(const Value& info, const std::string& path);

}  // namespace NSFileManagerAdditions
