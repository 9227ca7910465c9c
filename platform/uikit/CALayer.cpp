/*
 * Keeps each layer's animations as a list of entries with a begin, an end and two end values.
 * Adding one schedules a single timer for its end; in between nothing is stored per frame, as the
 * value is computed from the loop's clock whenever it is asked for. Entries leave by finishing, by
 * removal or replacement, or with the layer, and each way lowers the shared running count once and
 * reports the stop on a later turn. Opacity and clipping live in the view and are only forwarded.
 */
#include "platform/uikit/CALayer.h"

#include "platform/uikit/UIView.h"

#include <algorithm>

namespace {
// Counts the entries of all layers that are not done. Whatever ends an entry must lower it exactly
// once, which is why the done flag is tested first.
int g_running = 0;
// Names one adding of an animation, so the end timer of a replaced entry finds nothing, even if
// the same key or object was added again.
std::uint64_t g_serial = 0;

// Delegates hear of a stop on a later turn of the loop, never inside the call that
// caused it (a replacement happens inside a setter, in the middle of someone's code).
void notifyStop(const std::shared_ptr<CAAnimation>& animation, bool finished)
{
    // The captured pointer keeps the animation alive after its entry is gone. The delegate is
    // looked up when the turn comes, so one that has died by then is skipped.
    RunLoop::main().schedule(0, [animation, finished] {
        if (auto d = animation->delegate())
            d->animationDidStop_finished(animation.get(), finished);
        if (animation->stopHandler())
            animation->stopHandler()(finished);
    });
}
}  // namespace

CALayer::~CALayer()
{
    // The view is going away; what was still running did not finish.
    for (auto& e : m_animations) {
        if (!e.done) {
            --g_running;
            notifyStop(e.animation, false);
        }
    }
}

CALayer* CALayer::superlayer() const
{
    auto super = m_view.superview();
    return super ? &super->layer() : nullptr;
}

std::vector<CALayer*> CALayer::sublayers() const
{
    std::vector<CALayer*> out;
    for (auto& v : m_view.subviews())
        out.push_back(&v->layer());
    return out;
}

bool CALayer::masksToBounds() const { return m_view.clipsToBounds(); }

void CALayer::setMasksToBounds(bool masks) { m_view.setClipsToBounds(masks); }

double CALayer::opacity() const { return m_view.alpha(); }

void CALayer::setOpacity(double opacity) { m_view.setAlpha(opacity); }

int CALayer::runningAnimationCount() { return g_running; }

bool CALayer::isAnimating() const
{
    return std::any_of(m_animations.begin(), m_animations.end(), [](const Entry& e) { return !e.done; });
}

void CALayer::addAnimation_forKey(std::shared_ptr<CAAnimation> animation, const std::string& key)
{
    if (!animation)
        return;
    // Entries with an empty key are never matched here, so several can run side by side.
    if (!key.empty()) {
        auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& e) { return e.key == key; });
        if (it != m_animations.end())
            stop(size_t(it - m_animations.begin()), false);
    }
    RunLoop& loop = RunLoop::main();
    double now = loop.now();
    Entry e;
    e.key = key;
    e.animation = animation;
    e.serial = ++g_serial;
    e.begin = animation->beginTime() > 0 ? animation->beginTime() : now;
    // Added at time 10 with neither begin time nor duration set, an animation runs from 10 to
    // 10.25.
    e.end = e.begin + animation->effectiveDuration();
    if (auto basic = std::dynamic_pointer_cast<CABasicAnimation>(animation)) {
        const std::string& path = basic->keyPath();
        // Must be read before the new entry joins the list, or the lookup would find that entry
        // itself. Without a fromValue the motion thus starts from what is on screen, not from the
        // model value.
        auto current = presentationValue(path);
        e.from = basic->fromValue() ? *basic->fromValue() : current ? *current : m_view.modelValueForKeyPath(path);
        e.to = basic->toValue() ? *basic->toValue() : m_view.modelValueForKeyPath(path);
    }
    std::uint64_t serial = e.serial;
    m_animations.push_back(std::move(e));
    ++g_running;

    // Held weakly so that a pending timer does not keep the view, and with it this layer, alive.
    std::weak_ptr<UIResponder> view = m_view.weak_from_this();
    loop.schedule(std::max(0.0, m_animations.back().end - now), [view, serial] {
        if (auto v = view.lock())
            static_cast<UIView&>(*v).layer().finishDue(serial);
    });
    loop.schedule(0, [animation] {
        if (auto d = animation->delegate())
            d->animationDidStart(animation.get());
    });
}

void CALayer::finishDue(std::uint64_t serial)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& e) { return e.serial == serial; });
    if (it == m_animations.end() || it->done)
        return;
    // Copied out because erasing the entry invalidates the iterator, and the stop must still be
    // reported.
    auto animation = it->animation;
    --g_running;
    if (animation->isRemovedOnCompletion())
        m_animations.erase(it);
    else
        it->done = true;
    // An entry kept as done stays in the list and goes on showing its end value until it is
    // removed or replaced.
    notifyStop(animation, true);
}

void CALayer::stop(size_t index, bool finished)
{
    Entry e = std::move(m_animations[index]);
    m_animations.erase(m_animations.begin() + long(index));
    if (e.done)
        return;  // it already reported its end
    --g_running;
    notifyStop(e.animation, finished);
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    auto it = std::find_if(m_animations.begin(), m_animations.end(), [&](auto& e) { return e.key == key; });
    if (it != m_animations.end())
        stop(size_t(it - m_animations.begin()), false);
}

void CALayer::removeAllAnimations()
{
    // Taking from the back spares shifting the rest. Reports are deferred, so no delegate can
    // change the list during the loop.
    while (!m_animations.empty())
        stop(m_animations.size() - 1, false);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const
{
    for (auto& e : m_animations) {
        if (e.key == key)
            return e.animation;
    }
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& e : m_animations) {
        if (!e.key.empty())
            keys.push_back(e.key);
    }
    return keys;
}

double CALayer::progress(const Entry& e, double now) const
{
    if (e.done)
        return 1;
    double span = e.end - e.begin;
    // From 10 to 10.5 at time 10.2 this is 0.4, before easing. The clamp holds an animation whose
    // begin time lies ahead at its start value.
    double t = span > 0 ? (now - e.begin) / span : 1;
    return e.animation->timingFunction().evaluate(std::clamp(t, 0.0, 1.0));
}

std::optional<CAValue> CALayer::presentationValue(const std::string& keyPath) const
{
    if (m_animations.empty())
        return std::nullopt;
    double now = RunLoop::main().now();
    // Newest first: when two animations share a key path, the one added last decides. Done entries
    // count here too, unlike in activeTransition.
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        auto* basic = dynamic_cast<CABasicAnimation*>(it->animation.get());
        if (basic && basic->keyPath() == keyPath)
            return CAValue::interpolate(it->from, it->to, progress(*it, now));
    }
    return std::nullopt;
}

std::optional<CALayer::TransitionState> CALayer::activeTransition() const
{
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        if (auto t = std::dynamic_pointer_cast<CATransition>(it->animation); t && !it->done)
            return TransitionState{t, progress(*it, RunLoop::main().now())};
    }
    return std::nullopt;
}
