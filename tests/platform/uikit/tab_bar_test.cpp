/*
 * Checks how a tab bar controller swaps its children: the order of appearance callbacks, when the
 * delegate is asked and told, and when the bar gives its room to a pushed screen. Screens and
 * delegate write to one log owned by the fixture, so the joined string shows how their calls
 * interleave. The middle tab wraps its screen in a navigation controller, which the pushing test
 * relies on. Selection comes from taps at window points or from direct calls, and the two differ
 * in what the delegate hears.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"

namespace {

class TabScreen : public UIViewController {
public:
    // Holds a reference to the caller's log, so the log must outlive the screen.
    TabScreen(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) { }
    void viewWillAppear(bool) override { m_log.add(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { m_log.add(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { m_log.add(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { m_log.add(m_name + ".didDisappear"); }

private:
    std::string m_name;
    CallLog& m_log;
};

struct TabDelegate : UITabBarControllerDelegate {
    CallLog* log = nullptr;
    // Index of the tab to refuse. -1 equals no index, so by default each tab is allowed.
    long refuse = -1;
    bool tabBarController_shouldSelectViewController(UITabBarController* tabs, UIViewController* vc) override
    {
        const auto& children = tabs->viewControllers();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].get() == vc && long(i) == refuse)
                return false;
        return true;
    }
    void tabBarController_didSelectViewController(UITabBarController*, UIViewController* vc) override
    {
        log->add("did:" + vc->title());
    }
};

class TabBarTest : public UIKitTest {
protected:
    // Three tabs A, B, C; B sits in a navigation controller. Shown in a window.
    void SetUp() override
    {
        window = makeWindow();
        for (const char* name : {"A", "B", "C"}) {
            auto s = alloc<TabScreen>(name, log);
            s->init();
            s->setTitle(name);
            screens.push_back(s);
        }
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(screens[1]);
        // The delegate logs the title of the tab's direct child, so the navigation controller
        // needs a title besides the one on its root.
        nav->setTitle("B");
        tabs = alloc<UITabBarController>();
        tabs->init();
        tabs->setViewControllers({screens[0], nav, screens[2]});
        delegate = std::make_shared<TabDelegate>();
        delegate->log = &log;
        tabs->setDelegate(delegate);
        window->addSubview(tabs->view());
    }
    // A window point inside item i, 20 points from its left edge and 20 above the bottom. For i =
    // 2, x is 213.33 + 20 = 233.33, within the last third.
    CGPoint itemCentre(int i) const { return {320.0 / 3 * i + 20, 480 - 20}; }

    // Declared first and so destroyed last, after the screens and the delegate that refer to it.
    CallLog log;
    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<TabScreen>> screens;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<TabDelegate> delegate;
};

TEST_F(TabBarTest, TapsSelectThroughTheDelegateAndCodeSelectsQuietly)
{
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(log.joined(), "A.willAppear A.didAppear");
    EXPECT_TRUE(RectNear(tabs->tabBar()->frame(), CGRectMake(0, 460 - 49, 320, 49)));
    EXPECT_TRUE(RectNear(screens[0]->view()->frame(), CGRectMake(0, 0, 320, 460 - 49)));

    log.clear();
    tap(itemCentre(2));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    // Both will calls come before both did calls, and the delegate is told only once the swap is
    // complete.
    EXPECT_EQ(log.joined(), "A.willDisappear C.willAppear A.didDisappear C.didAppear did:C");
    EXPECT_FALSE(screens[0]->view()->superview());
    EXPECT_TRUE(tabs->tabBar()->items()[2]->isSelected());
    EXPECT_FALSE(tabs->tabBar()->items()[0]->isSelected());

    // A refused tab stays unselected and nobody hears of it.
    log.clear();
    delegate->refuse = 1;
    tap(itemCentre(1));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(log.joined(), "");

    // From code: the selection changes, the delegate hears nothing; out of range changes nothing.
    tabs->setSelectedIndex(0);
    // Valid indexes are 0 to 2. The log below holds just the swap from C to A, so neither bad
    // index starts an appearance call.
    tabs->setSelectedIndex(7);
    tabs->setSelectedIndex(-1);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(log.joined(), "C.willDisappear A.willAppear C.didDisappear A.didAppear");
}

TEST_F(TabBarTest, PushedScreensHideTheBarAndASecondTapGoesBackToTheRoot)
{
    tap(itemCentre(1));
    ASSERT_EQ(tabs->selectedIndex(), 1);
    auto page = alloc<UIViewController>();
    page->init();
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController_animated(page, true);
    advance(1);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // With the bar hidden, the content grows by its 49 points, from 411 to 460.
    EXPECT_TRUE(RectNear(tabs->contentView()->frame(), CGRectMake(0, 0, 320, 460)));

    // The root asking before a push hides the bar for that push too; alone on its stack it never does.
    nav->popViewControllerAnimated(true);
    advance(1);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_TRUE(RectNear(tabs->contentView()->frame(), CGRectMake(0, 0, 320, 460 - 49)));
    screens[1]->setHidesBottomBarWhenPushed(true);
    auto plain = alloc<UIViewController>();
    plain->init();
    nav->pushViewController_animated(plain, true);
    advance(1);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    screens[1]->setHidesBottomBarWhenPushed(false);

    // A second tap on the selected item pops to the root (the hidden bar's item is reached from code).
    tabs->itemTapped(tabs->tabBar()->items()[1].get());
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    // The lookup starts at a screen inside the navigation controller and still finds the tab
    // controller one level further out.
    EXPECT_EQ(UITabBarController::of(*screens[1]), tabs);
}

}  // namespace
