// The view animation blocks (animateWithDuration… and begin/commit). Setters record
// what changed while a block is open; when it closes, each change becomes a basic
// animation on the view's layer under the property's key path, all of them sharing
// one completion that reports whether every one of them ran to its end.

#include "platform/uikit/UIView.h"

#include <algorithm>

namespace {

// A change block is a Context pushed on g_stack; property setters reach it through
// recordAnimation, and commitTop pops it and turns its changes into layer animations. The Group
// outlives the block because each animation's stop handler holds it. Its pending count goes up as
// animations are added and down as they stop, and finished turns false once any of them is cut
// short. Until sealed is set, a count of zero may only mean that the loop is still adding, so
// oneStopped fires nothing before then.
struct Group {
    int pending = 0;
    bool finished = true;
    bool sealed = false;
    std::function<void(bool)> completion;
    std::string animationID;
    void* context = nullptr;
    std::weak_ptr<void> delegate;
    UIView::DidStopHandler didStop;

    // The completion runs first, whether or not a delegate exists; the did-stop handler is skipped
    // once the delegate has died.
    void fire()
    {
        if (completion)
            completion(finished);
        if (didStop) {
            if (auto d = delegate.lock())
                didStop(d, animationID, finished, context);
        }
    }
};

void oneStopped(const std::shared_ptr<Group>& group, bool finished)
{
    group->finished = group->finished && finished;
    if (--group->pending == 0 && group->sealed)
        group->fire();
}

struct Change {
    std::weak_ptr<UIResponder> view;
    // Used to match the view while recording; at commit it is dereferenced only after the weak
    // pointer beside it has locked.
    UIView* raw = nullptr;
    std::string keyPath;
    CAValue from, to;
};

struct Context {
    double duration = 0.2;
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut;
    std::vector<Change> changes;
    std::shared_ptr<Group> group = std::make_shared<Group>();
};

// Blocks nest: changes and settings go to the innermost open one, which commits with its own
// duration, curve and completion.
std::vector<Context> g_stack;
bool g_enabled = true;

CAMediaTimingFunction timingFor(UIViewAnimationCurve curve)
{
    switch (curve) {
    case UIViewAnimationCurve::EaseIn: return CAMediaTimingFunction(CAMediaTimingFunction::Name::EaseIn);
    case UIViewAnimationCurve::EaseOut: return CAMediaTimingFunction(CAMediaTimingFunction::Name::EaseOut);
    case UIViewAnimationCurve::Linear: return CAMediaTimingFunction(CAMediaTimingFunction::Name::Linear);
    case UIViewAnimationCurve::EaseInOut: break;
    }
    return CAMediaTimingFunction(CAMediaTimingFunction::Name::EaseInEaseOut);
}

void commitTop()
{
    Context ctx = std::move(g_stack.back());
    g_stack.pop_back();
    auto group = ctx.group;
    RunLoop& loop = RunLoop::main();
    if (ctx.duration > 0) {
        // One begin time for the whole block keeps its animations in step; a negative delay counts
        // as zero.
        double begin = loop.now() + std::max(0.0, ctx.delay);
        for (auto& c : ctx.changes) {
            auto view = c.view.lock();
            // Skipped changes are never counted as pending, so a dead view or a value set back to
            // its start cannot hold up the completion.
            if (!view || c.from == c.to)
                continue;
            auto anim = CABasicAnimation::animationWithKeyPath(c.keyPath);
            anim->setFromValue(c.from);
            anim->setToValue(c.to);
            anim->setDuration(ctx.duration);
            anim->setBeginTime(begin);
            anim->setTimingFunction(timingFor(ctx.curve));
            // Counted before the layer gets the animation, so a stop reported during the add still
            // finds it in the count.
            ++group->pending;
            anim->setStopHandler([group](bool finished) { oneStopped(group, finished); });
            c.raw->layer().addAnimation_forKey(anim, c.keyPath);
        }
    }
    group->sealed = true;
    // With nothing left to wait for, the completion still goes through the loop, not straight from
    // here. It waits for the delay but not the duration: 0.3 s with a 0.5 s delay and no changes
    // fires after 0.5 s.
    if (group->pending == 0)
        loop.schedule(std::max(0.0, ctx.duration > 0 ? ctx.delay : 0), [group] { group->fire(); });
}

}  // namespace

void UIView::recordAnimation(const std::string& keyPath, const CAValue& from, const CAValue& to)
{
    if (g_stack.empty() || !g_enabled)
        return;
    auto& changes = g_stack.back().changes;
    for (auto& c : changes) {
        // A property set twice in a block keeps its first start value: opacity 1 to 0.5, then to
        // 0, animates once from 1 to 0.
        if (c.raw == this && c.keyPath == keyPath) {
            c.to = to;
            return;
        }
    }
    // Start from what is on screen now, so a change that interrupts another moves on smoothly.
    auto shown = m_layer.presentationValue(keyPath);
    changes.push_back({weak_from_this(), this, keyPath, shown ? *shown : from, to});
}

void UIView::animateWithDuration_delay_options_animations_completion(double duration, double delay, unsigned options,
                                                                     const std::function<void()>& animations,
                                                                     std::function<void(bool)> completion)
{
    Context ctx;
    ctx.duration = duration;
    ctx.delay = delay;
    // The curve sits in bits 16 and 17, numbered like UIViewAnimationCurve: CurveEaseOut is 2 <<
    // 16, which gives 2, EaseOut. The other option bits are not read here.
    ctx.curve = static_cast<UIViewAnimationCurve>((options >> 16) & 3);
    ctx.group->completion = std::move(completion);
    g_stack.push_back(std::move(ctx));
    if (animations)
        animations();
    commitTop();
}

void UIView::animateWithDuration_animations_completion(double duration, const std::function<void()>& animations,
                                                       std::function<void(bool)> completion)
{
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration_animations(double duration, const std::function<void()>& animations)
{
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, nullptr);
}

void UIView::beginAnimations_context(const std::string& animationID, void* context)
{
    Context ctx;
    ctx.group->animationID = animationID;
    ctx.group->context = context;
    g_stack.push_back(std::move(ctx));
}

void UIView::commitAnimations()
{
    if (!g_stack.empty())
        commitTop();
}

void UIView::setAnimationDuration(double duration)
{
    // Read only at commit, so it also governs changes recorded earlier in the same block.
    if (!g_stack.empty())
        g_stack.back().duration = duration;
}

void UIView::setAnimationDelay(double delay)
{
    if (!g_stack.empty())
        g_stack.back().delay = delay;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve)
{
    if (!g_stack.empty())
        g_stack.back().curve = curve;
}

void UIView::setAnimationBeginsFromCurrentState(bool)
{
    // Every animation here begins from what is on screen.
}

void UIView::setAnimationDelegate(std::weak_ptr<void> delegate)
{
    if (g_stack.empty())
        return;
    g_stack.back().group->delegate = std::move(delegate);
}

void UIView::setAnimationDidStopHandler(DidStopHandler handler)
{
    if (!g_stack.empty())
        g_stack.back().group->didStop = std::move(handler);
}

bool UIView::areAnimationsEnabled() { return g_enabled; }

// Checked when a change is recorded, not at commit: turning it off leaves already recorded changes
// to animate.
void UIView::setAnimationsEnabled(bool enabled) { g_enabled = enabled; }

void UIView::performWithoutAnimation(const std::function<void()>& actions)
{
    // Restoring the earlier value, not true, lets calls nest and keeps animations off if they were
    // off before.
    bool was = g_enabled;
    g_enabled = false;
    if (actions)
        actions();
    g_enabled = was;
}
