#include "UIKitTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <map>

namespace {

class MoviePlayerTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        screen = alloc<UIViewController>();
        screen->init();
        window->setRootViewController(screen);
        // The stream service, answering on a later turn of the loop as the network does.
        MPMoviePlayerController::setPlaylistLoader([this](const std::string& url, auto done) {
            fetched.push_back(url);
            auto it = bodies.find(url);
            bool ok = it != bodies.end();
            std::string body = ok ? it->second : "";
            main.loop.post([done, ok, body] { done(ok, body); });
        });
    }
    void TearDown() override { MPMoviePlayerController::setPlaylistLoader(nullptr); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
    std::map<std::string, std::string> bodies;
    std::vector<std::string> fetched;
};

struct FinishObserver {
    std::vector<int> reasons;
    const void* object = nullptr;
    void finished(const NSNotification& note)
    {
        object = note.object;
        reasons.push_back(note.userInfo[MPMoviePlayerPlaybackDidFinishReasonUserInfoKey].get<int>());
    }
};

const std::string kMaster = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=640000\nhd/v.m3u8\n";
const std::string kMedia = "#EXTM3U\r\n#EXT-X-TARGETDURATION:10\r\n#EXTINF:10.0,\r\nseg0.ts\r\n#EXTINF:10.0,\r\n"
                           "/abs/seg1.ts\r\n#EXTINF:5.5,\r\nhttp://cdn.example/seg2.ts\r\n#EXT-X-ENDLIST\r\n";
const std::string kURL = "http://127.0.0.1:9/player/getRealM3U8/vid/XNjU/type/mp4/v.m3u8";

TEST_F(MoviePlayerTest, PresentedPlayerFetchesTheStreamListPlaysAndPostsItsEnd)
{
    bodies[kURL] = kMaster;
    bodies["http://127.0.0.1:9/player/getRealM3U8/vid/XNjU/type/mp4/hd/v.m3u8"] = kMedia;
    auto observer = std::make_shared<FinishObserver>();
    auto playerScreen = alloc<MPMoviePlayerViewController>();
    playerScreen->initWithContentURL(kURL);
    auto player = playerScreen->moviePlayer();
    player->setScalingMode(MPMovieScalingMode::AspectFill);
    NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
        observer, &FinishObserver::finished, MPMoviePlayerPlaybackDidFinishNotification, player);

    presentMoviePlayerViewControllerAnimated(*screen, playerScreen);
    advance(UIViewController::kModalDuration);
    EXPECT_EQ(screen->presentedViewController(), playerScreen);
    EXPECT_EQ(fetched.size(), 2u);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
    EXPECT_DOUBLE_EQ(player->duration(), 25.5);
    EXPECT_EQ(player->segmentURLs(),
              (std::vector<std::string>{"http://127.0.0.1:9/player/getRealM3U8/vid/XNjU/type/mp4/hd/seg0.ts",
                                        "http://127.0.0.1:9/abs/seg1.ts", "http://cdn.example/seg2.ts"}));
    EXPECT_TRUE(playerScreen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));

    advance(10);
    EXPECT_NEAR(player->currentPlaybackTime(), 10, 0.05);
    EXPECT_TRUE(observer->reasons.empty());
    advance(16);
    EXPECT_EQ(observer->reasons, std::vector<int>{int(MPMovieFinishReason::PlaybackEnded)});
    EXPECT_EQ(observer->object, objectIdentity(player.get()));
    advance(UIViewController::kModalDuration);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerTest, DoneAndFailuresFinishWithTheirReasons)
{
    struct Case {
        const char* label;
        std::string body;  // empty: the fetch fails
        bool pressDone;
        MPMovieFinishReason reason;
    } cases[] = {
        {"done", kMedia, true, MPMovieFinishReason::UserExited},
        {"unreachable", "", false, MPMovieFinishReason::PlaybackError},
        {"not a playlist", "<html>404</html>", false, MPMovieFinishReason::PlaybackError},
        {"a master list that names itself", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", false,
         MPMovieFinishReason::PlaybackError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        bodies.clear();
        if (!c.body.empty())
            bodies[kURL] = c.body;
        auto observer = std::make_shared<FinishObserver>();
        auto playerScreen = alloc<MPMoviePlayerViewController>();
        playerScreen->initWithContentURL(kURL);
        NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
            observer, &FinishObserver::finished, MPMoviePlayerPlaybackDidFinishNotification,
            playerScreen->moviePlayer());
        presentMoviePlayerViewControllerAnimated(*screen, playerScreen);
        advance(UIViewController::kModalDuration);
        if (c.pressDone) {
            auto done = playerScreen->doneButton();
            CGRect b = done->bounds();
            tap(done->convertPoint_toView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr));
        }
        advance(1);
        EXPECT_EQ(observer->reasons, std::vector<int>{int(c.reason)});
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
}

}  // namespace
