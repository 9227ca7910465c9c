#pragma once
// The whole client against peers/ in the plain tab shell, with helpers for its catalogue tabs and
// pages: the screens on a tab's stack, waiting for a page's requests, taps on what a person sees,
// and the portal requests one operation received.
#include "app/ClientServices.h"
#include "app/PlainTabs.h"
#include "platform/foundation/Settings.h"
#include "app/SplashViewController.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/app/AppShellFixture.h"

#include <map>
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
    template <class T>
    std::shared_ptr<T> top(int tab) const
    {
        auto s = stack(tab);
        return s.empty() ? nullptr : std::dynamic_pointer_cast<T>(s.back());
    }
    template <class T>
    std::shared_ptr<T> tabRoot(int tab) const
    {
        return std::dynamic_pointer_cast<T>(shell->tabRoot(tab));
    }
    // Until every request of the screen's request centre has been answered and handled.
    bool waitForReplies(const KXViewController& page)
    {
        auto queue = page.dataCenter()->networkQueue();
        const bool done = driver.waitFor([queue] { return queue->runningCount() == 0 && queue->waitingCount() == 0; }, 30);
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
        auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0));
        if (!cell)
            return false;
        tapView(*cell);
        return true;
    }
    void tapBack()
    {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }
    // The portal requests for one operation since the last call for it.
    std::vector<peers::RecordedRequest> newRequestsFor(const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        long long& seen = m_seen[operate];
        for (auto& r : server->requests().since(seen)) {
            if (r.operate == operate || (operate == "/ip" && r.service == "ip")) {
                seen = r.seq;
                out.push_back(r);
            }
        }
        return out;
    }
    static bool hasKey(const peers::RecordedRequest& r, const char* key) { return r.args.is_object() && r.args.contains(key); }
    static std::string arg(const peers::RecordedRequest& r, const char* key)
    {
        return hasKey(r, key) && r.args[key].is_string() ? r.args[key].get<std::string>() : "<missing>";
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
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
        std::string error;
        ASSERT_TRUE(driver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/" + name + ".png", &error)) << error;
    }
    // The demo member of peers, logged in as the member centre would leave it.
    void logInDemoMember() { app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}}); }

    std::shared_ptr<SplashViewController> shell;

private:
    std::map<std::string, long long> m_seen;
};
