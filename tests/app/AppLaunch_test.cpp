// Launch against peers/: the built-in captions under the launch cover, the server's captions, the
// fade two seconds later, and the menu request's failure paths (no server, a flag-0 reply, a msg
// that is no menu configuration), with and without the offline copy.
#include "AppShellFixture.h"
#include "platform/foundation/Threads.h"
#include "platform/uikit/BundleImages.h"
#include "platform/uikit/UIImage.h"

namespace {

const std::array<std::string, 6> kServerCaptions{"首页", "供求", "周边", "商铺", "资讯", "更多"};

Value copyMenus()
{
    Value menus = Value::object();
    menus["page"] = {{"title", "本地首页"}};
    menus["supply_demand"] = {{"title", "本地分类"}, {"menus", Value::array({{{"id", "7"}, {"title", "本地茶"}}})}};
    menus["shop"] = {{"title", "本地商铺"}, {"menus", Value::array()}};
    return menus;
}

TEST_F(AppShellTest, FirstLaunchShowsBuiltInCaptionsThenTheServersAndFadesTheCoverTwoSecondsLater)
{
    startPeers();
    launch();
    // The launch sequence has ended; the reply has not been handled yet.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(caption(i), SplashView::builtInCaptions()[i]);
    auto window = app->window();
    ASSERT_TRUE(app->defaultiMageView());
    EXPECT_EQ(window->subviews().back(), app->defaultiMageView());
    EXPECT_EQ(window->subviews()[5], app->splashMenu()->controllers()[0]->view());
    EXPECT_EQ(window->subviews()[6], app->splashMenu());

    ASSERT_TRUE(waitForMenus());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(caption(i), kServerCaptions[i]);
    EXPECT_EQ(app->menuRequestsSent(), 1);

    driver.advance(1.9);
    EXPECT_TRUE(app->defaultiMageView());
    driver.advance(0.2);  // the timer has fired; the 0.3 s fade is under way
    ASSERT_TRUE(app->defaultiMageView());
    EXPECT_LT(app->defaultiMageView()->alpha(), 1.0);
    driver.advance(0.3);
    EXPECT_FALSE(app->defaultiMageView());
    EXPECT_EQ(window->subviews().size(), 7u);
}

// The client's host shows the bundle's launch picture before the application launches; the
// application's first frame, its launch cover over the strip and the tabs, shows the same pixels,
// on both screens.
TEST_F(AppShellTest, TheFirstFrameShowsTheLaunchPictureTheHostShowedBeforeTheLaunch)
{
    startPeers();
    // The client's lookup of named pictures (ClientServices), for this test only.
    BundleImages::install();
    struct Uninstall {
        ~Uninstall() { UIImage::setImageNamedResolver({}); }
    } uninstall;
    for (const double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, height});
        host::HeadlessHost host({320, height});
        {
            ScopedManualExecutor writers;
            ASSERT_EQ(host.showLaunchPicture(), host::LaunchPicture::Shown::Decoded);
            writers.executor().runAll();
        }
        const gfx::Image launchPicture = host.frame().makeImage();
        launch();
        ASSERT_TRUE(app->defaultiMageView());
        const gfx::Image firstFrame = host.renderFrame().makeImage();
        EXPECT_EQ(host.retainedFrame().counts().whole, 1u);
        int differing = 0;
        for (int y = 0; y < launchPicture.pixelHeight(); ++y)
            for (int x = 0; x < launchPicture.pixelWidth(); ++x)
                differing += !(launchPicture.pixelAt(x, y) == firstFrame.pixelAt(x, y));
        EXPECT_EQ(firstFrame.pixelHeight(), int(height * 2));
        EXPECT_EQ(differing, 0);
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
        EXPECT_TRUE(firstFrame.writePNG(std::string(TP_SCREENSHOT_DIR) + "/launch-first-frame-" +
                                        std::to_string(int(height)) + ".png"));
        // The next launch reads the picture from the copy the first one left.
        host::HeadlessHost next({320, height});
        EXPECT_EQ(next.showLaunchPicture(), host::LaunchPicture::Shown::FromCopy);
        EXPECT_TRUE(next.frame().makeImage().encodePNG() == launchPicture.encodePNG());
    }
}

TEST_F(AppShellTest, PeersDownWithoutCopyKeepsTheCoverAndAsksAgain)
{
    peersDown();
    launch();
    for (int round = 0; round < 20 && app->menuRequestsSent() < 3; ++round) {
        driver.settle(5);
        driver.advance(AppDelegate::kMenuRetryInterval);
    }
    EXPECT_GE(app->menuRequestsSent(), 3);
    EXPECT_TRUE(app->menus().empty());
    EXPECT_EQ(caption(1), "分类");
    driver.advance(10);
    EXPECT_TRUE(app->defaultiMageView());
    EXPECT_FALSE(files::exists(outtimed() + "/info"));
}

TEST_F(AppShellTest, PeersDownWithCopyShowsTheCopysCaptionsAndAsksNoMore)
{
    writeMenuCopy(copyMenus());
    peersDown();
    launch();
    ASSERT_TRUE(waitForMenus());
    EXPECT_EQ(caption(0), "本地首页");
    EXPECT_EQ(caption(1), "本地分类");
    EXPECT_EQ(caption(2), "");  // no "lbs" section in the copy
    EXPECT_EQ(caption(3), "本地商铺");
    EXPECT_EQ(root<CategoryViewController_Shop>(1)->menus().size(), 1u);
    fadeCover();
    EXPECT_FALSE(app->defaultiMageView());
    driver.advance(30);
    driver.settle(1);
    EXPECT_EQ(app->menuRequestsSent(), 1);
}

// A reply whose flag is not 1, or whose msg is no menu configuration, is a failed request: the
// copy is used and kept as it was.
TEST_F(AppShellTest, BadGettypeRepliesTakeTheFailurePathAndKeepTheCopy)
{
    for (auto kind : {peers::FaultKind::Flag0, peers::FaultKind::BadJson, peers::FaultKind::WrongType}) {
        SCOPED_TRACE(peers::faultKindName(kind));
        UIApplication::sharedApplication()->resetForTesting();
        writeMenuCopy(copyMenus());
        const auto before = files::readWhole(outtimed() + "/info");
        if (!server)
            startPeers();
        server->faults().clear();
        addFault("gettype", kind);
        launch();
        ASSERT_TRUE(waitForMenus());
        EXPECT_EQ(caption(1), "本地分类");
        EXPECT_EQ(files::readWhole(outtimed() + "/info"), before);
        EXPECT_EQ(app->menuRequestsSent(), 1);
    }
}

TEST_F(AppShellTest, Flag0WithoutCopyAsksAgainUntilTheServerAnswers)
{
    startPeers();
    addFault("gettype", peers::FaultKind::Flag0);
    launch();
    ASSERT_TRUE(
        driver.waitFor([&] { return main.loop.scheduledCount() > 0 && server->requests().since(0).size() >= 1; }));
    driver.settle(2);
    EXPECT_TRUE(app->menus().empty());
    EXPECT_EQ(caption(1), "分类");
    driver.advance(AppDelegate::kMenuRetryInterval);
    ASSERT_TRUE(waitForMenus());
    EXPECT_EQ(app->menuRequestsSent(), 2);
    EXPECT_EQ(caption(1), "供求");
    // The offline copy follows on a later turn, once the captions are drawn.
    EXPECT_TRUE(driver.waitFor([&] { return files::exists(outtimed() + "/info"); }));
}

}  // namespace
