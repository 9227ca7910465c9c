#pragma once
// The item page of the plain family: a news item, product or demand shown as the strip family's
// item page shows it, with the plain family's differences. A comment bar lies along the bottom
// (its share and favourite callbacks open the share sheet, with WeChat Moments as the red first
// button, and keep a favourite), and the page posts comments from it itself: the public address
// look-up, then "submitcomments". Above the bar, contact rows: the company (products) or the
// contact person (demands), which opens the plain shop page, the phone, and for products the
// site link. The bar's one right button opens the plain comment list. Buy now and add to cart lie
// in the content under the pictures; no attributes are asked for; requests carry neither "ver"
// nor "os"; a saved favourite reads "提交成功".
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HttpRequest.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/PlainFamily.h"
#include "ui/KXGrowingTextView.h"

class UIControl;

class DetailViewController : public DetailViewController_Shop,
                             public PlainFamilyPage,
                             public KXGrowingTextViewDelegate {
public:
    static constexpr double kBarHeight = 40;
    static constexpr int kSiteButtonTag = 303;
    static constexpr int kCommentsItemTag = 311;

    ~DetailViewController() override;
    void initWithType_detail(int type, const Value& detail);

    void setNavigationItem() override;
    void viewDidLoad() override;
    void sendRequest() override { }
    void viewDidUnload() override;
    void back() override;
    void viewCommets(UIButton* sender = nullptr) override;
    void buttonClickedInContactView(UIButton* sender) override;
    void removeKeyboard(UIControl* sender);
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);

    // The comment bar.
    std::optional<bool> kxGrowingTextViewShouldBeginEditing(KXGrowingTextView* view) override;
    void shareButtonDidClickInGrowingTextView(KXGrowingTextView* view) override;
    void favorateButtonDidClickInGrowingTextView(KXGrowingTextView* view) override;
    void kxGrowingTextView_didEndInputWithText(KXGrowingTextView* view, const std::string& text) override;
    // The end of the public address look-up, either way: the comment goes out.
    void requestDidFinish(const HttpRequestPtr& request);
    void requestDidFail(const HttpRequestPtr& request);
    void sendCommentRequest();

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void imageDidLoad(const ImageDidLoadInfo& info) override;

    const std::shared_ptr<KXGrowingTextView>& growingTextView() const { return m_growingTextView; }
    const std::shared_ptr<UIControl>& control() const { return m_control; }
    const HttpRequestPtr& request() const { return m_request; }
    const std::string& ip() const { return m_ip; }
    // The contact rows' buttons (tags 301, 302, 303), as far as the page has them.
    std::vector<std::shared_ptr<UIButton>> contactButtons() const { return m_contactButtons; }

protected:
    void sendToPortal(const PortalRequest& request) override;
    UIColor pagerBackground() const override;
    bool fullSizePlayButton() const override { return true; }
    void buildProduct(bool withAttributes) override;
    void finishNewsContent(double bottomOfText) override;
    std::string favouriteSavedText() const override { return "提交成功"; }
    std::shared_ptr<KXViewController> makeShopPage(const Value& shop) override;
    void favouriteAlreadyKept() override;
    SendingButtons::Button favouriteButtonOnTheWay() override;

private:
    // Builds the contact rows upwards from the bar; answers k, the room they take.
    double addContactRows();
    void finishContent(double runningHeight);

    std::shared_ptr<KXGrowingTextView> m_growingTextView;
    std::shared_ptr<UIControl> m_control;
    std::vector<std::shared_ptr<UIButton>> m_contactButtons;
    HttpRequestPtr m_request;
    std::string m_ip;
};
