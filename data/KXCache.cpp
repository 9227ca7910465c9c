/*
 * Keeps a map from folder tags to paths and stores, reads and deletes files below them. The
 * constructor registers the root folders and their subfolders; afterwards pathFor turns a tag into
 * a path and fileNameFor turns a name into a file name, so a write and a later read with the same
 * tag and name meet at the same file. User values are kept apart, in one property list in the
 * documents folder. The mutex covers access to the map and is released before any disk work.
 */
#include "data/KXCache.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Text.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kUserInfoFileName = "user.plist";
// The longest file name the file systems we run on take.
constexpr std::size_t kMaxFileNameBytes = 255;

// A stable 64-bit FNV-1a hash for names too long to be file names.
std::string hashedName(std::string_view name)
{
    // These constants shape the names of files already on disk: with other values, data stored
    // under a long name would no longer be found.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char hex[17];
    // Padded to 16 digits, so the hash has a fixed length and fits the buffer with its terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

}  // namespace

std::shared_ptr<KXCache> KXCache::sharedCache()
{
    return SharedInstance<KXCache>::get(
        [] { return std::make_shared<KXCache>(appHome::documents(), appHome::caches(), appHome::tmp()); });
}

// Each root is registered before its subfolders, because their paths are built from the parent's
// entry. With the parent missing, "images" would resolve to "/images".
KXCache::KXCache(std::string documents, std::string caches, std::string temporary)
{
    m_folders[KXCacheFolderDocuments] = std::move(documents);
    createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory("images", KXCacheFolderDocuments,
                                                                KXCacheFolderDocumentImages, true);
    createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory("others", KXCacheFolderDocuments,
                                                                KXCacheFolderDocumentOthers, true);
    m_folders[KXCacheFolderCaches] = std::move(caches);
    createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory("images", KXCacheFolderCaches, KXCacheFolderCacheImages,
                                                                true);
    createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory("others", KXCacheFolderCaches, KXCacheFolderCacheOthers,
                                                                true);
    m_folders[KXCacheFolderTemporary] = std::move(temporary);
}

// Returns a copy made under the lock, so the caller can use it after the lock is gone. An
// unregistered tag gives "".
std::string KXCache::registeredPath(int tag) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_folders.find(tag);
    return it == m_folders.end() ? std::string() : it->second;
}

void KXCache::createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory(std::string_view name, int parentTag, int tag,
                                                                          bool isDirectory)
{
    const std::string path = registeredPath(parentTag) + "/" + std::string(name);
    {
        // The tag is registered even if creating the path fails below, so pathFor can try again
        // later. The inner block frees the lock before the disk is touched.
        std::lock_guard lock(m_mutex);
        m_folders[tag] = path;
    }
    if (files::exists(path))
        return;
    // A path that is not a folder is created as an empty file.
    bool created = isDirectory ? files::makeFolders(path) : files::writeAtomically(path, {});
    if (created)
        logging::write(LogLevel::Debug, "创建路径[" + path + "]成功");
    else
        logging::write(LogLevel::Debug, std::string(isDirectory ? "文件夹[" : "文件[") + path + "]创建失败");
}

std::string KXCache::pathFor(int tag)
{
    switch (tag) {
    case KXCacheFolderDocumentImages:
    case KXCacheFolderDocumentOthers:
    case KXCacheFolderCacheImages:
    case KXCacheFolderCacheOthers: {
        // A folder deleted behind our back is made again before it is handed out.
        const std::string path = registeredPath(tag);
        if (!files::exists(path)) {
            // Relies on the enum order: the document subfolders must not lie above
            // KXCacheFolderDocumentOthers, and the cache subfolders must. The subfolder's name is
            // taken back from the last part of its path.
            int parent = tag <= KXCacheFolderDocumentOthers ? KXCacheFolderDocuments : KXCacheFolderCaches;
            createPathIfNeeds_asASubpathOfDirectory_withTag_isDirectory(std::filesystem::path(path).filename().string(),
                                                                        parent, tag, true);
        }
        return path;
    }
    // The roots are handed out without looking whether they exist. An unknown tag gives "", which
    // the file methods below take as a refusal.
    case KXCacheFolderDocuments:
    case KXCacheFolderCaches:
    case KXCacheFolderTemporary: return registeredPath(tag);
    default: return {};
    }
}

// Merges `info` into the stored dictionary; keys that `info` does not name are kept. With {a:1,
// b:2} stored and {b:2, c:3} given, b is passed over, c is added and the file is written once.
void KXCache::addIntoUserinfoFileWithInfo(const Value& info)
{
    const std::string path = pathFor(KXCacheFolderDocuments) + "/" + kUserInfoFileName;
    std::optional<Value> stored = plist::readFile(path);
    const bool readable = stored && stored->is_object();
    Value dictionary = readable ? std::move(*stored) : Value::object();
    // A missing file, or one that holds no dictionary, counts as changed, so it is written anew
    // even when `info` brings nothing.
    bool changed = !readable;
    if (info.is_object())
        for (auto it = info.begin(); it != info.end(); ++it) {
            auto was = dictionary.find(it.key());
            if (was != dictionary.end() && *was == it.value())
                continue;
            dictionary[it.key()] = it.value();
            changed = true;
        }
    // The device token comes again at every launch, while the launch waits for its turn: values
    // the file already holds leave it as it is, without a write and its flush to the disk.
    if (changed)
        plist::writeFile(path, dictionary);
}

// The value comes back as its text form, whatever type was stored. A missing file and a missing
// key both give "".
std::string KXCache::getValueForKeyInUserinfoFile(std::string_view key)
{
    const std::string path = pathFor(KXCacheFolderDocuments) + "/" + kUserInfoFileName;
    std::optional<Value> stored = plist::readFile(path);
    if (!stored || !stored->is_object())
        return {};
    auto it = stored->find(key);
    if (it == stored->end())
        return {};
    return value::description(*it);
}

std::string KXCache::fileNameFor(std::string_view name)
{
    std::string fileName = text::replaceAll(name, "/", "_");
    // An empty name, "." and ".." would point at a folder instead of a file, and a NUL would end
    // the path early for the system, so these are encoded.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('\0') != std::string::npos)
        return files::encodePathComponent(fileName);
    if (fileName.size() > kMaxFileNameBytes) {
        // Keep a readable start, cut on a character boundary, and tell long
        // names apart by the hash of the whole name.
        std::size_t keep = 200;
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back to the
        // start of one. With three-byte characters only, bytes 200 and 199 are continuations and
        // the cut falls at 198, after 66 characters.
        while (keep > 0 && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80)
            --keep;
        // At most 200 + 1 + 16 = 217 bytes. The hash takes the name before the slashes were
        // replaced, so long names that differ only in "/" and "_" stay apart.
        fileName = fileName.substr(0, keep) + "-" + hashedName(name);
    }
    return fileName;
}

bool KXCache::writeData_toDirectory_withFileName(std::string_view data, int tag, std::string_view name)
{
    const std::string folder = pathFor(tag);
    if (folder.empty())
        return false;
    return files::writeAtomically(folder + "/" + fileNameFor(name), data);
}

std::optional<std::string> KXCache::readDataByFileName_fromDirectory(std::string_view name, int tag)
{
    const std::string folder = pathFor(tag);
    if (folder.empty())
        return std::nullopt;
    const std::string path = folder + "/" + fileNameFor(name);
    logging::write(LogLevel::Debug, "path : " + path);
    std::error_code error;
    // The form with an error code does not throw on a failed lookup; a missing file or a folder of
    // that name simply gives no data.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return files::readWhole(path);
}

void KXCache::clearCacheAtDirectory(int tag)
{
    const std::string folder = pathFor(tag);
    if (folder.empty())
        return;
    for (const std::string& path : files::walk(folder)) {
        std::error_code error;
        // Looks at a link itself and not at its target, so a link to a folder is removed like a
        // file. Real folders stay, which keeps the registered paths usable.
        auto status = std::filesystem::symlink_status(path, error);
        if (!error && status.type() != std::filesystem::file_type::directory)
            files::removeFile(path);
    }
}

// Starts at the caches root; the documents and temporary tags are not used.
void KXCache::clearCache() { clearCacheAtDirectory(KXCacheFolderCaches); }
