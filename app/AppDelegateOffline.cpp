// The offline folder: built beside the old one from the menu configuration, the old copies of
// sections that are still there carried over, then swapped in whole. A menus reply replaces only
// the tab sections it really carries: a tab whose section it lacks, or gives without menus, keeps
// the section it had and every copy under its folder.
#include "app/AppDelegate.h"
#include "app/SplashView.h"

#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Threads.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kSupply = "供应";
constexpr const char* kDemand = "求购";

std::string textOfKey(const Value& item, const char* key)
{
    if (!item.is_object())
        return "";
    const Value v = NSObjectAdditions::objectForKey_inDictionary(key, item);
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// Every category id of a supply and demand menu, down through "sub": the supply lists keep
// their copies by category id.
void collectIds(const Value& items, std::vector<std::string>& out, int depth = 0)
{
    if (!items.is_array() || depth > 3)
        return;
    for (const auto& item : items) {
        if (!item.is_object())
            continue;
        if (auto id = item.find("id"); id != item.end() && !id->is_null())
            out.push_back(id->is_string() ? id->get<std::string>() : id->dump());
        if (auto sub = item.find("sub"); sub != item.end())
            collectIds(*sub, out, depth + 1);
    }
}

// The copy files of the old folder that the new one takes over, relative to outtimed: the
// info of every folder the new menus make, the areas and messages copies, the supply and
// demand copies by category id and the nearby copies by category name.
std::vector<std::string> carriedCopies(const Value& menus, const std::vector<std::string>& folders)
{
    std::vector<std::string> out = {"areas", "messages"};
    for (const auto& folder : folders)
        out.push_back(folder + "/info");
    if (!menus.is_object())
        return out;
    if (auto section = menus.find("supply_demand"); section != menus.end() && section->is_object()) {
        std::vector<std::string> ids;
        if (auto items = section->find("menus"); items != section->end())
            collectIds(*items, ids);
        for (const auto& id : ids)
            for (const char* side : {kSupply, kDemand})
                out.push_back(files::childPath(std::string("supply_demand/") + side, id) + "/info");
    }
    if (auto section = menus.find("lbs"); section != menus.end() && section->is_object()) {
        if (auto items = section->find("menus"); items != section->end() && items->is_array())
            for (const auto& item : *items)
                out.push_back(files::childPath("lbs", textOfKey(item, "Name")) + "/info");
    }
    return out;
}

// A hard link where the file system allows one (the copies are replaced by rename, never
// written in place, so the two folders never share a change), else a copy.
void carry(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(from, error)))
        return;
    files::makeFolders(std::filesystem::path(to).parent_path().string());
    std::filesystem::create_hard_link(from, to, error);
    if (!error)
        return;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

// A section that gives its tab a strip or a list: a dictionary whose "menus" holds items.
bool carriesMenus(const Value& section)
{
    if (!section.is_object())
        return false;
    auto items = section.find("menus");
    return items != section.end() && items->is_array() && !items->empty();
}

// Every file below `from`, each to the same place below `to` (the copies a kept section had).
void carryTree(const std::string& from, const std::string& to)
{
    for (const auto& path : files::walk(from))
        carry(path, files::joinPath(to, path.substr(from.size() + 1)));
}

bool crashesAfter(const char* step) { return AppDelegate::offlineRebuildTesting().crashAfter == step; }

std::string othersFolder() { return KXCache::sharedCache()->pathFor(KXCacheFolderCacheOthers); }

// Names beside the offline folder that are this run's own, none of them twice: a rebuild's fresh
// copy ("outtimed.new-PID-N", N from 1 up) and a leftover of an earlier run on its way out
// ("outtimed.new-PID-0-N"). A rebuild therefore never builds where a removal is under way, even
// when this run's process number is an earlier run's again; and the next launch's tidying finds
// any of them that a run left behind (recoverOfflineFolder).
std::string freshCopyName(const std::string& folder)
{
    static int rebuilds = 0;
    return folder + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++rebuilds);
}
std::string leavingName(const std::string& folder)
{
    static int leaving = 0;
    return folder + ".new-" + std::to_string(::getpid()) + "-0-" + std::to_string(++leaving);
}

using files::FileVersion;
using files::versionOf;

}  // namespace

AppDelegate::OfflineRebuildTesting& AppDelegate::offlineRebuildTesting()
{
    static OfflineRebuildTesting testing;
    return testing;
}

// The offline copy of the menus as a worker read it during the launch, with the version of the
// file it read.
struct AppDelegate::MenuCopyAhead {
    std::mutex mutex;
    bool read = false;
    std::optional<FileVersion> version;  // none: there was no file (or it changed while being read)
    std::optional<Value> copy;
};

void AppDelegate::readMenuCopyAhead()
{
    auto ahead = std::make_shared<MenuCopyAhead>();
    m_menuCopyAhead = ahead;
    Executor::shared()->submit([ahead, path = files::joinPath(offlineFolder(), "info")] {
        const auto version = versionOf(path);
        auto copy = version ? plist::readFile(path) : std::nullopt;
        const bool steady = version == versionOf(path);
        std::lock_guard lock(ahead->mutex);
        if (steady) {
            ahead->version = version;
            ahead->copy = std::move(copy);
        }
        ahead->read = true;
    });
}

Value AppDelegate::menusKeepingWhatTheReplyLacks(const Value& reply)
{
    m_sectionsKept.clear();
    Value kept = m_menus;
    if (!kept.is_object() || kept.empty()) {
        // Parsing the copy takes most of a millisecond, and the frame with the reply's captions
        // waits for it: the copy read during the launch is taken when it is done and still the
        // file's version. Otherwise (not read yet, or the copy was written since) it is read now;
        // nothing waits for the worker.
        const std::string path = files::joinPath(offlineFolder(), "info");
        std::optional<Value> copy;
        bool taken = false;
        if (auto ahead = std::exchange(m_menuCopyAhead, nullptr)) {
            std::lock_guard lock(ahead->mutex);
            if (ahead->read && ahead->version && ahead->version == versionOf(path)) {
                copy = std::move(ahead->copy);
                taken = true;
            }
        }
        if (!taken)
            copy = plist::readFile(path);
        kept = copy && copy->is_object() ? *copy : Value::object();
    }
    if (!reply.is_object() || kept.empty())
        return reply;
    Value merged = reply;
    for (const auto& key : SplashView::tabKeys()) {
        auto had = kept.find(key);
        if (had == kept.end() || !had->is_object())
            continue;
        auto now = merged.find(key);
        const bool given = now != merged.end() && now->is_object();
        // A section given with menus replaces the old one; so does one given without, when the
        // old one had none either (its title may change).
        if (given && (carriesMenus(*now) || !carriesMenus(*had)))
            continue;
        merged[key] = *had;
        m_sectionsKept.push_back(key);
    }
    // The company page and the topics stay too until a reply carries them again.
    for (const auto& [key, section] : kept.items())
        if (!merged.contains(key))
            merged[key] = section;
    return merged;
}

bool AppDelegate::hasMenuCopy()
{
    auto copy = plist::readFile(files::joinPath(offlineFolder(), "info"));
    return copy && copy->is_object();
}

std::vector<std::string> AppDelegate::offlineFoldersFor(const Value& menus)
{
    std::vector<std::string> out = {"advertisements", "recommended_shops"};
    if (!menus.is_object())
        return out;
    for (const auto& [key, section] : menus.items()) {
        const std::string keyFolder = files::encodePathComponent(key);
        out.push_back(keyFolder);
        if (!section.is_object())
            continue;
        auto items = section.find("menus");
        if (items == section.end() || !items->is_array())
            continue;
        const bool supplyDemand = key == "supply_demand";
        if (supplyDemand) {
            out.push_back(keyFolder + "/" + kSupply);
            out.push_back(keyFolder + "/" + kDemand);
        }
        for (const auto& item : *items) {
            const std::string name = files::encodePathComponent(textOfKey(item, "title"));
            if (supplyDemand) {
                out.push_back(keyFolder + "/" + kSupply + "/" + name);
                out.push_back(keyFolder + "/" + kDemand + "/" + name);
            } else {
                out.push_back(keyFolder + "/" + name);
            }
        }
    }
    return out;
}

void AppDelegate::createDirectionaries()
{
    const std::string folder = offlineFolder();
    // Each rebuild builds under a name of its own: the old copy leaves under that name, off the
    // main thread, while a later rebuild may already be building.
    const std::string fresh = freshCopyName(folder);
    const std::string old = folder + ".old-" + std::to_string(::getpid());
    files::removeTree(fresh);
    files::removeTree(old);
    if (!files::makeFolders(fresh))
        return;
    // An empty configuration (the reply held none) leaves no copy of the menus behind. The copy is
    // written, and flushed to the disk, on a thread of its own while the folders are made: the
    // flush takes about as long as making them, and the frame with the new captions waits for
    // both. It is done before the copy is complete ("built").
    const auto writeInfo = [menus = m_menus, path = files::joinPath(fresh, "info")] {
        NSFileManagerAdditions::writeInfo_toFileAtPath(menus, path);
    };
    std::jthread infoWriter;
    if (!m_menus.empty()) {
        try {
            infoWriter = std::jthread(std::ref(writeInfo));
        } catch (const std::system_error&) {
            writeInfo();
        }
    }
    const auto folders = offlineFoldersFor(m_menus);
    for (const auto& relative : folders)
        files::makeFolders(files::joinPath(fresh, relative));
    // The lists' replies arrive later: until each one does, its last copy stays readable.
    for (const auto& relative : carriedCopies(m_menus, folders))
        carry(files::joinPath(folder, relative), files::joinPath(fresh, relative));
    // A section kept from before keeps every copy its tab and the home screen wrote, whatever
    // their titles.
    for (const auto& key : m_sectionsKept) {
        const std::string relative = files::encodePathComponent(key);
        carryTree(files::joinPath(folder, relative), files::joinPath(fresh, relative));
    }
    if (infoWriter.joinable())
        infoWriter.join();
    if (crashesAfter("built"))
        return;

    if (!files::exists(folder)) {
        std::rename(fresh.c_str(), folder.c_str());
        return;
    }
    // One atomic exchange: at every moment outtimed is one complete copy or the other.
    if (!offlineRebuildTesting().withoutExchange &&
        ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
        if (crashesAfter("swapped"))
            return;
        // The old copy, now under the fresh name, is removed on a worker: removing its files took
        // longer than building the new copy, and the frame with the new captions waited for it.
        // A run that ends first leaves it to the next launch's tidying.
        Executor::shared()->submit([fresh] { files::removeTree(fresh); });
        return;
    }
    // File systems without the exchange: two renames, with recoverOfflineFolder at the next
    // launch for a run that ends between them.
    if (std::rename(folder.c_str(), old.c_str()) != 0) {
        files::removeTree(fresh);
        return;
    }
    if (crashesAfter("set-aside"))
        return;
    if (std::rename(fresh.c_str(), folder.c_str()) != 0) {
        std::rename(old.c_str(), folder.c_str());
        files::removeTree(fresh);
        return;
    }
    if (crashesAfter("swapped"))
        return;
    files::removeTree(old);
}

void AppDelegate::recoverOfflineFolder()
{
    const std::string others = othersFolder();
    const std::string folder = files::joinPath(others, "outtimed");
    std::vector<std::string> setAside, leftovers;
    for (const auto& name : files::list(others)) {
        if (name.starts_with("outtimed.old-"))
            setAside.push_back(files::joinPath(others, name));
        else if (name.starts_with("outtimed.new-"))
            leftovers.push_back(files::joinPath(others, name));
    }
    // A run that ended between the two renames left the last good copy set aside.
    if (!files::exists(folder)) {
        for (const auto& copy : setAside) {
            if (std::rename(copy.c_str(), folder.c_str()) == 0) {
                logging::info("the offline folder came back from %@", copy);
                break;
            }
        }
    }
    for (const auto& path : setAside)
        if (files::exists(path))
            leftovers.push_back(path);
    // Removing a copy's files takes milliseconds, and a run that ended soon after a rebuild leaves
    // one behind: the launch waits for none of it. Each leftover first moves to a name of this
    // run's own (leavingName), and a worker removes it there.
    for (const auto& path : leftovers) {
        const std::string gone = leavingName(folder);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, gone.c_str(), RENAME_NOREPLACE) == 0)
            Executor::shared()->submit([gone] { files::removeTree(gone); });
        else
            files::removeTree(path);
    }
}
