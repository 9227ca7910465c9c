// The navigation strip after a launch against peers/: tab switches, deep links and the strip
// sliding away while a page is pushed.
#include "AppShellFixture.h"

#include <algorithm>

namespace {

class StripTest : public AppShellTest {
protected:
    void SetUp() override
    {
        startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        fadeCover();
        ASSERT_FALSE(app->defaultiMageView());
    }
    // Exactly one tab view is at the front position, the tab `expected`; the strip is above all six.
    void expectFront(int expected)
    {
        auto strip = app->splashMenu();
        auto window = app->window();
        auto vIndex = strip->vIndex();
        std::array<long, 6> sorted = vIndex;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::array<long, 6>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(vIndex[expected], 5);
        for (int t = 0; t < 6; ++t) {
            EXPECT_EQ(window->subviews()[vIndex[t]], strip->controllers()[t]->view()) << "tab " << t;
            // The tabs behind stay in the window, hidden.
            EXPECT_EQ(strip->controllers()[t]->view()->isHidden(), t != expected) << "tab " << t;
        }
        EXPECT_EQ(window->subviews().back(), strip);
        for (int t = 0; t < 6; ++t) {
            auto button = std::dynamic_pointer_cast<UIButton>(strip->viewWithTag(10 + t));
            auto label = std::dynamic_pointer_cast<UILabel>(strip->viewWithTag(20 + t));
            EXPECT_EQ(button->isSelected(), t == expected);
            EXPECT_EQ(label->textColor() == SplashView::selectedCaptionColor(), t == expected);
        }
    }
};

TEST_F(StripTest, TappingThreeOneThreeKeepsOneTabInFront)
{
    expectFront(0);
    for (int tab : {3, 1, 3, 3, 0, 5}) {
        tapTab(tab);
        expectFront(tab);
    }
}

// A tab out of sight is hidden, not gone: its screen asks the server and fills its list as
// before, and nothing of it can be seen or tapped until it comes to the front.
TEST_F(StripTest, TabsBehindTheFrontOneFillInUnseen)
{
    ASSERT_TRUE(waitForRequests("getmessinfo", 1));
    ASSERT_TRUE(driver.waitFor(
        [&] { return root<InformationViewController_Shop>(4)->tableView()->numberOfRowsInSection(0) > 0; }));
    EXPECT_FALSE(driver.find(host::ViewQuery::withText("最新资讯 · 第1期")));
    const auto asked = requestsFor("getmessinfo").size();
    tapTab(4);
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("最新资讯 · 第1期")));
    EXPECT_FALSE(driver.find(host::ViewQuery::withText("今日热门")));
    EXPECT_EQ(requestsFor("getmessinfo").size(), asked);
}

TEST_F(StripTest, DeepLinksSwitchTabsAndWalkTheLevels)
{
    auto strip = app->splashMenu();
    auto more = root<MoreViewController_Shop>(5);
    more->setTitle("");
    strip->LinkerToNewView(Value{{"type", "more"}, {"ceng", 1}});
    expectFront(5);
    EXPECT_EQ(more->title(), "更多");

    const auto before = server->requests().since(0).size();
    strip->LinkerToNewView(Value{{"type", "shop"}, {"ceng", 2}, {"key", Value::array({"2"})}, {"title", "77"}});
    expectFront(3);
    auto shops = root<ShopsViewController_Shop>(3);
    EXPECT_EQ(shops->selectedIndexForHorizontedMenu(), 1);  // id 2 is the second item of the shops strip
    // The shops tab asks for the linked list (records are numbered from 1, so `before` is the
    // number of the last one already there).
    ASSERT_TRUE(driver.waitFor([&] {
        for (auto& r : server->requests().since(static_cast<long long>(before)))
            if (r.operate == "shopinfo")
                return true;
        return false;
    }));

    // The news tab took its type-1 item out, so id 2 is its first item now.
    strip->LinkerToNewView(Value{{"type", "news"}, {"ceng", 1}, {"key", Value::array({"2"})}});
    expectFront(4);
    EXPECT_EQ(root<InformationViewController_Shop>(4)->selectedIndexForHorizontedMenu(), 0);

    strip->LinkerToNewView(Value{{"type", "supply_demand"}, {"ceng", 3}, {"key", Value::array({"1", "101", "10101"})}});
    expectFront(1);
    auto category = root<CategoryViewController_Shop>(1);
    EXPECT_EQ(category->selectedIndex(), 0);
    EXPECT_EQ(category->selectedRow(), 0);
    EXPECT_EQ(category->selectedEntry(), 0);

    // "topic" names no tab, and neither does a mapping that is no dictionary.
    strip->LinkerToNewView(Value{{"type", "topic"}, {"ceng", 1}});
    strip->LinkerToNewView(Value::array({"more"}));
    expectFront(1);
}

TEST_F(StripTest, ALinkWithoutLevelsShowsTheAlert)
{
    app->splashMenu()->LinkerToNewView(Value{{"type", "lbs"}, {"ceng", 0}});
    expectFront(2);
    auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "");
    EXPECT_EQ(alerts[0]->message(), "无法定位当前位置");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "我知道了");
    alerts[0]->dismissWithClickedButtonIndex_animated(0, false);
}

TEST_F(StripTest, TabScreensSlideTheStripAwayWhileAPageIsPushed)
{
    auto strip = app->splashMenu();
    auto window = app->window();
    root<CategoryViewController_Shop>(1)->setBarHided(true);
    driver.advance(0.15);
    EXPECT_GT(strip->presentationFrame().origin.y, 427);
    EXPECT_LT(strip->presentationFrame().origin.y, 480);
    driver.advance(0.2);
    EXPECT_EQ(strip->frame().origin.y, 480);
    root<CategoryViewController_Shop>(1)->setBarHided(false);
    driver.advance(0.4);
    EXPECT_EQ(strip->frame().origin.y, 427);

    // The news tab also takes the strip out of the window and puts it back on top.
    auto news = root<InformationViewController_Shop>(4);
    news->setBarHided(true);
    driver.advance(0.4);
    EXPECT_FALSE(strip->superview());
    news->setBarHided(false);
    EXPECT_EQ(window->subviews().back(), strip);
    driver.advance(0.4);
    EXPECT_EQ(strip->frame().origin.y, 427);
}

}  // namespace
