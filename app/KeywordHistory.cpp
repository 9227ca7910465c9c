#include "app/KeywordHistory.h"

#include "data/KXCache.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"

#include <algorithm>

const char* KeywordHistory::keyFor(KeywordScope scope) { return scope == KeywordScope::Shop ? "shop" : "product"; }

const char* KeywordHistory::suffixFor(KeywordScope scope) { return scope == KeywordScope::Shop ? ".ks" : ".kp"; }

Value KeywordHistory::empty()
{
    Value keywords = Value::object();
    keywords["product"] = Value::array();
    keywords["shop"] = Value::array();
    return keywords;
}

std::string KeywordHistory::folder()
{
    return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderCacheOthers), "keywords");
}

std::string KeywordHistory::markerPath(const std::string& folder, const std::string& keyword, KeywordScope scope)
{
    return files::joinPath(folder, files::encodePathComponent(keyword) + suffixFor(scope));
}

namespace {

// The reverse of files::encodePathComponent: "%" alone stands for the empty text, every other
// name is percent-decoded ("%" itself is always escaped, so nothing else is ambiguous).
std::string decodeMarkerName(const std::string& stem)
{
    return stem == "%" ? std::string() : text::percentDecode(stem);
}

}  // namespace

Value KeywordHistory::load(const std::string& folder)
{
    Value keywords = empty();
    // files::list gives the names sorted by plain byte comparison.
    for (const std::string& name : files::list(folder)) {
        for (KeywordScope scope : {KeywordScope::Product, KeywordScope::Shop}) {
            if (!text::hasSuffix(name, suffixFor(scope)))
                continue;
            const std::string stem = name.substr(0, name.size() - 3);
            keywords[keyFor(scope)].push_back(decodeMarkerName(stem));
        }
    }
    return keywords;
}

Value& KeywordHistory::list(Value& keywords, KeywordScope scope)
{
    if (!keywords.is_object())
        keywords = empty();
    Value& array = keywords[keyFor(scope)];
    if (!array.is_array())
        array = Value::array();
    return array;
}

bool KeywordHistory::remember(Value& keywords, const std::string& keyword, KeywordScope scope,
                              const std::string& folder)
{
    Value& array = list(keywords, scope);
    if (std::find(array.begin(), array.end(), Value(keyword)) == array.end())
        array.push_back(keyword);
    if (files::writeAtomically(markerPath(folder, keyword, scope), keyword))
        return true;
    // The file layer has logged what failed; the member relies on the history at the next
    // launch, so is told now that this keyword will not be in it.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "搜索记录未能保存到本机", {},
                                                                              "我知道了", {});
    alert->show();
    return false;
}

void KeywordHistory::forget(Value& keywords, const std::string& keyword, KeywordScope scope, const std::string& folder)
{
    Value& array = list(keywords, scope);
    auto it = std::find(array.begin(), array.end(), Value(keyword));
    if (it != array.end())
        array.erase(it);
    const std::string path = markerPath(folder, keyword, scope);
    if (files::exists(path))
        files::removeFile(path);
}
