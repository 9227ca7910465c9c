#pragma once
// The keychain stand-in: small secrets (the Weibo tokens) stored by service
// and account. The phone keeps them apart from the application's files; here
// they live in one property list, <home>/Library/Keychain/keychain.plist,
// readable and writable by the owner only (file 0600, folder 0700), never in
// user.plist. Every change rewrites the file atomically. Values are never
// logged.
//
// Any thread may call these; a lock keeps the file consistent.

#include <optional>
#include <string>
#include <string_view>

namespace keychain {

// Saves the value, replacing an item of the same service and account.
bool save(std::string_view service, std::string_view account, std::string_view value);
std::optional<std::string> read(std::string_view service, std::string_view account);
// True when no such item is left afterwards.
bool remove(std::string_view service, std::string_view account);
// The file, under the current application home.
std::string filePath();

}  // namespace keychain
