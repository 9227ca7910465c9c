#pragma once
// The application object and its delegate protocol. A host (SDL2 window, headless,
// or a test) creates nothing here itself: it tells UIApplicationMain the screen
// size and runs the main loop, and it forwards life-cycle changes, incoming URLs,
// push payloads and touches to the application, which tells the delegate.

#include "platform/foundation/Value.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UITouch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIApplication;
class UIWindow;

// Keys of the launch options dictionary.
inline const std::string UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline const std::string UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline const std::string UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

// Posted by terminate() once the delegate has heard will-terminate: what keeps itself alive while
// it is shown (a sheet in a window of its own) lets go of itself, before the application is torn
// down.
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

enum class UIApplicationState { Active, Inactive, Background };
enum class UIStatusBarStyle { Default = 0, BlackTranslucent = 1, BlackOpaque = 2, LightContent = 1 };
enum class UIInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};
enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
};
enum UIRemoteNotificationType : unsigned {
    UIRemoteNotificationTypeNone = 0,
    UIRemoteNotificationTypeBadge = 1 << 0,
    UIRemoteNotificationTypeSound = 1 << 1,
    UIRemoteNotificationTypeAlert = 1 << 2,
};

struct UIApplicationDelegate {
    virtual ~UIApplicationDelegate() = default;
    virtual bool application_didFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions)
    {
        (void)application;
        (void)launchOptions;
        return true;
    }
    virtual void applicationWillResignActive(UIApplication*) { }
    virtual void applicationDidEnterBackground(UIApplication*) { }
    virtual void applicationWillEnterForeground(UIApplication*) { }
    virtual void applicationDidBecomeActive(UIApplication*) { }
    virtual void applicationWillTerminate(UIApplication*) { }
    virtual void applicationDidReceiveMemoryWarning(UIApplication*) { }
    // Incoming URLs. The first form the delegate answers (a value) is used; the
    // newer one with the source application is asked first, as on the platform.
    virtual std::optional<bool> application_openURL_sourceApplication_annotation(UIApplication*, const std::string& url,
                                                                                 const std::string& sourceApplication,
                                                                                 const Value& annotation)
    {
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return std::nullopt;
    }
    virtual std::optional<bool> application_handleOpenURL(UIApplication*, const std::string& url)
    {
        (void)url;
        return std::nullopt;
    }
    virtual void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication*,
                                                                              const std::vector<std::uint8_t>& token)
    {
        (void)token;
    }
    virtual void application_didFailToRegisterForRemoteNotificationsWithError(UIApplication*, const std::string& error)
    {
        (void)error;
    }
    virtual void application_didReceiveRemoteNotification(UIApplication*, const Value& userInfo) { (void)userInfo; }
};

class UIApplication : public UIResponder {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    // The application holds its delegate for its whole life, as the platform does.
    std::shared_ptr<UIApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    UIApplicationState applicationState() const { return m_state; }

    // --- windows --------------------------------------------------------------------------
    std::shared_ptr<UIWindow> keyWindow() const { return m_keyWindow.lock(); }
    // Live windows, back to front (by level, then by when they were last brought up).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    void registerWindow(const std::shared_ptr<UIWindow>& window);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window);
    void bringWindowToFront(const std::shared_ptr<UIWindow>& window);

    // --- outgoing URLs --------------------------------------------------------------------
    // tel:, mailto:, http(s): and other applications' schemes go to the handler registered
    // for the scheme (the host or a service installs them); no handler means NO.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    using URLHandler = std::function<bool(const std::string& url)>;
    void setURLHandlerForScheme(const std::string& scheme, URLHandler handler);

    // --- status bar, badge, orientation ---------------------------------------------------
    long applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(long number) { m_badge = number < 0 ? 0 : number; }
    UIStatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(UIStatusBarStyle style) { m_statusBarStyle = style; }
    void setStatusBarStyle_animated(UIStatusBarStyle style, bool) { m_statusBarStyle = style; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    UIInterfaceOrientation statusBarOrientation() const { return m_orientation; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation) { m_orientation = orientation; }
    // Turns the interface (the device stays upright; a screen that shows only in landscape turns
    // it while it is in front): the status bar's orientation and the screen's interface bounds
    // follow, and every window takes those bounds. What the windows hold keeps its frame: the
    // screens beneath the one that turned are not laid out for a moment in landscape, and show
    // as they were once the interface turns back. Hosts follow the screen's interface bounds.
    void turnInterfaceToOrientation(UIInterfaceOrientation orientation);
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivity = visible; }
    bool isIgnoringInteractionEvents() const { return m_ignoring > 0; }
    void beginIgnoringInteractionEvents() { ++m_ignoring; }
    void endIgnoringInteractionEvents()
    {
        if (m_ignoring > 0)
            --m_ignoring;
    }

    // --- push -----------------------------------------------------------------------------
    // Asks the registrar (the push service, installed by the host) for a token; it answers
    // with didRegisterForRemoteNotifications / didFailToRegister… below. Without one,
    // registration fails with "remote notifications are not supported".
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned enabledRemoteNotificationTypes() const { return m_remoteTypes; }
    using RemoteRegistrar = std::function<void(UIApplication& application, unsigned types)>;
    void setRemoteNotificationRegistrar(RemoteRegistrar registrar) { m_registrar = std::move(registrar); }
    void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token);
    void didFailToRegisterForRemoteNotifications(const std::string& error);

    // --- what the host reports ------------------------------------------------------------
    // didFinishLaunchingWithOptions, then (for a URL in the options) the URL, then became-active.
    bool launchWithOptions(const Value& options);
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    // The delegate hears will-terminate, then everyone UIApplicationWillTerminateNotification.
    void terminate();
    // The end of the run, after terminate() and before any static goes, so that nothing a
    // destructor may still call has gone before the objects that call it. In this order: the
    // presented alerts and sheets close without a word to their delegates, the keyboard goes
    // down, the application lets go of its delegate (and with it the window and every screen),
    // its handlers and windows, and the main loop drops what waits on it without running it.
    void tearDown();
    // Another application (or the system) opens a URL of ours.
    bool handleIncomingURL(const std::string& url, const std::string& sourceApplication = "");
    void receiveRemoteNotification(const Value& payload);
    // Tells the delegate and every controller reachable from the windows; controllers
    // whose views are off screen unload them. Decoded pictures and pictures looked up by name
    // are let go of.
    void receiveMemoryWarning();
    // A finger in screen coordinates: goes to the topmost visible window under it. `timestamp`
    // is when the finger was there on the main loop's clock (an input device's own time, which
    // a busy loop sees late); by default, now.
    void sendTouch(UITouchPhase phase, CGPoint location, std::optional<double> timestamp = std::nullopt);

    // Forgets windows, delegate, handlers and state (tests).
    void resetForTesting();

private:
    std::shared_ptr<UIApplicationDelegate> m_delegate;
    UIApplicationState m_state = UIApplicationState::Inactive;
    std::vector<std::weak_ptr<UIWindow>> m_windows;
    std::weak_ptr<UIWindow> m_keyWindow;
    std::weak_ptr<UIWindow> m_touchWindow;
    std::map<std::string, URLHandler> m_urlHandlers;
    long m_badge = 0;
    UIStatusBarStyle m_statusBarStyle = UIStatusBarStyle::Default;
    bool m_statusBarHidden = false;
    UIInterfaceOrientation m_orientation = UIInterfaceOrientation::Portrait;
    bool m_networkActivity = false;
    int m_ignoring = 0;
    unsigned m_remoteTypes = 0;
    RemoteRegistrar m_registrar;
};

// What a host gives the application: the screen and the loop that drives it.
struct UIApplicationHost {
    virtual ~UIApplicationHost() = default;
    virtual CGSize screenSize() const = 0;
    // Options to launch with (a URL or push payload the host was started with).
    virtual Value launchOptions() const { return Value::object(); }
    // Runs the main loop, drawing and feeding input, until the application should end;
    // returns the exit status.
    virtual int run(UIApplication& application) = 0;
};

// Sets the screen from the host, installs the delegate, launches, and runs the host's loop;
// when the host returns (its loop ended, a script ended, the window was closed, a signal asked
// for the end), tells the delegate will-terminate and tears the application down. Hand the
// delegate over as the only reference to it, so that nothing of it outlives the end.
int UIApplicationMain(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate, UIApplicationHost& host);
