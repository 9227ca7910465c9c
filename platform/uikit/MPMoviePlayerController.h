#pragma once
// The movie player. It plays a content URL the way the phone's player does for
// HTTP live streams: it fetches the stream list (an M3U8 playlist; a master list
// leads to its first variant), learns the duration from the segments, and then
// plays for that long on the main loop's clock, showing a dark frame with the
// progress bar. When playback ends, fails (the list cannot be fetched or is not a
// playlist) or the user leaves with Done, it posts
// MPMoviePlayerPlaybackDidFinishNotification with the player (this controller)
// as the object and the reason in userInfo.
//
// Fetching goes through a loader the application installs (it owns the network
// client); without one, playback fails.

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
enum class MPMovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MPMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MPMoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
enum class MPMovieLoadState { Unknown = 0, Playable = 1 };

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController> {
public:
    ~MPMoviePlayerController();
    void initWithContentURL(const std::string& url);

    // Fetches `url` and hands the body (or a failure) back on the main loop.
    using Loader = std::function<void(const std::string& url, std::function<void(bool ok, std::string body)> done)>;
    static void setPlaylistLoader(Loader loader);

    const std::string& contentURL() const { return m_url; }
    MPMovieScalingMode scalingMode() const { return m_scalingMode; }
    void setScalingMode(MPMovieScalingMode mode) { m_scalingMode = mode; }
    MPMoviePlaybackState playbackState() const { return m_state; }
    MPMovieLoadState loadState() const { return m_loadState; }
    // Seconds; 0 until the stream list is known.
    double duration() const { return m_duration; }
    double currentPlaybackTime() const;
    // The segment addresses of the stream, resolved against the list's address.
    const std::vector<std::string>& segmentURLs() const { return m_segments; }
    std::shared_ptr<UIView> view();

    void prepareToPlay();
    void play();
    void pause();
    void stop();
    // The Done button.
    void finishByUser();

    // Reads an M3U8 list: the segment (or variant) addresses and the summed durations.
    struct Playlist {
        bool valid = false;
        bool isMaster = false;
        std::vector<std::string> uris;
        double duration = 0;
    };
    static Playlist parsePlaylist(const std::string& text, const std::string& baseURL);

private:
    void fetch(const std::string& url, int depth);
    void startPlaying();
    void finish(MPMovieFinishReason reason);

    std::string m_url;
    MPMovieScalingMode m_scalingMode = MPMovieScalingMode::AspectFit;
    MPMoviePlaybackState m_state = MPMoviePlaybackState::Stopped;
    MPMovieLoadState m_loadState = MPMovieLoadState::Unknown;
    double m_duration = 0;
    double m_playedBefore = 0;
    double m_playingSince = 0;
    bool m_wantsPlay = false;
    bool m_fetching = false;
    bool m_finished = false;
    std::vector<std::string> m_segments;
    std::shared_ptr<UIView> m_view;
    RunLoop::TimerId m_endTimer = 0;
};

// A full-screen player screen with a Done button; it turns to landscape.
class MPMoviePlayerViewController : public UIViewController {
public:
    // No longer hears its player's finish.
    ~MPMoviePlayerViewController() override;
    void initWithContentURL(const std::string& url);
    std::shared_ptr<MPMoviePlayerController> moviePlayer() const { return m_player; }
    void loadView() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override
    {
        return orientation != UIInterfaceOrientation::PortraitUpsideDown;
    }
    std::shared_ptr<UIView> doneButton() const { return m_done; }

private:
    void doneTapped();
    void playerFinished(const NSNotification& note);

    std::shared_ptr<MPMoviePlayerController> m_player;
    std::shared_ptr<UIView> m_done;
};

// The presenting screen's category: presents the player screen, which starts playing.
void presentMoviePlayerViewControllerAnimated(UIViewController& presenter,
                                              std::shared_ptr<MPMoviePlayerViewController> player);
void dismissMoviePlayerViewControllerAnimated(UIViewController& presenter);
