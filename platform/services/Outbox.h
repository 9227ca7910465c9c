#pragma once
// The outbox: where the stand-ins of the phone's other applications leave what
// the client handed them (calls placed, mails and text messages sent, chat
// messages shared), one file each, under <home>/Outbox. Tests and the demo read
// them back; nothing leaves the machine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outbox {

std::string folder();
// Writes a new file whose name starts with `prefix` and ends with `extension`
// (".eml"), atomically, never replacing an earlier one. Gives its path, or
// nothing when the outbox cannot be written.
std::optional<std::string> write(std::string_view prefix, std::string_view extension, std::string_view bytes);
// The outbox's files whose names start with `prefix`, oldest first.
std::vector<std::string> entries(std::string_view prefix = "");

}  // namespace outbox
