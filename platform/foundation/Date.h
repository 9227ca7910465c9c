#pragma once
// Dates as the client writes them, in local time (the TZ of the process):
//   formatStandard  "yyyy-MM-dd HH:mm:ss"        e.g. "2026-03-05 08:09:10"
//   formatCompact   "yyyyMMddHHmmss"             e.g. "20260305080910"
//   formatChinese   "yyyy年MM月dd日 HH时mm分ss秒"  e.g. "2026年03月05日 08时09分10秒"
// The first two are read back; a text that is not exactly that form, or names
// a day that does not exist (February 30th), gives nothing.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace date {

std::string formatStandard(std::time_t t);
std::string formatCompact(std::time_t t);
std::string formatChinese(std::time_t t);

std::optional<std::time_t> parseStandard(std::string_view text);
std::optional<std::time_t> parseCompact(std::string_view text);

}  // namespace date
