/*
 * Plays a movie given as a list of segments. The list is fetched first, through nested lists if
 * needed, then the bytes of the current and next segment. A clock worked out from run loop time
 * drives playback: one timer wakes it at the next segment's start or at the end, and it stalls
 * while the current segment is missing. Pictures are decoded only when the view draws, for the
 * time the clock shows. Each ending goes through finish, which posts one notification; the
 * full-screen controller listens to it and leaves unless the movie failed.
 */
#include "platform/uikit/MPMoviePlayerController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// One loader shared by all players, for lists and segments alike. It is empty until
// setPlaylistLoader is called, and callers test for that.
MPMoviePlayerController::Loader& loader()
{
    static MPMoviePlayerController::Loader l;
    return l;
}

MPMoviePlayerController::DecoderFactory& decoderFactory()
{
    static MPMoviePlayerController::DecoderFactory f;
    return f;
}

// At most this many pictures are decoded for one drawing; a drawing that falls further behind
// shows the latest of them, and the next drawing goes on from there.
constexpr int kPicturesPerDrawing = 60;
// The movie view's animation while the movie plays: hosts draw frames while one runs.
constexpr const char* kPlaybackAnimation = "playback";
constexpr double kBarHeight = 44;
// Tolerance in seconds for comparing times that are sums of segment durations and so carry
// rounding errors.
constexpr double kEpsilon = 1e-6;

// The address of `uri` as seen from the list at `base`.
std::string resolve(const std::string& base, const std::string& uri)
{
    if (uri.find("://") != std::string::npos)
        return uri;
    size_t scheme = base.find("://");
    if (!uri.empty() && uri[0] == '/') {
        // Searching past "://" finds the slash that ends the host, so the base is cut to scheme
        // and host before a rooted path is added.
        size_t host = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
        return (host == std::string::npos ? base : base.substr(0, host)) + uri;
    }
    // The query goes first, since it may hold slashes of its own: "a/list?x=b/c" with "1.ts" gives
    // "a/1.ts".
    size_t query = base.find('?');
    std::string path = base.substr(0, query);
    size_t slash = path.rfind('/');
    // A last slash inside "://" means the base is a bare host, so a slash must be added.
    if (slash == std::string::npos || (scheme != std::string::npos && slash < scheme + 3))
        return path + "/" + uri;
    return path.substr(0, slash + 1) + uri;
}

// "1:05" for 65 seconds.
std::string clockText(double seconds)
{
    // The tolerance keeps 64.9999999 from showing as 1:04. Minutes run on past an hour: 3700
    // seconds gives "61:40".
    const int whole = int(std::floor(std::max(0.0, seconds) + kEpsilon));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// Where the picture goes in `bounds` for a scaling mode and a picture size.
CGRect placePicture(CGRect bounds, CGSize picture, MPMovieScalingMode mode)
{
    // An empty picture size returns here too, before it would be divided by.
    if (picture.width <= 0 || picture.height <= 0 || mode == MPMovieScalingMode::Fill)
        return bounds;
    double scale = 1;
    const double sx = bounds.size.width / picture.width, sy = bounds.size.height / picture.height;
    // Example: a 640x360 picture in 320x480 bounds has ratios 0.5 and 1.33. Fit takes 0.5 and
    // gives 320x180 placed 150 down; fill takes 1.33 and overflows at the sides. Other modes keep
    // the picture's own size, centred.
    if (mode == MPMovieScalingMode::AspectFit)
        scale = std::min(sx, sy);
    else if (mode == MPMovieScalingMode::AspectFill)
        scale = std::max(sx, sy);
    const CGSize size{picture.width * scale, picture.height * scale};
    return {{bounds.origin.x + (bounds.size.width - size.width) / 2,
             bounds.origin.y + (bounds.size.height - size.height) / 2},
            size};
}

// The progress bar's track: a tap on it moves playback to that place.
CGRect trackArea(CGRect b)
{
    // The 110 on the left leaves room for the button and time played, and the other 56 of the 166
    // for the time left. A view 320 wide gets a track from 110 to 264. Layout and drawing both use
    // this, so taps match the drawn bar.
    return {{110, b.size.height - kBarHeight}, {std::max(0.0, b.size.width - 166), kBarHeight}};
}

class MPMovieScrubber : public UIControl {
public:
    // Weak because the player holds the view that holds this control.
    std::weak_ptr<MPMoviePlayerController> player;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override
    {
        auto p = player.lock();
        auto touch = touches.anyObject();
        if (p && touch && bounds().size.width > 0) {
            const CGPoint at = touch->locationInView(this);
            // Only a touch that ends inside counts. On a 154 wide track, a tap at 77 in a 60
            // second movie seeks to 30 seconds.
            if (CGRectContainsPoint(bounds(), at))
                p->setCurrentPlaybackTime(std::clamp(at.x / bounds().size.width, 0.0, 1.0) * p->duration());
        }
        UIControl::touchesEnded_withEvent(touches, event);
    }
};

// The movie and its controls.
class MPMoviePlayerView : public UIView {
public:
    std::weak_ptr<MPMoviePlayerController> player;
    std::shared_ptr<UIButton> playPause;
    std::shared_ptr<MPMovieScrubber> scrubber;
    std::shared_ptr<UILabel> message;

    void layoutSubviews() override
    {
        const CGRect b = bounds();
        // The subviews are checked because they are filled in only after the view has been
        // initialised.
        if (message)
            message->setFrame(CGRectMake(0, (b.size.height - 30) / 2, b.size.width, 30));
        if (playPause)
            playPause->setFrame(CGRectMake(6, b.size.height - kBarHeight + 4, 48, kBarHeight - 8));
        if (scrubber)
            scrubber->setFrame(trackArea(b));
    }

    void drawRect(CGRect) override
    {
        auto* ctx = UIGraphicsGetCurrentContext();
        auto p = player.lock();
        if (!ctx || !p)
            return;
        const CGRect b = bounds();
        // After a failure only the message label speaks: no picture, times or bar.
        if (!p->errorText().empty())
            return;
        // Read once, so the picture, both times and the bar show the same moment.
        const double now = p->currentPlaybackTime();
        const gfx::Image picture = p->pictureAt(now);
        if (!picture.isNull()) {
            // Clipping matters for modes that can place the picture beyond the bounds.
            ctx->save();
            ctx->clipToRect(toGfx(b));
            ctx->drawImage(picture,
                           toGfx(placePicture(b, {picture.size().width, picture.size().height}, p->scalingMode())));
            ctx->restore();
        }

        // The control bar: time played, the progress bar, time left.
        ctx->fillRect(toGfx(CGRectMake(0, b.size.height - kBarHeight, b.size.width, kBarHeight)),
                      gfx::Color::rgb(0, 0, 0, 0.55));
        const CGRect track = trackArea(b);
        const UIFont small = UIFont::systemFontOfSize(13);
        drawTextLine(*ctx, clockText(now), CGRectMake(56, track.origin.y, 48, kBarHeight), small, UIColor::whiteColor(),
                     NSTextAlignment::Right);
        drawTextLine(*ctx, "-" + clockText(p->duration() - now),
                     CGRectMake(CGRectGetMaxX(track) + 6, track.origin.y, 48, kBarHeight), small, UIColor::whiteColor(),
                     NSTextAlignment::Left);
        const CGRect bar{{track.origin.x, track.origin.y + kBarHeight / 2 - 2}, {track.size.width, 4}};
        ctx->fillRoundedRect(toGfx(bar), 2, gfx::Color::white(1, 0.3));
        // The duration is 0 until the list has arrived, so the division is guarded.
        const double fraction = p->duration() > 0 ? std::clamp(now / p->duration(), 0.0, 1.0) : 0;
        ctx->fillRoundedRect(toGfx(CGRect{bar.origin, {bar.size.width * fraction, bar.size.height}}), 2,
                             gfx::Color::white(1, 0.9));
    }
    // The picture and times follow the playback clock.
    bool addDrawingState(DrawingState& state) const override
    {
        (void)state;
        return false;
    }
};

}  // namespace

MPMoviePlayerController::~MPMoviePlayerController()
{
    if (m_eventTimer)
        RunLoop::main().cancel(m_eventTimer);
    // Others may still hold the view after the player is gone, and its animation would otherwise
    // keep asking for frames.
    if (m_view)
        m_view->layer().removeAnimationForKey(kPlaybackAnimation);
}

// Applies to all players. Playing without a loader ends in the "no loader" failure.
void MPMoviePlayerController::setPlaylistLoader(Loader l) { loader() = std::move(l); }

void MPMoviePlayerController::setDecoderFactory(DecoderFactory factory) { decoderFactory() = std::move(factory); }

// Only stores the address; fetching starts with prepareToPlay or play.
void MPMoviePlayerController::initWithContentURL(const std::string& url) { m_url = url; }

std::shared_ptr<UIView> MPMoviePlayerController::view()
{
    // Built on first use and kept, so later calls return the same view.
    if (!m_view) {
        auto v = alloc<MPMoviePlayerView>();
        v->initWithFrame(CGRectZero);
        v->setBackgroundColor(UIColor::blackColor());
        v->setClipsToBounds(true);
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        v->player = weak_from_this();

        // The view keeps this handler and the player keeps the view, so a strong reference here
        // would make a cycle.
        std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
        button->addHandler_forControlEvents(
            [weak](UIControl*) {
                auto self = weak.lock();
                if (!self)
                    return;
                // A stalled movie still counts as playing, so a tap while it waits pauses it.
                if (self->playbackState() == MPMoviePlaybackState::Playing)
                    self->pause();
                else
                    self->play();
            },
            UIControlEventTouchUpInside);
        v->addSubview(button);
        v->playPause = button;
        m_playPause = button;

        auto message = alloc<UILabel>();
        message->initWithFrame(CGRectZero);
        message->setBackgroundColor(UIColor::clearColor());
        message->setTextColor(UIColor::whiteColor());
        message->setFont(UIFont::systemFontOfSize(15));
        message->setTextAlignment(NSTextAlignment::Center);
        v->addSubview(message);
        v->message = message;
        m_message = message;

        auto scrubber = alloc<MPMovieScrubber>();
        scrubber->initWithFrame(CGRectZero);
        scrubber->setBackgroundColor(UIColor::clearColor());
        scrubber->player = weak;
        v->addSubview(scrubber);
        v->scrubber = scrubber;
        // Must be set before the next two calls, which do nothing without a view. They bring a
        // view made in the middle of playback up to date.
        m_view = v;
        animateView();
        showState();
    }
    return m_view;
}

std::shared_ptr<UIButton> MPMoviePlayerController::playPauseButton()
{
    // Builds the view if needed, as the button is created with it.
    view();
    return m_playPause;
}

MPMoviePlayerController::Playlist MPMoviePlayerController::parsePlaylist(const std::string& body,
                                                                         const std::string& baseURL)
{
    Playlist list;
    auto lines = text::split(text::replaceAll(body, "\r", ""), "\n");
    // Without this header as its first line, the body is returned as an invalid, empty list.
    if (lines.empty() || text::trim(lines.front()) != "#EXTM3U")
        return list;
    list.valid = true;
    double pending = 0;
    for (const auto& raw : lines) {
        std::string line = text::trim(raw);
        if (line.empty())
            continue;
        if (text::hasPrefix(line, "#EXT-X-STREAM-INF")) {
            list.isMaster = true;
        } else if (text::hasPrefix(line, "#EXTINF:")) {
            // Reads the number after the 8 characters of the tag and stops at the comma:
            // "#EXTINF:9.5,name" gives 9.5. Negative lengths count as 0.
            pending = std::max(0.0, std::atof(line.c_str() + 8));
            list.duration += pending;
        } else if (line[0] != '#') {
            list.uris.push_back(resolve(baseURL, line));
            // Pushed together with the address, so both arrays share one index. An address with no
            // length tag before it gets 0.
            list.durations.push_back(pending);
            pending = 0;
        }
    }
    return list;
}

MPMovieLoadState MPMoviePlayerController::loadState() const
{
    // Nothing is known until a list with segments has arrived.
    if (!m_playable)
        return MPMovieLoadState::Unknown;
    return m_stalled ? MPMovieLoadState::Stalled : MPMovieLoadState::Playable;
}

double MPMoviePlayerController::currentPlaybackTime() const
{
    // While paused, stopped or stalled the clock stands at the stored position.
    if (m_state != MPMoviePlaybackState::Playing || m_stalled)
        return m_playedBefore;
    // Position at the last start plus the time run since: started at 12 when the run loop read
    // 100, it gives 15 at 103. It never passes the end.
    return std::min(m_duration, m_playedBefore + RunLoop::main().now() - m_playingSince);
}

// Finds the last segment that starts at or before the time. With lengths 10, 10 and 5, time 10
// gives index 1, and 25 or later gives the last, 2. An empty list gives 0.
int MPMoviePlayerController::segmentAt(double seconds) const
{
    int index = 0;
    double start = 0;
    for (std::size_t i = 0; i < m_segmentDurations.size(); ++i) {
        if (start > seconds + kEpsilon)
            break;
        index = int(i);
        start += m_segmentDurations[i];
    }
    return index;
}

// Sums the lengths before the index. An index past the last segment gives the total length, which
// scheduleNextEvent relies on.
double MPMoviePlayerController::segmentStart(int index) const
{
    double start = 0;
    for (int i = 0; i < index && std::size_t(i) < m_segmentDurations.size(); ++i)
        start += m_segmentDurations[std::size_t(i)];
    return start;
}

void MPMoviePlayerController::prepareToPlay()
{
    // One fetch at a time, and none once the list is there or the player has finished.
    if (m_fetching || m_playable || m_finished)
        return;
    fetch(m_url, 0);
}

void MPMoviePlayerController::fetch(const std::string& url, int depth)
{
    m_fetching = true;
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    if (!loader()) {
        // Posted to a later turn, so the caller returns before the failure is announced.
        RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                self->fail("no loader");
        });
        return;
    }
    loader()(url, [weak, url, depth](bool ok, std::string body) {
        auto self = weak.lock();
        // The player may be gone or finished by the time the answer comes.
        if (!self || self->m_finished)
            return;
        auto list = ok ? parsePlaylist(body, url) : Playlist{};
        if (!list.valid || list.uris.empty()) {
            self->fail(ok ? "not a stream list" : "the stream list could not be fetched");
            return;
        }
        // A master list names the variants; a real player picks one. Nested lists are refused
        // beyond a small depth so that a list naming itself cannot loop.
        if (list.isMaster) {
            // The first list has depth 0, so at most four lists are fetched, and the fourth must
            // name segments.
            if (depth >= 3)
                self->fail("stream lists nested too deep");
            else
                self->fetch(list.uris.front(), depth + 1);
            return;
        }
        self->m_fetching = false;
        self->m_segments = list.uris;
        self->m_segmentDurations = list.durations;
        self->m_duration = list.duration;
        self->m_playable = true;
        self->fetchSegmentsFrom(0);
        // A failure while fetching segments clears this wish through finish, so a failed player is
        // not started here.
        if (self->m_wantsPlay)
            self->startPlaying();
        self->showState();
    });
}

void MPMoviePlayerController::fetchSegmentsFrom(int index)
{
    // Only the segment playing and the next one are kept.
    for (auto it = m_segmentBytes.begin(); it != m_segmentBytes.end();)
        it = it->first == index || it->first == index + 1 ? std::next(it) : m_segmentBytes.erase(it);
    // The current segment is asked for before the next. One already stored or requested is
    // skipped, so repeated calls do not load it twice.
    for (int i : {index, index + 1}) {
        if (i < 0 || std::size_t(i) >= m_segments.size() || m_segmentBytes.count(i) || m_segmentsOnTheirWay.count(i))
            continue;
        if (!loader()) {
            fail("no loader");
            return;
        }
        // Marked before the request, so that a loader answering at once finds the mark to clear.
        m_segmentsOnTheirWay.insert(i);
        std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
        loader()(m_segments[std::size_t(i)], [weak, i](bool ok, std::string body) {
            if (auto self = weak.lock())
                self->segmentArrived(i, ok, std::move(body));
        });
    }
}

void MPMoviePlayerController::segmentArrived(int index, bool ok, std::string bytes)
{
    // Cleared before any return, so a segment whose bytes are dropped below can be requested again
    // later.
    m_segmentsOnTheirWay.erase(index);
    if (m_finished)
        return;
    if (!ok) {
        fail("segment " + std::to_string(index) + " could not be fetched");
        return;
    }
    const int current = segmentAt(currentPlaybackTime());
    if (index != current && index != current + 1)
        return;  // playback has moved on
    m_segmentBytes[index] = std::move(bytes);
    // Only the awaited segment ends a stall; the next one is just stored.
    if (m_state == MPMoviePlaybackState::Playing && m_stalled && index == current)
        run();
    showState();
}

void MPMoviePlayerController::play()
{
    if (m_finished)
        return;
    // Remembered so that playback starts by itself when the list arrives, unless pause is called
    // first.
    m_wantsPlay = true;
    if (m_playable)
        startPlaying();
    else
        prepareToPlay();
    showState();
}

void MPMoviePlayerController::startPlaying()
{
    if (m_state == MPMoviePlaybackState::Playing)
        return;
    // Playing from the very end starts over. Seeking a paused 25 second movie to 30 stores just
    // under 25, and play then begins at 0.
    if (m_playedBefore >= m_duration - kEpsilon)
        m_playedBefore = 0;
    m_state = MPMoviePlaybackState::Playing;
    run();
}

// Starts the clock at m_playedBefore, or stalls there if the segment is missing. The state must
// already be Playing. Used for a first start, after a seek and when an awaited segment arrives.
void MPMoviePlayerController::run()
{
    const int index = segmentAt(m_playedBefore);
    fetchSegmentsFrom(index);
    // Fetching can fail and finish the player, which must not be set going again.
    if (m_finished)
        return;
    if (!m_segmentBytes.count(index)) {
        hold();
        return;
    }
    m_stalled = false;
    // Both values must be set before scheduleNextEvent, which reads the clock they define.
    m_playingSince = RunLoop::main().now();
    scheduleNextEvent();
    animateView();
    showState();
}

void MPMoviePlayerController::animateView()
{
    // While the clock runs, the movie view animates to the movie's end: hosts draw its pictures
    // as they fall due.
    if (!m_view || m_state != MPMoviePlaybackState::Playing || m_stalled || m_finished)
        return;
    auto animation = std::make_shared<CAAnimation>();
    // Lasts for the rest of the movie, with a tiny minimum so the duration stays above zero.
    animation->setDuration(std::max(kEpsilon, m_duration - currentPlaybackTime()));
    m_view->layer().addAnimation_forKey(animation, kPlaybackAnimation);
}

// Freezes the clock but leaves the state at Playing, which is how segmentArrived knows to resume.
// The position must already be in m_playedBefore, because the frozen clock reads it from there.
void MPMoviePlayerController::hold()
{
    m_stalled = true;
    if (m_eventTimer)
        RunLoop::main().cancel(m_eventTimer);
    m_eventTimer = 0;
    showState();
}

void MPMoviePlayerController::stopClock()
{
    // The running time has to be saved first; clearing the state or the stall flag earlier would
    // change what the clock reads.
    m_playedBefore = currentPlaybackTime();
    if (m_eventTimer)
        RunLoop::main().cancel(m_eventTimer);
    m_eventTimer = 0;
    m_stalled = false;
}

void MPMoviePlayerController::scheduleNextEvent()
{
    if (m_eventTimer)
        RunLoop::main().cancel(m_eventTimer);
    // The next moment the clock needs looking after: the next segment's start, or the end.
    const double now = currentPlaybackTime();
    // With lengths 10, 10 and 5 at time 12, the next segment starts at 20, so the timer fires
    // after 8 seconds. In the last segment this gives the end, 25.
    const double next = std::min(m_duration, segmentStart(segmentAt(now) + 1));
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    m_eventTimer = RunLoop::main().schedule(std::max(0.0, next - now), [weak] {
        if (auto self = weak.lock()) {
            // This timer has fired, so its number is forgotten before clockEvent may schedule
            // another.
            self->m_eventTimer = 0;
            self->clockEvent();
        }
    });
}

// Runs at each segment border: it ends the movie, stalls it, or fetches ahead and waits for the
// next border. The clock's starting values stay untouched while it runs on, so no delay adds up.
void MPMoviePlayerController::clockEvent()
{
    const double now = currentPlaybackTime();
    if (now >= m_duration - kEpsilon) {
        finish(MPMovieFinishReason::PlaybackEnded);
        return;
    }
    const int index = segmentAt(now);
    fetchSegmentsFrom(index);
    if (m_finished)
        return;
    if (!m_segmentBytes.count(index)) {
        // Stored before the stall, or the clock would jump back to where it last started.
        m_playedBefore = now;
        hold();
        return;
    }
    scheduleNextEvent();
}

void MPMoviePlayerController::pause()
{
    // Cleared even when nothing plays yet, so a list still being fetched does not start the movie
    // on arrival.
    m_wantsPlay = false;
    if (m_state != MPMoviePlaybackState::Playing)
        return;
    // Must come before the state change, since the clock only runs in the Playing state.
    stopClock();
    m_state = MPMoviePlaybackState::Paused;
    showState();
}

void MPMoviePlayerController::stop()
{
    // Pausing first cancels the timer. Unlike finish, this leaves the player able to play again,
    // from the start.
    pause();
    m_state = MPMoviePlaybackState::Stopped;
    m_playedBefore = 0;
    showState();
}

void MPMoviePlayerController::setCurrentPlaybackTime(double seconds)
{
    // Before the list arrives there is no duration to seek within, so the call is ignored.
    if (m_finished || !m_playable)
        return;
    const bool playing = m_state == MPMoviePlaybackState::Playing;
    if (playing)
        stopClock();
    // Kept a hair before the end, so a seek never finishes the movie by itself; a playing one ends
    // through its timer.
    m_playedBefore = std::clamp(seconds, 0.0, std::max(0.0, m_duration - kEpsilon));
    if (playing)
        run();
    else
        fetchSegmentsFrom(segmentAt(m_playedBefore));
    showState();
}

void MPMoviePlayerController::finishByUser() { finish(MPMovieFinishReason::UserExited); }

void MPMoviePlayerController::fail(const std::string& why)
{
    if (m_finished)
        return;
    logging::debug("movie player: %@: %@", why, m_url);
    // Set before finish, whose showState call picks the error message by it. Only the first
    // failure is kept.
    m_error = why;
    m_picture = {};
    finish(MPMovieFinishReason::PlaybackError);
}

// Returns the picture due at a time and moves the decoder forward as far as needed. When nothing
// newer is ready it returns the last picture.
gfx::Image MPMoviePlayerController::pictureAt(double seconds)
{
    if (!m_error.empty() || !m_playable || m_segments.empty())
        return m_picture;
    const int index = segmentAt(seconds);
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    // A failure found while drawing is reported on a later turn, outside the drawing.
    const auto failLater = [weak](std::string why) {
        RunLoop::main().post([weak, why = std::move(why)] {
            if (auto self = weak.lock())
                self->fail(why);
        });
        return gfx::Image{};
    };
    // The decoder only steps forward, so a time before the shown picture means opening the segment
    // again, just as a new segment does.
    if (m_decoderSegment != index || seconds + kEpsilon < m_pictureTime) {
        auto bytes = m_segmentBytes.find(index);
        if (bytes == m_segmentBytes.end())
            return m_picture;  // on its way: the last picture stays
        if (!m_decoder) {
            if (!decoderFactory())
                return failLater("no decoder");
            m_decoder = decoderFactory()();
        }
        std::string error;
        // Stays -1 if opening fails, so a half-opened segment is not taken for the current one.
        m_decoderSegment = -1;
        if (!m_decoder->open(bytes->second, &error))
            return failLater("segment " + std::to_string(index) + ": " + error);
        auto first = m_decoder->nextFrame();
        if (!first)
            return failLater("segment " + std::to_string(index) + " holds no picture");
        m_decoderSegment = index;
        // The segment's first picture shows from the segment's start.
        m_picture = first->picture;
        m_pictureTime = segmentStart(index);
        // One picture is held ahead, because its time tells when the shown one must give way.
        m_ahead = m_decoder->nextFrame();
    }
    const double start = segmentStart(index);
    // Picture times count from the segment's start. With pictures at 0, 0.04 and 0.08 in a segment
    // starting at 10, time 10.05 shows the second and holds the third ahead.
    for (int n = 0; n < kPicturesPerDrawing && m_ahead && start + m_ahead->time <= seconds + kEpsilon; ++n) {
        m_picture = m_ahead->picture;
        m_pictureTime = start + m_ahead->time;
        m_ahead = m_decoder->nextFrame();
    }
    return m_picture;
}

void MPMoviePlayerController::showState()
{
    if (!m_view)
        return;
    const bool playing = m_state == MPMoviePlaybackState::Playing;
    if (m_playPause) {
        m_playPause->setTitle_forState(playing ? "暂停" : "播放", UIControlStateNormal);
        m_playPause->setHidden(m_finished);
    }
    // What the player waits for, or why it cannot play.
    if (m_message) {
        // An error comes first, then loading, which covers both a missing list and a stall. Empty
        // text hides the label.
        const char* text = !m_error.empty()             ? kErrorMessage
            : loadState() != MPMovieLoadState::Playable ? "正在加载..."
                                                        : "";
        m_message->setText(text);
        m_message->setHidden(*text == '\0');
    }
    // Ends the frame drawing once the clock stands still; run adds the animation again through
    // animateView.
    if (!playing || m_stalled || m_finished)
        m_view->layer().removeAnimationForKey(kPlaybackAnimation);
    m_view->setNeedsDisplay();
}

void MPMoviePlayerController::finish(MPMovieFinishReason reason)
{
    // Makes the first ending the only one, so the notification is posted once.
    if (m_finished)
        return;
    // The clock may be read a hair short of the end, so a completed movie is set to its exact
    // length. Otherwise the clock must be read here, before the state below changes.
    if (reason == MPMovieFinishReason::PlaybackEnded)
        m_playedBefore = m_duration;
    else
        m_playedBefore = currentPlaybackTime();
    if (m_eventTimer)
        RunLoop::main().cancel(m_eventTimer);
    m_eventTimer = 0;
    m_finished = true;
    m_fetching = false;
    m_wantsPlay = false;
    m_stalled = false;
    m_state = MPMoviePlaybackState::Stopped;
    m_decoder.reset();
    m_decoderSegment = -1;
    m_ahead.reset();
    // With no bytes left, later drawings keep showing the last picture, or none after a failure.
    m_segmentBytes.clear();
    showState();
    // Keeps the player alive while observers run, as one of them may let go of it. All state is
    // settled by now, so they can query the player.
    auto self = shared_from_this();
    Value info = Value::object();
    info[MPMoviePlayerPlaybackDidFinishReasonUserInfoKey] = static_cast<int>(reason);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        MPMoviePlayerPlaybackDidFinishNotification, self, std::move(info));
}

// --- the player screen -------------------------------------------------------------------

MPMoviePlayerViewController::~MPMoviePlayerViewController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void MPMoviePlayerViewController::initWithContentURL(const std::string& url)
{
    init();
    // The movie fills the whole screen, the status bar's band included.
    setWantsFullScreenLayout(true);
    m_player = std::make_shared<MPMoviePlayerController>();
    m_player->initWithContentURL(url);
    // The screen leaves when its player ends or the user is done; a failed player stays, saying
    // so, until Done.
    NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
        selfAs<MPMoviePlayerViewController>(), &MPMoviePlayerViewController::playerFinished,
        MPMoviePlayerPlaybackDidFinishNotification, m_player);
}

void MPMoviePlayerViewController::loadView()
{
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen().interfaceBounds());
    root->setBackgroundColor(UIColor::blackColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto movie = m_player->view();
    movie->setFrame(root->bounds());
    root->addSubview(movie);
    auto done = UIButton::buttonWithType(UIButtonType::Custom);
    done->setFrame(CGRectMake(10, 10, 60, 30));
    done->setTitle_forState("完成", UIControlStateNormal);
    done->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    std::weak_ptr<MPMoviePlayerViewController> weak = selfAs<MPMoviePlayerViewController>();
    done->addHandler_forControlEvents(
        [weak](UIControl*) {
            if (auto self = weak.lock())
                self->doneTapped();
        },
        UIControlEventTouchUpInside);
    // Added after the movie, which fills the root, so the button lies on top of it.
    root->addSubview(done);
    m_done = done;
    setView(root);
}

void MPMoviePlayerViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // A presentation through the function below also calls play. The extra call does not restart a
    // movie that is playing or being fetched.
    m_player->play();
}

void MPMoviePlayerViewController::doneTapped()
{
    // A failed player has finished already: Done only takes its screen away.
    if (!m_player->errorText().empty()) {
        if (auto presenter = presentingViewController())
            dismissMoviePlayerViewControllerAnimated(*presenter);
        return;
    }
    // Leaves by way of the notification: finish posts it and playerFinished dismisses the screen.
    m_player->finishByUser();
}

void MPMoviePlayerViewController::playerFinished(const NSNotification& note)
{
    // A failed movie keeps its screen so the message can be read; doneTapped then dismisses it
    // directly.
    if (note.userInfo.value(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, 0) ==
        int(MPMovieFinishReason::PlaybackError))
        return;
    if (auto presenter = presentingViewController())
        dismissMoviePlayerViewControllerAnimated(*presenter);
}

void presentMoviePlayerViewControllerAnimated(UIViewController& presenter,
                                              std::shared_ptr<MPMoviePlayerViewController> player)
{
    // A second reference, because player is moved into the call. The completion holds it, so the
    // screen exists when play is called.
    auto p = player;
    presenter.presentViewController_animated_completion(std::move(player), true, [p] { p->moviePlayer()->play(); });
}

void dismissMoviePlayerViewControllerAnimated(UIViewController& presenter)
{
    presenter.dismissViewControllerAnimated_completion(true, nullptr);
}
