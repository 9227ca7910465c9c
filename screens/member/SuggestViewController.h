#pragma once
// The one-field composer with a 140-character limit. Its type says where the text goes: 0 online
// feedback to the portal ("submitcomments"), 1 a Sina Weibo status, 2 a Tencent Weibo status.
// The share sheets push it for a bound account with the share text and the page's picture; the
// binding page pushes it right after a binding (sendFromSV, so a successful post returns to the
// page beneath the binding page). Characters are counted in UTF-16 code units, as the platforms
// count them.
//
// The More tab's feedback form is its twin, SuggestViewController_Shop: the differences are
// small overrides (send button, member centre, the address field, what happens after a post).
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/SinaWeibo.h"
#include "platform/services/TencentWeibo.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "ui/KXViewController.h"
#include "ui/SendingButtons.h"

#include <functional>
#include <memory>
#include <string>

class UIImage;
class UIBarButtonItem;

class SuggestViewController : public KXViewController,
                              public UITextViewDelegate,
                              public SinaWeiboDelegate,
                              public TencentConnectionDelegate,
                              public UIAlertViewDelegate {
public:
    static constexpr std::size_t kLimit = 140;

    // The member centre a feedback send opens when nobody is logged in (the plain family's
    // centre comes with its own screens and registers here; without one nothing is pushed).
    using MemberCentreMaker = std::function<std::shared_ptr<UIViewController>()>;
    static void setMemberCentreMaker(MemberCentreMaker maker);

    ~SuggestViewController() override;
    // A composer made with plain init is a feedback form (type 0).
    void init() override { initWithSuggestType(0); }
    void initWithSuggestType(int type);

    int type() const { return m_type; }
    const std::string& content() const { return m_content; }
    void setContent(const std::string& content);
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    void setNativeImageUrl(const std::string& path) { m_nativeImageUrl = path; }
    void setSendFromSV(bool fromSV) { m_sendFromSV = fromSV; }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    const std::string& nativeImageUrl() const { return m_nativeImageUrl; }
    bool sendFromSV() const { return m_sendFromSV; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void setNavigationItem() override;
    void back() override;
    void hideLoadingView() override;
    void hudWasHidden(ProgressHUD* hud) override;

    void send();
    void sendTappedOnItem(UIBarButtonItem* item);
    void sendSuggestRequest();
    void requestDidFinish(const HttpRequestPtr& request);
    void requestDidFail(const HttpRequestPtr& request);
    void addObservers();
    void removeObservers();
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);

    // UITextViewDelegate
    bool textView_shouldChangeTextInRange_replacementText(UITextView* textView, NSRange range,
                                                          const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;
    // KXDataCenterDelegate
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    // SinaWeiboDelegate
    void sinaweiboDidPostStatus(SinaWeibo* engine) override;
    void sinaweibo_postDidFailWithError(SinaWeibo* engine, const ServiceError& error, const Value& userInfo) override;
    void sinaweiboNotAuthorized(SinaWeibo* engine) override;
    void sinaweiboAuthorizationExpired(SinaWeibo* engine) override;
    // TencentConnectionDelegate
    void connection_didReceiveResponse(TencentConnection* connection, long long expectedLength) override;
    void connection_didReceiveData(TencentConnection* connection, const std::string& data) override;
    void connectionDidFinishLoading(TencentConnection* connection) override;
    void connection_didFailWithError(TencentConnection* connection, const ServiceError& error,
                                     const Value& userInfo) override;
    // UIAlertViewDelegate: the not-bound alert's button goes back.
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

    const std::shared_ptr<UIPlaceHolderTextView>& textView() const { return m_textView; }
    const std::shared_ptr<UILabel>& lTip() const { return m_lTip; }
    const std::string& ip() const { return m_ip; }

    // The message of a Sina refusal's error_code, and of a Tencent refusal's errcode with ret 4.
    static std::string sinaErrorMessage(long long errorCode);
    static std::string tencentErrorMessage(long long errcode);

protected:
    // What the twin changes.
    virtual void installSendButton();
    virtual void pushMemberCentre();
    // The feedback request's address field: present with "" here.
    virtual bool sendsIpAddress() const { return true; }
    virtual std::string ipAfterLookup() const { return ""; }
    // A blank feedback is refused with an alert before anything is sent.
    virtual bool emptyTextIsRefused() const { return false; }
    // After a successful post: the alert, then back (to the page under the binding page).
    virtual void leaveAfterPost();
    // The send button is live while there is text and nothing of this screen is on its way.
    void refreshSendButton();
    void setSendEnabled(bool enabled);
    // One send per tap: the feedback (from the tap through the look-up to the portal's answer)
    // and the post, each until its outcome.
    SendingButtons m_sending;
    static constexpr const char* kFeedbackSend = "submitcomments";
    static constexpr const char* kPostSend = "post";

    int m_type = 0;
    std::string m_ip;
    std::string m_content;
    std::string m_nativeImageUrl;
    std::shared_ptr<UIImage> m_image;

private:
    // Nothing on its way and the screen not leaving: a tap on send may send.
    bool isIdle() const { return !m_sending.isSendingAny() && !m_leaving && !m_leavingAfterNotice; }
    // A post's outcome came: the overlay goes and the send button is live again.
    void postEnded();
    void showNotBoundAlert();
    void showAlert(const std::string& title, const std::string& message, const std::string& button);
    void dropLookUp();
    void moveCounter(double dy);

    std::shared_ptr<SinaWeibo> m_engine;
    std::shared_ptr<UIPlaceHolderTextView> m_textView;
    HttpRequestPtr m_request;
    std::shared_ptr<UILabel> m_lTip;
    std::shared_ptr<TencentConnection> m_connection;
    std::string m_responseData;
    bool m_sendFromSV = false;
    bool m_leaving = false;
    // A feedback was stored: the notice's end takes the screen back.
    bool m_leavingAfterNotice = false;

protected:
    std::shared_ptr<UIBarButtonItem> m_sendItem;
    std::shared_ptr<UIControl> m_sendButton;
};
