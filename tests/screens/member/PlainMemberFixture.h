#pragma once
// The plain tab shell launched on its More tab, with a stand-in plain home that records what the
// member centre tells it of its log-in button.
#include "MemberFixture.h"

#include "app/PlainTabs.h"
#include "app/SplashViewController.h"
#include "screens/member/MoreViewController.h"
#include "screens/member/UserViewController.h"

// The plain home screen's part in the member centre: what it was told of its log-in button.
class FakePlainHome : public UIViewController, public PlainLoginButtonOwner {
public:
    void setShouldShowLoginButton(bool show) override { told.push_back(show); }
    std::vector<bool> told;
};

inline std::shared_ptr<FakePlainHome>& fakeHome()
{
    static std::shared_ptr<FakePlainHome> home;
    return home;
}

class PlainMemberTest : public MemberTest {
protected:
    PlainMemberTest()
    {
        ::setenv("TRADEPORTAL_SHELL", "plain", 1);
        plain_tabs::setTabRootMaker(plain_tabs::kHomeTab, [] {
            fakeHome() = alloc<FakePlainHome>();
            fakeHome()->init();
            return std::static_pointer_cast<UIViewController>(fakeHome());
        });
    }
    ~PlainMemberTest() override
    {
        ::unsetenv("TRADEPORTAL_SHELL");
        plain_tabs::clearTabRootMakers();
        registerTabScreens();
        fakeHome().reset();
    }

    // The plain shell launched (by a push message with `badge` when above 0), the More tab shown.
    void launchPlainOnMore(long badge = 0)
    {
        startPeers();
        if (badge > 0)
            launch({{UIApplicationLaunchOptionsRemoteNotificationKey,
                     {{"aps", {{"alert", "新消息"}, {"badge", badge}}}}}});
        else
            launch();
        ASSERT_TRUE(waitForMenus());
        if (badge > 0) {
            ASSERT_TRUE(waitForRequests("devicebook", 1));
        }
        driver.settle(1);
        dismissAlerts();
        driver.advance(SplashViewController::kLaunchSeconds + 0.3 + 1.0 + 0.1);
        shell = app->splashController();
        ASSERT_TRUE(shell);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kMoreTab)));
        driver.settle(1);
        list = std::dynamic_pointer_cast<MoreViewController>(shell->tabRoot(plain_tabs::kMoreTab));
        ASSERT_TRUE(list);
    }
    std::shared_ptr<UINavigationController> plainNav() const { return shell->controllers()[plain_tabs::kMoreTab]; }
    std::shared_ptr<UIViewController> plainTop() const { return plainNav()->topViewController(); }
    void tapRow(const std::string& title)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(title))) << title;
        driver.advance(1);
    }
    std::vector<bool> marks() const
    {
        std::vector<bool> out;
        for (const auto& cell : list->cells())
            out.push_back(cell->newable() && cell->ivNew()->alpha() == 1);
        return out;
    }
    std::string title(int tag) const
    {
        auto b = std::dynamic_pointer_cast<UIButton>(plainTop()->view()->viewWithTag(tag));
        return b ? b->titleForState(UIControlStateNormal).value_or("") : "<none>";
    }

    std::shared_ptr<SplashViewController> shell;
    std::shared_ptr<MoreViewController> list;
};
