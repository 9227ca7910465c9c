// The member centre as a person uses it from the More tab: registration with a new number, the
// member home, log-out and log-in again (also after the client restarts), the portal's refusal of
// a wrong password, the form's checks that send nothing, and the gate that brings a guest back to
// the asking screen once logged in. The member record is kept in memory only.
#include "MemberFixture.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/UIImage.h"
#include "screens/pages/MemberGate.h"

namespace {

using Centre = UserViewController_Shop;

bool showsImage(const std::shared_ptr<UIView>& view, const char* name)
{
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    return button && button->backgroundImageForState(UIControlStateNormal) == UIImage::imageNamed(name);
}

class MemberCentreTest : public MemberTest { };

TEST_F(MemberCentreTest, RegisterThenMemberHomeLogOutAndLogInAgainAcrossARestart)
{
    logging::Capture log;
    launchOnMoreTab();
    auto centre = openMemberCentre();
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->title(), "登 录");
    EXPECT_EQ(stripY(), "480");  // the strip slid away for the pushed page
    EXPECT_TRUE(centre->willGoToCenter());
    screenshot("member_login.png");

    // Registration form: the confirmation row comes out under the password row.
    tapTag(Centre::kTagToggle);
    EXPECT_EQ(centre->state(), Centre::kRegister);
    EXPECT_EQ(centre->title(), "注册新用户");
    EXPECT_EQ(centre->ivEnsuringPassword()->frame().origin.y,
              centre->ivPassword()->frame().origin.y + centre->ivPassword()->frame().size.height);
    EXPECT_EQ(centre->bLogin()->frame().origin.y, centre->bRegister()->frame().origin.y);
    typeInto(centre->tfAccount(), "13312345678");
    typeInto(centre->tfPassword(), "cha-2026");
    typeInto(centre->tfEnsuringPassword(), "cha-2026");
    tapTag(Centre::kTagLogin);
    // "register" then, with the same fields, "chklogin".
    ASSERT_TRUE(waitForRequests("chklogin", 1));
    ASSERT_TRUE(waitForAnswer(*centre));
    auto registered = requestsFor("register");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].args["username"], "13312345678");
    EXPECT_EQ(registered[0].args["userpass"], "cha-2026");
    EXPECT_EQ(registered[0].args["AccountID"], "450");
    EXPECT_EQ(registered[0].args["ver"], "2.0.2");
    EXPECT_EQ(registered[0].args["os"], "ios");
    EXPECT_EQ(requestsFor("chklogin")[0].args["username"], "13312345678");

    // The member home, and the More tab's member button in its member look.
    EXPECT_EQ(centre->state(), Centre::kMemberHome);
    EXPECT_EQ(centre->title(), "会员中心");
    EXPECT_GT(app->userId(), 0);
    EXPECT_EQ(app->username(), "13312345678");
    EXPECT_EQ(centre->lName()->text(), "13312345678");
    EXPECT_EQ(centre->lLevel()->text(), "普通会员");
    EXPECT_TRUE(showsImage(more()->scrollView()->viewWithTag(MoreViewController_Shop::kMember), "会员中心.png"));
    driver.advance(2.5);  // "登录成功" goes
    screenshot("member_home.png");

    // Log-out: the log-in form with empty fields, no member, the log-in look again.
    tapTag(Centre::kTagLogout);
    EXPECT_EQ(centre->state(), Centre::kLogin);
    EXPECT_EQ(centre->title(), "登 录");
    EXPECT_EQ(centre->tfAccount()->text(), "");
    EXPECT_EQ(centre->tfPassword()->text(), "");
    EXPECT_TRUE(app->shop().is_null());
    EXPECT_EQ(app->userId(), 0);
    EXPECT_TRUE(showsImage(more()->scrollView()->viewWithTag(MoreViewController_Shop::kMember), "会员登录.png"));
    // Coming back from the registration form, the confirmation row lies on the password row again.
    EXPECT_EQ(centre->ivEnsuringPassword()->frame().origin.y, centre->ivPassword()->frame().origin.y);
    EXPECT_EQ(centre->tfEnsuringPassword()->alpha(), 0);

    logIn(centre, "13312345678", "cha-2026");
    EXPECT_EQ(centre->state(), Centre::kMemberHome);
    EXPECT_EQ(app->username(), "13312345678");

    // Back to the More tab: the strip comes back.
    tapBack();
    EXPECT_EQ(top(), more());
    EXPECT_EQ(stripY(), std::to_string(480 - 53));

    // The client starts again: nobody is logged in, and the same number logs in.
    relaunchOnMoreTab();
    EXPECT_TRUE(app->shop().is_null());
    centre = openMemberCentre();
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->state(), Centre::kLogin);
    logIn(centre, "13312345678", "cha-2026");
    EXPECT_EQ(centre->state(), Centre::kMemberHome);
    EXPECT_EQ(app->username(), "13312345678");

    // Nothing of the password or of the member record went to a file or a log line.
    for (const std::string& secret : {std::string("cha-2026"), std::string("普通会员"), std::string("\"userId\"")}) {
        EXPECT_TRUE(filesHolding(secret).empty()) << secret;
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(MemberCentreTest, AWrongPasswordShowsTheLogInFailureAndKeepsTheForm)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    logIn(centre, "13800138000", "not-the-password");
    // The portal refused with its own flag-0 text; the page shows its log-in failure text.
    EXPECT_EQ(centre->errorMessage(), "用户名或密码错误");
    EXPECT_EQ(overlayText(*centre), "登录失败,请重新登陆。");
    EXPECT_EQ(centre->state(), Centre::kLogin);
    EXPECT_EQ(centre->tfAccount()->text(), "13800138000");
    EXPECT_TRUE(app->shop().is_null());
    driver.advance(2.5);
    EXPECT_EQ(overlayText(*centre), "");

    // A registration the portal refuses shows the portal's own text.
    tapTag(Centre::kTagToggle);
    typeInto(centre->tfPassword(), "cha-2026");
    typeInto(centre->tfEnsuringPassword(), "cha-2026");
    tapTag(Centre::kTagLogin);
    ASSERT_TRUE(waitForRequests("register", 1));
    ASSERT_TRUE(waitForAnswer(*centre));
    EXPECT_EQ(overlayText(*centre), "该手机号已经注册");
    EXPECT_EQ(requestsFor("chklogin").size(), 1u);
}

TEST_F(MemberCentreTest, ARegistrationThatFailsOnTheWaySaysSoAndTheNextTryRegisters)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    // An earlier refusal leaves its reason behind; a failure on the way must not show it.
    logIn(centre, "13800138000", "not-the-password");
    EXPECT_EQ(centre->errorMessage(), "用户名或密码错误");
    driver.advance(2.5);

    tapTag(Centre::kTagToggle);
    typeInto(centre->tfAccount(), "13312345679");
    typeInto(centre->tfPassword(), "cha-2026");
    typeInto(centre->tfEnsuringPassword(), "cha-2026");
    // Every attempt is dropped (libcurl sends a request on a dropped kept-alive connection again).
    addFault("register", peers::FaultKind::Drop, 0);
    tapTag(Centre::kTagLogin);
    ASSERT_TRUE(waitForRequests("register", 1));
    ASSERT_TRUE(waitForAnswer(*centre));
    EXPECT_EQ(overlayText(*centre), "连接服务器失败");
    driver.advance(0.5);
    screenshot("member_register_failed.png");
    // The message goes by itself; the form and what was typed stay, nobody is logged in.
    driver.advance(2.5);
    EXPECT_EQ(overlayText(*centre), "");
    EXPECT_EQ(centre->state(), Centre::kRegister);
    EXPECT_EQ(centre->tfAccount()->text(), "13312345679");
    EXPECT_TRUE(app->shop().is_null());

    // With the network back, the next tap registers and logs in.
    server->faults().clear();
    const auto sent = requestsFor("register").size();
    tapTag(Centre::kTagLogin);
    ASSERT_TRUE(waitForRequests("chklogin", 2));
    ASSERT_TRUE(waitForAnswer(*centre));
    EXPECT_EQ(requestsFor("register").size(), sent + 1);
    EXPECT_EQ(centre->state(), Centre::kMemberHome);
    EXPECT_EQ(app->username(), "13312345679");
}

TEST_F(MemberCentreTest, BadInputGetsItsMessageAndSendsNothing)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    struct Case {
        bool registration;
        std::string account, password, confirmation, message, button;
    } cases[] = {
        {false, "", "secret", "", "用户名不能为空", "我知道了"},
        {false, "   ", "secret", "", "用户名不能为空", "我知道了"},
        {false, "13800138000", "", "", "密码不能为空", "我知道了"},
        {true, "", "", "", "用户名不能为空", "我知道了"},
        {true, "14612345678", "secret", "secret", "请用手机号码注册", "好的"},  // 11 digits, no mobile prefix
        {true, "1381234567", "secret", "secret", "请用手机号码注册", "好的"},  // 10 digits
        // The number pad types no Chinese: the field stays empty.
        {true, "中文号码", "secret", "secret", "用户名不能为空", "我知道了"},
        {false, "中文", "secret", "", "用户名不能为空", "我知道了"},
        {true, "13312345678", "secret", "", "确认密码与密码不一致", "我知道了"},
        {true, "13312345678", "secret", "secreT", "确认密码与密码不一致", "我知道了"},
        {true, "13312345678", std::string(10240, 'p'), std::string(10239, 'p'), "确认密码与密码不一致", "我知道了"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + " / " + c.account);
        if ((centre->state() == Centre::kRegister) != c.registration)
            tapTag(Centre::kTagToggle);
        typeInto(centre->tfAccount(), c.account);
        typeInto(centre->tfPassword(), c.password);
        if (c.registration)
            typeInto(centre->tfEnsuringPassword(), c.confirmation);
        tapTag(Centre::kTagLogin);
        ASSERT_EQ(alertMessages(), std::vector<std::string>{c.message});
        auto alert = UIAlertView::visibleAlertViews()[0];
        EXPECT_EQ(alert->title(), "");
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), c.button);
        dismissAlerts();
    }
    driver.settle(1);
    EXPECT_TRUE(requestsFor("register").empty());
    EXPECT_TRUE(requestsFor("chklogin").empty());
}

TEST_F(MemberCentreTest, TheAccountFieldTakesElevenCharactersAndSaysSo)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    typeInto(centre->tfAccount(), "13312345678");
    EXPECT_TRUE(alertMessages().empty());
    driver.type("9");
    EXPECT_EQ(centre->tfAccount()->text(), "13312345678");
    ASSERT_EQ(alertMessages(), std::vector<std::string>{"手机号11位哦"});
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->buttonTitleAtIndex(0), "知道了");
    dismissAlerts();
    driver.type("\b");
    EXPECT_EQ(centre->tfAccount()->text(), "1331234567");
    EXPECT_TRUE(alertMessages().empty());
}

TEST_F(MemberCentreTest, AGateBringsTheGuestBackAsAMemberAndThenLetsThrough)
{
    launchOnMoreTab();
    // A page that needs a member, pushed on the More tab like any page.
    auto asking = alloc<KXViewController>();
    asking->init();
    moreNav()->pushViewController_animated(asking, true);
    driver.advance(1);

    // The gate of the pages: a guest gets the member centre.
    EXPECT_FALSE(member_gate::isMember());
    EXPECT_TRUE(member_gate::pushLogInScreen(*asking));
    driver.advance(1);
    auto centre = topAs<Centre>();
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->willGoToCenter());
    logIn(centre, "13800138000", "demo123456");
    // Popped at once, exactly once, back to the asking page, with the member logged in.
    driver.advance(1);
    EXPECT_EQ(top(), asking);
    EXPECT_EQ(moreNav()->viewControllers().size(), 2u);
    EXPECT_EQ(app->username(), "13800138000");
    EXPECT_EQ(app->shopId(), 3);
    driver.advance(3);
    EXPECT_EQ(top(), asking);

    // Now the gate lets the action through without asking again.
    EXPECT_TRUE(member_gate::isMember());
    EXPECT_TRUE(showsImage(more()->scrollView()->viewWithTag(MoreViewController_Shop::kMember), "会员中心.png"));
}

TEST_F(MemberCentreTest, GoingBackWhileLoggingInDropsTheReply)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    addFault("chklogin", peers::FaultKind::Stall);
    typeInto(centre->tfAccount(), "13800138000");
    typeInto(centre->tfPassword(), "demo123456");
    tapTag(Centre::kTagLogin);
    ASSERT_TRUE(waitForRequests("chklogin", 1));
    EXPECT_EQ(overlayText(*centre), "正在登录...");
    tapBack();
    server->releaseStalled();
    driver.settle(10, 1.5);
    EXPECT_TRUE(app->shop().is_null());
    EXPECT_EQ(top(), more());
}

TEST_F(MemberCentreTest, AReplyThatIsNoRecordLeavesNoUsableMember)
{
    launchOnMoreTab();
    auto centre = openMemberCentre();
    // A flag-1 answer whose msg is no JSON, so no member record.
    addFault("chklogin", peers::FaultKind::BadJson);
    logIn(centre, "13800138000", "demo123456");
    EXPECT_EQ(overlayText(*centre), "登录成功");
    EXPECT_EQ(centre->state(), Centre::kMemberHome);
    EXPECT_EQ(app->userId(), 0);
    EXPECT_EQ(centre->lName()->text(), "");
    tapBack();
    centre = openMemberCentre();
    EXPECT_EQ(centre->state(), Centre::kLogin);
}

}  // namespace

namespace {

// The pages the member home's rows and the Weibo buttons open come with their own screens; a
// stand-in page of the test's own shows what the centre hands them.
class MemberPagesTest : public MemberCentreTest {
protected:
    ~MemberPagesTest() override
    {
        Centre::setListPageMaker({});
        Centre::setBindingPageMaker({});
    }
};

TEST_F(MemberPagesTest, TheRowsOpenTheListsByKindAndTheWeiboButtonsTheBindingPage)
{
    std::vector<std::pair<long long, int>> lists;
    Centre::setListPageMaker([&](long long userId, int kind) {
        lists.emplace_back(userId, kind);
        auto page = alloc<KXViewController>();
        page->init();
        return page;
    });
    std::vector<int> bindings;
    std::weak_ptr<ShareViewControllerDelegate> bindingDelegate;
    Centre::setBindingPageMaker([&](int type, bool sendable, std::weak_ptr<ShareViewControllerDelegate> delegate) {
        EXPECT_FALSE(sendable);
        bindings.push_back(type);
        bindingDelegate = delegate;
        auto page = alloc<UIViewController>();
        page->init();
        return page;
    });
    launchOnMoreTab();
    auto centre = openMemberCentre();

    // Nobody is bound: each Weibo button opens the binding page of its kind, for binding alone.
    for (int tag : {Centre::kTagSina, Centre::kTagTencent}) {
        tapTag(tag);
        driver.advance(1);
        EXPECT_NE(top(), centre);
        EXPECT_TRUE(alertMessages().empty());
        ASSERT_EQ(bindingDelegate.lock(), std::static_pointer_cast<ShareViewControllerDelegate>(centre));
        bindingDelegate.lock()->shareViewControllerWillBePopped(top().get());
        moreNav()->popViewControllerAnimated(false);
        driver.advance(1);
    }
    EXPECT_EQ(bindings, (std::vector<int>{0, 1}));
    // No tick while nothing is bound.
    for (int tag : {Centre::kTagSina, Centre::kTagTencent}) {
        auto tick =
            std::dynamic_pointer_cast<UIImageView>(centre->travellerView()->viewWithTag(tag + Centre::kTickOffset));
        ASSERT_TRUE(tick);
        EXPECT_FALSE(tick->image());
    }

    logIn(centre, "13800138000", "demo123456");
    driver.advance(2.5);
    const long long member = app->userId();
    for (const char* caption : {"产品收藏", "商铺收藏", "资讯收藏", "我的订单", "购物车"}) {
        SCOPED_TRACE(caption);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(caption)));
        driver.advance(1);
        auto page = std::dynamic_pointer_cast<KXViewController>(top());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->delegate(), std::static_pointer_cast<KXViewControllerDelegate>(centre));
        tapBack();
        EXPECT_EQ(top(), centre);
    }
    EXPECT_EQ(
        lists,
        (std::vector<std::pair<long long, int>>{{member, 1}, {member, 4}, {member, 3}, {member, 5}, {member, 6}}));
}

}  // namespace
