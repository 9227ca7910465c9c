/*
 * Holds the steps of posting a comment as free functions, so that a page can share them without a
 * common base class. They cover placing the input bar, refusing empty text, creating the address
 * look-up, building the submit request and moving the bar with the keyboard. The functions keep no
 * posting state: the bar, the look-up request and the text belong to the caller, which passes them
 * in.
 */
#include "screens/pages/CommentPost.h"

#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIView.h"
#include "ui/KXGrowingTextView.h"

namespace comment_post {

std::shared_ptr<KXGrowingTextView> addBar(UIView& pageView, std::weak_ptr<KXGrowingTextViewDelegate> delegate)
{
    constexpr double kBarHeight = 40;
    auto bar = alloc<KXGrowingTextView>();
    // Sits on the page's bottom edge: in a page 416 points high the bar starts at y 376.
    bar->initWithFrame(CGRectMake(0, pageView.frame().size.height - kBarHeight, 320, kBarHeight));
    bar->setDelegate(std::move(delegate));
    bar->setPlaceholder(localized("发表评论，最多140字"));
    bar->setText("");
    pageView.addSubview(bar);
    return bar;
}

// The delegates are cleared before the request is let go, so no late reply reaches a page that has
// moved on. The caller's own pointer becomes null, which makes a second call do nothing.
void dropLookUp(HttpRequestPtr& request)
{
    if (request) {
        request->clearDelegatesAndCancel();
        request.reset();
    }
}

// Returns true when the text was refused and the alert shown. On false the loading overlay is
// already up, so the caller must go on with the send and take the overlay down when it ends.
bool refuseEmpty(KXViewController& page, const std::string& text)
{
    logging::debug("即将发送到服务器的评论内容-->\n%@", text);
    if (NSObjectAdditions::isEmpty(Value(text))) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", localized("评论为空，不能进行提交操作"), {}, localized("我知道了"), {});
        alert->show();
        return true;
    }
    page.showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    return false;
}

HttpRequestPtr startLookUp() { return HttpRequest::requestWithURL(settings::ipLookupURL()); }

PortalRequest submitRequest(const Value& newsId, int type, const std::string& message, const std::string& ip)
{
    auto app = AppDelegate::shared();
    // Without an application delegate the comment goes out with user id 0 and an empty name.
    PortalRequest request = PortalOperations::submitcomments(
        newsId, app ? app->userId() : 0, app ? app->username() : "", message, type, CalendarClock::now());
    request.args["ip_address"] = ip;
    return request;
}

// Puts the bar's bottom edge on the keyboard's top edge. With a page of 416, a bar of 40 and a
// keyboard of 216 points, y becomes 416 - 256 = 160; a height of 0 brings it back to 376. Duration
// and curve come from the notification so that both move together.
void moveBarWithKeyboard(UIView& bar, const UIView& pageView, const NSNotification& notification, double keyboardHeight)
{
    const Value& info = notification.userInfo;
    const double duration =
        value::doubleValue(NSObjectAdditions::objectForKey_inDictionary(UIKeyboardAnimationDurationUserInfoKey, info));
    const int curve =
        value::intValue(NSObjectAdditions::objectForKey_inDictionary(UIKeyboardAnimationCurveUserInfoKey, info));
    const double viewHeight = pageView.frame().size.height;
    UIView::beginAnimations_context("", nullptr);
    // If the keyboard changes again in mid-animation, the bar carries on from where it is seen
    // instead of jumping.
    UIView::setAnimationBeginsFromCurrentState(true);
    UIView::setAnimationDuration(duration);
    UIView::setAnimationCurve(static_cast<UIViewAnimationCurve>(curve));
    CGRect frame = bar.frame();
    // Uses the bar's present height, so a bar that has grown with its text still ends at the
    // keyboard.
    frame.origin.y = viewHeight - (frame.size.height + keyboardHeight);
    bar.setFrame(frame);
    UIView::commitAnimations();
}

const std::string& keyboardWillShowName()
{
    // The static string outlives the call, which the returned reference needs; it is built on
    // first use.
    static const std::string name = UIKeyboardWillShowNotification;
    return name;
}

const std::string& keyboardWillHideName()
{
    static const std::string name = UIKeyboardWillHideNotification;
    return name;
}

double keyboardHeightOf(const NSNotification& notification)
{
    // Reads only the size of the final frame, not its position, so the result alone doesn't tell a
    // keyboard coming in from one going out.
    return UIKeyboardFrameFromUserInfo(notification.userInfo, UIKeyboardFrameEndUserInfoKey).size.height;
}

}  // namespace comment_post
