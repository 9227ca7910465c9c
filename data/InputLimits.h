#pragma once
// How much the outside world may hand the client at once. A real portal stays
// far below each limit; a broken or hostile server past one gets its request
// counted as failed, and nothing stored is touched. Each is a setting (the
// bundle's settings.plist, or TRADEPORTAL_ + the name in upper case); an unset,
// zero or negative setting means the default.

#include <cstddef>

namespace input_limits {

// reply_byte_limit: the body of one portal answer, 8 MB (the largest menu
// configuration of a big portal is about 1 MB).
std::size_t replyBytes();
// picture_byte_limit: the body of one downloaded picture, 10 MB.
std::size_t pictureBytes();
// picture_pixel_limit: width × height of one picture before it is decoded,
// 12,582,912 (4096 × 3072, a camera photograph).
std::size_t picturePixels();
// reply_folder_limit: the offline-copy folders made from one menu
// configuration, 2,000.
std::size_t foldersPerReply();
// reply_row_limit: the elements of any one list in a portal reply (at either
// level of a doubly encoded msg), 10,000. A list page holds 10 rows and the
// largest whole list, the area tree's districts, a few thousand; a reply past
// the limit is refused before its rows are built (ServerReply::decode).
std::size_t replyRows();

}  // namespace input_limits
