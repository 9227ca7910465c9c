/*
 * Each call asks the settings again and falls back to a built-in number, so no limit is remembered
 * here.
 */
#include "data/InputLimits.h"

#include "platform/foundation/Settings.h"

#include <string_view>

namespace input_limits {

namespace {

std::size_t limit(std::string_view name, std::size_t fallback)
{
    const long long set = settings::integer(name);
    // The sign is tested before the cast, because a negative number made unsigned would become a
    // huge limit.
    return set > 0 ? static_cast<std::size_t>(set) : fallback;
}

}  // namespace

std::size_t replyBytes() { return limit("reply_byte_limit", std::size_t(8) << 20); }
std::size_t pictureBytes() { return limit("picture_byte_limit", std::size_t(10) << 20); }
std::size_t picturePixels() { return limit("picture_pixel_limit", std::size_t(4096) * 3072); }
std::size_t foldersPerReply() { return limit("reply_folder_limit", 2000); }
std::size_t replyRows() { return limit("reply_row_limit", 10000); }

}  // namespace input_limits
