#pragma once
// The search keyword history: the application delegate's `keywords` dictionary with the arrays
// "product" and "shop", each remembered keyword mirrored by one marker file in
// Caches/others/keywords named after the keyword with ".kp" (product) or ".ks" (shop) appended.
// Only the file names are read back, at launch; the files' content (the keyword as UTF-8 text)
// is there for whoever looks at the folder.
//
// Keywords are typed by the user, so a marker file's name is the keyword encoded into one safe
// path component (files::encodePathComponent): "a/b" or ".." can neither leave the folder nor
// collide with another keyword, and writing, deleting and loading all meet the same file.
#include "platform/foundation/Value.h"

#include <string>

enum class KeywordScope { Product, Shop };

class KeywordHistory {
public:
    // "product" or "shop": the key of the scope's array in the KeywordHistory.
    static const char* keyFor(KeywordScope scope);
    // ".kp" or ".ks".
    static const char* suffixFor(KeywordScope scope);

    // A KeywordHistory with both arrays empty.
    static Value empty();
    // Caches/others/keywords.
    static std::string folder();
    // The marker file of a keyword in a folder.
    static std::string markerPath(const std::string& folder, const std::string& keyword, KeywordScope scope);

    // The history kept by the marker files of the folder: names sorted by plain comparison,
    // ".kp" names give product keywords, ".ks" names shop keywords, anything else is ignored.
    static Value load(const std::string& folder);

    // Appends the keyword to its scope's array unless the array holds it, and (re)writes its
    // marker file. The keyword stays in memory even when the file cannot be written; the user is
    // then told (an alert) that it will not be kept past this run, and false is answered.
    static bool remember(Value& keywords, const std::string& keyword, KeywordScope scope,
                         const std::string& folder = KeywordHistory::folder());
    // Removes the keyword from its scope's array and deletes its marker file when it exists.
    static void forget(Value& keywords, const std::string& keyword, KeywordScope scope,
                       const std::string& folder = KeywordHistory::folder());
    // The scope's array (created when missing).
    static Value& list(Value& keywords, KeywordScope scope);
};
