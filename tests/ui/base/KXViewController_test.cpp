// KXViewController: where the loading overlay sits and what it says, the
// delayed hide and how back cancels it, back's order of events, the default
// handlers taking away the overlays, and that nothing keeps a popped screen.

#include "tests/ui/UiTestSupport.h"
#include "ui/KXViewController.h"

#include "platform/net/FakeTransport.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

#include <cstdlib>

namespace {

// A screen that records what reaches it.
class RecordingScreen : public KXViewController {
public:
    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override
    {
        KXViewController::initWithNibName_bundle(nibName, bundle);
        // Noted at the end of the nib initialiser, which shows that the request centre is made
        // later in init.
        centreExistedInNibInit = dataCenter() != nullptr;
    }
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& text,
                                                                 const Value& userInfo) override
    {
        // The base class does its own handling first, which takes away the overlays; the text is
        // noted afterwards.
        KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, text, userInfo);
        replies.push_back(text);
    }
    // Starts as true, so the check for false also fails if the override is not reached.
    bool centreExistedInNibInit = true;
    std::vector<std::string> replies;
};

// An opener that notes what its pushed screen looked like when told.
struct Opener : KXViewControllerDelegate {
    void kxViewControllerWillBePopped(KXViewController* controller) override
    {
        calls.add("willBePopped");
        // Taken while the call runs, since afterwards the test could not tell whether the delegate
        // was cleared before or after the opener heard.
        centreDelegateCleared = controller->dataCenter()->delegate() == nullptr;
        // A screen outside a navigation stack has no controller here; the check for null lets the
        // same opener serve that case.
        auto nav = controller->navigationController();
        stillOnTop = nav && nav->topViewController().get() == controller;
    }
    CallLog calls;
    bool centreDelegateCleared = false;
    bool stillOnTop = false;
};

// An opener that only follows deep links: it does not answer the pop.
struct LinkOnlyOpener : KXViewControllerDelegate {
    // Overriding this one method leaves the pop to the interface's default, so back has to manage
    // with an opener that ignores it.
    void kxViewControllerWillLinkerNewViewData(KXViewController*) override { ++links; }
    int links = 0;
};

// The shared transport is replaced by a fake one, so a request stays open until the test answers
// it and nothing goes out on the network. The destructor takes the fake away again before the next
// test.
class KXViewControllerTest : public UiTest {
protected:
    KXViewControllerTest()
    {
        ::setenv("TRADEPORTAL_ROOT_URL", "http://127.0.0.1:9", 1);
        HttpTransport::setShared(transport);
    }
    ~KXViewControllerTest() override
    {
        HttpTransport::setShared(nullptr);
        ::unsetenv("TRADEPORTAL_ROOT_URL");
    }

    std::shared_ptr<RecordingScreen> makeScreen()
    {
        auto s = alloc<RecordingScreen>();
        s->init();
        return s;
    }
    // A navigation stack root → screen in a window, settled.
    std::shared_ptr<RecordingScreen> pushedScreen()
    {
        // The root is a screen of the same class, so that root and pushed screen can be compared.
        // The push is not animated, and the second of clock lets the appearance calls finish
        // before the test starts.
        root = makeScreen();
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(root);
        window = makeWindow();
        window->setRootViewController(nav);
        auto s = makeScreen();
        nav->pushViewController_animated(s, false);
        advance(1);
        return s;
    }
    // Adds an overlay the screen did not make, with a tag of the caller's choice, to see which
    // overlays the default handlers touch.
    static std::shared_ptr<ProgressHUD> addOverlay(const std::shared_ptr<UIView>& view, int tag)
    {
        auto hud = alloc<ProgressHUD>();
        hud->initWithFrame(CGRectMake(0, 0, 100, 100));
        hud->setTag(tag);
        view->addSubview(hud);
        hud->show(false);
        return hud;
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<RecordingScreen> root;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
};

TEST_F(KXViewControllerTest, InitMakesTheScreensOwnRequestCentreAfterTheNibInitialiser)
{
    auto s = makeScreen();
    ASSERT_NE(s->dataCenter(), nullptr);
    // The screen has several base classes, so its address as a delegate can differ from its
    // address as a screen; the cast makes the two sides comparable.
    EXPECT_EQ(s->dataCenter()->delegate().get(), static_cast<KXDataCenterDelegate*>(s.get()));
    EXPECT_FALSE(s->centreExistedInNibInit);
    EXPECT_EQ(s->loadingView(), nullptr);
    EXPECT_EQ(s->delegate(), nullptr);
    // Two screens must not share a centre, or the replies of one could reach the other.
    EXPECT_NE(makeScreen()->dataCenter(), s->dataCenter());

    auto grey = s->view()->backgroundColor();
    EXPECT_NEAR(grey.red(), 226.0 / 255, 1e-9);
    EXPECT_NEAR(grey.green(), 226.0 / 255, 1e-9);
    EXPECT_NEAR(grey.blue(), 226.0 / 255, 1e-9);
    EXPECT_NEAR(grey.alpha(), 1, 1e-9);
}

TEST_F(KXViewControllerTest, LoadingOverlayPlaceAndTexts)
{
    auto s = makeScreen();
    auto v = s->view();
    const CGPoint viewCentre = v->center();
    struct Case {
        CGPoint point;
        std::string text, detail;
        CGPoint centre;
        std::string shownText, shownDetail;
    } cases[] = {
        {CGPointZero, "", "", {viewCentre.x, viewCentre.y - 15}, "正在加载...", ""},
        {{0, 5}, "发送中", "请稍候", {0, 5}, "发送中", "请稍候"},
        {{5, 0}, " \n\t", "  ", {5, 0}, "正在加载...", ""},
        {{160, 200}, "网络错误", "", {160, 200}, "网络错误", ""},
    };
    std::shared_ptr<ProgressHUD> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownText + " at " + NSStringFromCGPoint(c.point));
        s->showLoadingViewWithCenter_text_detailText(c.point, c.text, c.detail);
        auto hud = s->loadingView();
        ASSERT_NE(hud, nullptr);
        if (!first)
            first = hud;
        EXPECT_EQ(hud, first) << "one overlay per screen, reused";
        EXPECT_EQ(hud->superview(), v);
        EXPECT_EQ(hud->center(), c.centre);
        EXPECT_EQ(hud->bounds().size, CGSizeMake(250, 150));
        EXPECT_EQ(hud->mode(), ProgressHUDMode::Indeterminate);
        EXPECT_EQ(hud->labelText(), c.shownText);
        EXPECT_EQ(hud->detailsLabelText(), c.shownDetail);
        EXPECT_TRUE(hud->isShowing());
        s->hideLoadingView();
        advance(1);
        EXPECT_FALSE(hud->isShowing());
        EXPECT_EQ(hud->superview(), v) << "a hidden overlay stays for the next message";
    }
    // Four messages, one subview: showing again did not add a second overlay.
    EXPECT_EQ(v->subviews().size(), 1u);
}

TEST_F(KXViewControllerTest, ShowingAgainClearsACustomView)
{
    auto s = makeScreen();
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "a", "b");
    // A view left from an earlier message would otherwise be shown in place of the spinner.
    s->loadingView()->setCustomView(make<UIView>(CGRectMake(0, 0, 37, 37)));
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    EXPECT_EQ(s->loadingView()->customView(), nullptr);
}

TEST_F(KXViewControllerTest, AutomaticHideComesAfterTheDelayUnlessBackCancelsIt)
{
    auto s = pushedScreen();
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "登录成功", "");
    s->hideLoadingViewAutomaticallyAfterDelay(2);
    advance(1.99);
    EXPECT_TRUE(s->loadingView()->isShowing());
    // Brings the clock to exactly two seconds, the moment the hide is due.
    advance(0.01);
    EXPECT_FALSE(s->loadingView()->isShowing());

    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "登录成功", "");
    s->hideLoadingViewAutomaticallyAfterDelay(2);
    advance(1);
    auto hud = s->loadingView();
    s->back();
    // The hide had one second left when back was called; five more would have let it run.
    advance(5);
    EXPECT_TRUE(hud->isShowing()) << "the pending hide went with back";
}

TEST_F(KXViewControllerTest, ANoticeOutlastsOtherRepliesAndGivesWayToANewLoading)
{
    auto s = pushedScreen();
    s->showNotice("没有找到该信息");
    EXPECT_EQ(s->loadingView()->labelText(), "没有找到该信息");
    EXPECT_EQ(s->loadingView()->mode(), ProgressHUDMode::Text);
    // Another request's reply or failure takes the overlay away as a rule, but not the notice.
    s->KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(nullptr, "", Value::object());
    s->KXViewController::kxDataCenterLoadDataFailed_withUserInfo(nullptr, Value::object());
    advance(1.99);
    EXPECT_TRUE(s->loadingView()->isShowing());
    // A notice stands for two seconds, whatever replies come in between.
    advance(0.01);
    EXPECT_FALSE(s->loadingView()->isShowing());

    // A loading shown during a notice is a loading again, with its spinner, until its reply.
    s->showNotice("没有找到该信息");
    advance(1);
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    EXPECT_EQ(s->loadingView()->labelText(), "正在加载...");
    EXPECT_EQ(s->loadingView()->mode(), ProgressHUDMode::Indeterminate);
    // The notice's own hide was due one second after the new loading began. If it were still
    // pending, it would have taken the loading away by now.
    advance(2);
    EXPECT_TRUE(s->loadingView()->isShowing());
    s->KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(nullptr, "", Value::object());
    advance(1);
    EXPECT_FALSE(s->loadingView()->isShowing());
}

TEST_F(KXViewControllerTest, AFailedPageIsSaidInFrontForTwoSecondsAndACancelledOneOnlyEndsTheWait)
{
    struct Case {
        const char* name;
        Value userInfo;
        bool said;
    } cases[] = {
        {"refused", {{"operate", "gqlist"}}, true},
        {"failed on its way", {{"operate", "gqlist"}, {"error", "连接服务器失败"}}, true},
        {"cancelled", {{"operate", "gqlist"}, {"error", "请求被取消"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = pushedScreen();
        s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
        // A table laid over the view after the overlay was made.
        auto table = make<UIView>(s->view()->bounds());
        s->view()->addSubview(table);
        s->showLoadingFailed(c.userInfo);
        auto hud = s->loadingView();
        EXPECT_EQ(hud->isShowing(), c.said);
        // A cancelled request has no message, so the checks of text and time do not apply.
        if (!c.said)
            continue;
        EXPECT_EQ(hud->labelText(), "加载失败");
        EXPECT_EQ(hud->detailsLabelText(), "");
        EXPECT_EQ(s->view()->subviews().back(), hud);
        // A notice, not a wait: touches go through it.
        EXPECT_FALSE(hud->isUserInteractionEnabled());
        advance(1.99);
        EXPECT_TRUE(hud->isShowing());
        advance(0.01);
        EXPECT_FALSE(hud->isShowing());
        // The next wait takes touches again.
        s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
        EXPECT_TRUE(hud->isUserInteractionEnabled());
    }
}

TEST_F(KXViewControllerTest, BackClearsCallbacksThenTellsTheOpenerThenPops)
{
    auto s = pushedScreen();
    auto opener = std::make_shared<Opener>();
    s->setDelegate(opener);
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    // Given a delegate so that its clearing can be seen. With it left in place, the overlay could
    // call back into a screen that is going away.
    s->loadingView()->setDelegate(std::static_pointer_cast<ProgressHUDDelegate>(s));

    s->back();
    EXPECT_EQ(opener->calls.joined(), "willBePopped");
    EXPECT_TRUE(opener->centreDelegateCleared);
    EXPECT_TRUE(opener->stillOnTop) << "the opener hears before the pop";
    EXPECT_EQ(s->loadingView()->delegate(), nullptr);
    // The stack names the root as its top at once, although the animation is still running; the
    // opener's note above was taken before this change.
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(nav->isInTransition()) << "the pop is animated";
}

// Every pushed screen has a back button of its own whose action is `back`; the root has none, and
// a screen that set a left item of its own keeps it.
TEST_F(KXViewControllerTest, EveryPushedScreenGetsABackButtonThatRunsBack)
{
    auto s = pushedScreen();
    auto opener = std::make_shared<Opener>();
    s->setDelegate(opener);
    EXPECT_FALSE(root->navigationItem()->leftBarButtonItem());
    auto left = s->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(left);
    // The button is the bar item's custom view. Sending it the touch event runs its action as a
    // finger would.
    auto button = std::dynamic_pointer_cast<UIControl>(left->customView());
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(opener->calls.joined(), "willBePopped");
    // The pop is animated, so the stack is counted after it has ended.
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // A screen whose view loaded before the push gets it when it appears.
    auto early = makeScreen();
    // Asking for the view loads it while the screen has no navigation controller yet, so the
    // button cannot be made at that point and has to come on appearing.
    early->view();
    nav->pushViewController_animated(early, false);
    advance(1);
    EXPECT_TRUE(early->navigationItem()->leftBarButtonItem());

    // A screen with its own left item keeps it.
    auto own = makeScreen();
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(alloc<UIView>());
    // Set before the push, so adding the back button has to look for an item already there.
    own->navigationItem()->setLeftBarButtonItem(item);
    nav->pushViewController_animated(own, false);
    advance(1);
    EXPECT_EQ(own->navigationItem()->leftBarButtonItem(), item);
}

TEST_F(KXViewControllerTest, BackPopsWithAnyOpenerOrNone)
{
    auto linkOnly = std::make_shared<LinkOnlyOpener>();
    // Back must pop and clear the centre's delegate in both rounds: an opener that ignores the
    // call, and no opener at all.
    for (bool withOpener : {true, false}) {
        SCOPED_TRACE(withOpener);
        auto s = pushedScreen();
        if (withOpener)
            s->setDelegate(linkOnly);
        s->back();
        advance(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_EQ(s->dataCenter()->delegate(), nullptr);
    }
    // Going back is not following a link, so this method must stay uncalled.
    EXPECT_EQ(linkOnly->links, 0);

    // Without a navigation controller nothing is popped, but the opener still hears.
    auto loose = makeScreen();
    auto opener = std::make_shared<Opener>();
    loose->setDelegate(opener);
    loose->back();
    EXPECT_EQ(opener->calls.joined(), "willBePopped");
}

TEST_F(KXViewControllerTest, DefaultHandlersTakeAwayBothOverlaysButNoOther)
{
    for (bool failure : {false, true}) {
        SCOPED_TRACE(failure ? "failure" : "reply");
        auto s = makeScreen();
        auto v = s->view();
        s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
        auto search = ProgressHUD::showHUDAddedTo_animated(v, true);
        auto other = addOverlay(v, 12345);
        // The tag by which the search overlay is told from others; the overlay with tag 12345 must
        // be left alone.
        ASSERT_EQ(search->tag(), 99699);

        if (failure)
            s->kxDataCenterLoadDataFailed_withUserInfo(s->dataCenter().get(), Value{{"error", "请求超时"}});
        else
            s->kxDataCenter_loadingFinishedWithDataString_withUserInfo(s->dataCenter().get(), "{}", Value::object());
        advance(1);
        // The two are treated differently: the screen's own overlay is hidden but stays in the
        // view to be used again, the search overlay is taken out of it.
        EXPECT_FALSE(s->loadingView()->isShowing());
        EXPECT_EQ(s->loadingView()->superview(), v);
        EXPECT_EQ(search->superview(), nullptr);
        EXPECT_FALSE(search->isShowing());
        EXPECT_EQ(other->superview(), v);
        EXPECT_TRUE(other->isShowing());
    }
}

TEST_F(KXViewControllerTest, HandlersBeforeTheViewLoadsLeaveItUnloaded)
{
    auto s = makeScreen();
    s->kxDataCenter_loadingFinishedWithDataString_withUserInfo(s->dataCenter().get(), "", Value::object());
    s->kxDataCenterLoadDataFailed_withUserInfo(s->dataCenter().get(), Value::object());
    // Looking for overlays through view() would load the view as a side effect, so the handlers
    // must check first whether there is one.
    EXPECT_FALSE(s->isViewLoaded());
}

TEST_F(KXViewControllerTest, ARealReplyReachesTheScreenAndNotAFreedOne)
{
    auto s = makeScreen();
    s->view();
    s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    s->dataCenter()->sendOperation("gettype", Value{{"AccountID", "450"}});
    // Gives the queued request time to start; until then there is nothing to answer.
    advance(0.1);
    ASSERT_EQ(transport->running().size(), 1u);
    // A status of 500 with a body that is not SOAP still counts as a reply here: it reaches the
    // finished handler, not the failure one.
    transport->respond(transport->running()[0], 500, "not soap");
    advance(1);
    EXPECT_EQ(s->replies.size(), 1u);
    EXPECT_FALSE(s->loadingView()->isShowing());

    // The screen goes while its request runs: the reply then reaches nobody.
    std::weak_ptr<RecordingScreen> weak = s;
    // Held by the test so that the centre and its running request outlive the screen. The request
    // itself must not keep the screen alive.
    auto centre = s->dataCenter();
    centre->sendOperation("gettype", Value{{"AccountID", "450"}});
    advance(0.1);
    s.reset();
    EXPECT_TRUE(weak.expired());
    // The centre's reference to its delegate is weak, so it is null once the screen is gone and
    // the late answer has nobody to call.
    EXPECT_EQ(centre->delegate(), nullptr);
    ASSERT_EQ(transport->running().size(), 1u);
    transport->respond(transport->running()[0], 500, "not soap");
    advance(1);
}

TEST_F(KXViewControllerTest, APoppedScreenIsFreedEvenWithAPendingHide)
{
    std::weak_ptr<RecordingScreen> weak;
    {
        auto s = pushedScreen();
        weak = s;
        s->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
        s->hideLoadingViewAutomaticallyAfterDelay(30);
        // The block's end drops the test's own reference. The stack lets go when the pop ends,
        // within the second below, while the hide still has 29 seconds to run; if it held the
        // screen, the screen would not be freed.
        s->back();
    }
    advance(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(KXViewControllerTest, PortraitOnly)
{
    auto s = makeScreen();
    struct Case {
        UIInterfaceOrientation orientation;
        bool allowed;
    } cases[] = {{UIInterfaceOrientation::Portrait, true},
                 {UIInterfaceOrientation::PortraitUpsideDown, false},
                 {UIInterfaceOrientation::LandscapeLeft, false},
                 {UIInterfaceOrientation::LandscapeRight, false}};
    for (const auto& c : cases)
        EXPECT_EQ(s->shouldAutorotateToInterfaceOrientation(c.orientation), c.allowed) << int(c.orientation);
}

TEST_F(KXViewControllerTest, NavigationBarAndKeyboard)
{
    auto s = pushedScreen();
    s->hideNavigation();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    s->showNavigation();
    EXPECT_FALSE(nav->isNavigationBarHidden());
    makeScreen()->hideNavigation();  // no navigation controller: nothing happens

    auto field = make<UITextField>(CGRectMake(10, 10, 200, 30));
    // The field has to be in a window before it can become first responder, which is why the
    // screen is a pushed one. The assertion matters: without it, the last check would pass for a
    // field that was not editing at all.
    s->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    s->removeKeyboard();
    EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
