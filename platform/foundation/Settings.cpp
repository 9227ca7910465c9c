/*
 * Looks settings up by name, first in the environment and then in a table read from the bundle's
 * property list. The table is loaded on the first lookup that gets past the environment, and one
 * mutex guards both the load and the lookups. Every value travels as text: the numeric getters
 * parse that text, and the address getters also join and trim it. Secret values are registered
 * with the log on whichever path finds them.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"

#include <cstdlib>
#include <mutex>

namespace settings {

namespace {

struct Store {
    std::mutex mutex;
    bool loaded = false;
    Value values = Value::object();
};

Store& store()
{
    // Never destroyed: a picture worker still finishing at exit reads its limits from here.
    static Store* s = new Store;
    return *s;
}

std::string environmentName(std::string_view name)
{
    std::string env = "TRADEPORTAL_";
    for (char c : name)
        env += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return env;
}

std::string asText(const Value& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return {};
    return value::description(v);
}

// The caller holds s.mutex. It is not recursive, so nothing called from here may look up a setting
// that falls through to the file.
void loadLocked(Store& s)
{
    // Cleared first, so a missing or unreadable file, or one whose root is not a dictionary,
    // leaves no old values behind. It still counts as loaded, and only reload() tries again.
    s.values = Value::object();
    auto bundle = NSBundle::mainBundle();
    if (auto path = bundle->pathForResource_ofType("settings", "plist")) {
        if (auto v = plist::readFile(*path); v && v->is_object())
            s.values = *v;
    }
    s.loaded = true;
    for (auto it = s.values.begin(); it != s.values.end(); ++it)
        if (isSecret(it.key()))
            logging::addSecret(asText(it.value()));
}

std::string fileValue(std::string_view name)
{
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.loaded)
        loadLocked(s);
    auto it = s.values.find(std::string(name));
    return it == s.values.end() ? std::string() : asText(*it);
}

}  // namespace

std::string text(std::string_view name)
{
    // A variable set to the empty string counts as unset and falls through to the file.
    if (const char* env = std::getenv(environmentName(name).c_str()); env && *env) {
        if (isSecret(name))
            logging::addSecret(env);
        return env;
    }
    return fileValue(name);
}

long long integer(std::string_view name) { return value::integerValue(text(name)); }
double real(std::string_view name) { return value::doubleValue(text(name)); }

std::string url(std::string_view name)
{
    std::string v = text(name);
    // With root R, "/maps/" becomes "R/maps/" and then "R/maps"; "/" alone ends as R.
    if (!v.empty() && v[0] == '/')
        v = rootURL() + v;
    // Callers append their own paths ("/maps/api/geocode/json").
    while (!v.empty() && v.back() == '/')
        v.pop_back();
    return v;
}

bool isSecret(std::string_view name)
{
    // Matching is case-sensitive. "keycode" is named outright because it lacks the underscore of
    // "_key", which catches "sina_weibo_app_key".
    return name == "keycode" || name.find("secret") != std::string_view::npos ||
        name.find("_key") != std::string_view::npos || name.find("token") != std::string_view::npos;
}

void reload()
{
    auto& s = store();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
}

std::string rootURL()
{
    // Read with text(), not url(): url() calls this function for values starting with "/", so a
    // root like that would recurse without end.
    std::string v = text("root_url");
    while (!v.empty() && v.back() == '/')
        v.pop_back();
    return v;
}

std::string keycode() { return text("keycode"); }
// The portal's account number: one setting for every request, never a number in the code.
int accountID() { return value::intValue(text("account_id")); }
std::string sinaWeiboAppKey() { return text("sina_weibo_app_key"); }
std::string sinaWeiboAppSecret() { return text("sina_weibo_app_secret"); }
std::string sinaWeiboRedirectURL() { return url("sina_weibo_redirect_url"); }
std::string tencentWeiboAppKey() { return text("tencent_weibo_app_key"); }
std::string tencentWeiboAppSecret() { return text("tencent_weibo_app_secret"); }
std::string tencentWeiboRedirectURL() { return url("tencent_weibo_redirect_url"); }
std::string mapServiceURL() { return url("map_service_url"); }
std::string ipLookupURL() { return url("ip_lookup_url"); }
std::string sinaWeiboURL() { return url("sina_weibo_url"); }
std::string tencentWeiboURL() { return url("tencent_weibo_url"); }
std::string caFile() { return text("ca_file"); }
std::string videoServiceURL() { return url("video_service_url"); }
std::string pushDeviceToken() { return text("push_device_token"); }
double defaultLatitude() { return real("default_latitude"); }
double defaultLongitude() { return real("default_longitude"); }

}  // namespace settings
