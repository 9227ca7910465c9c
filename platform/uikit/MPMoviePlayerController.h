#pragma once
// The movie player. It plays a content URL the way the phone's player does for HTTP live
// streams: it fetches the stream list (an M3U8 playlist; a master list leads to its first
// variant), learns the segments and their durations, fetches the segments it is about to show
// (the one playing and the next) and draws their pictures, with its controls: play and pause, the
// progress bar with the time played and the time left (a tap on the bar moves there). When
// playback ends, fails (a list or segment that cannot be fetched or decoded) or the user leaves
// with Done, it posts MPMoviePlayerPlaybackDidFinishNotification with the player (this
// controller) as the object and the reason in userInfo. A failed player shows what went wrong
// instead of a picture.
//
// Time is the main loop's clock: the picture drawn is the one due at the clock's time, decoded
// when the view is drawn, so a test or a screenshot sees any moment. While it plays, the movie
// view counts as animating, and hosts keep drawing frames. Decoding runs on the main thread in
// bounded steps (one segment's pictures at most per drawing) and starts no threads; a segment
// that has not arrived when it is due holds the clock until it does.
//
// Fetching goes through a loader and decoding through decoders that the application installs
// (it owns the network client and links the decoding libraries); without them, playback fails.

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gfx/MovieDecoder.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class UIButton;
class UILabel;

inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
enum class MPMovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MPMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MPMoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
enum class MPMovieLoadState { Unknown = 0, Playable = 1, Stalled = 4 };

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController> {
public:
    ~MPMoviePlayerController();
    void initWithContentURL(const std::string& url);

    // Fetches `url` and hands the body (or a failure) back on the main loop.
    using Loader = std::function<void(const std::string& url, std::function<void(bool ok, std::string body)> done)>;
    static void setPlaylistLoader(Loader loader);
    // Makes a decoder for the segments of one playback.
    using DecoderFactory = std::function<std::unique_ptr<gfx::MovieDecoder>()>;
    static void setDecoderFactory(DecoderFactory factory);

    const std::string& contentURL() const { return m_url; }
    MPMovieScalingMode scalingMode() const { return m_scalingMode; }
    void setScalingMode(MPMovieScalingMode mode) { m_scalingMode = mode; }
    MPMoviePlaybackState playbackState() const { return m_state; }
    // Playable once the stream list is known; Stalled while a segment that is due is on its way.
    MPMovieLoadState loadState() const;
    // Seconds; 0 until the stream list is known.
    double duration() const { return m_duration; }
    double currentPlaybackTime() const;
    // Moves playback to `seconds` (within the movie), playing on if it played.
    void setCurrentPlaybackTime(double seconds);
    // The segment addresses of the stream, resolved against the list's address.
    const std::vector<std::string>& segmentURLs() const { return m_segments; }
    // Why playback failed ("" while it has not).
    const std::string& errorText() const { return m_error; }
    // The movie with its controls.
    std::shared_ptr<UIView> view();
    // The play and pause button of the controls (its title says what a tap does).
    std::shared_ptr<UIButton> playPauseButton();

    void prepareToPlay();
    void play();
    void pause();
    void stop();
    // The Done button.
    void finishByUser();

    // The picture due at `seconds` of the movie (decoding up to it), or a null image when there is
    // none yet. The view draws with it.
    gfx::Image pictureAt(double seconds);

    // Reads an M3U8 list: the segment (or variant) addresses and their durations.
    struct Playlist {
        bool valid = false;
        bool isMaster = false;
        std::vector<std::string> uris;
        std::vector<double> durations;  // one a segment (0 where a list gives none)
        double duration = 0;
    };
    static Playlist parsePlaylist(const std::string& text, const std::string& baseURL);

    // The message a failed player shows.
    static constexpr const char* kErrorMessage = "无法播放此视频";

private:
    void fetch(const std::string& url, int depth);
    void startPlaying();
    void finish(MPMovieFinishReason reason);
    void fail(const std::string& why);
    int segmentAt(double seconds) const;
    double segmentStart(int index) const;
    void fetchSegmentsFrom(int index);
    void segmentArrived(int index, bool ok, std::string bytes);
    // Starts the clock, or holds it while the segment due is missing.
    void run();
    void hold();
    void stopClock();
    void scheduleNextEvent();
    void animateView();
    void clockEvent();
    void showState();

    std::string m_url;
    MPMovieScalingMode m_scalingMode = MPMovieScalingMode::AspectFit;
    MPMoviePlaybackState m_state = MPMoviePlaybackState::Stopped;
    bool m_playable = false;
    bool m_stalled = false;
    double m_duration = 0;
    double m_playedBefore = 0;
    double m_playingSince = 0;
    bool m_wantsPlay = false;
    bool m_fetching = false;
    bool m_finished = false;
    std::string m_error;
    std::vector<std::string> m_segments;
    std::vector<double> m_segmentDurations;
    std::map<int, std::string> m_segmentBytes;  // the segment playing and the next one
    std::set<int> m_segmentsOnTheirWay;
    std::unique_ptr<gfx::MovieDecoder> m_decoder;
    int m_decoderSegment = -1;
    gfx::Image m_picture;
    double m_pictureTime = -1;  // in the movie
    std::optional<gfx::MovieFrame> m_ahead;  // decoded, not yet due
    bool m_segmentDone = false;
    std::shared_ptr<UIView> m_view;
    std::shared_ptr<UIButton> m_playPause;
    std::shared_ptr<UILabel> m_message;
    RunLoop::TimerId m_eventTimer = 0;
};

// A full-screen player screen with a Done button, over the status bar's band too; it may turn to
// landscape (a subclass that supports only landscape turns the interface while it shows).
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
    unsigned supportedInterfaceOrientations() override
    {
        return UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape;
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
