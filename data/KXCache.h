#pragma once
// The shared file cache: the numbered folders of the application's sandbox,
// the member key file user.plist, and data files by name.

#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

enum KXCacheFolder : int {
    KXCacheFolderDocuments = 0,
    KXCacheFolderDocumentImages = 1,
    KXCacheFolderDocumentOthers = 2,
    KXCacheFolderCaches = 3,
    KXCacheFolderCacheImages = 4,
    KXCacheFolderCacheOthers = 5,
    KXCacheFolderTemporary = 6,
};

class KXCache {
public:
    // The one cache, created on first use from any thread (exactly once), for
    // the application home of that moment (tests start a fresh one with
    // SharedInstance<KXCache>::reset()).
    static std::shared_ptr<KXCache> sharedCache();

    // The tagged folder; tags 1, 2, 4 and 5 are created (with parents) when
    // missing. The path is returned even when creating failed; "" for a tag
    // outside 0 to 6.
    std::string pathFor(int tag);

    // user.plist in the Documents folder: merge entries in, read one as text
    // ("" when the key or the file is missing).
    void addIntoUserinfoFileWithInfo(const Value& info);
    std::string getValueForKeyInUserinfoFile(std::string_view key);

    // Data files by name: every "/" of the name becomes "_", so a URL is a
    // valid file name; the name never leaves the folder.
    bool writeData_toDirectory_withFileName(std::string_view data, int tag, std::string_view name);
    std::optional<std::string> readDataByFileName_fromDirectory(std::string_view name, int tag);
    // The file name that a data-file name is stored under.
    static std::string fileNameFor(std::string_view name);

    // Deletes every file at every depth under the folder; folders stay.
    void clearCacheAtDirectory(int tag);
    void clearCache();

    void createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory(std::string_view name, int parentTag, int tag,
                                                                     bool isDirectory);

    KXCache(std::string documents, std::string caches, std::string temporary);

private:
    std::string registeredPath(int tag) const;

    mutable std::mutex m_mutex;  // guards the table while the cache is being built
    std::map<int, std::string> m_folders;
};
