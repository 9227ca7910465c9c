#include "platform/foundation/Keychain.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

#include <mutex>
#include <sys/stat.h>

namespace keychain {

namespace {

std::mutex& keychainMutex()
{
    static std::mutex m;
    return m;
}

std::string folderPath() { return files::joinPath(appHome::library(), "Keychain"); }

// { service: { account: value } }
Value load()
{
    if (auto v = plist::readFile(filePath()); v && v->is_object())
        return *v;
    return Value::object();
}

bool store(const Value& items)
{
    std::string folder = folderPath();
    if (!files::makeFolders(folder, 0700))
        return false;
    ::chmod(folder.c_str(), 0700);
    return plist::writeFile(filePath(), items, 0600);
}

}  // namespace

std::string filePath() { return files::joinPath(folderPath(), "keychain.plist"); }

bool save(std::string_view service, std::string_view account, std::string_view value)
{
    std::lock_guard lock(keychainMutex());
    Value items = load();
    Value& byAccount = items[std::string(service)];
    if (!byAccount.is_object())
        byAccount = Value::object();
    byAccount[std::string(account)] = std::string(value);
    return store(items);
}

std::optional<std::string> read(std::string_view service, std::string_view account)
{
    std::lock_guard lock(keychainMutex());
    Value items = load();
    auto s = items.find(std::string(service));
    if (s == items.end() || !s->is_object())
        return std::nullopt;
    auto a = s->find(std::string(account));
    if (a == s->end() || !a->is_string())
        return std::nullopt;
    return a->get<std::string>();
}

bool remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(keychainMutex());
    Value items = load();
    auto s = items.find(std::string(service));
    if (s == items.end() || !s->is_object() || !s->contains(std::string(account)))
        return true;
    s->erase(std::string(account));
    if (s->empty())
        items.erase(std::string(service));
    return store(items);
}

}  // namespace keychain
