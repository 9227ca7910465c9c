#pragma once
// The application bundle: the resources/ folder with the pictures the
// screens name, Info.plist, settings.plist and the other data files.
//
// The main bundle is found, in this order: the folder named by the setting
// TRADEPORTAL_BUNDLE; a "resources" folder holding Info.plist next to the
// running executable or in one of its parent folders (the build copies the
// bundle to <build>/resources, so every built program and test finds it);
// the source tree's resources/ folder the build was configured from.

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NSBundle {
public:
    explicit NSBundle(std::string path);

    static std::shared_ptr<NSBundle> mainBundle();
    // Replaces the main bundle (tests); an empty path locates it again.
    static void setMainBundlePath(const std::string& path);

    const std::string& bundlePath() const { return m_path; }

    // The file "<name>.<type>" (or "<name>" when the type is empty) in the
    // bundle's folder or one of its immediate sub-folders; nothing when it
    // does not exist. Names holding "/" or naming "." or ".." find nothing.
    std::optional<std::string> pathForResource_ofType(std::string_view name, std::string_view type) const;

    // Info.plist as a dictionary (empty when missing or unreadable):
    // CFBundleURLTypes, CFBundleVersion, CFBundleDisplayName, CFBundleIdentifier.
    const Value& infoDictionary() const { return m_info; }
    // The entry, or null when absent.
    Value objectForInfoDictionaryKey(std::string_view key) const;

    // The translation of `key` from the bundle's table "Localizable.strings"
    // (a property-list dictionary), or the key itself when there is none.
    std::string localizedStringForKey(std::string_view key) const;

private:
    std::string m_path;
    Value m_info;
    Value m_strings;
};

// The user-visible text for a key written in Chinese: "localized("网络错误")".
// Returns the key unless the main bundle's table translates it.
std::string localized(std::string_view key);
