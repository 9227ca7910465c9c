#pragma once
// The client launched against peers/ on a free loopback port, in a fresh application home, on a
// manual clock, drawn by the headless host and driven by the scripted driver.
#include "app/AppDelegate.h"
#include "app/SplashView.h"
#include "client/TabScreens.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/catalogue/InformationViewController_Shop.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/location/LBSViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"
#include "data/KXCache.h"
#include "ui/KXImageLoadingOperation.h"
#include "peers/PeersServer.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/net/HttpTransport.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

class AppShellTest : public ::testing::Test {
protected:
    AppShellTest()
    {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() / ("app-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_root / "home");
        std::filesystem::create_directories(m_root / "peers");
        ::setenv("TRADEPORTAL_HOME", (m_root / "home").c_str(), 1);
        SharedInstance<KXCache>::reset();
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, 480});
        UIView::setAnimationsEnabled(true);
        registerTabScreens();
        // A transport of this test's own: it reads the authority of this test's peers.
        HttpTransport::setShared(nullptr);
    }
    ~AppShellTest() override
    {
        // Picture loads still on their workers would otherwise go on into the next test's (or no)
        // application home once this one is gone.
        driver.waitFor([] { return KXImageLoadingOperation::loadsInFlight() == 0; }, 10);
        dismissAlerts();
        if (server)
            server->stop();
        main.loop.runUntilIdle();
        UIApplication::sharedApplication()->resetForTesting();
        SharedInstance<KXCache>::reset();
        ::unsetenv("TRADEPORTAL_HOME");
        ::unsetenv("TRADEPORTAL_ROOT_URL");
        ::unsetenv("TRADEPORTAL_SINA_WEIBO_URL");
        ::unsetenv("TRADEPORTAL_TENCENT_WEIBO_URL");
        ::unsetenv("TRADEPORTAL_CA_FILE");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    void startPeers()
    {
        peers::PeersOptions options;
        options.dataDir = (m_root / "peers").string();
        options.logRequests = false;
        server = std::make_unique<peers::PeersServer>(options);
        server->start();
        ::setenv("TRADEPORTAL_ROOT_URL", server->baseUrl().c_str(), 1);
        // The microblog platforms answer on the peers' TLS port, under the peers' own authority.
        ::setenv("TRADEPORTAL_SINA_WEIBO_URL", server->tlsBaseUrl().c_str(), 1);
        ::setenv("TRADEPORTAL_TENCENT_WEIBO_URL", server->tlsBaseUrl().c_str(), 1);
        ::setenv("TRADEPORTAL_CA_FILE", server->caFile().c_str(), 1);
    }
    // A root URL where nobody listens: a port peers held a moment ago.
    void peersDown()
    {
        startPeers();
        const std::string url = server->baseUrl();
        server->stop();
        server.reset();
        ::setenv("TRADEPORTAL_ROOT_URL", url.c_str(), 1);
    }
    void addFault(const std::string& target, peers::FaultKind kind, int times = 1)
    {
        peers::Fault fault;
        fault.target = target;
        fault.kind = kind;
        fault.times = times;
        server->faults().add(fault);
    }

    std::string others() const { return (m_root / "home" / "Library" / "Caches" / "others").string(); }
    std::string outtimed() const { return others() + "/outtimed"; }
    void writeMenuCopy(const Value& menus)
    {
        files::makeFolders(outtimed());
        ASSERT_TRUE(plist::writeFile(outtimed() + "/info", menus));
    }

    void launch(const Value& options = Value::object())
    {
        app = alloc<AppDelegate>();
        UIApplication::sharedApplication()->setDelegate(app);
        UIApplication::sharedApplication()->launchWithOptions(options);
    }
    // Runs the loop until the menu request has been answered `count` times in all.
    bool waitForMenus()
    {
        return driver.waitFor([&] { return !app->menus().empty(); }, 20);
    }

    std::string caption(int tab) const
    {
        auto label =
            std::dynamic_pointer_cast<UILabel>(app->splashMenu()->viewWithTag(SplashView::kLabelTagBase + tab));
        return label ? label->text() : "<none>";
    }
    void tapTab(int tab)
    {
        auto strip = app->splashMenu();
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashView::kButtonTagBase + tab)));
        (void)strip;
    }
    // The portal requests peers/ has received for one operation, in arrival order.
    std::vector<peers::RecordedRequest> requestsFor(const std::string& operate) const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(0))
            if (r.operate == operate)
                out.push_back(std::move(r));
        return out;
    }
    bool waitForRequests(const std::string& operate, std::size_t count)
    {
        return driver.waitFor([&] { return requestsFor(operate).size() >= count; });
    }
    // Messages of the alerts on screen, oldest first; dismissAlerts() closes them.
    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlertViews())
            out.push_back(alert->message());
        return out;
    }
    static void dismissAlerts()
    {
        for (const auto& alert : UIAlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex_animated(0, false);
    }

    // Lets the cover fade: the 2 s timer, then the 0.3 s animation.
    void fadeCover() { driver.advance(2.4); }

    // The screen as drawn now, into <build>/screenshots/`fileName` (the whole name, "….png", as a
    // tour's `shot` gives it).
    void screenshot(const std::string& fileName)
    {
        ASSERT_TRUE(fileName.ends_with(".png")) << fileName << ": a screenshot's name ends in .png";
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
        std::string error;
        ASSERT_TRUE(driver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/" + fileName, &error)) << error;
    }

    template <class T> std::shared_ptr<T> root(int tab) const
    {
        return std::dynamic_pointer_cast<T>(app->splashMenu()->controllers()[tab]->viewControllers().front());
    }

    RunLoop::ScopedManualMain main;
    host::HeadlessHost headless{{320, 480}};
    host::ScriptedDriver driver{headless};
    std::unique_ptr<peers::PeersServer> server;
    std::shared_ptr<AppDelegate> app;
    std::filesystem::path m_root;
};
