/*
 * Composes the text and picks the picture address that a page shares. itemBodyText prepares an
 * item's description for its label, itemContent or shopContent gathers the fields around that
 * text, and `build` joins them and cuts the body to the channel's limit. No state is kept between
 * calls.
 */
#include "screens/pages/ShareText.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "ui/HomepageCell.h"

namespace share_text {

namespace {

std::string textOf(const Value& record, const char* key) { return ListThumbnailCell::recordText(record, key); }

bool isBlank(const std::string& text) { return NSObjectAdditions::isEmpty(Value(text)); }

// The product's picture: the first part of "imageUrls" that is not blank.
std::string firstPicture(const std::string& urls)
{
    // Skips blank parts: ",a.png,b.png" gives "a.png".
    if (urls.empty())
        return "";
    for (const auto& part : text::split(urls, ","))
        if (!isBlank(part))
            return part;
    return "";
}

}  // namespace

std::size_t limitForChannel(long buttonIndex)
{
    switch (buttonIndex) {
    case WeChatMoments: return 200;
    case WeChatChat: return 65535;
    case SinaWeibo:
    case TencentWeibo:
    case Mail:
    case TextMessage: return 140;
    // With a limit of 0 the room in `build` is never positive, so the body is left out.
    default: return 0;
    }
}

std::string header(const std::string& displayName)
{
    return localized("我用") + displayName + localized("网手机客户端与您分享--");
}

std::string header()
{
    const Value& info = NSBundle::mainBundle()->infoDictionary();
    return header(textOf(info, "CFBundleDisplayName"));
}

// Only the body is ever cut, so a long header and fields can exceed the limit by themselves. With
// a limit of 140 and 30 units used, the room is 110: a body of 110 goes in whole, one of 111 is
// cut to 109.
std::string build(const std::string& header, const std::vector<std::string>& fields, const std::string& body,
                  std::size_t limit)
{
    std::string out = header;
    for (const auto& field : fields)
        out += field + "#";
    // Signed, because an unsigned difference would wrap to a huge room once the header and fields
    // pass the limit.
    const long long room = static_cast<long long>(limit) - static_cast<long long>(text::utf16Length(out));
    if (room <= 0)
        return out;
    if (static_cast<long long>(text::utf16Length(body)) > room)
        out += text::utf16Prefix(body, static_cast<std::size_t>(room - 1));
    else
        out += body;
    return out;
}

std::string itemBodyText(int detailType, const Value& record)
{
    if (detailType == 1) {
        std::string description = textOf(record, "description");
        NSObjectAdditions::transferHtmlString(description);
        return description;
    }
    std::string body = textOf(record, detailType == 0 ? "content" : "description");
    // Decoding comes before the tags are removed, so a paragraph tag written as "&lt;p&gt;" is
    // removed too.
    NSObjectAdditions::transferHtmlString(body);
    body = text::replaceAll(body, "<p>", "");
    body = text::replaceAll(body, "</p>", "");
    // The seven spaces are part of the body, so they use up seven units of the channel's limit
    // when this text is shared.
    return "       " + body;
}

ShareContent itemContent(int detailType, const Value& record, const std::string& body)
{
    ShareContent content;
    switch (detailType) {
    case 0:
        content.fields = {textOf(record, "title")};
        content.body = body;
        content.pictureSource = textOf(record, "imageUrl");
        break;
    case 1:
        content.fields = {textOf(record, "name"), textOf(record, "price"), textOf(record, "phone")};
        content.body = body;
        content.pictureSource = firstPicture(textOf(record, "imageUrls"));
        break;
    case 2:
        content.fields = {textOf(record, "title"), textOf(record, "phone")};
        content.body = body;
        // A demand takes the first part as it stands, so a list that begins with "," has no picture.
        content.pictureSource = text::split(textOf(record, "imageUrls"), ",").front();
        break;
    // The two empty fields still get their "#", so the shared text is the header and "##".
    default: content.fields = {"", ""}; break;
    }
    return content;
}

ShareContent shopContent(const Value& shop, const std::string& description)
{
    ShareContent content;
    content.fields = {textOf(shop, "name"), textOf(shop, "address"), textOf(shop, "phone")};
    content.body = description;
    content.pictureSource = textOf(shop, "logoImageUrl");
    return content;
}

}  // namespace share_text
