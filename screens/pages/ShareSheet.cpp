/*
 * Shows the share sheet and carries the pressed button's content to its channel. `answer` checks
 * the index, builds the text and looks up the cached picture, then hands over to WeChat, Weibo,
 * mail or text message; WeChat and text message get the text alone. The Weibo screens come from a
 * maker held here, which has to be registered before a Weibo button can push anything. The install
 * alert takes a round trip: it is marked here, reported to the page's delegate, and recognised
 * again by that mark.
 */
#include "screens/pages/ShareSheet.h"

#include "app/AppDelegate.h"
#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/ServiceURL.h"
#include "platform/services/SinaWeibo.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/KXAlertView.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/MailSmsAdditions.h"

#include <array>

namespace share_sheet {

namespace {

// The image cache's folder tag.
constexpr int kImageCacheFolder = 4;
// Written into the alert's user info by shareToWeChat and compared in isInstallAlert; the two must
// agree or the alert's answer is lost.
constexpr const char* kInstallAlertType = "installWeChat";

WeiboScreenMaker& weiboScreenMaker()
{
    static WeiboScreenMaker maker;
    return maker;
}

void shareToWeChat(long buttonIndex, const std::string& shareText, std::weak_ptr<UIAlertViewDelegate> alertDelegate)
{
    // Both conditions count: a WeChat that is installed but does not support the API also leads to
    // the install alert.
    if (WXApi::isWXAppInstalled() && WXApi::isWXAppSupportApi()) {
        SendMessageToWXReq request;
        request.bText = true;
        request.text = shareText;
        // `answer` passes only buttons 0 and 1 here, so whatever is not Moments is a chat.
        request.scene = buttonIndex == share_text::WeChatMoments ? WXSceneTimeline : WXSceneSession;
        WXApi::sendReq(request);
        return;
    }
    // A KXAlertView rather than a plain UIAlertView, because isInstallAlert looks for this type
    // and reads its user info.
    auto alert = alloc<KXAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        "", "你的iPhone上还没有安装微信,无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。",
        std::move(alertDelegate), "取消", {"免费下载微信"});
    alert->setUserInfo({{"type", kInstallAlertType}});
    alert->show();
}

void shareToWeibo(const std::shared_ptr<UIViewController>& page, long buttonIndex, const std::string& shareText,
                  const SharePicture& picture)
{
    logging::debug(buttonIndex == share_text::SinaWeibo ? "新浪微博共享" : "腾讯微博共享");
    // Without an application delegate both stay false, and the button leads to the binding page.
    bool sinaBound = false, tencentBound = false;
    if (auto app = AppDelegate::shared()) {
        sinaBound = app->engine() && app->engine()->isLoggedIn();
        // Tencent's log-in is asked about only for its own button; for Sina the flag stays false
        // and weiboScreenFor does not read it.
        tencentBound = buttonIndex == share_text::TencentWeibo && app->tencentIsLogIn();
    }
    const WeiboScreen screen = weiboScreenFor(buttonIndex, sinaBound, tencentBound);
    if (!weiboScreenMaker())
        return;
    // Nothing is pushed when the maker returns null or the page is on no navigation controller.
    if (auto next = weiboScreenMaker()(screen, shareText, picture))
        if (auto nav = page->navigationController())
            nav->pushViewController_animated(next, true);
}

void shareByMail(const std::shared_ptr<UIViewController>& page, const std::string& shareText,
                 const SharePicture& picture)
{
    // Used for the log line only; the attachment's kind is worked out separately by
    // attachmentKind.
    std::string extension = std::filesystem::path(picture.path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    logging::debug("path.extenstion.[%@]", extension);
    // Checked before the picture is encoded, so no work is spent on a mail that cannot be sent.
    // The alert has no delegate, so its button reports to no page.
    if (!MFMailComposeViewController::canSendMail()) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "请给系统邮件设置一个默认的邮箱",
                                                                                  {}, "我知道了", {});
        alert->show();
        return;
    }
    const std::string kind = attachmentKind(picture.path);
    // Without a picture the data, the type and the file name are all nullopt, so the mail carries
    // the text alone.
    std::optional<std::string> data;
    if (picture.image) {
        // Whatever the file held, the attachment carries the picture as PNG.
        const auto png = UIImagePNGRepresentation(picture.image);
        data = std::string(png.begin(), png.end());
    }
    UIViewControllerAdditions::displayComposerSheetTo_withSubject_content_mimeType_fileName_data(
        page, Value::array(), localized("我正在关注这个，你也来看看吧～"), shareText,
        picture.image ? std::optional<std::string>(kind) : std::nullopt,
        picture.image ? std::optional<std::string>("image." + kind) : std::nullopt, data);
}

}  // namespace

void setWeiboScreenMaker(WeiboScreenMaker maker) { weiboScreenMaker() = std::move(maker); }

std::shared_ptr<UIActionSheet> show(const std::shared_ptr<UIViewController>& page,
                                    std::weak_ptr<UIActionSheetDelegate> delegate, bool firstAsDestructive)
{
    std::vector<std::string> channels = {localized("分享到微信朋友圈"), localized("分享到微信好友"),
                                         localized("分享到新浪微博"),   localized("分享到腾讯微博"),
                                         localized("分享给邮箱联系人"), localized("分享到手机用户")};
    std::string destructive;
    // The first channel moves out of the list, so it does not appear twice. The destructive button
    // takes index 0 and the remaining five keep 1 to 5, which `answer` relies on.
    if (firstAsDestructive) {
        destructive = channels.front();
        channels.erase(channels.begin());
    }
    auto sheet = alloc<UIActionSheet>();
    sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", std::move(delegate), localized("取消"), destructive, channels);
    sheet->showInView(page->view());
    return sheet;
}

SharePicture pictureForSource(const std::string& source)
{
    SharePicture picture;
    // A blank source returns before the cache is touched, with no image and an empty path.
    if (NSObjectAdditions::isEmpty(Value(source)))
        return picture;
    const std::string name = KXImageLoadingOperation::savingPathForImageUrl(source);
    auto cache = KXCache::sharedCache();
    // Set before the read, so the caller gets the path even when the file is absent or does not
    // decode.
    picture.path = files::joinPath(cache->pathFor(kImageCacheFolder), KXCache::fileNameFor(name));
    if (auto bytes = cache->readDataByFileName_fromDirectory(name, kImageCacheFolder)) {
        auto image = UIImage::imageWithData(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
        // A decoded image of zero width counts as no picture.
        if (image && image->size().width > 0)
            picture.image = image;
    }
    return picture;
}

std::string attachmentKind(const std::string& picturePath)
{
    // The extension includes its dot: "a.JPG" gives ".JPG", then "jpg" below, while "a.webp" ends
    // as "". The empty check has to come before substr(1), which throws on an empty string.
    std::string extension = std::filesystem::path(picturePath).extension().string();
    if (extension.empty())
        return "";
    extension = serviceURL::asciiLower(extension.substr(1));
    static const std::array<const char*, 6> kinds = {"png", "jpeg", "jpg", "gif", "tif", "tiff"};
    for (const char* kind : kinds)
        if (extension == kind)
            return kind;
    return "";
}

// The type numbers overlap: 1 is Sina's composer but Tencent's binding page, so `type` has a
// meaning only together with `composer`. A bound Tencent account gives {true, 2, false}, an
// unbound one {false, 1, true}.
WeiboScreen weiboScreenFor(long buttonIndex, bool sinaBound, bool tencentBound)
{
    if (buttonIndex == share_text::SinaWeibo)
        return sinaBound ? WeiboScreen{true, 1, false} : WeiboScreen{false, 0, true};
    // Any index but SinaWeibo is taken as Tencent; shareToWeibo is called for those two buttons
    // only.
    return tencentBound ? WeiboScreen{true, 2, false} : WeiboScreen{false, 1, true};
}

void answer(const std::shared_ptr<UIViewController>& page, long buttonIndex, const ShareContent& content,
            std::weak_ptr<UIAlertViewDelegate> alertDelegate)
{
    // Keeps indices below 0 and from 6 up away from the text and picture work.
    if (buttonIndex < 0 || buttonIndex >= share_text::kChannelCount)
        return;
    const std::string shareText = share_text::build(share_text::header(), content, buttonIndex);
    const SharePicture picture = pictureForSource(content.pictureSource);
    switch (buttonIndex) {
    case share_text::WeChatMoments:
    case share_text::WeChatChat: shareToWeChat(buttonIndex, shareText, std::move(alertDelegate)); break;
    case share_text::SinaWeibo:
    case share_text::TencentWeibo: shareToWeibo(page, buttonIndex, shareText, picture); break;
    case share_text::Mail: shareByMail(page, shareText, picture); break;
    case share_text::TextMessage:
        UIViewControllerAdditions::showSMSPickerTo_withContent(page, Value::array(), shareText);
        break;
    default: break;
    }
}

bool isInstallAlert(const UIAlertView* alert)
{
    // The cast gives null for a null alert and for a plain UIAlertView, so a page may pass its own
    // alerts here and get false.
    auto kx = dynamic_cast<const KXAlertView*>(alert);
    return kx && NSObjectAdditions::objectForKey_inDictionary("type", kx->userInfo()) == kInstallAlertType;
}

void answerInstallAlert(long buttonIndex)
{
    if (buttonIndex == 1)
        UIApplication::sharedApplication()->openURL(WXApi::getWXAppInstallUrl());
}

}  // namespace share_sheet
