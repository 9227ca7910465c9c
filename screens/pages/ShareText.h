#pragma once
// What the share sheets of the item and shop pages hand to a channel: a fixed header naming the
// application, the record's main fields each followed by "#", and the body the page shows, cut to
// the channel's length limit. Lengths are counted in UTF-16 units, as the composers count them;
// a cut never splits a character (a character outside the basic plane, two units, is left out
// whole when only one unit of room is left).
//
// Everything here is a pure function of its arguments, so the texts can be checked per channel
// without a page on screen.
#include "platform/foundation/Value.h"

#include <cstddef>
#include <string>
#include <vector>

// What one page shares: its fields, the body its label shows, and where its picture comes from.
struct ShareContent {
    std::vector<std::string> fields;
    std::string body;
    // The picture's address; blank when the page shares no picture.
    std::string pictureSource;
};

namespace share_text {

// The sheet's buttons, in their order; cancel comes after them.
enum Channel : long { WeChatMoments = 0, WeChatChat = 1, SinaWeibo = 2, TencentWeibo = 3, Mail = 4, TextMessage = 5 };
constexpr long kChannelCount = 6;

// The length limit of a button's channel; 0 for any other index.
std::size_t limitForChannel(long buttonIndex);

// "我用" + the display name + "网手机客户端与您分享--" (each piece localised).
std::string header(const std::string& displayName);
// The header with the main bundle's "CFBundleDisplayName".
std::string header();

// The header, each field followed by "#", then the body: whole when it fits, else its first
// room − 1 units (room = limit − the length so far), and left out when there is no room.
std::string build(const std::string& header, const std::vector<std::string>& fields, const std::string& body,
                  std::size_t limit);
inline std::string build(const std::string& header, const ShareContent& content, long buttonIndex)
{
    return build(header, content.fields, content.body, limitForChannel(buttonIndex));
}

// The body label's text of an item page: the record's "content" (news) or "description" (demands
// and anything else) with its HTML entities decoded, "<p>" and "</p>" removed and seven spaces in
// front; for a product (type 1) "description" with its entities decoded and nothing else changed.
std::string itemBodyText(int detailType, const Value& record);

// What an item page shares, by DetailType (0 news, 1 product, 2 demand; any other value shares
// two empty fields, no body and no picture). `body` is the text the page's label shows.
ShareContent itemContent(int detailType, const Value& record, const std::string& body);
// What a shop page shares: "name", "address", "phone", the description label's text and the logo.
ShareContent shopContent(const Value& shop, const std::string& description);

}  // namespace share_text
