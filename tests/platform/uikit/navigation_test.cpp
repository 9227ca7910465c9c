/*
 * Checks how screens are loaded, shown, covered and removed by a navigation controller, by modal
 * presentation and by a memory warning. Each test screen writes its life cycle calls into one
 * shared log, together with those of the navigation delegate where one is set, so a single string
 * comparison fixes both which calls came and in which order. Tests clear the log after setup so
 * that only the step under test is compared. Animated transitions finish on the manual clock,
 * which is why most of them are followed by an `advance` before the final state is read.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// A screen that logs its life cycle as "<name>.<call>".
class Screen : public UIViewController {
public:
    // The log is kept by reference and must outlive the screen.
    Screen(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) { }
    void initWithNibName_bundle(const std::string& nib, const std::shared_ptr<NSBundle>& bundle) override
    {
        // The base class runs first, so the entry is written once the screen is initialised.
        UIViewController::initWithNibName_bundle(nib, bundle);
        m_log.add(m_name + ".initWithNib");
    }
    void viewDidLoad() override { m_log.add(m_name + ".didLoad"); }
    void viewDidUnload() override { m_log.add(m_name + ".didUnload"); }
    // The suffix "(a)" records the animated flag, so the expected strings also check that the flag
    // is passed on unchanged.
    void viewWillAppear(bool a) override { m_log.add(m_name + ".willAppear" + (a ? "(a)" : "")); }
    void viewDidAppear(bool a) override { m_log.add(m_name + ".didAppear" + (a ? "(a)" : "")); }
    void viewWillDisappear(bool a) override { m_log.add(m_name + ".willDisappear" + (a ? "(a)" : "")); }
    void viewDidDisappear(bool a) override { m_log.add(m_name + ".didDisappear" + (a ? "(a)" : "")); }

private:
    std::string m_name;
    CallLog& m_log;
};

struct NavDelegate : UINavigationControllerDelegate {
    // Borrowed and without a default: a test sets it before it hands the delegate to the
    // controller.
    CallLog* log;
    void navigationController_willShowViewController_animated(UINavigationController*, UIViewController* vc,
                                                              bool) override
    {
        // Screens are logged by title, which works because the fixture gives each screen its name
        // as title.
        log->add("nav.willShow:" + vc->title());
    }
    void navigationController_didShowViewController_animated(UINavigationController*, UIViewController* vc,
                                                             bool) override
    {
        log->add("nav.didShow:" + vc->title());
    }
};

class NavigationTest : public UIKitTest {
protected:
    std::shared_ptr<Screen> screen(const std::string& name)
    {
        // Creation and initialisation are two steps because `init` calls the virtual nib
        // initialiser, and a base class constructor could not reach the override in `Screen`.
        auto s = alloc<Screen>(name, log);
        s->init();
        s->setTitle(name);
        return s;
    }
    // A navigation controller with root A, shown in the window.
    std::shared_ptr<UINavigationController> shownNav()
    {
        window = makeWindow();
        auto nav = alloc<UINavigationController>();
        nav->initWithRootViewController(screen("A"));
        // Adding the view to a window is what makes the root screen appear. Before this step the
        // controller holds its stack but shows nothing.
        window->addSubview(nav->view());
        return nav;
    }
    // Declared before the window so that it is destroyed after it: screens released along with the
    // window still refer to the log.
    CallLog log;
    std::shared_ptr<UIWindow> window;
};

TEST_F(NavigationTest, InitRunsTheOverridableNibInitAndLoadsTheViewLazily)
{
    // Initialising loads no view. The first call of `view()` does, and the second returns without
    // another `didLoad`. The default frame is the 480-point screen below the 20-point status bar.
    auto s = screen("A");
    EXPECT_EQ(log.joined(), "A.initWithNib");
    EXPECT_FALSE(s->isViewLoaded());
    auto v = s->view();
    EXPECT_TRUE(RectNear(v->frame(), CGRectMake(0, 20, 320, 460)));
    s->view();
    EXPECT_EQ(log.joined(), "A.initWithNib A.didLoad");
    // The view hands events on to its controller, which ties it into the responder chain.
    EXPECT_EQ(v->nextResponder(), s);
}

TEST_F(NavigationTest, ShowingANavigationControllerInTheWindowAppearsItsTop)
{
    auto nav = shownNav();
    // The calls carry no "(a)", because a view added straight to the window appears without
    // animation.
    EXPECT_EQ(log.joined(), "A.initWithNib A.didLoad A.willAppear A.didAppear");
    auto a = nav->topViewController();
    EXPECT_EQ(a->navigationController(), nav);
    EXPECT_TRUE(RectNear(a->view()->frame(), CGRectMake(0, 0, 320, 416)));  // 460 minus the 44 bar
    EXPECT_TRUE(RectNear(nav->navigationBar()->frame(), CGRectMake(0, 0, 320, 44)));
}

TEST_F(NavigationTest, PushAndPopCallbackOrder)
{
    struct Case {
        const char* name;
        bool animated;
        const char* push;
        const char* pop;
    };
    const Case cases[] = {
        {"animated", true,
         "B.didLoad A.willDisappear(a) B.willAppear(a) nav.willShow:B | A.didDisappear(a) B.didAppear(a) nav.didShow:B",
         "B.willDisappear(a) A.willAppear(a) nav.willShow:A | B.didDisappear(a) A.didAppear(a) nav.didShow:A"},
        {"not animated", false,
         "B.didLoad A.willDisappear B.willAppear nav.willShow:B A.didDisappear B.didAppear nav.didShow:B |",
         "B.willDisappear A.willAppear nav.willShow:A B.didDisappear A.didAppear nav.didShow:A |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto nav = shownNav();
        auto delegate = std::make_shared<NavDelegate>();
        delegate->log = &log;
        nav->setDelegate(delegate);
        auto b = screen("B");
        // B has already logged its nib initialisation by now, and the expected strings start with
        // the push.
        log.clear();
        nav->pushViewController_animated(b, c.animated);
        // The bar marks where the call returned. Animated, the `did` calls stand behind it because
        // they wait for the clock; without animation, they all stand before it.
        log.add("|");
        advance(1);
        EXPECT_EQ(log.joined(), c.push);
        EXPECT_EQ(nav->topViewController(), b);
        EXPECT_EQ(nav->navigationBar()->topItem(), b->navigationItem());
        EXPECT_EQ(b->view()->superview(), nav->contentView());
        // A covered screen stays on the stack, but its view leaves the hierarchy once the
        // transition is over.
        EXPECT_EQ(nav->viewControllers().front()->view()->superview(), nullptr);

        log.clear();
        EXPECT_EQ(nav->popViewControllerAnimated(c.animated), b);
        log.add("|");
        advance(1);
        EXPECT_EQ(log.joined(), c.pop);
        // A popped screen loses its link to the controller, although the test still holds the
        // screen itself.
        EXPECT_EQ(b->navigationController(), nullptr);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        // Takes this round's views down before the next round builds a new window. The log is
        // cleared afterwards, so calls caused by the removal cannot reach the next comparison.
        window->removeFromSuperview();
        nav->view()->removeFromSuperview();
        log.clear();
    }
}

TEST_F(NavigationTest, AnimatedPushSlidesHalfwayOnTheClock)
{
    auto nav = shownNav();
    auto b = screen("B");
    nav->pushViewController_animated(b, true);
    EXPECT_TRUE(nav->isInTransition());
    // At half the time the eased curve stands at one half. The new view has come from 320 to 160
    // and the old one has gone from 0 to -160, so both move by the full width.
    advance(UINavigationController::kTransitionDuration / 2);
    EXPECT_NEAR(b->view()->presentationFrame().origin.x, 160, 1e-6);  // ease-in-out is symmetric
    EXPECT_NEAR(nav->viewControllers()[0]->view()->presentationFrame().origin.x, -160, 1e-6);
    EXPECT_EQ(b->view()->frame().origin.x, 0);  // the model is already there
    advance(1);
    EXPECT_FALSE(nav->isInTransition());
}

TEST_F(NavigationTest, PushDuringATransitionCompletesTheRunningOne)
{
    auto nav = shownNav();
    auto b = screen("B"), c = screen("C");
    log.clear();
    nav->pushViewController_animated(b, true);
    // The second push arrives while the first still runs. The log must show A's and B's `did`
    // calls before C is even loaded, so each screen gets matching `will` and `did` calls and no
    // two transitions overlap.
    nav->pushViewController_animated(c, true);
    advance(1);
    EXPECT_EQ(log.joined(),
              "B.didLoad A.willDisappear(a) B.willAppear(a) A.didDisappear(a) B.didAppear(a) C.didLoad "
              "B.willDisappear(a) C.willAppear(a) B.didDisappear(a) C.didAppear(a)");
    // Only C's view is left. A second subview would mean that the interrupted transition never
    // removed the view it covered.
    EXPECT_EQ(nav->contentView()->subviews().size(), 1u);
}

TEST_F(NavigationTest, PopToAGivenControllerAndToRoot)
{
    auto nav = shownNav();
    auto b = screen("B"), c = screen("C"), d = screen("D");
    // The stack is built without animation, so each push is complete before the next and none is
    // still running when the log is cleared.
    nav->pushViewController_animated(b, false);
    nav->pushViewController_animated(c, false);
    nav->pushViewController_animated(d, false);
    log.clear();
    // Third from the top: only the leaving top and the new top hear about it.
    auto popped = nav->popToViewController_animated(b, true);
    advance(1);
    ASSERT_EQ(popped.size(), 2u);
    // The removed screens come back in stack order, lowest first. C was covered all along and so
    // logs nothing while it goes.
    EXPECT_EQ(popped[0], c);
    EXPECT_EQ(popped[1], d);
    EXPECT_EQ(log.joined(), "D.willDisappear(a) B.willAppear(a) D.didDisappear(a) B.didAppear(a)");
    EXPECT_EQ(c->navigationController(), nullptr);
    EXPECT_TRUE(nav->popToViewController_animated(d, true).empty());  // not on the stack

    popped = nav->popToRootViewControllerAnimated(false);
    // Only B stood above the root by now. The root itself is never removed, so a further pop
    // returns null.
    EXPECT_EQ(popped, std::vector<std::shared_ptr<UIViewController>>{b});
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
}

TEST_F(NavigationTest, PushOffScreenLoadsNothingAndCallsNothing)
{
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(screen("A"));
    log.clear();
    // B is created after the log was cleared, which accounts for its one entry. With the
    // controller's view in no window, the push changes the stack and leaves loading to a later
    // showing.
    nav->pushViewController_animated(screen("B"), true);
    advance(1);
    EXPECT_EQ(log.joined(), "B.initWithNib");
}

TEST_F(NavigationTest, NavigationBarShowsTheTopItem)
{
    auto nav = shownNav();
    auto bar = nav->navigationBar();
    auto titleLabel = std::dynamic_pointer_cast<UILabel>(bar->shownTitleView());
    // The checks on the title need a real label, so a failed cast ends the test here instead of
    // dereferencing null.
    ASSERT_TRUE(titleLabel);
    EXPECT_EQ(titleLabel->text(), "A");
    EXPECT_EQ(bar->shownLeftView(), nullptr);  // the root has no back button

    auto b = screen("B");
    nav->pushViewController_animated(b, false);
    // The platform's back button, titled after the screen below, pops.
    auto back = std::dynamic_pointer_cast<UIButton>(bar->shownLeftView());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "A");

    // Screens build their own: a custom left view, a title view, and a disabled Done item.
    auto custom = UIButton::buttonWithType(UIButtonType::Custom);
    custom->setFrame(CGRectMake(0, 0, 50, 30));
    auto left = alloc<UIBarButtonItem>();
    left->initWithCustomView(custom);
    // The item is changed while its screen is already on top. The bar must follow later changes to
    // the item, not only pushes and pops.
    b->navigationItem()->setLeftBarButtonItem(left);
    auto titleView = make(CGRectMake(0, 0, 100, 30));
    b->navigationItem()->setTitleView(titleView);
    auto done = alloc<UIBarButtonItem>();
    bool sent = false;
    struct Target {
        bool* sent;
        void send(UIBarButtonItem*) { *sent = true; }
    };
    // The target writes through a pointer to the local flag, so the test can tell whether the
    // action was really sent.
    auto target = std::make_shared<Target>(Target{&sent});
    done->initWithBarButtonSystemItem_target_action(UIBarButtonSystemItem::Done, target, &Target::send);
    b->navigationItem()->setRightBarButtonItem(done);
    // Disabled only after it was put in the bar, so the button already made for it has to pick up
    // the change.
    done->setEnabled(false);

    EXPECT_EQ(bar->shownLeftView(), custom);
    EXPECT_EQ(bar->shownTitleView(), titleView);
    // Views keep their own size and are centred in the 44-point bar: (44 - 30) / 2 = 7. The left
    // view starts 5 from the edge, and the title view is centred across the width at (320 - 100) /
    // 2 = 110.
    EXPECT_TRUE(RectNear(custom->frame(), CGRectMake(5, 7, 50, 30)));
    EXPECT_TRUE(RectNear(titleView->frame(), CGRectMake(110, 7, 100, 30)));
    auto doneButton = std::dynamic_pointer_cast<UIButton>(bar->shownRightView());
    ASSERT_TRUE(doneButton);
    EXPECT_EQ(doneButton->currentTitle(), "完成");
    EXPECT_FALSE(doneButton->isEnabled());
    // The event is sent to the button directly, so it is the disabled state that holds the action
    // back, not a missed touch.
    doneButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(sent);
    done->setEnabled(true);
    doneButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(sent);

    // The back button is hidden before the custom view is taken away. An empty left item alone
    // would let the platform's back button return.
    b->navigationItem()->setHidesBackButton(true);
    b->navigationItem()->setLeftBarButtonItem(nullptr);
    EXPECT_EQ(bar->shownLeftView(), nullptr);
}

TEST_F(NavigationTest, TitleAttributesAndBackgroundThroughAppearancePersist)
{
    UITextAttributes attributes;
    attributes.textColor = UIColor::whiteColor();
    attributes.textShadowColor = UIColor::colorWithWhite_alpha(0, 0.8);
    attributes.textShadowOffset = CGSize{0, -1};
    attributes.font = UIFont::fontWithName_size("Arial-Bold", 0);
    // Set before the controller exists, so its bar has to read the shared appearance by itself.
    UINavigationBar::appearance().setTitleTextAttributes(attributes);
    auto nav = shownNav();
    auto label = std::dynamic_pointer_cast<UILabel>(nav->navigationBar()->shownTitleView());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->font().fontName(), "Arial-Bold");
    EXPECT_EQ(label->font().pointSize(), 20);  // size 0: the bar's own title size
    ASSERT_TRUE(label->shadowColor().has_value());
    EXPECT_DOUBLE_EQ(label->shadowColor()->alpha(), 0.8);
    // The new top item gets its title looked up again, and the attributes must apply to it as well
    // as to the first title.
    nav->pushViewController_animated(screen("B"), false);
    label = std::dynamic_pointer_cast<UILabel>(nav->navigationBar()->shownTitleView());
    EXPECT_EQ(label->font().fontName(), "Arial-Bold");
    // The appearance is shared by every bar in the process, so it is reset to keep it out of later
    // tests.
    UINavigationBar::appearance() = {};
}

TEST_F(NavigationTest, HidingTheBarGivesTheContentTheWholeHeight)
{
    auto nav = shownNav();
    auto a = nav->topViewController();
    // The content grows by the bar's 44 points, from 416 to 460.
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_TRUE(RectNear(a->view()->frame(), CGRectMake(0, 0, 320, 460)));
    // The frame is checked without an `advance`: even when animated, the content's model frame
    // changes at once.
    nav->setNavigationBarHidden_animated(false, true);
    EXPECT_TRUE(RectNear(a->view()->frame(), CGRectMake(0, 0, 320, 416)));
}

TEST_F(NavigationTest, ModalPresentAndDismiss)
{
    auto nav = shownNav();
    auto a = nav->topViewController();
    auto m = screen("M");
    log.clear();
    bool presented = false;
    // The callback writes to a local by reference, which holds because the clock is moved on
    // inside this test.
    a->presentViewController_animated_completion(m, true, [&] { presented = true; });
    EXPECT_EQ(m->presentingViewController(), a);
    EXPECT_EQ(a->presentedViewController(), m);
    advance(UIViewController::kModalDuration / 2);
    // The view rises from below to its final y of 20, so half way through it is still lower than
    // that.
    EXPECT_GT(m->view()->presentationFrame().origin.y, 20);
    advance(1);
    EXPECT_TRUE(presented);
    // The presented view goes into the window itself and not into the navigation controller's
    // content, so it covers the bar as well.
    EXPECT_EQ(m->view()->superview(), window);
    EXPECT_TRUE(RectNear(m->view()->frame(), CGRectMake(0, 20, 320, 460)));
    EXPECT_EQ(log.joined(), "M.didLoad A.willDisappear(a) M.willAppear(a) A.didDisappear(a) M.didAppear(a)");

    log.clear();
    // The presented screen is asked to dismiss itself, and the presenter must be cleaned up just
    // the same.
    m->dismissModalViewControllerAnimated(true);
    advance(1);
    EXPECT_EQ(log.joined(), "M.willDisappear(a) A.willAppear(a) M.didDisappear(a) A.didAppear(a)");
    EXPECT_EQ(m->view()->superview(), nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

// A screen that shows only in the orientations it is given, over the whole window.
class TurningScreen : public Screen {
public:
    TurningScreen(std::string name, CallLog& log, unsigned orientations)
        : Screen(std::move(name), log), m_orientations(orientations)
    {
    }
    unsigned supportedInterfaceOrientations() override { return m_orientations; }

private:
    // A mask with one bit for each orientation, so several can be allowed together.
    unsigned m_orientations;
};

// A presented screen that does not show upright turns the interface: the window takes the turned
// screen, the presented view fills it, and what lies beneath keeps its frames; dismissed, the
// interface stands upright again, everything where it was. A screen that also shows upright, or
// one laid out under the status bar alone, turns nothing.
TEST_F(NavigationTest, AScreenThatShowsOnlyInLandscapeTurnsTheInterfaceWhileItIsUp)
{
    auto nav = shownNav();
    auto a = nav->topViewController();
    auto app = UIApplication::sharedApplication();
    // Taken before anything turns, as the reference for both the turned state and the state after
    // dismissal.
    const CGRect navFrame = nav->view()->frame(), aFrame = a->view()->frame();
    const struct {
        const char* name;
        unsigned orientations;
        bool fullScreen;
        bool turns;
    } cases[] = {
        {"landscape only", UIInterfaceOrientationMaskLandscape, true, true},
        {"landscape left only", UIInterfaceOrientationMaskLandscapeLeft, false, true},
        {"upright or landscape", UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape, true, false},
        {"upright", UIInterfaceOrientationMaskPortrait, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = alloc<TurningScreen>("M", log, c.orientations);
        m->init();
        m->setWantsFullScreenLayout(c.fullScreen);
        log.clear();
        a->presentViewController_animated_completion(m, true, nullptr);
        advance(1);
        // A turn swaps the sides of the interface, while the screen's own bounds stay at 320x480.
        const CGRect whole = c.turns ? CGRectMake(0, 0, 480, 320) : CGRectMake(0, 0, 320, 480);
        EXPECT_EQ(UIScreen::mainScreen().isLandscape(), c.turns);
        EXPECT_TRUE(RectNear(UIScreen::mainScreen().interfaceBounds(), whole));
        EXPECT_TRUE(RectNear(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 320, 480))) << "the device turned";
        EXPECT_TRUE(RectNear(window->frame(), whole));
        // Without full screen layout, 20 points go to the status bar along the current top edge:
        // turned, that gives (0, 20, 480, 300), and upright (0, 20, 320, 460).
        const CGRect shown = c.fullScreen ? whole : CGRectMake(0, 20, whole.size.width, whole.size.height - 20);
        EXPECT_TRUE(RectNear(m->view()->frame(), shown));
        // Compares two truth values, so it accepts either landscape side. The side is fixed only
        // where the mask allows just one, which is checked separately below.
        EXPECT_EQ(app->statusBarOrientation() == UIInterfaceOrientation::Portrait, !c.turns);
        EXPECT_EQ(a->interfaceOrientation(), app->statusBarOrientation());
        if (c.orientations == UIInterfaceOrientationMaskLandscapeLeft) {
            EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::LandscapeLeft);
        }
        // What lies beneath was not laid out in the turned window.
        EXPECT_TRUE(RectNear(nav->view()->frame(), navFrame));
        // These frames match the values from before the turn although the window is now wider, so
        // a turn must not resize the covered views.
        EXPECT_TRUE(RectNear(a->view()->frame(), aFrame));
        // A turn replaces the picture at once: it does not slide.
        EXPECT_EQ(log.joined(),
                  c.turns ? "M.didLoad A.willDisappear M.willAppear A.didDisappear M.didAppear"
                          : "M.didLoad A.willDisappear(a) M.willAppear(a) A.didDisappear(a) M.didAppear(a)");

        log.clear();
        // The same clean-up is expected after each case, and it also gives the next case an
        // upright starting point.
        m->dismissModalViewControllerAnimated(true);
        advance(1);
        EXPECT_EQ(log.joined(),
                  c.turns ? "M.willDisappear A.willAppear M.didDisappear A.didAppear"
                          : "M.willDisappear(a) A.willAppear(a) M.didDisappear(a) A.didAppear(a)");
        EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::Portrait);
        EXPECT_FALSE(UIScreen::mainScreen().isLandscape());
        EXPECT_TRUE(RectNear(window->frame(), CGRectMake(0, 0, 320, 480)));
        EXPECT_TRUE(RectNear(nav->view()->frame(), navFrame));
        EXPECT_TRUE(RectNear(a->view()->frame(), aFrame));
        EXPECT_EQ(a->presentedViewController(), nullptr);
    }
}

TEST_F(NavigationTest, MemoryWarningUnloadsHiddenViewsWhichReloadLater)
{
    auto nav = shownNav();
    auto a = nav->topViewController();
    nav->pushViewController_animated(screen("B"), false);
    log.clear();
    // Unloading drops the view and keeps the screen on the stack, so it can be loaded again when
    // needed.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(log.joined(), "A.didUnload");  // B is on screen and keeps its view
    EXPECT_FALSE(a->isViewLoaded());
    log.clear();
    nav->popViewControllerAnimated(false);
    // The pop must load A's view anew before any appearance call, since the transition needs a
    // view to show.
    EXPECT_EQ(log.joined(), "A.didLoad B.willDisappear A.willAppear B.didDisappear A.didAppear");
}

TEST_F(NavigationTest, PortraitOnlyByDefault)
{
    auto s = screen("A");
    EXPECT_TRUE(s->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    EXPECT_FALSE(s->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(s->supportedInterfaceOrientations(), unsigned(UIInterfaceOrientationMaskPortrait));
    // The mask joins the bits of the two landscape orientations: 8 + 16 = 24.
    EXPECT_EQ(unsigned(UIInterfaceOrientationMaskLandscape), 24u);
}

}  // namespace
