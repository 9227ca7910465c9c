/*
 * Checks the application object from launch to teardown: life cycle calls, URLs in both
 * directions, badge and push registration, windows, editing, and memory warnings. A delegate that
 * writes each call it receives into a log is installed before each test, so most checks drive the
 * application directly and compare the log as one string. The application is a shared object, so
 * the base fixture resets it before and after each test. The last parts run a whole life through a
 * host and look at what is released, using weak pointers and the picture cache.
 */
#include "UIKitTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/PictureCache.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertWindow.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Records the delegate calls in the order they arrive, some with the argument that matters to a
// test.
class AppLog : public UIApplicationDelegate {
public:
    CallLog log;
    Value launchOptions;
    // The answers of the two URL methods. No value means that the delegate does not have that
    // method, which differs from false, where it was asked and declined.
    std::optional<bool> newForm, oldForm;
    bool application_didFinishLaunchingWithOptions(UIApplication*, const Value& options) override
    {
        launchOptions = options;
        log.add("didFinishLaunching");
        return true;
    }
    void applicationWillResignActive(UIApplication*) override { log.add("willResignActive"); }
    void applicationDidEnterBackground(UIApplication*) override { log.add("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication*) override { log.add("willEnterForeground"); }
    void applicationDidBecomeActive(UIApplication*) override { log.add("didBecomeActive"); }
    void applicationWillTerminate(UIApplication*) override { log.add("willTerminate"); }
    std::optional<bool> application_openURL_sourceApplication_annotation(UIApplication*, const std::string& url,
                                                                         const std::string& source,
                                                                         const Value&) override
    {
        // An absent form stays out of the log, so the log shows only the form that counted as
        // present.
        if (newForm)
            log.add("openURL " + url + " from " + source);
        return newForm;
    }
    std::optional<bool> application_handleOpenURL(UIApplication*, const std::string& url) override
    {
        if (oldForm)
            log.add("handleOpenURL " + url);
        return oldForm;
    }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication*,
                                                                      const std::vector<std::uint8_t>& token) override
    {
        // Only the length of the token is logged, not its bytes.
        log.add("token " + std::to_string(token.size()));
    }
    void application_didFailToRegisterForRemoteNotificationsWithError(UIApplication*, const std::string& e) override
    {
        log.add("failed " + e);
    }
    void application_didReceiveRemoteNotification(UIApplication*, const Value& info) override
    {
        // Written as JSON text, so a badge of 2 appears as a plain 2.
        log.add("push " + info["aps"]["badge"].dump());
    }
};

class ApplicationTest : public UIKitTest {
protected:
    void SetUp() override
    {
        app = UIApplication::sharedApplication();
        delegate = std::make_shared<AppLog>();
        // A fresh delegate replaces the one of the previous test, so its log starts empty.
        app->setDelegate(delegate);
    }
    std::shared_ptr<UIApplication> app;
    std::shared_ptr<AppLog> delegate;
};

TEST_F(ApplicationTest, LaunchAndLifeCycleOrder)
{
    Value options = Value::object();
    // The same shape that a remote notification has when it arrives while the application runs.
    options[UIApplicationLaunchOptionsRemoteNotificationKey] = Value::parse(R"({"aps":{"badge":3}})");
    app->launchWithOptions(options);
    EXPECT_EQ(delegate->launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]["aps"]["badge"], 3);
    // Going to the background from the active state passes through inactive, so this single call
    // produces two log entries.
    app->enterBackground();
    app->enterBackground();  // reported once
    // From the background the return is announced by willEnterForeground. The becomeActive after
    // resignActive has no such entry, since the application never left the foreground.
    app->becomeActive();
    app->resignActive();
    app->becomeActive();
    app->terminate();
    EXPECT_EQ(delegate->log.joined(),
              "didFinishLaunching didBecomeActive willResignActive didEnterBackground willEnterForeground "
              "didBecomeActive willResignActive didBecomeActive willTerminate");
    // Terminating adds only its own entry; the state stays as it was.
    EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
}

TEST_F(ApplicationTest, IncomingURLsPreferTheFormWithTheSourceApplication)
{
    struct Case {
        std::optional<bool> newForm, oldForm;
        bool result;
        const char* log;
    };
    // With both forms present only the newer one is asked. Without it the older one is asked, and
    // its false becomes the result. With neither, the result is false and nothing is logged.
    const Case cases[] = {
        {true, true, true, "openURL tp://safepay?x=1 from com.alipay"},
        {std::nullopt, false, false, "handleOpenURL tp://safepay?x=1"},
        {std::nullopt, std::nullopt, false, ""},
    };
    for (auto c : cases) {
        delegate->log.clear();
        delegate->newForm = c.newForm;
        delegate->oldForm = c.oldForm;
        EXPECT_EQ(app->handleIncomingURL("tp://safepay?x=1", "com.alipay"), c.result);
        EXPECT_EQ(delegate->log.joined(), c.log);
    }
    // A URL among the launch options arrives after launching.
    delegate->log.clear();
    delegate->newForm = true;
    Value options = Value::object();
    options[UIApplicationLaunchOptionsURLKey] = "wx123://oauth";
    options[UIApplicationLaunchOptionsSourceApplicationKey] = "com.tencent.xin";
    app->launchWithOptions(options);
    // The URL arrives after didFinishLaunching but before didBecomeActive, so a delegate can
    // prepare at launch what the URL handler needs.
    EXPECT_EQ(delegate->log.joined(), "didFinishLaunching openURL wx123://oauth from com.tencent.xin didBecomeActive");
}

TEST_F(ApplicationTest, OutgoingURLsGoToTheHandlerOfTheirScheme)
{
    std::vector<std::string> dialled;
    app->setURLHandlerForScheme("tel", [&](const std::string& url) {
        dialled.push_back(url);
        return true;
    });
    EXPECT_TRUE(app->openURL("tel://0571-88888888"));
    // The scheme is matched without regard to case, yet the handler receives the URL exactly as it
    // was written.
    EXPECT_TRUE(app->openURL("TEL:10086"));
    EXPECT_FALSE(app->openURL("mailto:a@b.c"));  // nobody handles mail
    EXPECT_FALSE(app->openURL("no scheme here"));
    // Asks only whether a handler exists. The list checked below still has two entries, so the
    // handler was not called.
    EXPECT_TRUE(app->canOpenURL("tel:1"));
    EXPECT_FALSE(app->canOpenURL("weixin://"));
    EXPECT_EQ(dialled, (std::vector<std::string>{"tel://0571-88888888", "TEL:10086"}));
}

TEST_F(ApplicationTest, BadgeStatusBarAndPush)
{
    app->setApplicationIconBadgeNumber(5);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 5);
    // A negative number is stored as zero.
    app->setApplicationIconBadgeNumber(-1);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    app->setStatusBarHidden(true);
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 0, 320, 480));
    app->setStatusBarHidden(false);
    // A visible status bar takes 20 from the top: the frame starts at 20 and is 480 - 20 = 460
    // high.
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 20, 320, 460));

    // Without a push service registration fails on a later turn.
    app->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeAlert);
    // Nothing may be reported inside the call itself.
    EXPECT_EQ(delegate->log.joined(), "");
    main.loop.runUntilIdle();
    EXPECT_EQ(delegate->log.joined(), "failed remote notifications are not supported");
    delegate->log.clear();
    // This registrar answers at once within the registration, so the token is logged without
    // draining the loop.
    app->setRemoteNotificationRegistrar(
        [](UIApplication& a, unsigned) { a.didRegisterForRemoteNotifications(std::vector<std::uint8_t>(32, 0xab)); });
    app->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge);
    app->receiveRemoteNotification(Value::parse(R"({"aps":{"badge":2}})"));
    EXPECT_EQ(delegate->log.joined(), "token 32 push 2");
}

TEST_F(ApplicationTest, WindowsKeyAndAlertLevel)
{
    // This local hides the fixture's main loop of the same name for the rest of the test; tap is a
    // fixture method and still uses the loop.
    auto main = makeWindow();
    EXPECT_TRUE(main->isKeyWindow());
    EXPECT_EQ(main->frame(), CGRectMake(0, 0, 320, 480));
    auto sheet = make<UIWindow>(UIScreen::mainScreen().bounds());
    sheet->setWindowLevel(UIWindowLevelAlert);
    // A new window is hidden until it is made key and visible.
    EXPECT_TRUE(sheet->isHidden());
    sheet->makeKeyAndVisible();
    EXPECT_EQ(app->keyWindow(), sheet);
    auto windows = app->windows();
    ASSERT_EQ(windows.size(), 2u);
    // The list runs from back to front, so the window with the alert level comes last.
    EXPECT_EQ(windows.back(), sheet);

    // Touches go to the topmost visible window.
    int hits = 0;
    auto target = make<UIControl>(CGRectMake(0, 0, 320, 480));
    target->addHandler_forControlEvents([&](UIControl*) { ++hits; }, UIControlEventTouchUpInside);
    main->addSubview(target);
    // The sheet covers the same area and takes the touch, although it has no control of its own.
    tap({10, 10});
    EXPECT_EQ(hits, 0);
    // A hidden window is passed over, so the same tap now reaches the control underneath.
    sheet->setHidden(true);
    main->makeKeyWindow();
    tap({10, 10});
    EXPECT_EQ(hits, 1);
}

TEST_F(ApplicationTest, EndEditingResignsTheFirstResponderInTheWindow)
{
    // The view must declare itself willing before it can become first responder.
    struct Field : UIView {
        bool canBecomeFirstResponder() const override { return true; }
    };
    auto window = makeWindow();
    auto field = make<Field>(CGRectMake(0, 0, 100, 30));
    window->addSubview(field);
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // The result tells whether a responder gave up its place, so the second call, with nobody
    // editing, returns false.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(window->endEditing(true));
}

// The end of a run: the delegate hears will-terminate while everything is whole; then the alerts
// close without a word to their delegates, and the delegate with the window only it holds, the
// alert and what waits on the main loop all go before the end returns.
TEST_F(ApplicationTest, TheEndLetsGoOfEverythingWithoutAWordToAnyone)
{
    // Makes the delegate the owner of the window, so the window can go only when the application
    // lets go of the delegate.
    struct WindowOwner : AppLog {
        std::shared_ptr<UIWindow> window;
    };
    struct AlertLog : UIAlertViewDelegate {
        CallLog log;
        void alertView_willDismissWithButtonIndex(UIAlertView*, long) override { log.add("willDismiss"); }
        void alertView_didDismissWithButtonIndex(UIAlertView*, long) override { log.add("didDismiss"); }
    };
    auto owner = std::make_shared<WindowOwner>();
    owner->window = makeWindow();
    app->setDelegate(owner);
    auto alertLog = std::make_shared<AlertLog>();
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "还在", alertLog, "好", {});
    alert->show();
    // Both closures hold a copy. Its weak pointer expires only when the posted and the scheduled
    // work have both been destroyed.
    auto witness = std::make_shared<int>(0);
    main.loop.post([witness] {});
    // The clock is not advanced in this test, so this work is still waiting when the end comes.
    main.loop.schedule(5, [witness] {});
    // The weak pointers are taken while the objects are still held here, because they cannot be
    // made once the strong ones are reset.
    const std::weak_ptr<UIApplicationDelegate> delegateGone = owner;
    const std::weak_ptr<UIWindow> windowGone = owner->window;
    const std::weak_ptr<UIAlertView> alertGone = alert;
    const std::weak_ptr<int> workGone = witness;
    // From here on the test owns none of the four; what keeps them alive is the application, the
    // delegate, the shown alert and the loop.
    owner.reset();
    alert.reset();
    witness.reset();

    app->terminate();
    // Terminating only tells the delegate; letting go is the work of tearDown.
    EXPECT_FALSE(delegateGone.expired());
    app->tearDown();
    EXPECT_TRUE(delegateGone.expired());
    EXPECT_TRUE(windowGone.expired());
    EXPECT_TRUE(alertGone.expired());
    EXPECT_TRUE(workGone.expired());
    EXPECT_TRUE(app->windows().empty());
    EXPECT_TRUE(UIAlertWindow::presented().empty());
    // The test still holds the alert's delegate, so it could have been called. An empty log shows
    // that closing the alert told it nothing.
    EXPECT_EQ(alertLog->log.joined(), "");
}

TEST_F(ApplicationTest, ApplicationMainRunsTheHostsLoop)
{
    // Stands in for a real event loop: run returns at once, and its result must come back as the
    // result of UIApplicationMain.
    struct Host : UIApplicationHost {
        CallLog* log;
        // Differs from the fixture's height of 480, so the check on the bounds proves that the
        // size came from the host.
        CGSize screenSize() const override { return {320, 568}; }
        int run(UIApplication& application) override
        {
            // Logs 1 if the application is already active when the host's loop begins.
            log->add("run:" + std::to_string(int(application.applicationState() == UIApplicationState::Active)));
            return 3;
        }
    };
    Host host;
    host.log = &delegate->log;
    // An array and not a literal, because argv takes pointers to writable characters. The null at
    // the end of argv follows the convention of main.
    char arg0[] = "client";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, delegate, host), 3);
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(delegate->log.joined(), "didFinishLaunching didBecomeActive run:1 willTerminate");
    // Torn down at the end: the application holds the delegate no longer.
    EXPECT_FALSE(app->delegate());
    // The screen is shared, so the height taken from the host is put back.
    UIScreen::mainScreen().setSize({320, 480});
}

}  // namespace

namespace {

// A memory warning lets go of what can be had again: decoded pictures (decoded again from their
// bytes when next drawn) and the pictures looked up by name (read again when next asked for).
TEST_F(ApplicationTest, MemoryWarningLetsGoOfDecodedAndNamedPictures)
{
    // mkdtemp writes the unique name over the X characters in place, so this has to be a writable
    // array.
    char folder[] = "/tmp/memory-warning-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    gfx::BitmapContext bitmap({8, 8}, 1);
    bitmap.context().fillRect({{0, 0}, {8, 8}}, gfx::Color::rgb(1, 0, 0));
    const std::string path = std::string(folder) + "/red.png";
    ASSERT_TRUE(bitmap.writePNG(path));
    // An empty path means that the name is unknown. The resolver refers to the local path, so it
    // has to be removed before the test returns.
    UIImage::setImageNamedResolver([&](const std::string& name) { return name == "red" ? path : std::string(); });

    auto named = UIImage::imageNamed("red");
    ASSERT_TRUE(named);
    // Asking twice gives the same object, which shows that named pictures are kept.
    EXPECT_EQ(named, UIImage::imageNamed("red"));
    auto downloaded = UIImage::imageWithData(bitmap.encodePNG());
    ASSERT_TRUE(downloaded);
    gfx::BitmapContext screen({8, 8}, 1);
    // Drawing forces the named picture to be decoded, so there is something in the cache to let go
    // of.
    screen.context().drawImage(named->image(), {{0, 0}, {8, 8}});
    EXPECT_TRUE(gfx::PictureCache::holds(named->image()));
    EXPECT_TRUE(gfx::PictureCache::holds(downloaded->image()));

    app->receiveMemoryWarning();
    EXPECT_EQ(0u, gfx::PictureCache::bytesHeld());
    auto again = UIImage::imageNamed("red");
    ASSERT_TRUE(again);
    // The first picture is still held here, so a new one cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(named, again);
    // Pictures still held by views draw as before.
    EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), downloaded->image().pixelAt(4, 4));
    EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), named->image().pixelAt(4, 4));

    // Done before the folder and the local path go, so no later lookup can reach either of them.
    UIImage::setImageNamedResolver({});
    std::filesystem::remove_all(folder);
}

}  // namespace
