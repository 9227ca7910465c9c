/*
 * Gives the member screen of the base class its plain look and its own reporting, while states,
 * checks and reply handling stay in the base. The base calls the overrides here while it builds
 * the views, switches between forms, sends a registration and reports a log-in or log-out. The
 * layout overrides therefore depend on the base's order: buttons exist before they are restyled,
 * and the Weibo area is placed before the register button is measured against it. List pages come
 * from a maker shared by every instance, with the base's maker as fallback.
 */
#include "screens/member/UserViewController.h"

#include "app/AppDelegate.h"
#include "app/SplashViewController.h"
#include "data/PortalOperations.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ThemedImage.h"

namespace {

// The function-local static is built on first use, so a maker can be registered during start-up
// whatever the initialisation order. It is empty until then, which makeListPage tests for.
UserViewController::ListPageMaker& plainListPageMaker()
{
    static UserViewController::ListPageMaker maker;
    return maker;
}

}  // namespace

void UserViewController::tellPlainHome(bool shouldShowLoginButton)
{
    auto app = AppDelegate::shared();
    auto shell = app ? app->splashController() : nullptr;
    // A missing delegate, a missing shell and a root of another type end alike: the cast yields
    // null and the call does nothing.
    if (auto home = std::dynamic_pointer_cast<PlainLoginButtonOwner>(shell ? shell->tabRoot(0) : nullptr))
        home->setShouldShowLoginButton(shouldShowLoginButton);
}
void UserViewController::setPlainListPageMaker(ListPageMaker maker) { plainListPageMaker() = std::move(maker); }

UserViewController_Shop::MemberHomeLook UserViewController::memberHomeLook() const
{
    MemberHomeLook look;
    look.portraitOrigin = CGPointMake(20, 20);
    look.portraitInset = 6;
    look.nameGap = 20;
    look.nameY = 20;
    look.levelGap = 8.33;
    look.logoutRight = 307;
    look.rowX = 10;
    look.rowWidth = 300;
    look.rowNormal = "更多-按钮@2x";
    look.rowHighlighted = "更多-按钮-被选中@2x";
    look.firstRowGap = 20;
    look.rowGap = 15;
    look.iconAlpha = 1;
    look.captionAfterIcon = true;
    return look;
}

void UserViewController::viewDidLoad()
{
    UserViewController_Shop::viewDidLoad();
    // From system version 7 on the two secret fields sit 8 points higher in their rows.
    if (UIDevice::currentDevice().systemVersionFloat() < 7.0 || !m_tfAccount)
        return;
    // The base has already laid out the forms with both secret fields at one height, so one value
    // serves both. With a 45-point row the account field is at 30 and the secret fields move from
    // 75 to 67.
    const double top = m_tfAccount->frame().origin.y + m_ivAccount->frame().size.height - 8;
    for (const auto& field : {m_tfPassword, m_tfEnsuringPassword}) {
        CGRect f = field->frame();
        f.origin.y = top;
        field->setFrame(f);
    }
}

void UserViewController::layOutFormButtons(double top)
{
    // The base creates both buttons with their tags and targets; the frames set below replace its
    // half-width pair. They share one place until placeRegisterButton moves the register button.
    UserViewController_Shop::layOutFormButtons(top);
    auto background = themedImageNamed("会员-登录按钮@2x");
    const double height = background ? background->size().height : 0;
    m_bLogin->setFrame(CGRectMake(10, top, 300, height));
    m_bRegister->setFrame(CGRectMake(10, top, 300, height));
    for (const auto& b : {m_bLogin, m_bRegister}) {
        b->setBackgroundImage_forState(background, UIControlStateNormal);
        b->setBackgroundImage_forState(themedImageNamed("会员-登录按钮-被选中@2x"), UIControlStateHighlighted);
    }
}

void UserViewController::setButtonFaces(int state)
{
    // The background pictures stay the same in both forms, so the titles alone tell the user what
    // a tap does.
    const bool login = state == kLogin;
    m_bLogin->setTitle_forState(localized(login ? "登  录" : "完  成"), UIControlStateNormal);
    m_bRegister->setTitle_forState(localized(login ? "快速注册新用户" : "我有帐号"), UIControlStateNormal);
}

void UserViewController::placeRegisterButton(int state)
{
    CGRect f = m_bRegister->frame();
    if (state == kLogin) {
        // 10 below the captions under the Weibo buttons.
        const auto sina = m_travellerView->viewWithTag(kTagSina);
        const double buttonHeight = sina ? sina->frame().size.height : 0;
        // The 60 is the 20-point gap under the line, the 30-point caption and the 10 below it.
        // This holds once placeWeiboArea has positioned the line.
        f.origin.y = CGRectGetMaxY(m_ivLine->frame()) + buttonHeight + 60;
    } else {
        f.origin.y = CGRectGetMaxY(m_bLogin->frame()) + 10;
    }
    m_bRegister->setFrame(f);
}

void UserViewController::sendRegisterRequest()
{
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    PortalOperations::send(*dataCenter(),
                           PortalOperations::registerMember(m_tfAccount->text(), m_tfPassword->text(),
                                                            /*withVersion*/ false));
}

void UserViewController::memberChanged(bool loggedIn)
{
    // The plain home screen, not the More tab, shows whether a member is logged in.
    tellPlainHome(!loggedIn);
}

std::string UserViewController::failureText(const std::string& operate, const Value&) const
{
    // The server's own refusal text is never shown here.
    return localized(operate == "chklogin" ? "登录失败,请重新登陆。" : "注册失败，请重新试。");
}

std::shared_ptr<KXViewController> UserViewController::makeListPage(long long userId, int favorateType)
{
    // A registered maker has the last word: a null page from it is returned as it is, without
    // trying the base.
    if (plainListPageMaker())
        return plainListPageMaker()(userId, favorateType);
    return UserViewController_Shop::makeListPage(userId, favorateType);
}
