/*
 * Runs a composer whose text goes, by m_type, to the portal as feedback (0), to Sina Weibo (1) or
 * to Tencent Weibo (2). send() checks the bindings or the text, claims m_sending, shows the
 * loading view and starts the request; the answer comes back through the callbacks of the service
 * used, which end the claim on failure or leave the screen on success. Feedback takes two steps,
 * an address look-up and then the portal request, and goes on even when the look-up fails. Text
 * length is counted in UTF-16 units throughout, and the counter, the send button and the cut at
 * kLimit all follow from textViewDidChange.
 */
#include "screens/member/SuggestViewController.h"

#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "ui/QLoadingView.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kSuggestClassName = "SuggestViewController";
constexpr const char* kNotBound = "您已处于未登录状态，请重新进行授权登录！";
// The distance between the counter's two resting places that the keyboard handlers test for: 180 -
// 144 = 36.
constexpr double kCounterShift = 36;

// Holds the maker in a function-local static, so it exists from the first call whatever the order
// of start-up. It is empty until setMemberCentreMaker fills it, and pushMemberCentre checks for
// that.
SuggestViewController::MemberCentreMaker& memberCentreMaker()
{
    static SuggestViewController::MemberCentreMaker maker;
    return maker;
}

// Gives the units still free. The test comes before the subtraction because both values are
// unsigned: a length above kLimit would otherwise wrap to a huge number instead of showing 0.
std::string counterText(std::size_t length)
{
    return std::to_string(length >= SuggestViewController::kLimit ? 0 : SuggestViewController::kLimit - length);
}

}  // namespace

void SuggestViewController::setMemberCentreMaker(MemberCentreMaker maker) { memberCentreMaker() = std::move(maker); }

// Cuts the ties through which a late event could still reach this object: keyboard notifications,
// the look-up, the engine and the Tencent connection. The engine comes from the app delegate and
// can outlive this screen, so its delegate is cleared rather than the engine being stopped.
SuggestViewController::~SuggestViewController()
{
    removeObservers();
    dropLookUp();
    if (m_engine)
        m_engine->setDelegate({});
    if (m_connection)
        m_connection->cancel();
}

// Empties the text and the picture path, so setContent has to come after this call or its text is
// lost.
void SuggestViewController::initWithSuggestType(int type)
{
    KXViewController::init();
    m_type = type;
    m_ip = "";
    m_content = "";
    m_nativeImageUrl = "";
}

void SuggestViewController::setContent(const std::string& content)
{
    // Both copies are compared because typing changes the text view but not m_content: handing in
    // the old content again after an edit must still restore it on screen.
    if (content == m_content && (!m_textView || m_textView->text() == content))
        return;
    m_content = content;
    // Before the view has loaded there is no text view; viewDidLoad then puts m_content into it.
    if (m_textView)
        m_textView->setText(content);
}

// ---- set-up ---------------------------------------------------------------------------------------

void SuggestViewController::setNavigationItem()
{
    // An unknown type gets an empty title, and the empty string is not passed to localized().
    const char* title = m_type == 1 ? "新浪微博" : m_type == 2 ? "腾讯微博" : m_type == 0 ? "在线反馈" : "";
    setTitle(*title ? localized(title) : std::string());
    auto self = selfAs<SuggestViewController>();
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", self, &SuggestViewController::back));
    installSendButton();
}

void SuggestViewController::installSendButton()
{
    m_sendItem = alloc<UIBarButtonItem>();
    m_sendItem->initWithBarButtonSystemItem_target_action(UIBarButtonSystemItem::Done, selfAs<SuggestViewController>(),
                                                          &SuggestViewController::sendTappedOnItem);
    // Starts disabled; viewDidLoad's later call of textViewDidChange enables it if text was handed
    // in.
    m_sendItem->setEnabled(false);
    navigationItem()->setRightBarButtonItem(m_sendItem);
}

// Works the state out afresh from the text and isIdle(), so it has to be called after m_sending
// begins or ends, not before.
void SuggestViewController::refreshSendButton()
{
    setSendEnabled(m_textView && !m_textView->text().empty() && isIdle());
}

void SuggestViewController::setSendEnabled(bool enabled)
{
    // Either button may be missing, so each is tested and both are kept in the same state.
    if (m_sendItem)
        m_sendItem->setEnabled(enabled);
    if (m_sendButton)
        m_sendButton->setEnabled(enabled);
}

void SuggestViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    // Comes before the text is set up, since the send item must exist when textViewDidChange sets
    // its state below.
    setNavigationItem();
    view()->setBackgroundColor(UIColor::whiteColor());
    auto self = selfAs<SuggestViewController>();
    m_textView = alloc<UIPlaceHolderTextView>();
    m_textView->initWithFrame(CGRectMake(10, 10, 300, 170));
    m_textView->setBackgroundColor(UIColor::clearColor());
    m_textView->setFont(UIFont::systemFontOfSize(12));
    m_textView->setDelegate(std::static_pointer_cast<UITextViewDelegate>(self));
    m_textView->setText(m_content);
    if (m_type == 0) {
        m_textView->setPlaceholder(localized("请留下您的宝贵意见,我们将持续改进产品！"));
        m_textView->setPlaceholderColor(UIColor::lightGrayColor());
    }
    view()->addSubview(m_textView);

    // The counter sits right under the text view: 10 + 170 = 180, or 180 + 64 = 244 from system
    // version 7 on.
    const double top =
        CGRectGetMaxY(m_textView->frame()) + (UIDevice::currentDevice().systemVersionFloat() >= 7 ? 64 : 0);
    m_lTip = alloc<UILabel>();
    m_lTip->initWithFrame(CGRectMake(0, top, 300, 13));
    m_lTip->setBackgroundColor(UIColor::clearColor());
    m_lTip->setTextAlignment(NSTextAlignment::Right);
    m_lTip->setText(counterText(text::utf16Length(m_content)));
    view()->addSubview(m_lTip);

    // Called by hand so that text handed in beforehand gets the same treatment as typed text: it
    // is cut to kLimit, counted, and enables the send button. The counter label must already exist
    // for this.
    textViewDidChange(m_textView.get());
    addObservers();
    m_textView->becomeFirstResponder();
}

void SuggestViewController::viewDidAppear(bool animated)
{
    KXViewController::viewDidAppear(animated);
    // A text view can take the keyboard only once it is on screen: a pushed screen's view loads
    // before its push.
    if (m_textView && !m_textView->isFirstResponder())
        m_textView->becomeFirstResponder();
}

void SuggestViewController::viewDidUnload()
{
    KXViewController::viewDidUnload();
    // The delegate is cleared before the view is let go, as something else may still hold the text
    // view. With both members null, the keyboard handlers and send() return early.
    if (m_textView)
        m_textView->setDelegate({});
    m_textView.reset();
    m_lTip.reset();
}

// ---- counting -------------------------------------------------------------------------------------

bool SuggestViewController::textView_shouldChangeTextInRange_replacementText(UITextView* textView, NSRange range,
                                                                             const std::string& replacement)
{
    // Lets a change through when the result fits in kLimit; otherwise builds the fitting text
    // itself and returns false. Example: two units are free, nothing is selected and five units
    // are pasted. The sum is kLimit + 3, room comes to 2, so the first two units go in at the
    // cursor.
    const std::string current = textView->text();
    const std::size_t length = text::utf16Length(current);
    const std::size_t added = text::utf16Length(replacement);
    if (range.location > length)
        return false;
    // The range may reach past the end of the text, so the replaced part is clamped to what is
    // really there. The check above on location keeps this subtraction from wrapping.
    const std::size_t replaced = std::min(range.length, length - range.location);
    if (length + added - replaced <= kLimit)
        return true;
    // Only what fits goes in; the rest of the replacement is dropped.
    const std::size_t room = kLimit + replaced > length ? kLimit + replaced - length : 0;
    // Text before the range, the part of the replacement that fits, then the text after the range:
    // what stood behind the cursor is kept, and the pasted end is what gets lost.
    std::string cut = text::utf16Substring(current, 0, range.location) + text::utf16Prefix(replacement, room) +
        text::utf16Substring(current, range.location + replaced);
    textView->setText(cut);
    if (m_lTip)
        m_lTip->setText("0");
    // The text was set in code, so the counter and the send button are brought up to date by hand.
    // False is returned because letting the text view go on would insert the whole replacement as
    // well.
    textViewDidChange(textView);
    return false;
}

void SuggestViewController::textViewDidChange(UITextView* textView)
{
    std::string current = textView->text();
    setSendEnabled(!current.empty() && isIdle());
    // Catches text that got past the range check, such as content handed in through setContent
    // before the view loaded. The cut leaves exactly kLimit units, hence the fixed "0".
    if (text::utf16Length(current) > kLimit) {
        textView->setText(text::utf16Prefix(current, kLimit));
        if (m_lTip)
            m_lTip->setText("0");
        return;
    }
    if (m_lTip)
        m_lTip->setText(counterText(text::utf16Length(current)));
}

// ---- keyboard -------------------------------------------------------------------------------------

void SuggestViewController::addObservers()
{
    // Pairs with removeObservers, which passes the bare this and so can also be called from the
    // destructor.
    auto self = selfAs<SuggestViewController>();
    auto& centre = NSNotificationCenter::defaultCenter();
    centre.addObserver_selector_name_object(self, &SuggestViewController::keyboardWillShow,
                                            UIKeyboardWillShowNotification);
    centre.addObserver_selector_name_object(self, &SuggestViewController::keyboardWillHide,
                                            UIKeyboardWillHideNotification);
}

void SuggestViewController::removeObservers() { NSNotificationCenter::defaultCenter().removeObserver(this); }

// Moves the counter by dy and changes the text view's height by the same amount, so the two stay
// flush. With dy = -36 the counter goes from 180 to 144 and the text view shrinks from 170 to 134,
// its bottom edge at 10 + 134 = 144.
void SuggestViewController::moveCounter(double dy)
{
    // Local copies of the shared pointers keep both views alive for the block, even if
    // viewDidUnload resets the members meanwhile.
    auto tip = m_lTip;
    auto field = m_textView;
    UIView::animateWithDuration_animations(0.3, [tip, field, dy] {
        CGRect frame = tip->frame();
        frame.origin.y += dy;
        tip->setFrame(frame);
        CGRect box = field->frame();
        box.size.height += dy;
        field->setFrame(box);
    });
}

// Makes room when the taller keyboard with the candidate bar appears and takes it back when the
// plain one replaces it. The test on the counter's top makes each move start from the other's
// resting place, so a repeated notification does not shift it twice.
void SuggestViewController::keyboardWillShow(const NSNotification& notification)
{
    if (!m_lTip || !m_textView)
        return;
    const double height = UIKeyboardFrameFromUserInfo(notification.userInfo, UIKeyboardFrameEndUserInfoKey).size.height;
    const double top = m_lTip->frame().origin.y;
    if (height == UIKeyboard::kHeightWithCandidateBar && top == 180)
        moveCounter(-kCounterShift);
    else if (height == UIKeyboard::kHeight && top == 144)
        moveCounter(kCounterShift);
}

void SuggestViewController::keyboardWillHide(const NSNotification& notification)
{
    if (!m_lTip || !m_textView)
        return;
    const double height = UIKeyboardFrameFromUserInfo(notification.userInfo, UIKeyboardFrameEndUserInfoKey).size.height;
    // Matters for the taller keyboard alone: with the plain one, keyboardWillShow has already put
    // the counter back at 180.
    if (height == UIKeyboard::kHeightWithCandidateBar && m_lTip->frame().origin.y == 144)
        moveCounter(kCounterShift);
}

// ---- sending --------------------------------------------------------------------------------------

void SuggestViewController::sendTappedOnItem(UIBarButtonItem*) { send(); }

// In each branch the checks that can turn the member away come before m_sending.begin, so an early
// return leaves no claim behind and the button stays live. Once begin succeeds, refreshSendButton
// takes the new state over and the loading view goes up before the request starts.
void SuggestViewController::send()
{
    auto app = AppDelegate::shared();
    if (!m_textView || !app || !isIdle())
        return;
    const CGPoint centre = m_textView->center();
    if (m_type == 2) {
        // Both halves of the access token are needed to sign a post; with either missing, the
        // alert is shown and closing it leaves the screen.
        if (app->tokenKeyForTencent.empty() || app->tokenSecretForTencent.empty()) {
            showNotBoundAlert();
            return;
        }
        if (!m_sending.begin(kPostSend))
            return;
        refreshSendButton();
        showLoadingViewWithCenter_text_detailText(centre, localized("正在提交..."), "");
        // An earlier connection is cancelled before its pointer is replaced, so its callbacks do
        // not mix with those of the new post.
        if (m_connection)
            m_connection->cancel();
        m_connection = tencent_weibo::postWithAppKey_appSecret_tokenKey_tokenSecret_content_picture_resultType_delegate(
            settings::tencentWeiboAppKey(), settings::tencentWeiboAppSecret(), app->tokenKeyForTencent,
            app->tokenSecretForTencent, m_textView->text(), m_nativeImageUrl, 1,
            std::static_pointer_cast<TencentConnectionDelegate>(selfAs<SuggestViewController>()));
    } else if (m_type == 1) {
        // Kept in a member so that back() and the destructor can clear the delegate set just
        // below.
        m_engine = app->engine();
        if (!m_engine)
            return;
        m_engine->setDelegate(std::static_pointer_cast<SinaWeiboDelegate>(selfAs<SuggestViewController>()));
        if (!m_engine->isLoggedIn()) {
            showNotBoundAlert();
            return;
        }
        if (!m_sending.begin(kPostSend))
            return;
        refreshSendButton();
        showLoadingViewWithCenter_text_detailText(centre, localized("正在提交..."), "");
        m_engine->postStatus(m_textView->text(), m_image);
    } else if (m_type == 0) {
        // Spaces or line breaks alone are enough to enable the send button, which tests the
        // untrimmed text. They are stopped here when emptyTextIsRefused() says so.
        if (text::trim(m_textView->text()).empty() && emptyTextIsRefused()) {
            showAlert("", localized("内容为空，不能进行提交操作"), localized("我知道了"));
            return;
        }
        // One non-zero id is enough to send; with both at 0 the member centre is pushed instead
        // and the text stays in this screen.
        if (app->shopId() == 0 && app->userId() == 0) {
            pushMemberCentre();
            return;
        }
        // This claim spans both steps, the look-up and the portal request, and is ended by the
        // portal callbacks on failure or by sendSuggestRequest when it cannot send.
        if (!m_sending.begin(kFeedbackSend))
            return;
        refreshSendButton();
        dropLookUp();
        showLoadingViewWithCenter_text_detailText(centre, localized("正在提交..."), "");
        m_request = HttpRequest::requestWithURL(settings::ipLookupURL());
        // A look-up answer is short, so the body is capped at 4096 bytes.
        m_request->setMaxBodyBytes(4096);
        // Both outcomes are bound to handlers that go on to sendSuggestRequest, so a failed
        // look-up does not hold the feedback back.
        m_request->setDelegate(HttpDelegate::of(selfAs<SuggestViewController>(),
                                                &SuggestViewController::requestDidFinish,
                                                &SuggestViewController::requestDidFail));
        m_request->startAsynchronous();
    }
}

// Does nothing when no maker is set, when the maker returns null or when the screen is in no
// navigation controller.
void SuggestViewController::pushMemberCentre()
{
    if (!memberCentreMaker())
        return;
    if (auto centre = memberCentreMaker()())
        if (auto nav = navigationController())
            nav->pushViewController_animated(centre, true);
}

void SuggestViewController::dropLookUp()
{
    // The delegates are cleared before the pointer is dropped, so a look-up that finishes late
    // cannot start a second submission. Harmless to call when none is running.
    if (m_request)
        m_request->clearDelegatesAndCancel();
    m_request.reset();
}

void SuggestViewController::requestDidFinish(const HttpRequestPtr& request)
{
    // The looked-up public address is the device's own: debug log only, never the console.
    logging::debug("ip--->%@", request->responseString());
    m_request.reset();
    // The lookup's answer is never sent: the portal files feedback without it.
    m_ip = ipAfterLookup();
    sendSuggestRequest();
}

void SuggestViewController::requestDidFail(const HttpRequestPtr&)
{
    m_request.reset();
    m_ip = ipAfterLookup();
    sendSuggestRequest();
}

// Reads the text now, not at the tap, so what was typed during the look-up is sent too. Without an
// app delegate the feedback goes out with user id 0 and an empty name.
void SuggestViewController::sendSuggestRequest()
{
    auto app = AppDelegate::shared();
    auto centre = dataCenter();
    if (!centre || !m_textView) {
        // The view may have been unloaded during the look-up; the claim is given up here because
        // no portal callback will follow to do it.
        m_sending.end(kFeedbackSend);
        return;
    }
    PortalRequest request = PortalOperations::submitFeedback(app ? app->userId() : 0, app ? app->username() : "",
                                                             m_textView->text(), CalendarClock::now());
    if (sendsIpAddress())
        request.args["ip_address"] = m_ip;
    PortalOperations::send(*centre, request);
}

// ---- outcomes -------------------------------------------------------------------------------------

void SuggestViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*,
                                                                                    const std::string& dataString,
                                                                                    const Value& userInfo)
{
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kSuggestClassName);
    // A refusal by the portal ends the claim and leaves the text in place for another try. The
    // message is normally a string; any other JSON value is turned into its description.
    if (!reply.succeeded()) {
        m_sending.end(kFeedbackSend);
        refreshSendButton();
        if (loadingView())
            loadingView()->hide(false);
        showAlert("", reply.msg.is_string() ? reply.msg.get<std::string>() : value::description(reply.msg),
                  localized("我知道了"));
        return;
    }
    // A successful reply to any other operation changes nothing here. On this path kFeedbackSend
    // is not ended.
    if (reply.operate == "submitcomments") {
        // Stored: the screen goes back two seconds on, and the send button stays inert until then
        // (a tap now would file the same feedback again).
        m_leavingAfterNotice = true;
        showLoadingViewWithCenter_text_detailText(m_textView ? m_textView->center() : CGPointZero,
                                                  localized("提交成功"), "");
        // With this delegate set, the notice's disappearance reaches hudWasHidden, a second way to
        // back() beside hideLoadingView.
        if (loadingView())
            loadingView()->setDelegate(std::static_pointer_cast<ProgressHUDDelegate>(selfAs<SuggestViewController>()));
        hideLoadingViewAutomaticallyAfterDelay(2);
    }
}

void SuggestViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    // No reply at all: the overlays go and the failure is said; the screen stays with the text
    // and the send button is live again, so the member can send once more. (The portal may have
    // filed it before the answer was lost; the member decides whether to send again.)
    m_sending.end(kFeedbackSend);
    // Has to follow the end of the claim, since the button's state depends on isIdle().
    refreshSendButton();
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
    if (loadingView())
        loadingView()->hide(false);
    // If the dictionary holds no string under "error", the reason stays empty and the alert shows
    // its title alone.
    const Value error = NSObjectAdditions::objectForKey_inDictionary("error", userInfo);
    const std::string reason = error.is_string() ? error.get<std::string>() : std::string();
    // A request cancelled by the screen itself leaves nothing to say.
    if (reason == KXDataCenter::failureMessageForCode(int(HttpFailureKind::RequestCancelled)))
        return;
    showAlert(localized("提交失败"), reason, localized("我知道了"));
}

void SuggestViewController::hideLoadingView()
{
    KXViewController::hideLoadingView();
    // Only the notice of a stored feedback takes the screen back with it.
    if (m_leavingAfterNotice)
        back();
}

// May fire as well as hideLoadingView for the same notice; back() acts on the first call and
// ignores the next.
void SuggestViewController::hudWasHidden(ProgressHUD*)
{
    if (m_leavingAfterNotice)
        back();
}

void SuggestViewController::leaveAfterPost()
{
    // This alert has no delegate, so closing it does not call back(); the pop below is what leaves
    // the screen.
    showAlert("", localized("分享成功！"), localized("好的！"));
    auto nav = navigationController();
    if (!nav)
        return;
    // The keyboard goes with the screen.
    if (m_textView)
        m_textView->resignFirstResponder();
    if (m_sendFromSV) {
        // Past the binding page, to the page that opened it.
        const auto& stack = nav->viewControllers();
        // The stack ends with the opener, the binding page and this screen, so the opener is at
        // size - 3: index 2 of 5. With fewer than three screens there is no such place and the
        // plain pop below is used.
        if (stack.size() >= 3) {
            // The pop may release the last outside owner of this screen; the local pointer keeps
            // it alive until the function returns.
            auto keep = selfAs<SuggestViewController>();
            // Done before the pop so that keyboard notifications sent while the screen goes away
            // no longer move its counter.
            removeObservers();
            nav->popToViewController_animated(stack[stack.size() - 3], true);
            return;
        }
    }
    nav->popViewControllerAnimated(true);
}

// The common end of a Weibo post, good or bad. Callers run it first, so the claim is gone and the
// overlay hidden before an alert or a pop.
void SuggestViewController::postEnded()
{
    m_sending.end(kPostSend);
    refreshSendButton();
    if (loadingView())
        loadingView()->hide(false);
}

void SuggestViewController::sinaweiboDidPostStatus(SinaWeibo*)
{
    postEnded();
    leaveAfterPost();
}

void SuggestViewController::sinaweibo_postDidFailWithError(SinaWeibo*, const ServiceError& error, const Value& userInfo)
{
    postEnded();
    logging::info("error.code-->%d, error.domain-->%@", error.code, error.domain);
    // Stays 0 when the reply carries no error_code, for which sinaErrorMessage gives an empty
    // text: the alert then shows just its title.
    long long code = 0;
    if (userInfo.is_object())
        for (auto it = userInfo.begin(); it != userInfo.end(); ++it) {
            logging::info("error.key[%@]value[%@]", it.key(), value::description(it.value()));
            if (it.key() == "error_code")
                code = value::integerValue(it.value());
        }
    showAlert(localized("分享失败"), sinaErrorMessage(code), localized("好的！"));
}

// The screen stays here with the text, unlike an expired authorisation, where closing the alert
// goes back.
void SuggestViewController::sinaweiboNotAuthorized(SinaWeibo*)
{
    postEnded();
    showAlert("", localized("鉴权失败！"), localized("好的！"));
}

// Ends the claim as postEnded does, but hides the overlay with true instead of false, then shows
// the alert whose button leaves the screen.
void SuggestViewController::sinaweiboAuthorizationExpired(SinaWeibo*)
{
    m_sending.end(kPostSend);
    refreshSendButton();
    if (loadingView())
        loadingView()->hide(true);
    showNotBoundAlert();
}

void SuggestViewController::connection_didReceiveResponse(TencentConnection*, long long expectedLength)
{
    // The body arrives in pieces that are appended, so the buffer has to be emptied here or the
    // last post's reply would be parsed along with this one.
    m_responseData.clear();
    logging::debug("total = %lld", expectedLength);
}

void SuggestViewController::connection_didReceiveData(TencentConnection*, const std::string& data)
{
    m_responseData += data;
}

void SuggestViewController::connectionDidFinishLoading(TencentConnection*)
{
    // leaveAfterPost may pop this screen and release it while this function is still running.
    auto keep = selfAs<SuggestViewController>();
    postEnded();
    logging::debug("response string--->%@", m_responseData);
    const std::optional<Value> reply = json::read(m_responseData);
    QLoadingView::hideWithAnimated(true);
    // A missing key, or a reply that is no object, reads as 0. Example: ret 4 with errcode 13 is
    // not a success and shows the text for repeated content.
    auto number = [&](const char* key) -> long long {
        return reply && reply->is_object() && reply->contains(key) ? value::integerValue((*reply)[key]) : 0;
    };
    const long long errcode = number("errcode"), ret = number("ret");
    // The connection is finished, so it is let go before any outcome; a later send() or the
    // destructor then has nothing to cancel.
    m_connection.reset();
    if (reply && reply->is_object() && errcode == 0) {
        leaveAfterPost();
        return;
    }
    // A reply that is no JSON object counts as a plain failure.
    if (ret == 4)
        showAlert("", tencentErrorMessage(errcode), localized("好的！"));
    else if (ret == 3)
        showAlert(localized("分享失败"), localized("分享失败！"), localized("好的！"));
    else
        showAlert("", localized("分享失败！"), localized("好的！"));
}

void SuggestViewController::connection_didFailWithError(TencentConnection*, const ServiceError& error,
                                                        const Value& userInfo)
{
    // Comes first so that the send button is live again by the time the alert is closed.
    postEnded();
    logging::info("error.code-->%d, error.domain-->%@", error.code, error.domain);
    if (userInfo.is_object())
        for (auto it = userInfo.begin(); it != userInfo.end(); ++it)
            logging::info("error.key[%@]value[%@]", it.key(), value::description(it.value()));
    m_connection.reset();
    // No answer came: said as a Sina post without an answer is, and the text stays for another
    // try (the post is sent once, so whether it arrived is the member's to see).
    showAlert(localized("分享失败"), "", localized("好的！"));
}

// Unknown codes give an empty string, which suits its caller: the alert already has a title saying
// that sharing failed.
std::string SuggestViewController::sinaErrorMessage(long long errorCode)
{
    switch (errorCode) {
    case 20006: return localized("图片太大");
    case 20008: return localized("内容为空");
    case 20012: return localized("输入文字太长，请确认不超过140个字符");
    case 20016: return localized("发布内容过于频繁");
    case 20017: return localized("短期内发送了相似内容的信息。");
    case 20018: return localized("包含非法网址");
    case 20019: return localized("提交了相同内容的信息。");
    case 20020: return localized("包含广告信息");
    case 20021: return localized("包含非法内容");
    case 20032: return localized("发布成功，目前服务器可能会有延迟，请耐心等待1-2分钟");
    default: return "";
    }
}

// Unlike the Sina table, the default is a full sentence, because the alert that shows it has an
// empty title.
std::string SuggestViewController::tencentErrorMessage(long long errcode)
{
    switch (errcode) {
    case 4: return localized("内容含脏话");
    case 5: return localized("包含非法网址");
    case 8: return localized("输入文字太长，请确认不超过140个字符");
    case 9: return localized("包含非法内容");
    case 10: return localized("发布内容过于频繁");
    case 12: return localized("正在审核中");
    case 13: return localized("提交了相同内容的信息。");
    case 14: return localized("该账号尚未实名认证");
    default: return localized("分享失败！");
    }
}

// ---- alerts and leaving ---------------------------------------------------------------------------

void SuggestViewController::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    // Passes no delegate, so the button just closes the alert and the screen stays.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(title, message, {}, button, {});
    alert->show();
}

// Names this screen as the alert's delegate, so pressing its button runs
// alertView_clickedButtonAtIndex and goes back.
void SuggestViewController::showNotBoundAlert()
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        "", localized(kNotBound), std::static_pointer_cast<UIAlertViewDelegate>(selfAs<SuggestViewController>()),
        localized("好的！"), {});
    alert->show();
}

void SuggestViewController::alertView_clickedButtonAtIndex(UIAlertView*, long) { back(); }

// The one way out for the back button, the alert of a missing binding and the notice of stored
// feedback.
void SuggestViewController::back()
{
    // Several of these can fire for the same departure; the flag lets the first through, so the
    // screen is not popped twice.
    if (m_leaving)
        return;
    m_leaving = true;
    // Leaving can drop the last outside reference, so the screen holds itself until the base class
    // call has returned.
    auto keep = selfAs<SuggestViewController>();
    if (m_engine)
        m_engine->setDelegate({});
    if (m_textView) {
        // The delegate goes before the keyboard is dismissed, so the text view makes no more calls
        // into a screen that is leaving.
        m_textView->setDelegate({});
        m_textView->resignFirstResponder();
    }
    // A look-up still running would otherwise finish later and submit the feedback after the
    // member had left.
    dropLookUp();
    KXViewController::back();
}
