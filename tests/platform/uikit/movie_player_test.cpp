// The movie player on a manual clock, with a stream service that answers on a later turn of the
// loop and a decoder of the test's own (a segment "pictures:N:R,G,B" holds N pictures of one
// colour, 25 a second): the list and segments it fetches, the picture due at each moment, its
// controls, a segment that is late, and every way playback ends.
#include "UIKitTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

#include <cstdio>
#include <functional>
#include <map>

namespace {

class ColourDecoder : public gfx::MovieDecoder {
public:
    bool open(std::string bytes, std::string* error) override
    {
        int n = 0, r = 0, g = 0, b = 0;
        if (std::sscanf(bytes.c_str(), "pictures:%d:%d,%d,%d", &n, &r, &g, &b) != 4) {
            if (error)
                *error = "not a movie";
            return false;
        }
        m_left = n;
        m_next = 0;
        const std::uint32_t word = 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        std::vector<std::uint32_t> pixels(16 * 9, word);
        m_picture =
            gfx::Image::fromPremultipliedPixels(16, 9, reinterpret_cast<const std::uint8_t*>(pixels.data()), 64, 1);
        return true;
    }
    std::optional<gfx::MovieFrame> nextFrame() override
    {
        if (m_left <= 0)
            return std::nullopt;
        --m_left;
        return gfx::MovieFrame{m_picture, double(m_next++) / 25};
    }

private:
    int m_left = 0;
    int m_next = 0;
    gfx::Image m_picture;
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

const std::string kBase = "http://127.0.0.1:9/player/getRealM3U8/vid/XNjU/type/mp4/";
const std::string kURL = kBase + "v.m3u8";
const std::string kMaster = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=640000\nhd/v.m3u8\n";
const std::string kMedia = "#EXTM3U\r\n#EXT-X-TARGETDURATION:2\r\n#EXTINF:2.0,\r\nseg0.ts\r\n#EXTINF:2.0,\r\n"
                           "/abs/seg1.ts\r\n#EXTINF:1.5,\r\nhttp://cdn.example/seg2.ts\r\n#EXT-X-ENDLIST\r\n";
const std::vector<std::string> kSegments = {kBase + "hd/seg0.ts", "http://127.0.0.1:9/abs/seg1.ts",
                                            "http://cdn.example/seg2.ts"};

class MoviePlayerTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        screen = alloc<UIViewController>();
        screen->init();
        window->setRootViewController(screen);
        bodies[kURL] = kMaster;
        bodies[kBase + "hd/v.m3u8"] = kMedia;
        bodies[kSegments[0]] = "pictures:50:255,0,0";
        bodies[kSegments[1]] = "pictures:50:0,255,0";
        bodies[kSegments[2]] = "pictures:38:0,0,255";
        // The stream service, answering on a later turn of the loop as the network does; a held
        // address answers only when the test lets it.
        MPMoviePlayerController::setPlaylistLoader([this](const std::string& url, auto done) {
            fetched.push_back(url);
            auto it = bodies.find(url);
            const bool ok = it != bodies.end();
            std::string body = ok ? it->second : "";
            auto answer = [done, ok, body] { done(ok, body); };
            if (held.count(url))
                held[url] = answer;
            else
                main.loop.post(answer);
        });
        MPMoviePlayerController::setDecoderFactory([] { return std::make_unique<ColourDecoder>(); });
    }
    void TearDown() override
    {
        MPMoviePlayerController::setPlaylistLoader(nullptr);
        MPMoviePlayerController::setDecoderFactory(nullptr);
    }

    std::shared_ptr<MPMoviePlayerViewController> present()
    {
        auto playerScreen = alloc<MPMoviePlayerViewController>();
        playerScreen->initWithContentURL(kURL);
        NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
            observer, &FinishObserver::finished, MPMoviePlayerPlaybackDidFinishNotification,
            playerScreen->moviePlayer());
        presentMoviePlayerViewControllerAnimated(*screen, playerScreen);
        advance(UIViewController::kModalDuration);
        return playerScreen;
    }
    // The movie view as it is drawn now.
    static gfx::BitmapContext drawn(MPMoviePlayerController& player)
    {
        auto view = player.view();
        const CGSize s = view->bounds().size;
        gfx::BitmapContext bitmap({s.width, s.height}, 1);
        UIGraphicsPushContext(&bitmap.context());
        view->drawRect(view->bounds());
        UIGraphicsPopContext();
        return bitmap;
    }
    // The colour of the picture, below the middle where a message would be.
    static gfx::Rgba8 middle(MPMoviePlayerController& player)
    {
        auto bitmap = drawn(player);
        return bitmap.pixelAt(bitmap.pixelWidth() / 2, bitmap.pixelHeight() / 2 + 50);
    }
    // The message the player shows over the movie ("" when none).
    static std::string message(MPMoviePlayerController& player)
    {
        for (const auto& v : player.view()->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v); label && !label->isHidden())
                return label->text();
        return "";
    }
    void tapView(UIView& v)
    {
        window->layoutIfNeeded();
        const CGRect b = v.bounds();
        tap(v.convertPoint_toView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr));
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
    std::map<std::string, std::string> bodies;
    std::map<std::string, std::function<void()>> held;
    std::vector<std::string> fetched;
    std::shared_ptr<FinishObserver> observer = std::make_shared<FinishObserver>();
};

const gfx::Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

TEST_F(MoviePlayerTest, PlaysTheSegmentsPictureByPictureWithItsControls)
{
    auto playerScreen = present();
    auto player = playerScreen->moviePlayer();
    EXPECT_EQ(screen->presentedViewController(), playerScreen);
    EXPECT_TRUE(playerScreen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
    // The list, its variant, then the first two segments.
    EXPECT_EQ(fetched, (std::vector<std::string>{kURL, kBase + "hd/v.m3u8", kSegments[0], kSegments[1]}));
    EXPECT_EQ(player->segmentURLs(), kSegments);
    EXPECT_DOUBLE_EQ(player->duration(), 5.5);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
    EXPECT_EQ(player->loadState(), MPMovieLoadState::Playable);
    EXPECT_EQ(middle(*player), kRed);
    EXPECT_EQ(message(*player), "");
    // While it plays, the movie view animates: hosts keep drawing.
    EXPECT_TRUE(player->view()->layer().animationForKey("playback"));

    advance(2.1);
    EXPECT_NEAR(player->currentPlaybackTime(), 2.1, 1e-6);
    EXPECT_EQ(middle(*player), kGreen);
    // The next segment is asked for as the one before it ends.
    EXPECT_EQ(fetched.back(), kSegments[2]);

    // Pause: the clock and the picture stand still, the button offers to play.
    auto button = player->playPauseButton();
    EXPECT_EQ(button->currentTitle(), "暂停");
    tapView(*button);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Paused);
    EXPECT_EQ(button->currentTitle(), "播放");
    EXPECT_FALSE(player->view()->layer().animationForKey("playback"));
    const double paused = player->currentPlaybackTime();
    advance(3);
    EXPECT_DOUBLE_EQ(player->currentPlaybackTime(), paused);
    tapView(*button);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);

    // A tap near the progress bar's end moves there: the last segment's picture.
    window->layoutIfNeeded();
    const CGRect b = player->view()->bounds();
    const double trackX = 110, trackWidth = b.size.width - 166;
    tap(player->view()->convertPoint_toView({trackX + trackWidth * 0.9, b.size.height - 22}, nullptr));
    EXPECT_NEAR(player->currentPlaybackTime(), 5.5 * 0.9, 0.06);
    EXPECT_EQ(middle(*player), kBlue);
    // Back to the start: segment 0 is asked for again and shows from its first picture.
    player->setCurrentPlaybackTime(0);
    advance(0.1);
    EXPECT_EQ(middle(*player), kRed);

    // Playback ends by itself; the screen leaves.
    advance(6);
    EXPECT_EQ(observer->reasons, std::vector<int>{int(MPMovieFinishReason::PlaybackEnded)});
    EXPECT_EQ(observer->object, objectIdentity(player.get()));
    advance(UIViewController::kModalDuration);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerTest, ALateSegmentHoldsTheClockUntilItArrives)
{
    held[kSegments[1]] = nullptr;
    auto player = present()->moviePlayer();
    advance(1);
    EXPECT_EQ(middle(*player), kRed);
    advance(1.5);
    EXPECT_EQ(player->loadState(), MPMovieLoadState::Stalled);
    EXPECT_NEAR(player->currentPlaybackTime(), 2.0, 1e-6);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackState::Playing);
    // The last picture stays, under the loading text; no animation while waiting.
    EXPECT_EQ(middle(*player), kRed);
    EXPECT_EQ(message(*player), "正在加载...");
    EXPECT_FALSE(player->view()->layer().animationForKey("playback"));
    held[kSegments[1]]();
    advance(0.5);
    EXPECT_EQ(player->loadState(), MPMovieLoadState::Playable);
    EXPECT_NEAR(player->currentPlaybackTime(), 2.5, 1e-6);
    EXPECT_EQ(middle(*player), kGreen);
    EXPECT_EQ(message(*player), "");
}

TEST_F(MoviePlayerTest, DoneAndFailuresFinishWithTheirReasons)
{
    struct Case {
        const char* label;
        std::function<void(std::map<std::string, std::string>&)> arrange;
        bool pressDone;
        MPMovieFinishReason reason;
    } cases[] = {
        {"done", [](auto&) {}, true, MPMovieFinishReason::UserExited},
        {"unreachable list", [](auto& bodies) { bodies.erase(kURL); }, false, MPMovieFinishReason::PlaybackError},
        {"not a playlist", [](auto& bodies) { bodies[kURL] = "<html>404</html>"; }, false,
         MPMovieFinishReason::PlaybackError},
        {"a master list that names itself",
         [](auto& bodies) { bodies[kURL] = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n"; }, false,
         MPMovieFinishReason::PlaybackError},
        {"unreachable segment", [](auto& bodies) { bodies.erase(kSegments[0]); }, false,
         MPMovieFinishReason::PlaybackError},
        {"a segment that is no movie", [](auto& bodies) { bodies[kSegments[0]] = "<html>"; }, false,
         MPMovieFinishReason::PlaybackError},
        {"a segment without pictures", [](auto& bodies) { bodies[kSegments[0]] = "pictures:0:1,1,1"; }, false,
         MPMovieFinishReason::PlaybackError},
        {"no decoder", [](auto&) { MPMoviePlayerController::setDecoderFactory(nullptr); }, false,
         MPMovieFinishReason::PlaybackError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        observer = std::make_shared<FinishObserver>();
        c.arrange(bodies);
        auto playerScreen = present();
        auto player = playerScreen->moviePlayer();
        // Failures found while drawing are reported on the next turn.
        middle(*player);
        advance(0.1);
        if (c.pressDone)
            tapView(*playerScreen->doneButton());
        advance(0.1);
        EXPECT_EQ(observer->reasons, std::vector<int>{int(c.reason)});
        if (c.reason == MPMovieFinishReason::PlaybackError) {
            // The failed player says so, without a picture or controls, until Done.
            EXPECT_FALSE(player->errorText().empty());
            EXPECT_TRUE(player->playPauseButton()->isHidden());
            EXPECT_EQ(middle(*player), (gfx::Rgba8{0, 0, 0, 0}));
            EXPECT_EQ(message(*player), MPMoviePlayerController::kErrorMessage);
            EXPECT_EQ(screen->presentedViewController(), playerScreen);
            tapView(*playerScreen->doneButton());
        }
        advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_EQ(observer->reasons.size(), 1u);
        TearDown();
    }
}

// Nothing of a player outlives it: its timers go with it, and answers that come later reach nobody.
TEST_F(MoviePlayerTest, AFreedPlayerLeavesNothingBehind)
{
    held[kSegments[1]] = nullptr;
    std::weak_ptr<MPMoviePlayerController> weak;
    {
        auto playerScreen = present();
        weak = playerScreen->moviePlayer();
        advance(0.5);
        tapView(*playerScreen->doneButton());
        advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    EXPECT_TRUE(weak.expired());
    held[kSegments[1]]();
    advance(10);
    EXPECT_EQ(main.loop.scheduledCount(), 0u);
    EXPECT_EQ(observer->reasons, std::vector<int>{int(MPMovieFinishReason::UserExited)});
}

}  // namespace
