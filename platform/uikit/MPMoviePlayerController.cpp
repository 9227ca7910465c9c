#include "platform/uikit/MPMoviePlayerController.h"

#include "platform/foundation/Text.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIScreen.h"

#include <cstdlib>

namespace {

MPMoviePlayerController::Loader& loader()
{
    static MPMoviePlayerController::Loader l;
    return l;
}

// The address of `uri` as seen from the list at `base`.
std::string resolve(const std::string& base, const std::string& uri)
{
    if (uri.find("://") != std::string::npos)
        return uri;
    size_t scheme = base.find("://");
    if (!uri.empty() && uri[0] == '/') {
        size_t host = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
        return (host == std::string::npos ? base : base.substr(0, host)) + uri;
    }
    size_t query = base.find('?');
    std::string path = base.substr(0, query);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || (scheme != std::string::npos && slash < scheme + 3))
        return path + "/" + uri;
    return path.substr(0, slash + 1) + uri;
}

// The dark frame with the progress bar.
class MPMoviePlayerView : public UIView {
public:
    std::weak_ptr<MPMoviePlayerController> player;
    void drawRect(CGRect) override
    {
        auto* ctx = UIGraphicsGetCurrentContext();
        auto p = player.lock();
        if (!ctx || !p)
            return;
        CGRect b = bounds();
        CGRect bar{{20, b.size.height - 30}, {std::max(0.0, b.size.width - 40), 4}};
        ctx->fillRoundedRect(toGfx(bar), 2, gfx::Color::white(1, 0.3));
        double fraction = p->duration() > 0 ? std::min(1.0, p->currentPlaybackTime() / p->duration()) : 0;
        ctx->fillRoundedRect(toGfx(CGRect{bar.origin, {bar.size.width * fraction, bar.size.height}}), 2,
                             gfx::Color::white(1, 0.9));
        if (p->loadState() != MPMovieLoadState::Playable)
            drawTextLine(*ctx, "正在加载...", b, UIFont::systemFontOfSize(15), UIColor::whiteColor());
    }
};

}  // namespace

MPMoviePlayerController::~MPMoviePlayerController()
{
    if (m_endTimer)
        RunLoop::main().cancel(m_endTimer);
}

void MPMoviePlayerController::setPlaylistLoader(Loader l)
{
    loader() = std::move(l);
}

void MPMoviePlayerController::initWithContentURL(const std::string& url)
{
    m_url = url;
}

std::shared_ptr<UIView> MPMoviePlayerController::view()
{
    if (!m_view) {
        auto v = alloc<MPMoviePlayerView>();
        v->initWithFrame(CGRectZero);
        v->setBackgroundColor(UIColor::blackColor());
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        v->player = weak_from_this();
        m_view = v;
    }
    return m_view;
}

MPMoviePlayerController::Playlist MPMoviePlayerController::parsePlaylist(const std::string& body,
                                                                          const std::string& baseURL)
{
    Playlist list;
    auto lines = text::split(text::replaceAll(body, "\r", ""), "\n");
    if (lines.empty() || text::trim(lines.front()) != "#EXTM3U")
        return list;
    list.valid = true;
    for (const auto& raw : lines) {
        std::string line = text::trim(raw);
        if (line.empty())
            continue;
        if (text::hasPrefix(line, "#EXT-X-STREAM-INF"))
            list.isMaster = true;
        else if (text::hasPrefix(line, "#EXTINF:"))
            list.duration += std::atof(line.c_str() + 8);
        else if (line[0] != '#')
            list.uris.push_back(resolve(baseURL, line));
    }
    return list;
}

double MPMoviePlayerController::currentPlaybackTime() const
{
    if (m_state != MPMoviePlaybackState::Playing)
        return m_playedBefore;
    return std::min(m_duration, m_playedBefore + RunLoop::main().now() - m_playingSince);
}

void MPMoviePlayerController::prepareToPlay()
{
    if (m_fetching || m_loadState == MPMovieLoadState::Playable || m_finished)
        return;
    fetch(m_url, 0);
}

void MPMoviePlayerController::fetch(const std::string& url, int depth)
{
    m_fetching = true;
    auto& l = loader();
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    if (!l) {
        RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                self->finish(MPMovieFinishReason::PlaybackError);
        });
        return;
    }
    l(url, [weak, url, depth](bool ok, std::string body) {
        auto self = weak.lock();
        if (!self || self->m_finished)
            return;
        auto list = ok ? parsePlaylist(body, url) : Playlist{};
        if (!list.valid || list.uris.empty()) {
            self->finish(MPMovieFinishReason::PlaybackError);
            return;
        }
        // A master list names the variants; a real player picks one. Nested lists are refused
        // beyond a small depth so that a list naming itself cannot loop.
        if (list.isMaster) {
            if (depth >= 3)
                self->finish(MPMovieFinishReason::PlaybackError);
            else
                self->fetch(list.uris.front(), depth + 1);
            return;
        }
        self->m_fetching = false;
        self->m_segments = list.uris;
        self->m_duration = list.duration;
        self->m_loadState = MPMovieLoadState::Playable;
        if (self->m_view)
            self->m_view->setNeedsDisplay();
        if (self->m_wantsPlay)
            self->startPlaying();
    });
}

void MPMoviePlayerController::play()
{
    if (m_finished)
        return;
    m_wantsPlay = true;
    if (m_loadState == MPMovieLoadState::Playable)
        startPlaying();
    else
        prepareToPlay();
}

void MPMoviePlayerController::startPlaying()
{
    if (m_state == MPMoviePlaybackState::Playing)
        return;
    m_state = MPMoviePlaybackState::Playing;
    m_playingSince = RunLoop::main().now();
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    m_endTimer = RunLoop::main().schedule(std::max(0.0, m_duration - m_playedBefore), [weak] {
        if (auto self = weak.lock()) {
            self->m_endTimer = 0;
            self->finish(MPMovieFinishReason::PlaybackEnded);
        }
    });
}

void MPMoviePlayerController::pause()
{
    m_wantsPlay = false;
    if (m_state != MPMoviePlaybackState::Playing)
        return;
    m_playedBefore = currentPlaybackTime();
    m_state = MPMoviePlaybackState::Paused;
    if (m_endTimer)
        RunLoop::main().cancel(m_endTimer);
    m_endTimer = 0;
}

void MPMoviePlayerController::stop()
{
    pause();
    m_state = MPMoviePlaybackState::Stopped;
    m_playedBefore = 0;
}

void MPMoviePlayerController::finishByUser()
{
    finish(MPMovieFinishReason::UserExited);
}

void MPMoviePlayerController::finish(MPMovieFinishReason reason)
{
    if (m_finished)
        return;
    if (reason == MPMovieFinishReason::PlaybackEnded)
        m_playedBefore = m_duration;
    else
        m_playedBefore = currentPlaybackTime();
    if (m_endTimer)
        RunLoop::main().cancel(m_endTimer);
    m_endTimer = 0;
    m_finished = true;
    m_fetching = false;
    m_wantsPlay = false;
    m_state = MPMoviePlaybackState::Stopped;
    auto self = shared_from_this();
    Value info = Value::object();
    info[MPMoviePlayerPlaybackDidFinishReasonUserInfoKey] = static_cast<int>(reason);
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(MPMoviePlayerPlaybackDidFinishNotification,
                                                                               self, std::move(info));
}

// --- the player screen -------------------------------------------------------------------

MPMoviePlayerViewController::~MPMoviePlayerViewController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void MPMoviePlayerViewController::initWithContentURL(const std::string& url)
{
    init();
    m_player = std::make_shared<MPMoviePlayerController>();
    m_player->initWithContentURL(url);
    // The screen leaves when its player finishes, whatever the reason.
    NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
        selfAs<MPMoviePlayerViewController>(), &MPMoviePlayerViewController::playerFinished,
        MPMoviePlayerPlaybackDidFinishNotification, m_player);
}

void MPMoviePlayerViewController::loadView()
{
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen().bounds());
    root->setBackgroundColor(UIColor::blackColor());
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
    root->addSubview(done);
    m_done = done;
    setView(root);
}

void MPMoviePlayerViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    m_player->play();
}

void MPMoviePlayerViewController::doneTapped()
{
    m_player->finishByUser();
}

void MPMoviePlayerViewController::playerFinished(const NSNotification&)
{
    if (auto presenter = presentingViewController())
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
}

void presentMoviePlayerViewControllerAnimated(UIViewController& presenter,
                                              std::shared_ptr<MPMoviePlayerViewController> player)
{
    auto p = player;
    presenter.presentViewController_animated_completion(std::move(player), true, [p] { p->moviePlayer()->play(); });
}

void dismissMoviePlayerViewControllerAnimated(UIViewController& presenter)
{
    presenter.dismissViewControllerAnimated_completion(true, nullptr);
}
