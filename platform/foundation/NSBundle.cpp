/*
 * Locates the resource folder, loads two property lists from it at construction, and answers key
 * look-ups from memory, while file searches go to disk on each call. The main bundle is made on
 * first use and kept in one slot guarded by one mutex. Replacing it leaves callers that still hold
 * the old pointer with the old bundle and its tables.
 */
#include "platform/foundation/NSBundle.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex& mainMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<NSBundle>& mainSlot()
{
    static std::shared_ptr<NSBundle> bundle;
    return bundle;
}

std::string locateMainBundle()
{
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("TRADEPORTAL_BUNDLE"); path && *path)
        return path;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto dir = exe.parent_path();
        // Tries at most eight folders, starting with the executable's own: for /a/b/app these are
        // /a/b/resources, /a/resources and /resources. The root is its own parent, so the walk
        // stops there.
        for (int level = 0; level < 8 && !dir.empty(); ++level) {
            auto candidate = dir / "resources";
            if (files::exists((candidate / "Info.plist").string()))
                return candidate.string();
            if (dir == dir.parent_path())
                break;
            dir = dir.parent_path();
        }
    }
#ifdef TP_SOURCE_BUNDLE_DIR
    return TP_SOURCE_BUNDLE_DIR;
#else
    return "resources";
#endif
}

Value readDictionary(const std::optional<std::string>& path)
{
    if (path) {
        if (auto v = plist::readFile(*path); v && v->is_object())
            return *v;
    }
    // A missing file, or one whose top level is not a dictionary, gives an empty object, so both
    // tables are objects in every case.
    return Value::object();
}

}  // namespace

NSBundle::NSBundle(std::string path) : m_path(std::move(path))
{
    // The search needs only m_path, which is already set, so it can run before the tables are
    // filled.
    m_info = readDictionary(pathForResource_ofType("Info", "plist"));
    m_strings = readDictionary(pathForResource_ofType("Localizable", "strings"));
}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    std::lock_guard lock(mainMutex());
    auto& slot = mainSlot();
    if (!slot)
        slot = std::make_shared<NSBundle>(locateMainBundle());
    return slot;
}

void NSBundle::setMainBundlePath(const std::string& path)
{
    // Built before the lock is taken, so reading the files does not hold up callers of
    // mainBundle().
    auto bundle = std::make_shared<NSBundle>(path.empty() ? locateMainBundle() : path);
    std::lock_guard lock(mainMutex());
    mainSlot() = std::move(bundle);
}

std::optional<std::string> NSBundle::pathForResource_ofType(std::string_view name, std::string_view type) const
{
    std::string file(name);
    if (!type.empty()) {
        file += '.';
        file += type;
    }
    // An empty name is tested separately, because with the type "plist" it would otherwise look
    // for ".plist".
    if (name.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return std::nullopt;
    std::string direct = files::joinPath(m_path, file);
    if (files::exists(direct) && !files::isFolder(direct))
        return direct;
    // Reached only when the bundle's own folder lacks the file; the first match in the order
    // files::list gives wins.
    for (const auto& sub : files::list(m_path)) {
        std::string folder = files::joinPath(m_path, sub);
        if (!files::isFolder(folder))
            continue;
        std::string candidate = files::joinPath(folder, file);
        if (files::exists(candidate) && !files::isFolder(candidate))
            return candidate;
    }
    return std::nullopt;
}

Value NSBundle::objectForInfoDictionaryKey(std::string_view key) const
{
    auto it = m_info.find(std::string(key));
    return it == m_info.end() ? Value() : *it;
}

std::string NSBundle::localizedStringForKey(std::string_view key) const
{
    auto it = m_strings.find(std::string(key));
    if (it != m_strings.end() && it->is_string())
        return it->get<std::string>();
    return std::string(key);
}

std::string localized(std::string_view key) { return NSBundle::mainBundle()->localizedStringForKey(key); }
