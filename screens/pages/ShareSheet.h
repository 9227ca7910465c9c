#pragma once
// The six-channel share sheet of the item and shop pages: WeChat Moments, a WeChat chat, Sina
// Weibo, Tencent Weibo, e-mail and text message. A page opens it with `show` (the page is the
// sheet's delegate), answers the sheet with `answer` and the content it shares, and hands every
// alert whose `isInstallAlert` is true to `answerInstallAlert` (the chat client's install alert
// reports to the page, beside the page's own alerts).
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/pages/ShareText.h"

#include <functional>
#include <memory>
#include <string>

class UIImage;

namespace share_sheet {

// The sheet over the page's view: the six channels, then "取消".
// `firstAsDestructive`: WeChat Moments is the sheet's destructive (red) button; it still comes
// first, so the channels keep their indices.
std::shared_ptr<UIActionSheet> show(const std::shared_ptr<UIViewController>& page,
                                    std::weak_ptr<UIActionSheetDelegate> delegate, bool firstAsDestructive = false);

// The shared picture: decoded from the image cache's file for the source (none when the cache
// holds none), and the path of that file, given whether or not it exists ("" for no source).
struct SharePicture {
    std::shared_ptr<UIImage> image;
    std::string path;
};
SharePicture pictureForSource(const std::string& source);

// The attachment kind of a picture path: the first of png, jpeg, jpg, gif, tif and tiff that
// equals its extension regardless of case, written as in that list; "" for none.
std::string attachmentKind(const std::string& picturePath);

// Which Weibo screen a button opens: the composer (type 1 Sina, 2 Tencent) for a bound account,
// else the binding page (type 0 Sina, 1 Tencent) that goes on to the composer once bound.
struct WeiboScreen {
    bool composer = false;
    int type = 0;
    bool sendable = false;
    friend bool operator==(const WeiboScreen&, const WeiboScreen&) = default;
};
WeiboScreen weiboScreenFor(long buttonIndex, bool sinaBound, bool tencentBound);

// The Weibo screens live with the member centre; the application registers how to make the one a
// button opens, given the share text and the picture. Without a maker the button pushes nothing.
using WeiboScreenMaker = std::function<std::shared_ptr<UIViewController>(
    const WeiboScreen& screen, const std::string& shareText, const SharePicture& picture)>;
void setWeiboScreenMaker(WeiboScreenMaker maker);

// The page's answer to the sheet's button: builds the ShareText for that channel and the
// picture, then hands them to the channel. The cancel button (and any other index) does nothing.
// `alertDelegate` hears the install alert when the chat client is missing.
void answer(const std::shared_ptr<UIViewController>& page, long buttonIndex, const ShareContent& content,
            std::weak_ptr<UIAlertViewDelegate> alertDelegate);

// The chat client's install alert, told apart from the page's own alerts.
bool isInstallAlert(const UIAlertView* alert);
// Button 1 ("免费下载微信") opens the chat client's install address; "取消" does nothing.
void answerInstallAlert(long buttonIndex);

}  // namespace share_sheet
