// The plain tab shell after a launch against peers/ with the "shell" setting "plain": its launch
// picture and fade, the five tabs with the registry's roots (or placeholders), captions from the
// menus, and the highlight and glow following the tab a person taps.
#include "AppShellFixture.h"

#include "app/PlainTabs.h"
#include "app/SplashViewController.h"
#include "platform/uikit/UIImageView.h"

#include <cmath>

namespace {

// A tab root that counts the menus it was handed.
class CountingRoot : public UIViewController, public PlainTabRoot {
public:
    void reloadMenus() override { ++reloads; }
    int reloads = 0;
};

class PlainShellTest : public AppShellTest {
protected:
    PlainShellTest() { ::setenv("TRADEPORTAL_SHELL", "plain", 1); }
    ~PlainShellTest() override
    {
        ::unsetenv("TRADEPORTAL_SHELL");
        plain_tabs::clearTabRootMakers();
        registerTabScreens();
    }
    void launchPlain()
    {
        startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        shell = app->splashController();
        ASSERT_TRUE(shell);
    }
    // The launch picture's two seconds, the 0.3 s fade and the 1 s fade-in of the tabs.
    void finishLaunch() { driver.advance(SplashViewController::kLaunchSeconds + 0.3 + 1.0 + 0.1); }
    std::string tabCaption(int tab) const
    {
        auto label =
            std::dynamic_pointer_cast<UILabel>(shell->tabView(tab)->viewWithTag(SplashViewController::kCaptionTag));
        return label ? label->text() : "<none>";
    }
    std::string highlightCaption() const
    {
        auto label = std::dynamic_pointer_cast<UILabel>(
            shell->selectedImageView()->viewWithTag(SplashViewController::kCaptionTag));
        return label ? label->text() : "<none>";
    }

    std::shared_ptr<SplashViewController> shell;
};

TEST_F(PlainShellTest, LaunchPictureFadesIntoFiveTabsCaptionedFromTheMenus)
{
    launchPlain();
    EXPECT_EQ(app->window()->rootViewController(), shell);
    EXPECT_FALSE(app->splashMenu());
    EXPECT_FALSE(app->defaultiMageView());
    // Before the two seconds are up only the launch picture shows.
    EXPECT_TRUE(shell->ivSplash()->superview());
    EXPECT_FALSE(shell->tabBarController()->view()->superview());
    EXPECT_FALSE(app->shellShown());

    finishLaunch();
    EXPECT_TRUE(app->shellShown());
    EXPECT_FALSE(shell->ivSplash()->superview());
    EXPECT_EQ(shell->tabBarController()->view()->superview(), shell->view());
    EXPECT_DOUBLE_EQ(shell->view()->alpha(), 1);
    EXPECT_EQ(shell->tabBarController()->viewControllers().size(), 5u);
    EXPECT_EQ(shell->tabBarController()->selectedIndex(), 0);
    EXPECT_FALSE(shell->tabBarController()->tabBar()->isHidden());

    // Captions: each tab's MenuSection "title" (peers/ names the nearby tab "周边").
    const std::vector<std::string> expected{"资讯", "供求", "商铺", "周边", "更多"};
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(tabCaption(tab), expected[std::size_t(tab)]) << tab;
        const CGRect frame = shell->tabView(tab)->frame();
        EXPECT_EQ(std::vector<double>({frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}),
                  std::vector<double>({64.0 * tab, 0, 64, 49}));
    }
    EXPECT_EQ(highlightCaption(), "资讯");
    // No unread messages: the mark is transparent; one arriving shows it.
    EXPECT_DOUBLE_EQ(shell->ivNew()->alpha(), 0);
    app->setCountOfUnreadMessages(2);
    EXPECT_DOUBLE_EQ(shell->ivNew()->alpha(), 1);
    app->setCountOfUnreadMessages(0);
    EXPECT_DOUBLE_EQ(shell->ivNew()->alpha(), 0);
}

TEST_F(PlainShellTest, HighlightAndGlowFollowTheTappedTab)
{
    launchPlain();
    finishLaunch();
    const double glowWidth = shell->ivWakaka()->frame().size.width;
    const std::vector<std::string> captions{"资讯", "供求", "商铺", "周边", "更多"};
    for (int tab : {2, 4, 0, 3, 3, 1}) {
        // A person taps the drawn tab; the toolkit's item under it selects.
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + tab)));
        EXPECT_EQ(shell->tabBarController()->selectedIndex(), tab);
        EXPECT_DOUBLE_EQ(shell->selectedImageView()->frame().origin.x, 64.0 * tab);
        EXPECT_EQ(highlightCaption(), captions[std::size_t(tab)]);
        driver.advance(SplashViewController::kGlowSlide + 0.05);
        EXPECT_DOUBLE_EQ(shell->ivWakaka()->frame().origin.x, 64.0 * tab + 32 - glowWidth / 2) << tab;
        // The selected tab's navigation view is the one on screen.
        EXPECT_TRUE(shell->controllers()[std::size_t(tab)]->view()->window());
    }
    std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    std::string error;
    EXPECT_TRUE(driver.screenshot(TP_SCREENSHOT_DIR "/plain_shell_tabs.png", &error)) << error;
}

TEST_F(PlainShellTest, RegisteredRootsAreUsedAndTheOthersArePlaceholders)
{
    plain_tabs::clearTabRootMakers();
    std::shared_ptr<CountingRoot> shops;
    plain_tabs::setTabRootMaker(plain_tabs::kShopsTab, [&shops] {
        shops = alloc<CountingRoot>();
        shops->init();
        return std::static_pointer_cast<UIViewController>(shops);
    });
    // A maker that gives nothing leaves its tab a placeholder; indexes outside the tabs are ignored.
    plain_tabs::setTabRootMaker(plain_tabs::kMoreTab, [] { return std::shared_ptr<UIViewController>(); });
    plain_tabs::setTabRootMaker(5, [] { return std::shared_ptr<UIViewController>(); });
    EXPECT_FALSE(plain_tabs::hasTabRootMaker(5));
    launchPlain();
    finishLaunch();
    EXPECT_EQ(shell->tabRoot(plain_tabs::kShopsTab), shops);
    EXPECT_EQ(shops->reloads, 1);
    for (int tab : {0, 1, 3, 4}) {
        auto placeholder = std::dynamic_pointer_cast<PlainPlaceholderScreen>(shell->tabRoot(tab));
        ASSERT_TRUE(placeholder) << tab;
        EXPECT_EQ(placeholder->caption(), plain_tabs::builtInCaptions()[std::size_t(tab)]);
    }
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kMoreTab)));
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("更多")));
}

TEST_F(PlainShellTest, TheNearbyTabShowsTheWeiboMarksOfTheBoundAccounts)
{
    plain_tabs::setTabRootMaker(plain_tabs::kNearbyTab, [] {
        auto root = alloc<CountingRoot>();
        root->init();
        for (int tag : {plain_tabs::kWeiboMarkSinaTag, plain_tabs::kWeiboMarkTencentTag}) {
            auto mark = alloc<UIImageView>();
            mark->initWithFrame(CGRectMake(10, 10 + 30 * (tag - 1504), 16, 16));
            mark->setTag(tag);
            root->view()->addSubview(mark);
        }
        return std::static_pointer_cast<UIViewController>(root);
    });
    launchPlain();
    finishLaunch();
    auto marks = shell->tabRoot(plain_tabs::kNearbyTab)->view();
    auto mark = [&](int tag) { return std::dynamic_pointer_cast<UIImageView>(marks->viewWithTag(tag))->image(); };
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kNearbyTab)));
    EXPECT_FALSE(mark(plain_tabs::kWeiboMarkSinaTag));
    EXPECT_FALSE(mark(plain_tabs::kWeiboMarkTencentTag));
    // A Tencent account bound since: the next selection of the tab shows its mark.
    app->parseTokenKeyWithResponseThenSave("oauth_token=t&oauth_token_secret=s&name=n");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kHomeTab)));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(SplashViewController::kTabTagBase + plain_tabs::kNearbyTab)));
    EXPECT_FALSE(mark(plain_tabs::kWeiboMarkSinaTag));
    EXPECT_TRUE(mark(plain_tabs::kWeiboMarkTencentTag));
}

TEST_F(PlainShellTest, AnUnknownShellFallsBackToTheStrip)
{
    ::setenv("TRADEPORTAL_SHELL", "tabs", 1);
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    EXPECT_FALSE(app->splashController());
    EXPECT_TRUE(app->splashMenu());
}

}  // namespace
