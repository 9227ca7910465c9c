#pragma once
// The member centre: one page with three states. State 0 is the log-in form (mobile number and
// password, with the two Weibo binding buttons under it), state 1 the registration form (number,
// password, confirmation), state 2 the member home (portrait, nickname, level, log-out and five
// rows opening the favourites, the orders and the cart).
//
// The More tab pushes it as its member entry and then sees the member home after a log-in; every
// gate that needs a member (screens/pages/MemberGate.h) pushes it with willGoToCenter NO, and a successful
// log-in then pops it at once, back to the asking screen.
//
// The logged-in member (the MemberRecord, the "chklogin" reply's msg) goes to the application
// delegate's `shop` and nowhere else: it is never written to a file, and the reply logger masks
// it. The screen keeps no member data of its own; the password lives only in its text fields.
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "screens/member/ShareViewControllerDelegate.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/KXViewController.h"
#include "ui/SendingButtons.h"

#include <functional>
#include <memory>
#include <string>

class UserViewController_Shop : public KXViewController,
                                public KXViewControllerDelegate,
                                public ShareViewControllerDelegate,
                                public UITextFieldDelegate,
                                public ImageLoadRequester {
public:
    enum State : int { kLogin = 0, kRegister = 1, kMemberHome = 2 };
    // Tags of the controls, as the driver and the tests find them.
    enum Tag : int {
        kTagLogin = 1001,
        kTagLogout = 1002,
        kTagToggle = 1003,
        kTagSina = 1004,
        kTagTencent = 1005,
        kTagAccountField = 10000,
        kTagPasswordField = 10001,  // the two secret fields carry tags only for the driver
        kTagEnsuringField = 10002,
        kTickOffset = 500,  // tick view: button tag + 500
        kCaptionOffset = 1000  // caption under a Weibo button: button tag + 1000
    };
    // The account field takes no change that starts at or after this position.
    static constexpr int kMobileLength = 11;

    // The pages the member home's rows and the Weibo buttons open come with their own screens;
    // they register a maker here. Without one, the row or button pushes nothing.
    // List page: the member's id and the list kind (1 product, 4 shop, 3 news favourites,
    // 5 orders, 6 cart), with the centre as the page's delegate.
    using ListPageMaker = std::function<std::shared_ptr<KXViewController>(long long userId, int favorateType)>;
    static void setListPageMaker(ListPageMaker maker);
    // Weibo binding page: 0 Sina, 1 Tencent; sendable NO; the centre as its delegate.
    using BindingPageMaker = std::function<std::shared_ptr<UIViewController>(
        int sharedType, bool sendable, std::weak_ptr<ShareViewControllerDelegate> delegate)>;
    static void setBindingPageMaker(BindingPageMaker maker);

    ~UserViewController_Shop() override;

    // Creates the portrait queue; willGoToCenter starts YES.
    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;

    int state() const { return m_state; }
    bool willGoToCenter() const { return m_willGoToCenter; }
    void setWillGoToCenter(bool go) { m_willGoToCenter = go; }
    // Set by the product attribute screen before its push; kept, not acted on here.
    bool hasAlipay() const { return m_hasAlipay; }
    void setHasAlipay(bool has) { m_hasAlipay = has; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void back() override;

    // Every button of the page; dispatch by the sender's tag.
    void buttonClicked(UIButton* sender);
    // The three fields give up the keyboard.
    void removeKeyboard_(UIControl* sender);
    void sendLoginRequest();
    virtual void sendRegisterRequest();
    // Tells the More tab's root whether a member is logged in (its member button's look).
    void setMoreButton();

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;
    void hudWasHidden(ProgressHUD* hud) override;

    // UITextFieldDelegate
    bool textFieldShouldReturn(UITextField* textField) override;
    bool textField_shouldChangeCharactersInRange_replacementString(UITextField* textField, NSRange range,
                                                                   const std::string& string) override;
    // A list page or the binding page going back.
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void shareViewControllerWillBePopped(UIViewController* controller) override;
    // ImageLoadRequester: the portrait.
    void imageDidLoad(const ImageDidLoadInfo& info) override;

    // For the tests: the views of the page.
    const std::shared_ptr<UIControl>& travellerView() const { return m_travellerView; }
    const std::shared_ptr<UIScrollView>& userView() const { return m_userView; }
    const std::shared_ptr<UITextField>& tfAccount() const { return m_tfAccount; }
    const std::shared_ptr<UITextField>& tfPassword() const { return m_tfPassword; }
    const std::shared_ptr<UITextField>& tfEnsuringPassword() const { return m_tfEnsuringPassword; }
    const std::shared_ptr<UIImageView>& ivEnsuringPassword() const { return m_ivEnsuringPassword; }
    const std::shared_ptr<UIImageView>& ivPassword() const { return m_ivPassword; }
    const std::shared_ptr<UIButton>& bLogin() const { return m_bLogin; }
    const std::shared_ptr<UIButton>& bRegister() const { return m_bRegister; }
    const std::shared_ptr<UIImageView>& ivHead() const { return m_ivHead; }
    const std::shared_ptr<UILabel>& lName() const { return m_lName; }
    const std::shared_ptr<UILabel>& lLevel() const { return m_lLevel; }
    const std::string& errorMessage() const { return m_errorMessage; }

protected:
    // Where the member home's views sit. The plain family's member centre has its own look.
    struct MemberHomeLook {
        CGPoint portraitOrigin{4, 4};
        // ivHead inside the portrait frame, inset on every side.
        double portraitInset = 0;
        // lName: x = the frame's right edge + nameGap, y nameY; lLevel: y = lName's bottom + levelGap.
        double nameGap = 4, nameY = 4, levelGap = -2.33;
        // Right edge of the log-out button.
        double logoutRight = 315;
        double rowX = 4, rowWidth = 312;
        const char* rowNormal = "更多-按钮2.0@2x";
        const char* rowHighlighted = "更多-按钮-被选中2.0@2x";
        // The first row lies firstRowGap below the frame, each next one rowGap below the last;
        // the content ends firstRowGap below the last row's gap.
        double firstRowGap = 4, rowGap = 3;
        double iconAlpha = 0;
        // Captions start at x 19, or (captionAfterIcon) 10 right of the icon.
        bool captionAfterIcon = false;
    };
    virtual MemberHomeLook memberHomeLook() const { return {}; }
    // The submit and toggle buttons, made with their frames at `top` below the password row;
    // their faces follow the state (setButtonFaces).
    virtual void layOutFormButtons(double top);
    virtual void setButtonFaces(int state);
    // Where bRegister stands in a form state (the Weibo area is already placed).
    virtual void placeRegisterButton(int state);
    // The member changed: logged in (a "chklogin" success) or out.
    virtual void memberChanged(bool loggedIn);
    // The overlay text of a failed request (its RequestUserInfo holds "error" when the request
    // failed on the way, without a reply).
    virtual std::string failureText(const std::string& operate, const Value& userInfo) const;
    // The page a member-home row opens (null: none to open).
    virtual std::shared_ptr<KXViewController> makeListPage(long long userId, int favorateType);
    // Moves a view by dy points.
    static void moveBy(const std::shared_ptr<UIView>& view, double dy);

private:
    void setState(int state);
    void buildMemberHome(double layerHeight);
    void buildForms(double layerHeight);
    // Divider, caption, Weibo buttons, ticks and captions placed under bLogin.
    void placeWeiboArea();
    void setWeiboAreaAlpha(double alpha);
    void submit();
    void openList(int tag);
    void openBindingPage(int sharedType);
    // Alerts of the page: no delegate, one button.
    void showAlert(const std::string& message, const std::string& button);
    void showAlertTitled(const std::string& title, const std::string& message);
    void showStatus(const std::string& text);
    // The More tab's root screen, when the strip has been built.
    std::shared_ptr<UIViewController> moreTabRoot() const;

    // One log-in or registration per tap: the form's buttons are inert from the tap until the
    // log-in's outcome (a registration logs in when it succeeds).
    SendingButtons m_sending;
    static constexpr const char* kMemberSend = "member";
    int m_state = kLogin;
    bool m_willGoToCenter = true;
    bool m_hasAlipay = false;
    std::string m_errorMessage;
    std::unique_ptr<NSOperationQueue> m_operationQueue;

protected:
    std::shared_ptr<UIControl> m_travellerView;
    std::shared_ptr<UIScrollView> m_userView;
    std::shared_ptr<UIImageView> m_ivAccount, m_ivPassword, m_ivEnsuringPassword;
    std::shared_ptr<UILabel> m_lTipAccount, m_lTipPassword, m_lTipEnsuringPassword;
    std::shared_ptr<UITextField> m_tfAccount, m_tfPassword, m_tfEnsuringPassword;
    std::shared_ptr<UIButton> m_bLogin, m_bRegister;
    std::shared_ptr<UIImageView> m_ivLine;
    std::shared_ptr<UILabel> m_l;
    std::shared_ptr<UIImageView> m_ivHead;
    std::shared_ptr<UILabel> m_lName, m_lLevel;
};
