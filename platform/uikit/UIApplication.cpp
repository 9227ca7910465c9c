/*
 * Holds the application's shared state: its windows, key window, delegate, active state, URL
 * handlers and the touch under way. Outside events come in here and go on to the delegate, a
 * window or a handler. Windows are held weakly, and their order in m_windows decides which is in
 * front within a level. UIApplicationMain sets the order of a run: screen size, delegate, launch,
 * host loop, terminate, then tearDown.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertWindow.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/gfx/PictureCache.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cctype>

std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    static std::shared_ptr<UIApplication> app = alloc<UIApplication>();
    return app;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const
{
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto& w : m_windows) {
        if (auto s = w.lock())
            out.push_back(s);
    }
    // Back to front. The sort is stable, so windows of one level keep their order in m_windows:
    // levels 0, 1, 0 come out as first, third, second.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return out;
}

void UIApplication::registerWindow(const std::shared_ptr<UIWindow>& window)
{
    // Windows that have died are swept out here and in bringWindowToFront; windows() merely skips
    // them.
    std::erase_if(m_windows, [](auto& w) { return w.expired(); });
    m_windows.push_back(window);
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& window) { m_keyWindow = window; }

// Moves the window to the end of the list, in front of its own level only; windows of a higher
// level stay above it.
void UIApplication::bringWindowToFront(const std::shared_ptr<UIWindow>& window)
{
    std::erase_if(m_windows, [&](auto& w) { return w.expired() || w.lock() == window; });
    m_windows.push_back(window);
}

namespace {
// Returns the scheme in lower case, or an empty string when there is no colon, nothing before it,
// or a character a scheme may not have. "Mailto:x" gives "mailto"; "a/b:c" gives nothing because
// of the slash.
std::string schemeOf(const std::string& url)
{
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    std::string scheme = url.substr(0, colon);
    for (char c : scheme) {
        // The cast matters: isalnum is undefined for the negative values a plain char can have.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}
}  // namespace

bool UIApplication::openURL(const std::string& url)
{
    auto it = m_urlHandlers.find(schemeOf(url));
    if (it == m_urlHandlers.end() || !it->second)
        return false;
    // Runs a copy, because the handler may replace or remove its own entry in the map while it
    // runs.
    auto handler = it->second;
    return handler(url);
}

bool UIApplication::canOpenURL(const std::string& url) const
{
    auto it = m_urlHandlers.find(schemeOf(url));
    return it != m_urlHandlers.end() && it->second;
}

void UIApplication::setURLHandlerForScheme(const std::string& scheme, URLHandler handler)
{
    // The added colon sends the name through the same parsing as a URL, so "Tel" is stored under
    // "tel" and found whatever the case. An empty handler removes the entry.
    std::string key = schemeOf(scheme + ":");
    if (handler)
        m_urlHandlers[key] = std::move(handler);
    else
        m_urlHandlers.erase(key);
}

void UIApplication::registerForRemoteNotificationTypes(unsigned types)
{
    m_remoteTypes = types;
    if (m_registrar) {
        m_registrar(*this, types);
        return;
    }
    std::weak_ptr<UIApplication> weak = selfAs<UIApplication>();
    // With no registrar the failure is posted rather than reported at once, so the delegate hears
    // it only after the registering call has returned.
    RunLoop::main().post([weak] {
        if (auto app = weak.lock())
            app->didFailToRegisterForRemoteNotifications("remote notifications are not supported");
    });
}

void UIApplication::didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token)
{
    // The local copy keeps the delegate alive during the call even if it is replaced meanwhile.
    if (auto d = m_delegate)
        d->application_didRegisterForRemoteNotificationsWithDeviceToken(this, token);
}

void UIApplication::didFailToRegisterForRemoteNotifications(const std::string& error)
{
    if (auto d = m_delegate)
        d->application_didFailToRegisterForRemoteNotificationsWithError(this, error);
}

bool UIApplication::launchWithOptions(const Value& options)
{
    auto d = m_delegate;
    // Having no delegate counts as a successful launch.
    bool ok = d ? d->application_didFinishLaunchingWithOptions(this, options) : true;
    // A URL is passed on only after a successful launch, and before the application becomes
    // active. becomeActive runs either way.
    if (ok && options.is_object() && options.contains(UIApplicationLaunchOptionsURLKey)) {
        const Value& url = options[UIApplicationLaunchOptionsURLKey];
        std::string source;
        if (options.contains(UIApplicationLaunchOptionsSourceApplicationKey) &&
            options[UIApplicationLaunchOptionsSourceApplicationKey].is_string())
            source = options[UIApplicationLaunchOptionsSourceApplicationKey].get<std::string>();
        if (url.is_string())
            handleIncomingURL(url.get<std::string>(), source);
    }
    becomeActive();
    return ok;
}

// Acts only from Active, so repeated calls tell the delegate once.
void UIApplication::resignActive()
{
    if (m_state != UIApplicationState::Active)
        return;
    m_state = UIApplicationState::Inactive;
    if (auto d = m_delegate)
        d->applicationWillResignActive(this);
}

void UIApplication::enterBackground()
{
    // Passes through Inactive first: from Active the delegate hears will-resign-active, then
    // did-enter-background.
    resignActive();
    if (m_state == UIApplicationState::Background)
        return;
    m_state = UIApplicationState::Background;
    if (auto d = m_delegate)
        d->applicationDidEnterBackground(this);
}

void UIApplication::enterForeground()
{
    if (m_state != UIApplicationState::Background)
        return;
    m_state = UIApplicationState::Inactive;
    if (auto d = m_delegate)
        d->applicationWillEnterForeground(this);
}

void UIApplication::becomeActive()
{
    // From Background the delegate hears will-enter-foreground before did-become-active; from
    // Inactive, only the latter.
    enterForeground();
    if (m_state == UIApplicationState::Active)
        return;
    m_state = UIApplicationState::Active;
    if (auto d = m_delegate)
        d->applicationDidBecomeActive(this);
}

// The delegate hears first, then the observers of the notification. Must come before tearDown,
// which drops the delegate.
void UIApplication::terminate()
{
    if (auto d = m_delegate)
        d->applicationWillTerminate(this);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(UIApplicationWillTerminateNotification,
                                                                               this);
}

void UIApplication::tearDown()
{
    // Alerts go first, since each shown alert and its window hold each other and would outlive the
    // rest.
    UIAlertWindow::tearDownAll();
    UIKeyboard::sharedKeyboard().tearDown();
    m_keyWindow.reset();
    m_touchWindow.reset();
    // Empty before the delegate goes: a screen that asks for it on its way out finds none.
    m_delegate.reset();
    m_urlHandlers.clear();
    m_registrar = nullptr;
    // What the screens left behind (replies, delayed performs, pictures handed back by the
    // workers) goes now, while everything it may touch on its way out is still there.
    RunLoop::main().discardPending();
    m_windows.clear();
}

bool UIApplication::handleIncomingURL(const std::string& url, const std::string& sourceApplication)
{
    auto d = m_delegate;
    if (!d)
        return false;
    // Any answer, even false, is final; only an empty one moves on to the second form.
    if (auto answer = d->application_openURL_sourceApplication_annotation(this, url, sourceApplication, Value()))
        return *answer;
    if (auto answer = d->application_handleOpenURL(this, url))
        return *answer;
    return false;
}

void UIApplication::receiveRemoteNotification(const Value& payload)
{
    if (auto d = m_delegate)
        d->application_didReceiveRemoteNotification(this, payload);
}

namespace {
// Walks the view and everything below it. The same controller may be collected more than once; the
// caller drops repeats.
void collectControllers(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UIViewController>>& out)
{
    if (auto vc = view->viewControllerForView())
        vc->collectControllerTree(out);
    for (auto& s : view->subviews())
        collectControllers(s, out);
}
}  // namespace

void UIApplication::receiveMemoryWarning()
{
    if (auto d = m_delegate)
        d->applicationDidReceiveMemoryWarning(this);
    // Decoded pictures are decoded again from their bytes when next drawn, and named pictures
    // read again when next asked for.
    gfx::PictureCache::clear();
    UIImage::clearImageNamedCache();
    // All controllers are gathered before any is warned, because a warning may change the views
    // being walked. The shared pointers also keep each one alive until its turn.
    std::vector<std::shared_ptr<UIViewController>> controllers;
    for (auto& w : windows()) {
        if (auto root = w->rootViewController())
            root->collectControllerTree(controllers);
        collectControllers(w, controllers);
    }
    std::vector<UIViewController*> seen;
    for (auto& c : controllers) {
        if (std::find(seen.begin(), seen.end(), c.get()) != seen.end())
            continue;
        seen.push_back(c.get());
        c->didReceiveMemoryWarning();
    }
}

// Ties a touch to the window it began in: later phases go there even when the finger has left its
// frame, until the touch ends or is cancelled.
void UIApplication::sendTouch(UITouchPhase phase, CGPoint location, std::optional<double> timestamp)
{
    if (phase == UITouchPhase::Began) {
        // Only new touches are ignored; one already under way still gets its moves and its end.
        if (m_ignoring > 0)
            return;
        m_touchWindow.reset();
        auto list = windows();
        // Runs from the front window back, so the topmost visible one under the finger takes the
        // touch.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            auto& w = *it;
            if (w->isHidden() || !w->isUserInteractionEnabled())
                continue;
            if (CGRectContainsPoint(w->frame(), location)) {
                m_touchWindow = w;
                break;
            }
        }
    }
    auto window = m_touchWindow.lock();
    if (!window)
        return;
    CGRect f = window->frame();
    // Made relative to the window: (30, 50) in a window at (0, 20) becomes (30, 30).
    window->sendTouch(phase, {location.x - f.origin.x, location.y - f.origin.y}, timestamp);
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled)
        m_touchWindow.reset();
}

void UIApplication::turnInterfaceToOrientation(UIInterfaceOrientation orientation)
{
    if (orientation == UIInterfaceOrientation::Unknown || orientation == m_orientation)
        return;
    m_orientation = orientation;
    UIScreen& screen = UIScreen::mainScreen();
    // Must come before interfaceBounds is read, so that the windows get the bounds of the new
    // orientation.
    screen.setLandscape(orientation == UIInterfaceOrientation::LandscapeLeft ||
                        orientation == UIInterfaceOrientation::LandscapeRight);
    const CGRect bounds = screen.interfaceBounds();
    for (auto& window : windows()) {
        const bool autoresizes = window->autoresizesSubviews();
        // Switched off while the frame changes so that subviews are not autoresized by it; each
        // window then gets its own setting back.
        window->setAutoresizesSubviews(false);
        window->setFrame(bounds);
        window->setAutoresizesSubviews(autoresizes);
    }
}

// Puts the fields back to their starting values without telling the delegate. Unlike tearDown it
// leaves alert windows, the keyboard and the run loop's queue alone.
void UIApplication::resetForTesting()
{
    m_delegate.reset();
    m_state = UIApplicationState::Inactive;
    m_windows.clear();
    m_keyWindow.reset();
    m_touchWindow.reset();
    m_urlHandlers.clear();
    m_badge = 0;
    m_statusBarStyle = UIStatusBarStyle::Default;
    m_statusBarHidden = false;
    m_orientation = UIInterfaceOrientation::Portrait;
    UIScreen::mainScreen().setLandscape(false);
    m_networkActivity = false;
    m_ignoring = 0;
    m_remoteTypes = 0;
    m_registrar = nullptr;
}

int UIApplicationMain(int, char**, std::shared_ptr<UIApplicationDelegate> delegate, UIApplicationHost& host)
{
    // Set before launch, because a delegate that builds its windows then may read the screen's
    // bounds.
    UIScreen::mainScreen().setSize(host.screenSize());
    auto app = UIApplication::sharedApplication();
    app->setDelegate(std::move(delegate));
    app->launchWithOptions(host.launchOptions());
    int status = host.run(*app);
    app->terminate();
    app->tearDown();
    return status;
}
