#pragma once
// The whole client against peers/ in the plain tab shell, with helpers for its catalogue tabs and
// pages: the screens on a tab's stack, waiting for a page's requests, taps on what a person sees,
// and the portal requests one operation received.
#include "app/ClientServices.h"
#include "app/PlainTabs.h"
#include "platform/foundation/Settings.h"
#include "app/SplashViewController.h"
#include "platform/foundation/Log.h"
#include "tests/app/NewRequests.h"
#include "tests/app/ScreenTaps.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/app/AppShellFixture.h"

#include <string>
#include <vector>

class PlainCatalogueTest : public AppShellTest {
protected:
    PlainCatalogueTest()
    {
        ::setenv("TRADEPORTAL_SHELL", "plain", 1);
        // The services the executable installs: the bundle's pictures among them.
        settings::reload();
        ClientServices::install(*UIApplication::sharedApplication());
        logging::setMinimumLevel(LogLevel::Warning);
    }
    ~PlainCatalogueTest() override
    {
        ::unsetenv("TRADEPORTAL_SHELL");
        logging::setMinimumLevel(LogLevel::Debug);
    }

    // Launches against peers/ and lets the shell's launch picture go.
    void launchPlain()
    {
        if (!server)
            startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        shell = app->splashController();
        ASSERT_TRUE(shell);
        driver.advance(SplashViewController::kLaunchSeconds + 0.3 + 1.0 + 0.1);
    }
    void selectTab(int tab)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + tab)));
        driver.advance(0.5);
    }
    std::vector<std::shared_ptr<UIViewController>> stack(int tab) const
    {
        return shell->controllers()[std::size_t(tab)]->viewControllers();
    }
    template <class T> std::shared_ptr<T> top(int tab) const
    {
        auto s = stack(tab);
        return s.empty() ? nullptr : std::dynamic_pointer_cast<T>(s.back());
    }
    template <class T> std::shared_ptr<T> tabRoot(int tab) const
    {
        return std::dynamic_pointer_cast<T>(shell->tabRoot(tab));
    }
    // Until every request of the screen's request centre has been answered and handled.
    bool waitForReplies(const KXViewController& page)
    {
        auto queue = page.dataCenter()->networkQueue();
        const bool done =
            driver.waitFor([queue] { return queue->runningCount() == 0 && queue->waitingCount() == 0; }, 30);
        driver.advance(0.5);
        return done;
    }
    void tapView(const UIView& view)
    {
        // Where the view lies once laid out, as it is drawn.
        app->window()->layoutIfNeeded();
        driver.tap(host::ScriptedDriver::centerOnScreen(view));
        driver.advance(1);
    }
    bool tapRow(UITableView& table, long row)
    {
        app->window()->layoutIfNeeded();
        return screen_taps::tapRow(driver, table, row, 1);
    }
    void tapBack()
    {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
    // The portal requests for one operation since the last call for it.
    std::vector<peers::RecordedRequest> newRequestsFor(const std::string& operate)
    {
        return m_new.since(*server, operate);
    }
    static std::string arg(const peers::RecordedRequest& r, const char* key) { return NewRequests::arg(r, key); }
    static bool hasKey(const peers::RecordedRequest& r, const char* key)
    {
        return r.args.is_object() && r.args.contains(key);
    }
    static std::vector<std::string> keysOf(const peers::RecordedRequest& r)
    {
        std::vector<std::string> keys;
        if (r.args.is_object())
            for (auto it = r.args.begin(); it != r.args.end(); ++it)
                keys.push_back(it.key());
        return keys;
    }
    void screenshot(const std::string& name)
    {
        // The pictures the screen asks for once laid out are in before it is drawn.
        app->window()->layoutIfNeeded();
        driver.advance(0.1);
        driver.waitFor([] { return KXImageLoadingOperation::loadsInFlight() == 0; }, 20);
        driver.advance(0.5);
        AppShellTest::screenshot(name);
    }
    // Taps into a list's search bar, then types the keyword and the search key.
    void searchFor(const UIView& field, const std::string& keyword)
    {
        tapView(field);
        driver.advance(0.5);
        driver.type(keyword);
        driver.type("\n");
    }
    // The demo member of peers, logged in as the member centre would leave it.
    void logInDemoMember() { app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}}); }

    std::shared_ptr<SplashViewController> shell;

private:
    NewRequests m_new;
};
