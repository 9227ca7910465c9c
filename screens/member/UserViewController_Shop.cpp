/*
 * Runs one screen with three states: a log-in form, a registration form and the member's home.
 * Both layers are built once in viewDidLoad and stacked in the same area; setState then fades,
 * moves and relabels the existing views instead of building new ones. Taps arrive in buttonClicked
 * by tag, submit checks the fields and sends a request, and the data centre's reply comes back to
 * store the member record in the application delegate, report the change and switch state.
 * Subclasses vary the look and the reporting through virtual methods, which are called in a fixed
 * order because later placements read earlier frames.
 */
#include "screens/member/UserViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/SplashView.h"
#include "data/MobileNumber.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/Text.h"
#include "platform/services/SinaWeibo.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/member/MoreViewController_Shop.h"
#include "ui/ImageButton.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

#include <array>
#include <string_view>

namespace {

constexpr const char* kUserShopClassName = "UserViewController_Shop";

// One maker is shared by all instances and starts out empty. Keeping it in a function-local static
// lets it be set before this page exists and whatever the initialisation order.
UserViewController_Shop::ListPageMaker& listPageMaker()
{
    static UserViewController_Shop::ListPageMaker maker;
    return maker;
}

UserViewController_Shop::BindingPageMaker& bindingPageMaker()
{
    static UserViewController_Shop::BindingPageMaker maker;
    return maker;
}

bool isBlank(const std::string& text) { return NSObjectAdditions::isEmpty(Value(text)); }

// A string is returned as it is, and a value of another type as its description, so the labels can
// show fields that the server does not send as text.
std::string userText(const char* key, const Value& record)
{
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, record);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// The view takes the size of its picture, so frames measured from it later, such as row heights
// and the portrait border, follow the artwork rather than fixed numbers.
std::shared_ptr<UIImageView> imageViewAt(const std::shared_ptr<UIImage>& image, CGPoint origin)
{
    auto view = alloc<UIImageView>();
    view->initWithImage(image);
    const CGSize size = pictureSize(image);
    view->setFrame(CGRectMake(origin.x, origin.y, size.width, size.height));
    return view;
}

// The clear background lets the row pictures show through behind the text.
std::shared_ptr<UILabel> labelAt(CGRect frame, const std::string& text, double fontSize)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setText(text);
    return label;
}

constexpr const char* kDefaultHead = "会员-头像默认底图@2x";
constexpr const char* kTick = "会员-勾@2x";

}  // namespace

void UserViewController_Shop::setListPageMaker(ListPageMaker maker) { listPageMaker() = std::move(maker); }
void UserViewController_Shop::setBindingPageMaker(BindingPageMaker maker) { bindingPageMaker() = std::move(maker); }

UserViewController_Shop::~UserViewController_Shop()
{
    // Image operations are handed this page as the object to report to, so they are cancelled
    // before it goes. The queue is null when the page was never initialised.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void UserViewController_Shop::initWithNibName_bundle(const std::string& nibName,
                                                     const std::shared_ptr<NSBundle>& bundle)
{
    KXViewController::initWithNibName_bundle(nibName, bundle);
    // The queue has to exist before the member home is shown, because setState adds the portrait
    // operation to it without a null test.
    m_operationQueue = std::make_unique<NSOperationQueue>();
    m_willGoToCenter = true;
    // The start state matches the arrangement that buildForms produces. A first setState(kLogin)
    // therefore returns at once and has nothing to move.
    m_state = kLogin;
}

// ---- layout ---------------------------------------------------------------------------------

void UserViewController_Shop::setNavigationItem()
{
    // The titles are indexed by m_state, so their order has to follow the numeric order of the
    // states. A new state needs a title here, and m_state must be set before this method runs.
    static constexpr const char* kTitles[] = {"登 录", "注册新用户", "会员中心"};
    setTitle(localized(kTitles[m_state]));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<UserViewController_Shop>(), &UserViewController_Shop::back));
}

void UserViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    // A progress overlay left on the view from an earlier load goes.
    ProgressHUD::hideHUDForView_animated(view(), false);
    const double layerHeight = view()->frame().size.height - 44;
    // The home is added first and stays transparent, so the forms lie above it until setState
    // brings the right layer forward. Both get the same height.
    buildMemberHome(layerHeight);
    buildForms(layerHeight);
}

void UserViewController_Shop::buildMemberHome(double layerHeight)
{
    auto self = selfAs<UserViewController_Shop>();
    m_userView = alloc<UIScrollView>();
    m_userView->initWithFrame(CGRectMake(0, 0, 320, layerHeight));
    m_userView->setBackgroundColor(UIColor::clearColor());
    m_userView->setAlwaysBounceVertical(true);
    m_userView->setAlpha(0);
    view()->addSubview(m_userView);

    // The numbers that differ between the families of screens come from this virtual call, so a
    // subclass changes the look without repeating the building code.
    const MemberHomeLook look = memberHomeLook();
    auto frame = imageViewAt(themedImageNamed("会员-头像外框@2x"), look.portraitOrigin);
    const CGRect headFrame = frame->frame();
    m_ivHead = alloc<UIImageView>();
    // The inset shrinks the portrait on all four sides. With an inset of 6, a border at (20, 20)
    // gives a portrait at (26, 26) that is 12 points narrower and lower than the border.
    m_ivHead->initWithFrame(CGRectInset(headFrame, look.portraitInset, look.portraitInset));
    m_ivHead->setImage(themedImageNamed(kDefaultHead));
    m_userView->addSubview(m_ivHead);
    // The border goes in after the portrait so that it is drawn over the portrait's edges.
    m_userView->addSubview(frame);

    const double textX = CGRectGetMaxX(headFrame) + look.nameGap;
    m_lName = labelAt(CGRectMake(textX, look.nameY, 145, 37), "", 17);
    m_userView->addSubview(m_lName);
    m_lLevel = labelAt(CGRectMake(textX, CGRectGetMaxY(m_lName->frame()) + look.levelGap, 145, 16), "", 15);
    m_lLevel->setTextColor(UIColor::darkGrayColor());
    m_userView->addSubview(m_lLevel);

    auto logoutImage = themedImageNamed("会员-注销按钮@2x");
    const CGSize logoutSize = pictureSize(logoutImage);
    // The look gives the right edge, so the button's width is taken off to get its left one. With
    // a right edge of 307 and a picture 60 wide, x is 247.
    auto logout = imageButton(logoutImage, themedImageNamed("会员-注销按钮-被选中@2x"),
                              CGPointMake(look.logoutRight - logoutSize.width, 40));
    logout->setTag(kTagLogout);
    logout->addTarget_action_forControlEvents(self, &UserViewController_Shop::buttonClicked,
                                              UIControlEventTouchUpInside);
    m_userView->addSubview(logout);

    static constexpr const char* kCaptions[] = {"产品收藏", "商铺收藏", "资讯收藏", "我的订单", "购物车"};
    auto rowImage = themedImageNamed(look.rowNormal);
    const double rowHeight = pictureSize(rowImage).height;
    auto icon = themedImageNamed("会员-图标@2x");
    const CGSize iconSize = pictureSize(icon);
    auto arrow = UIImage::imageNamed("推荐商铺-右箭头");
    const CGSize arrowSize = pictureSize(arrow);
    // With the icon shown, the caption starts 10 points after it: an icon 20 wide puts it at 40.
    // Otherwise it starts at a fixed 19, so the icon does not push it aside.
    const double captionX = look.captionAfterIcon ? 10 + iconSize.width + 10 : 19;
    double y = CGRectGetMaxY(headFrame) + look.firstRowGap;
    for (int tag = 0; tag < 5; ++tag) {
        auto row = UIButton::buttonWithType(UIButtonType::Custom);
        row->setFrame(CGRectMake(look.rowX, y, look.rowWidth, rowHeight));
        // The loop index doubles as the row's tag, and buttonClicked passes tags 0 to 4 on to
        // openList. Captions here and list kinds there must therefore stay in the same order.
        row->setTag(tag);
        row->setBackgroundImage_forState(rowImage, UIControlStateNormal);
        row->setBackgroundImage_forState(themedImageNamed(look.rowHighlighted), UIControlStateHighlighted);
        row->addTarget_action_forControlEvents(self, &UserViewController_Shop::buttonClicked,
                                               UIControlEventTouchUpInside);
        auto ivIcon = imageViewAt(icon, CGPointMake(10, (rowHeight - iconSize.height) / 2));
        ivIcon->setAlpha(look.iconAlpha);
        row->addSubview(ivIcon);
        row->addSubview(labelAt(CGRectMake(captionX, (rowHeight - iconSize.height) / 2, 220, iconSize.height),
                                localized(kCaptions[tag]), 17));
        // The arrow is centred 24 points in from the row's right end whatever its width; in a
        // 300-point row its centre is at 276.
        row->addSubview(imageViewAt(
            arrow, CGPointMake(look.rowWidth - 24 - arrowSize.width / 2, (rowHeight - arrowSize.height) / 2)));
        m_userView->addSubview(row);
        y += rowHeight + look.rowGap;
    }
    // The sum runs past the last row by one first-row gap plus one row gap. With gaps of 20 and
    // 15, that leaves 35 points of space under the cart row when scrolled to the end.
    m_userView->setContentSize(
        CGSizeMake(320, CGRectGetMaxY(headFrame) + 2 * look.firstRowGap + 5 * (rowHeight + look.rowGap)));
}

void UserViewController_Shop::buildForms(double layerHeight)
{
    auto self = selfAs<UserViewController_Shop>();
    m_travellerView = alloc<UIControl>();
    m_travellerView->initWithFrame(CGRectMake(0, 0, 320, layerHeight));
    m_travellerView->setBackgroundColor(UIColor::clearColor());
    // The layer is a control rather than a bare view so that a touch on its empty area can put the
    // keyboard away.
    m_travellerView->addTarget_action_forControlEvents(self, &UserViewController_Shop::removeKeyboard_,
                                                       UIControlEventTouchDown);
    view()->addSubview(m_travellerView);

    m_ivAccount = imageViewAt(themedImageNamed("会员-注册输入框-上@2x"), CGPointMake(10, 20));
    const CGRect row = m_ivAccount->frame();
    const double rowHeight = row.size.height;
    // The caption takes its height and position from the row it is given, so it must be made after
    // that row has its frame. Right alignment makes the three captions end at the same x, where
    // the fields begin.
    auto caption = [&](const std::shared_ptr<UIImageView>& rowView, const char* text) {
        const CGRect f = rowView->frame();
        auto label = labelAt(CGRectMake(f.origin.x + 10, f.origin.y, 85, f.size.height), localized(text), 17);
        label->setTextAlignment(NSTextAlignment::Right);
        return label;
    };
    // Every field reports to this page, which supplies the Return key handling and the length
    // limit. back() takes the delegate away again.
    auto field = [&](CGRect frame, UIKeyboardType keyboard, bool secure, const char* placeholder) {
        auto tf = alloc<UITextField>();
        tf->initWithFrame(frame);
        tf->setKeyboardType(keyboard);
        tf->setSecureTextEntry(secure);
        tf->setPlaceholder(localized(placeholder));
        tf->setAutocapitalizationType(UITextAutocapitalizationType::None);
        tf->setAutocorrectionType(UITextAutocorrectionType::No);
        tf->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
        return tf;
    };

    m_lTipAccount = caption(m_ivAccount, "账       号：");
    const double fieldX = CGRectGetMaxX(m_lTipAccount->frame());
    // The field fills what the caption leaves, ending 10 points before the row's right edge. A
    // 45-point row gives a field 30 high, with 10 above it and 5 below.
    const CGRect accountField =
        CGRectMake(fieldX, row.origin.y + 10, CGRectGetMaxX(row) - 10 - fieldX, rowHeight - 10 - 5);
    m_tfAccount = field(accountField, UIKeyboardType::NumberPad, false, "输入您的手机号码");
    m_tfAccount->setTag(kTagAccountField);

    // The confirmation row lies under the password row until the registration form moves it down.
    const CGPoint lower = CGPointMake(row.origin.x, CGRectGetMaxY(row));
    const CGRect secretField =
        CGRectMake(accountField.origin.x, accountField.origin.y + rowHeight, row.size.width, row.size.height);
    // The confirmation views share the frames of the password views and are added before them, so
    // the password field is the one on top while the two rows coincide.
    m_ivEnsuringPassword = imageViewAt(themedImageNamed("会员-注册输入框-下@2x"), lower);
    m_lTipEnsuringPassword = caption(m_ivEnsuringPassword, "确认密码：");
    m_tfEnsuringPassword = field(secretField, UIKeyboardType::ASCIICapable, true, "6-20个字母或数字");
    m_ivPassword = imageViewAt(themedImageNamed("会员-注册输入框-下@2x"), lower);
    m_lTipPassword = caption(m_ivPassword, "密       码：");
    m_tfPassword = field(secretField, UIKeyboardType::ASCIICapable, true, "6-20个字母或数字");
    m_tfPassword->setTag(kTagPasswordField);
    m_tfEnsuringPassword->setTag(kTagEnsuringField);
    m_ivEnsuringPassword->setAlpha(0);
    m_lTipEnsuringPassword->setAlpha(0);
    m_tfEnsuringPassword->setAlpha(0);
    // Transparent and disabled together: the field cannot take input until the registration form
    // enables it.
    m_tfEnsuringPassword->setEnabled(false);
    for (const std::shared_ptr<UIView>& v : std::initializer_list<std::shared_ptr<UIView>>{
             m_ivAccount, m_lTipAccount, m_tfAccount, m_ivEnsuringPassword, m_lTipEnsuringPassword,
             m_tfEnsuringPassword, m_ivPassword, m_lTipPassword, m_tfPassword})
        m_travellerView->addSubview(v);

    // This virtual call must come before setButtonFaces, placeWeiboArea and placeRegisterButton,
    // since it creates the two buttons that they change or measure.
    layOutFormButtons(CGRectGetMaxY(m_ivPassword->frame()) + 10);
    setButtonFaces(kLogin);

    // The line, its label and the Weibo buttons get provisional origins here. Only their sizes
    // matter until placeWeiboArea computes the positions.
    m_ivLine = imageViewAt(themedImageNamed("会员-线@2x"), CGPointMake(0, 0));
    m_travellerView->addSubview(m_ivLine);
    m_l = labelAt(CGRectMake(0, 0, 320, 20), localized("微博共享"), 14);
    m_l->setTextAlignment(NSTextAlignment::Center);
    m_travellerView->addSubview(m_l);
    static constexpr const char* kWeiboImages[] = {"会员-新浪微博@2x", "会员-腾讯微博@2x"};
    static constexpr const char* kWeiboCaptions[] = {"新浪微博", "腾讯微博"};
    // Both buttons take the size of the first picture, which keeps the pair symmetrical.
    const CGSize weiboSize = pictureSize(themedImageNamed(kWeiboImages[0]));
    for (int i = 0; i < 2; ++i) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(CGRectMake(0, 0, weiboSize.width, weiboSize.height));
        // The tags are computed by adding the index, so kTagTencent has to be kTagSina + 1. The
        // tick and caption offsets must lead to tags that no other view in this layer uses, since
        // viewWithTag finds the views again.
        b->setTag(kTagSina + i);
        b->setBackgroundImage_forState(themedImageNamed(kWeiboImages[i]), UIControlStateNormal);
        b->layer().setCornerRadius(5);
        b->addTarget_action_forControlEvents(self, &UserViewController_Shop::buttonClicked,
                                             UIControlEventTouchUpInside);
        m_travellerView->addSubview(b);
        // The tick rides on its button, centred 5 points in from the top-right corner.
        auto tick = imageViewAt(themedImageNamed(kTick), CGPointMake(0, 0));
        tick->setTag(kTagSina + i + kTickOffset);
        tick->setCenter(CGPointMake(weiboSize.width - 5, 5));
        b->addSubview(tick);
        auto label = labelAt(CGRectMake(0, 0, weiboSize.width, 30), localized(kWeiboCaptions[i]), 14);
        label->setTag(kTagSina + i + kCaptionOffset);
        label->setTextAlignment(NSTextAlignment::Center);
        // The caption is a sibling of the button, not its child, so moving or fading the button
        // does not carry it along.
        m_travellerView->addSubview(label);
    }
    // The order matters: the area is placed under the log-in button, and an override of
    // placeRegisterButton may measure from the area.
    placeWeiboArea();
    placeRegisterButton(kLogin);
}

// Two 145-point buttons share the 320-point width: the first covers 10 to 155 and the second 165
// to 310, with a 10-point gap between them. Both send their taps to buttonClicked, which tells
// them apart by tag.
void UserViewController_Shop::layOutFormButtons(double top)
{
    auto self = selfAs<UserViewController_Shop>();
    const double buttonHeight = pictureSize(themedImageNamed("会员-登录按钮@2x")).height;
    auto makeButton = [&](double x, int tag) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(CGRectMake(x, top, 145, buttonHeight));
        b->setTag(tag);
        b->addTarget_action_forControlEvents(self, &UserViewController_Shop::buttonClicked,
                                             UIControlEventTouchUpInside);
        m_travellerView->addSubview(b);
        return b;
    };
    m_bRegister = makeButton(10, kTagToggle);
    m_bLogin = makeButton(165, kTagLogin);
}

// The state is ignored, but the call is still needed after each change of form: only the log-in
// button moves with the confirmation row, and this brings the register button level with it again.
void UserViewController_Shop::placeRegisterButton(int)
{
    // Level with bLogin in both forms.
    CGRect f = m_bRegister->frame();
    f.origin.y = m_bLogin->frame().origin.y;
    m_bRegister->setFrame(f);
}

// The shift is relative, so calling it twice moves the view twice. setState guards against that by
// comparing row positions first.
void UserViewController_Shop::moveBy(const std::shared_ptr<UIView>& v, double dy)
{
    CGRect f = v->frame();
    f.origin.y += dy;
    v->setFrame(f);
}

// Everything is derived downwards from the current frame of the log-in button, so this must run
// after that button has moved. Calling it again without a move changes nothing.
void UserViewController_Shop::placeWeiboArea()
{
    const CGRect login = m_bLogin->frame();
    const CGSize lineSize = m_ivLine->frame().size;
    m_ivLine->setFrame(
        CGRectMake((320 - lineSize.width) / 2, CGRectGetMaxY(login) + 20, lineSize.width, lineSize.height));
    m_l->setFrame(CGRectMake(0, CGRectGetMidY(m_ivLine->frame()) - 10, 320, 20));
    auto sina = m_travellerView->viewWithTag(kTagSina);
    auto tencent = m_travellerView->viewWithTag(kTagTencent);
    const CGSize size = sina->frame().size;
    // The pair and its 50-point gap are centred as one block. Buttons 100 wide make a block of
    // 250, so the first starts at 35 and the second at 185, leaving 35 on the right as well.
    const double left = (320 - (2 * size.width + 50)) / 2;
    const double top = CGRectGetMaxY(m_ivLine->frame()) + 20;
    sina->setFrame(CGRectMake(left, top, size.width, size.height));
    tencent->setFrame(CGRectMake(left + size.width + 50, top, size.width, size.height));
    for (const auto& b : {sina, tencent}) {
        const CGRect f = b->frame();
        m_travellerView->viewWithTag(b->tag() + kCaptionOffset)
            ->setFrame(CGRectMake(f.origin.x, CGRectGetMaxY(f), f.size.width, 30));
    }
}

void UserViewController_Shop::setWeiboAreaAlpha(double alpha)
{
    m_ivLine->setAlpha(alpha);
    m_l->setAlpha(alpha);
    for (int tag : {kTagSina, kTagTencent}) {
        auto b = m_travellerView->viewWithTag(tag);
        b->setAlpha(alpha);
        // Interaction is switched along with visibility, so that the hidden Weibo buttons cannot
        // open a binding page from the registration form. The ticks need no handling because they
        // fade with their buttons.
        b->setUserInteractionEnabled(alpha > 0);
        m_travellerView->viewWithTag(tag + kCaptionOffset)->setAlpha(alpha);
    }
}

void UserViewController_Shop::setButtonFaces(int state)
{
    // Bundle pictures named with ".png" (the "_" in them is no cache name).
    const bool login = state == kLogin;
    m_bLogin->setBackgroundImage_forState(UIImage::imageNamed(login ? "登陆2.0@2x.png" : "完成2.0@2x.png"),
                                          UIControlStateNormal);
    m_bLogin->setBackgroundImage_forState(UIImage::imageNamed(login ? "登陆_选中2.0@2x.png" : "完成_选中2.0@2x.png"),
                                          UIControlStateHighlighted);
    m_bRegister->setBackgroundImage_forState(UIImage::imageNamed(login ? "快速注册2.0@2x.png" : "我有账号2.0@2x.png"),
                                             UIControlStateNormal);
    m_bRegister->setBackgroundImage_forState(
        UIImage::imageNamed(login ? "快速注册_选中2.0@2x.png" : "我有账号_选中2.0@2x.png"), UIControlStateHighlighted);
}

// ---- appearance -------------------------------------------------------------------------------

void UserViewController_Shop::viewWillAppear(bool animated)
{
    KXViewController::viewWillAppear(animated);
    auto app = AppDelegate::shared();
    // Either id being non-zero counts as logged in. The record in the delegate decides, so a
    // log-in made on another screen shows up here when this page appears.
    const bool loggedIn = app && (app->shopId() != 0 || app->userId() != 0);
    // A visitor who left the registration form open finds the log-in form on return, since the
    // choice here is between two states only.
    setState(loggedIn ? kMemberHome : kLogin);
    // Called directly, with its unused argument null, to refresh the Weibo ticks and the bottom
    // bar setting each time the page appears.
    shareViewControllerWillBePopped(nullptr);
}

void UserViewController_Shop::viewDidUnload()
{
    KXViewController::viewDidUnload();
    // Besides freeing the views, this makes m_travellerView null, which setState and
    // shareViewControllerWillBePopped test before they touch the layout.
    m_travellerView.reset();
    m_userView.reset();
    m_ivAccount.reset();
    m_ivPassword.reset();
    m_ivEnsuringPassword.reset();
    m_lTipAccount.reset();
    m_lTipPassword.reset();
    m_lTipEnsuringPassword.reset();
    m_tfAccount.reset();
    m_tfPassword.reset();
    m_tfEnsuringPassword.reset();
    m_bLogin.reset();
    m_bRegister.reset();
    m_ivLine.reset();
    m_l.reset();
    m_ivHead.reset();
    m_lName.reset();
    m_lLevel.reset();
}

void UserViewController_Shop::back()
{
    // Popping may drop the last outside reference to this page, so a local one keeps it alive
    // until the method returns.
    auto keep = selfAs<UserViewController_Shop>();
    // Pending portrait loads and the text fields both point back at this page, so they are cut off
    // before it leaves the stack.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
    for (const auto& tf : {m_tfAccount, m_tfPassword, m_tfEnsuringPassword})
        if (tf)
            tf->setDelegate({});
    KXViewController::back();
}

// ---- states -------------------------------------------------------------------------------------

void UserViewController_Shop::setState(int state)
{
    // Repeating the current state is a no-op, so neither the animation nor the portrait request
    // runs again.
    if (state == m_state)
        return;
    // The state is stored before the title is set because setNavigationItem reads it. Without
    // loaded views, the state and title are all that change.
    m_state = state;
    removeKeyboard_(nullptr);
    setNavigationItem();
    if (!m_travellerView)
        return;

    const bool home = state == kMemberHome;
    m_travellerView->setAlpha(home ? 0 : 1);
    m_userView->setAlpha(home ? 1 : 0);
    view()->bringSubviewToFront(home ? std::static_pointer_cast<UIView>(m_userView)
                                     : std::static_pointer_cast<UIView>(m_travellerView));
    // Bringing a layer forward would cover a progress overlay that is showing, so the overlay is
    // raised again after it.
    if (loadingView())
        view()->bringSubviewToFront(loadingView());

    const double rowHeight = m_ivAccount->frame().size.height;
    // The log-in button travels with the confirmation row, keeping its distance below the last
    // visible row. The Weibo area is left out because placeWeiboArea recomputes it from the
    // button.
    auto moveConfirmationRowAndLogin = [&](double dy) {
        for (const std::shared_ptr<UIView>& v : std::initializer_list<std::shared_ptr<UIView>>{
                 m_ivEnsuringPassword, m_lTipEnsuringPassword, m_tfEnsuringPassword, m_bLogin})
            moveBy(v, dy);
    };

    if (state == kLogin) {
        // Frame and alpha changes made up to commitAnimations are animated together, so the row
        // slides while it fades.
        UIView::beginAnimations_context("", nullptr);
        UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
        // The password row is the last one again and takes the bottom picture; in the registration
        // form it sits between two rows and takes the middle one. The test that follows looks at
        // positions, not at the former state: with 45-point rows at 65 and 110 it moves up by 45,
        // and with both at 65 nothing moves. This matters after the member home, which leaves the
        // rows as the last form had them.
        m_ivPassword->setImage(themedImageNamed("会员-注册输入框-下@2x"));
        // In the log-in form the confirmation row lies on the password row.
        if (m_ivEnsuringPassword->frame().origin.y != m_ivPassword->frame().origin.y)
            moveConfirmationRowAndLogin(-rowHeight);
        setButtonFaces(kLogin);
        m_tfEnsuringPassword->setEnabled(false);
        m_ivEnsuringPassword->setAlpha(0);
        m_lTipEnsuringPassword->setAlpha(0);
        m_tfEnsuringPassword->setAlpha(0);
        setWeiboAreaAlpha(1);
        placeWeiboArea();
        placeRegisterButton(kLogin);
        UIView::commitAnimations();
    } else if (state == kRegister) {
        UIView::beginAnimations_context("", nullptr);
        UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
        m_tfPassword->setPlaceholder(localized("6-20个字母或数字"));
        m_ivPassword->setImage(themedImageNamed("会员-注册输入框-中@2x"));
        m_tfEnsuringPassword->setEnabled(true);
        m_ivEnsuringPassword->setAlpha(1);
        m_lTipEnsuringPassword->setAlpha(1);
        m_tfEnsuringPassword->setAlpha(1);
        // The mirror of the log-in case: the row moves down by one height only if it still lies on
        // the password row, so the form cannot grow by a second step.
        if (m_ivEnsuringPassword->frame().origin.y == m_ivPassword->frame().origin.y)
            moveConfirmationRowAndLogin(rowHeight);
        setButtonFaces(kRegister);
        setWeiboAreaAlpha(0);
        // The area is hidden in this form but still placed, so its frames stay in step with the
        // log-in button.
        placeWeiboArea();
        placeRegisterButton(kRegister);
        UIView::commitAnimations();
    } else {
        // The default portrait goes up first and remains if there is no address or the load brings
        // no image. It also replaces the picture of a member shown earlier.
        m_ivHead->setImage(themedImageNamed(kDefaultHead));
        auto app = AppDelegate::shared();
        const Value member = app ? app->shop() : Value();
        const std::string portrait = userText("portraitImageUrl", member);
        if (!portrait.empty()) {
            auto operation = std::make_shared<KXImageLoadingOperation>();
            // The load runs on the queue and its result arrives in imageDidLoad.
            operation->initWithObject_imageUrl_tag(selfAs<UserViewController_Shop>(), portrait, 0);
            m_operationQueue->addOperation(operation);
        }
        m_lName->setText(userText("nickname", member));
        m_lLevel->setText(userText("levelname", member));
    }
}

// ---- taps ----------------------------------------------------------------------------------------

void UserViewController_Shop::removeKeyboard_(UIControl*)
{
    // The fields may be missing, because setState calls this before it checks whether the views
    // are loaded.
    for (const auto& tf : {m_tfAccount, m_tfPassword, m_tfEnsuringPassword})
        if (tf)
            tf->resignFirstResponder();
}

void UserViewController_Shop::buttonClicked(UIButton* sender)
{
    if (!sender)
        return;
    removeKeyboard_(nullptr);
    const int tag = sender->tag();
    switch (tag) {
    case kTagLogin: submit(); break;
    case kTagLogout: {
        // The layer switches back before the labels and fields are emptied, then the stored record
        // is replaced. memberChanged comes last because setMoreButton reads the delegate instead
        // of the argument, and would otherwise see the old member.
        setState(kLogin);
        m_lName->setText("");
        m_lLevel->setText("");
        m_tfAccount->setText("");
        m_tfPassword->setText("");
        m_ivHead->setImage(themedImageNamed(kDefaultHead));
        if (auto app = AppDelegate::shared())
            app->setShop(Value());
        memberChanged(false);
        break;
    }
    case kTagToggle: setState(m_state == kLogin ? kRegister : kLogin); break;
    case kTagSina:
    case kTagTencent: openBindingPage(tag - kTagSina); break;
    default:
        // Row buttons carry their index as tag, so the named tags above must lie outside 0 to 4.
        // The range test also keeps openList within its table.
        if (tag >= 0 && tag <= 4)
            openList(tag);
        break;
    }
}

// A sharedType of 0 means Sina and another value Tencent, matching tag - kTagSina in
// buttonClicked. An account already logged in gets an alert instead of a page.
void UserViewController_Shop::openBindingPage(int sharedType)
{
    auto app = AppDelegate::shared();
    if (sharedType == 0) {
        logging::debug("我要登录新浪微博！");
        if (app && app->engine() && app->engine()->isLoggedIn()) {
            showAlertTitled("提示", "您目前正处于新浪微博登录状态。");
            return;
        }
    } else {
        logging::debug("我要登录腾讯微博！");
        if (app && app->tencentIsLogIn()) {
            showAlertTitled("提示", "您目前正处于腾讯微博登录状态。");
            return;
        }
    }
    if (!bindingPageMaker())
        return;
    auto page = bindingPageMaker()(
        sharedType, false, std::static_pointer_cast<ShareViewControllerDelegate>(selfAs<UserViewController_Shop>()));
    if (!page)
        return;
    // Set after the checks, so the flag stays untouched when no page opens.
    // shareViewControllerWillBePopped puts it back according to m_willGoToCenter.
    setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void UserViewController_Shop::openList(int tag)
{
    // Rows in order: product, shop and news favourites, orders, cart.
    static constexpr int kListKinds[] = {1, 4, 3, 5, 6};
    auto app = AppDelegate::shared();
    // The tag picks the list kind by position: tag 1, the shop favourites, gives 4. Without a
    // delegate the user id passed is 0.
    auto page = makeListPage(app ? app->userId() : 0, kListKinds[tag]);
    if (!page)
        return;
    // As the list's delegate, this page gets kxViewControllerWillBePopped, which undoes the bottom
    // bar setting made on the next line.
    page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(selfAs<UserViewController_Shop>()));
    setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

// Null means that no list can be opened, and openList then leaves the navigation stack alone.
// Subclasses override this to supply their own pages.
std::shared_ptr<KXViewController> UserViewController_Shop::makeListPage(long long userId, int favorateType)
{
    return listPageMaker() ? listPageMaker()(userId, favorateType) : nullptr;
}

// The checks run from shared to specific and stop at the first failure, so the user sees one alert
// at a time. The phone number and confirmation tests come after the log-in branch and apply to
// registration alone.
void UserViewController_Shop::submit()
{
    if (isBlank(m_tfAccount->text())) {
        showAlert("用户名不能为空", "我知道了");
        return;
    }
    if (isBlank(m_tfPassword->text())) {
        showAlert("密码不能为空", "我知道了");
        return;
    }
    if (m_state == kLogin) {
        // A request goes out only if begin accepts it. Both kinds use kMemberSend, so one key
        // covers log-in and registration, and the reply handlers release it with end.
        if (m_sending.begin(kMemberSend, {m_bLogin, m_bRegister}))
            sendLoginRequest();
        return;
    }
    if (m_state != kRegister)
        return;
    if (!mobile_number::isMobileNumber(m_tfAccount->text())) {
        showAlert("请用手机号码注册", "好的");
        return;
    }
    if (m_tfEnsuringPassword->text().empty() || m_tfEnsuringPassword->text() != m_tfPassword->text()) {
        showAlert("确认密码与密码不一致", "我知道了");
        return;
    }
    if (m_sending.begin(kMemberSend, {m_bLogin, m_bRegister}))
        sendRegisterRequest();
}

// Takes untranslated texts and localises them itself, unlike showStatus, which expects text that
// is already localised. With no delegate and a single button, the answer is not reported back.
void UserViewController_Shop::showAlert(const std::string& message, const std::string& button)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized(message), {},
                                                                              localized(button), {});
    alert->show();
}

void UserViewController_Shop::showAlertTitled(const std::string& title, const std::string& message)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(localized(title), localized(message), {},
                                                                              localized("我知道了"), {});
    alert->show();
}

void UserViewController_Shop::showStatus(const std::string& text)
{
    showLoadingViewWithCenter_text_detailText(CGPointZero, text, "");
}

// ---- requests and replies --------------------------------------------------------------------------

void UserViewController_Shop::sendLoginRequest()
{
    showStatus(localized("正在登录..."));
    // The fields are read at the moment of sending. After a registration this method runs again
    // without a tap, so the account and password must still be in the form by then.
    PortalOperations::send(*dataCenter(), PortalOperations::chklogin(m_tfAccount->text(), m_tfPassword->text()));
}

void UserViewController_Shop::sendRegisterRequest()
{
    showStatus(localized("正在提交..."));
    PortalOperations::send(*dataCenter(), PortalOperations::registerMember(m_tfAccount->text(), m_tfPassword->text()));
}

void UserViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                      const std::string& dataString,
                                                                                      const Value& userInfo)
{
    // The base handler is not called: the overlay stays up and takes the next text.
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kUserShopClassName);
    if (!reply.succeeded()) {
        // The reason is kept in a member because the failure handler receives only userInfo.
        // failureText picks it up from there.
        m_errorMessage = reply.msg.is_string() ? reply.msg.get<std::string>() : value::description(reply.msg);
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    auto app = AppDelegate::shared();
    if (reply.operate == "chklogin") {
        // The buttons are released on the log-in reply. The registration branch has no such call
        // because its request is followed at once by a log-in under the same key.
        m_sending.end(kMemberSend);
        if (app)
            app->setShop(reply.decodedMsg());
        showStatus(localized("登录成功"));
        hideLoadingViewAutomaticallyAfterDelay(2);
        // The record is stored above before this call, since the base version works out the log-in
        // state from the delegate.
        memberChanged(true);
        // With the flag set, the page stays and turns into the member home; without it, the page
        // was opened for the log-in alone and closes.
        if (m_willGoToCenter) {
            setState(kMemberHome);
        } else {
            // Going back cancels the scheduled hide, so "登录成功" leaves with the page.
            back();
            if (loadingView())
                loadingView()->setDelegate(
                    std::static_pointer_cast<ProgressHUDDelegate>(selfAs<UserViewController_Shop>()));
        }
    } else if (reply.operate == "register") {
        if (app)
            app->setShop(reply.decodedMsg());
        showStatus(localized("注册成功"));
        hideLoadingViewAutomaticallyAfterDelay(2);
        // A new member is logged in with the details just typed. The switch to the member home and
        // the memberChanged call come with that second reply, not here.
        sendLoginRequest();
    }
}

void UserViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    // Refused or failed, the log-in or registration can be tried again.
    m_sending.end(kMemberSend);
    const Value operate = NSObjectAdditions::objectForKey_inDictionary("operate", userInfo);
    // An operate value that is missing or not a string becomes an empty name, which failureText
    // treats like a registration.
    showNotice(failureText(operate.is_string() ? operate.get<std::string>() : "", userInfo));
}

std::string UserViewController_Shop::failureText(const std::string& operate, const Value& userInfo) const
{
    if (operate == "chklogin")
        return localized("登录失败,请重新登陆。");
    // A refusal shows the portal's reason; a request that failed on the way shows what the network
    // said, never the reason of an older refusal. Without either the page still says it failed,
    // rather than leaving the overlay's default "正在加载...".
    const Value error = NSObjectAdditions::objectForKey_inDictionary("error", userInfo);
    // The presence of the key decides, not its type. An "error" holding a number gives an empty
    // reason and so the general text, while a userInfo without the key falls back to
    // m_errorMessage.
    const bool onTheWay = userInfo.is_object() && userInfo.contains("error");
    const std::string reason = onTheWay ? (error.is_string() ? error.get<std::string>() : "") : m_errorMessage;
    return text::trim(reason).empty() ? localized("注册失败，请重新试。") : reason;
}

void UserViewController_Shop::hudWasHidden(ProgressHUD* hud)
{
    // The overlay lets go of this page first, so it does not report here a second time.
    if (hud)
        hud->setDelegate({});
    // Only a page still on top of its stack goes back: it is popped exactly once.
    auto nav = navigationController();
    if (nav && nav->topViewController().get() == this)
        back();
}

// ---- the More tab ----------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UserViewController_Shop::moreTabRoot() const
{
    auto app = AppDelegate::shared();
    if (!app || !app->splashMenu())
        return nullptr;
    const auto& controllers = app->splashMenu()->controllers();
    // The sixth controller is the More tab, so at least six are needed for index 5. With five, or
    // with an empty stack in that place, the result is null and no button is updated.
    if (controllers.size() < 6 || !controllers[5] || controllers[5]->viewControllers().empty())
        return nullptr;
    return controllers[5]->viewControllers().front();
}

// The argument is ignored; setMoreButton looks up the state itself, which is why callers change
// the stored record first.
void UserViewController_Shop::memberChanged(bool) { setMoreButton(); }

void UserViewController_Shop::setMoreButton()
{
    auto app = AppDelegate::shared();
    const bool loggedIn = app && (app->shopId() != 0 || app->userId() != 0);
    // The cast gives null both for a missing root and for one of another class, so the update is
    // skipped in either case.
    if (auto more = std::dynamic_pointer_cast<MoreViewController_Shop>(moreTabRoot()))
        more->setMembersLogin(loggedIn);
}

// ---- delegates -------------------------------------------------------------------------------------

bool UserViewController_Shop::textFieldShouldReturn(UITextField*)
{
    removeKeyboard_(nullptr);
    return true;
}

bool UserViewController_Shop::textField_shouldChangeCharactersInRange_replacementString(UITextField* textField,
                                                                                        NSRange range,
                                                                                        const std::string&)
{
    // The test looks at where the edit begins. With a limit of 11, typing at location 10 adds the
    // eleventh digit and passes, while location 11 is refused with an alert. The password fields
    // are recognised by their tags and pass.
    if (!textField || textField->tag() != kTagAccountField || range.location < kMobileLength)
        return true;
    showAlert("手机号11位哦", "知道了");
    return false;
}

void UserViewController_Shop::kxViewControllerWillBePopped(KXViewController*)
{
    // The bar was hidden for the pushed page. It comes back if this page serves as the member
    // centre, and stays hidden if the page was opened just for a log-in.
    setHidesBottomBarWhenPushed(!m_willGoToCenter);
}

void UserViewController_Shop::shareViewControllerWillBePopped(UIViewController*)
{
    setHidesBottomBarWhenPushed(!m_willGoToCenter);
    // The bar setting above needs no views, but the ticks do, so an unloaded page stops here.
    if (!m_travellerView)
        return;
    auto app = AppDelegate::shared();
    const bool sina = app && app->engine() && app->engine()->isLoggedIn();
    const bool tencent = app && app->tencentIsLogIn();
    // Logging out of a service clears the picture and leaves the tick view in place, so a later
    // log-in only has to set the image again.
    if (auto tick = std::dynamic_pointer_cast<UIImageView>(m_travellerView->viewWithTag(kTagSina + kTickOffset)))
        tick->setImage(sina ? themedImageNamed(kTick) : nullptr);
    if (auto tick = std::dynamic_pointer_cast<UIImageView>(m_travellerView->viewWithTag(kTagTencent + kTickOffset)))
        tick->setImage(tencent ? themedImageNamed(kTick) : nullptr);
}

void UserViewController_Shop::imageDidLoad(const ImageDidLoadInfo& info)
{
    // A load can finish after the views were released or without a picture; in both cases the
    // portrait is left as it is.
    if (m_ivHead && info.image)
        m_ivHead->setImage(info.image);
}
