/*
 * Checks view and layer animations against a clock that the tests move by hand, so every
 * intermediate value can be worked out exactly. Model values are read from the view, while the
 * presentation values show what is on screen at the current time. Completions and delegate calls
 * are collected in lists or logs and compared after the clock has moved or the loop has been
 * drained. Many tests therefore follow one pattern: start, advance part way, check the values,
 * advance to the end, check the calls.
 */
#include "UIKitTestSupport.h"

namespace {

class AnimationTest : public UIKitTest { };

TEST_F(AnimationTest, ModelChangesAtOncePresentationFollowsTheClock)
{
    auto v = make(CGRectMake(0, 0, 100, 100));
    // A list and not a flag, so that a second completion call would show.
    std::vector<bool> finished;
    UIView::animateWithDuration_delay_options_animations_completion(
        0.4, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            v->setFrame(CGRectMake(100, 0, 100, 100));
            v->setAlpha(0);
        },
        [&](bool f) { finished.push_back(f); });
    // Model values change inside the call.
    EXPECT_TRUE(RectNear(v->frame(), CGRectMake(100, 0, 100, 100)));
    EXPECT_EQ(v->alpha(), 0);
    // On screen nothing has moved yet, as no time has passed since the animation began.
    EXPECT_TRUE(RectNear(v->presentationFrame(), CGRectMake(0, 0, 100, 100)));
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);

    advance(0.2);  // halfway
    // Half of 0.4 has passed on a linear curve: 0 + (100 - 0) * 0.5 gives 50.
    EXPECT_TRUE(RectNear(v->presentationFrame(), CGRectMake(50, 0, 100, 100)));
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-9);
    EXPECT_TRUE(finished.empty());
    // One animation for the move and one for the alpha. The size stays 100 by 100 and adds none.
    EXPECT_EQ(CALayer::runningAnimationCount(), 2);

    advance(0.2);
    ASSERT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(RectNear(v->presentationFrame(), v->frame()));
    EXPECT_EQ(CALayer::runningAnimationCount(), 0);
}

TEST_F(AnimationTest, CurvesShapeTheHalfwayValue)
{
    struct Case {
        unsigned option;
        double halfway;  // presentation x at half time, moving 5 → 100
    };
    // A 10 by 10 view at the origin has its centre at 5, so the halfway value is 5 + 95 * 0.5 =
    // 52.5. A symmetric curve passes through the same point as the linear one.
    const Case cases[] = {
        {UIViewAnimationOptionCurveLinear, 52.5}, {UIViewAnimationOptionCurveEaseInOut, 52.5},  // symmetric
    };
    for (auto c : cases) {
        auto v = make(CGRectMake(0, 0, 10, 10));
        UIView::animateWithDuration_delay_options_animations_completion(
            1, 0, c.option,
            [&] {
                v->setCenter({100, 5});
            },
            nullptr);
        advance(0.5);
        EXPECT_NEAR(v->presentationCenter().x, c.halfway, 0.01);
        // Runs the second half, so the animation is over before the next case starts.
        advance(0.5);
    }
    auto in = make(CGRectMake(0, 0, 10, 10));
    auto out = make(CGRectMake(0, 0, 10, 10));
    UIView::animateWithDuration_delay_options_animations_completion(
        1, 0, UIViewAnimationOptionCurveEaseIn,
        [&] {
            in->setCenter({100, 5});
        },
        nullptr);
    // Both views start at the same moment and cover the same distance, so one advance brings each
    // to its own halfway time.
    UIView::animateWithDuration_delay_options_animations_completion(
        1, 0, UIViewAnimationOptionCurveEaseOut,
        [&] {
            out->setCenter({100, 5});
        },
        nullptr);
    advance(0.5);
    // The linear value would be 52.5: easing in lags behind it and easing out runs ahead. The
    // bounds are loose, so the exact shape of the curves is not fixed here.
    EXPECT_LT(in->presentationCenter().x, 40);
    EXPECT_GT(out->presentationCenter().x, 60);
    advance(0.5);
}

TEST_F(AnimationTest, DelayHoldsTheOldValueThenRuns)
{
    auto v = make(CGRectMake(0, 0, 10, 10));
    bool done = false;
    UIView::animateWithDuration_delay_options_animations_completion(
        0.2, 0.3, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); }, [&](bool f) { done = f; });
    // 0.25 is still within the delay of 0.3, so the old alpha must be shown, although the model
    // has already changed.
    advance(0.25);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
    advance(0.15);  // 0.1 into the animation
    // 0.1 of the 0.2 duration has run: 1 - 0.5 = 0.5.
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-9);
    EXPECT_FALSE(done);
    // This reaches 0.5, the delay and the duration together, and only then is the completion due.
    advance(0.1);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, CompletionOrderAndFinishedFlags)
{
    auto a = make(CGRectMake(0, 0, 10, 10));
    auto b = make(CGRectMake(0, 0, 10, 10));
    CallLog log;
    // Builds a completion that logs its name and flag. The log is captured by reference because
    // the completions run later and must all write to the same one.
    auto record = [&](const char* name) {
        return [&log, name](bool f) { log.add(std::string(name) + (f ? ":YES" : ":NO")); };
    };

    UIView::animateWithDuration_animations_completion(
        0.314,
        [&] {
            a->setCenter({0, 480});
        },
        record("strip-hide"));
    // A different view and property, so neither of the later animations interrupts it.
    UIView::animateWithDuration_animations_completion(
        0.25, [&] { b->setAlpha(0); }, record("fade"));
    advance(0.1);
    // A new animation of the same property ends the older one with NO, on a later turn.
    UIView::animateWithDuration_animations_completion(
        0.314,
        [&] {
            a->setCenter({0, 427});
        },
        record("strip-show"));
    // The older animation is already replaced, but its completion must not run inside the call
    // that replaced it.
    EXPECT_EQ(log.joined(), "");
    // Zero duration applies at once and still completes with YES.
    UIView::animateWithDuration_animations_completion(
        0,
        [&] {
            // A tag is not something that can be animated; it is simply set.
            b->setTag(3);
            // Moves the view whose alpha is still fading. Another property is touched, so the fade
            // goes on and later reports YES.
            b->setCenter({7, 7});
        },
        record("instant"));
    EXPECT_EQ(b->presentationCenter(), (CGPoint{7, 7}));
    // Drains what is due now without moving the clock. The interrupted and the instant completions
    // both come on this turn, in the order in which they were caused.
    main.loop.runUntilIdle();
    EXPECT_EQ(log.joined(), "strip-hide:NO instant:YES");
    advance(1);
    // The fade is due at 0.25 and the second strip animation at 0.1 + 0.314 = 0.414, so the fade
    // reports first.
    EXPECT_EQ(log.joined(), "strip-hide:NO instant:YES fade:YES strip-show:YES");
    EXPECT_EQ(a->center(), (CGPoint{0, 427}));
}

TEST_F(AnimationTest, InterruptingAnimationStartsFromWhatIsOnScreen)
{
    auto v = make(CGRectMake(0, 0, 10, 10));
    // Centred at 0 before any animation, which keeps the expected positions round.
    v->setCenter({0, 0});
    UIView::animateWithDuration_delay_options_animations_completion(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            v->setCenter({100, 0});
        },
        nullptr);
    advance(0.5);
    UIView::animateWithDuration_delay_options_animations_completion(
        1, 0, UIViewAnimationOptionCurveLinear,
        [&] {
            v->setCenter({0, 0});
        },
        nullptr);
    // The model stood at 100 when the second animation began, but the screen showed 50. Starting
    // from the model would make the view jump.
    EXPECT_NEAR(v->presentationCenter().x, 50, 1e-9);
    advance(0.5);
    // Half of the way from 50 back to 0. A start from 100 would give 50 here.
    EXPECT_NEAR(v->presentationCenter().x, 25, 1e-9);
    advance(0.5);
}

TEST_F(AnimationTest, GroupFinishesOnlyWhenEveryPartIsDone)
{
    auto a = make(CGRectMake(0, 0, 10, 10));
    auto b = make(CGRectMake(0, 0, 10, 10));
    std::vector<bool> done;
    // Two changes in one block share a single completion, which waits for both.
    UIView::animateWithDuration_animations_completion(
        0.3,
        [&] {
            a->setAlpha(0);
            b->setAlpha(0);
        },
        [&](bool f) { done.push_back(f); });
    // Taking one part away ends the group with NO, once.
    b->layer().removeAllAnimations();
    advance(1);
    EXPECT_EQ(done, std::vector<bool>{false});
}

// A plain class with no delegate base: the stop method is named to the animation through a member
// function pointer.
struct StopTarget {
    CallLog* log;
    void animationDidStop(const std::string& id, bool finished, void* context)
    {
        // The context is only compared with null and never read, so any address will do.
        log->add(id + (finished ? ":YES" : ":NO") + (context ? ":ctx" : ""));
    }
};

TEST_F(AnimationTest, BeginCommitWithDidStopSelector)
{
    CallLog log;
    auto target = std::make_shared<StopTarget>(StopTarget{&log});
    auto v = make(CGRectMake(0, 0, 10, 10));
    int context = 0;
    // Everything up to commitAnimations belongs to this block. The duration, curve, delegate and
    // selector are set before the alpha changes, so that the change is animated with them.
    UIView::beginAnimations_context("fadeOut", &context);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationCurve(UIViewAnimationCurve::Linear);
    UIView::setAnimationDelegate(target);
    UIView::setAnimationDidStopSelector(&StopTarget::animationDidStop);
    v->setAlpha(0.2);
    UIView::commitAnimations();
    EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
    advance(0.25);
    // Halfway from 1 to 0.2: 1 - 0.8 * 0.5 = 0.6.
    EXPECT_NEAR(v->presentationAlpha(), 0.6, 1e-9);
    advance(0.25);
    EXPECT_EQ(log.joined(), "fadeOut:YES:ctx");

    // A delegate that is gone hears nothing.
    UIView::beginAnimations_context("again", nullptr);
    UIView::setAnimationDelegate(target);
    UIView::setAnimationDidStopSelector(&StopTarget::animationDidStop);
    v->setAlpha(1);
    UIView::commitAnimations();
    // This was the last owner, and the animation is still running. If the animation kept its
    // delegate alive, a second entry would appear in the log.
    target.reset();
    advance(1);
    EXPECT_EQ(log.joined(), "fadeOut:YES:ctx");
}

// Keeps its own log, so that one delegate shared by several transitions shows their starts and
// stops in one sequence.
struct LayerDelegate : CAAnimationDelegate {
    CallLog log;
    void animationDidStart(CAAnimation*) override { log.add("start"); }
    void animationDidStop_finished(CAAnimation*, bool finished) override { log.add(finished ? "stop:YES" : "stop:NO"); }
};

TEST_F(AnimationTest, TransitionsReportFinishedOrRemoved)
{
    auto banner = make(CGRectMake(0, 0, 320, 100));
    auto button = make(CGRectMake(0, 0, 320, 100));
    banner->addSubview(button);
    auto delegate = std::make_shared<LayerDelegate>();

    // Makes a new transition on each call but adds it under the same key, which the replacement
    // check at the end relies on.
    auto push = [&] {
        auto t = CATransition::animation();
        t->setDuration(1.0);
        t->setType(kCATransitionPush);
        t->setSubtype(kCATransitionFromLeft);
        t->setTimingFunction(CAMediaTimingFunction(CAMediaTimingFunction::Name::EaseInEaseOut));
        t->setDelegate(delegate);
        banner->layer().addAnimation_forKey(t, "transition");
    };
    push();
    advance(0.5);
    auto state = banner->layer().activeTransition();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->transition->type(), kCATransitionPush);
    // Half of the 1.0 duration. The ease-in-ease-out curve is symmetric, so it gives 0.5 at this
    // point too.
    EXPECT_NEAR(state->progress, 0.5, 1e-6);
    advance(0.5);
    EXPECT_EQ(delegate->log.joined(), "start stop:YES");
    EXPECT_FALSE(banner->layer().activeTransition().has_value());

    // Removal part way (the banner removes every animation of its layer and sublayers).
    delegate->log.clear();
    // The finished transition has left the layer, so the same key starts afresh.
    push();
    advance(0.3);
    // A std::function, since a lambda held by auto could not call itself by name. It captures
    // itself by reference and so must not outlive this scope.
    std::function<void(CALayer&)> removeAll = [&](CALayer& layer) {
        layer.removeAllAnimations();
        for (auto* sub : layer.sublayers())
            removeAll(*sub);
    };
    removeAll(banner->layer());
    // Gives a stop call that waits for a later turn its chance before the log is read. The clock
    // stays at 0.3, so the transition cannot have ended by itself.
    main.loop.runUntilIdle();
    EXPECT_EQ(delegate->log.joined(), "start stop:NO");

    // The same key replaces: the older one stops with NO.
    delegate->log.clear();
    // The second push comes before any time has passed. Even so the first one reports its start
    // and then its stop, both before the second one starts.
    push();
    push();
    advance(2);
    EXPECT_EQ(delegate->log.joined(), "start stop:NO start stop:YES");
}

TEST_F(AnimationTest, OpacityAnimationFromOneToAFifth)
{
    // The launch cover's fade: opacity 1 → 0.2 over 0.3 s; the did-stop removes the cover.
    auto window = makeWindow();
    auto cover = make(UIScreen::mainScreen().bounds());
    window->addSubview(cover);
    // Holds the cover itself, so the stop call can take it out of the window without help from the
    // test.
    struct Fade : CAAnimationDelegate {
        std::shared_ptr<UIView> cover;
        bool finished = false;
        void animationDidStop_finished(CAAnimation*, bool f) override
        {
            finished = f;
            cover->removeFromSuperview();
        }
    };
    auto fade = std::make_shared<Fade>();
    fade->cover = cover;
    auto anim = CABasicAnimation::animationWithKeyPath(kCAKeyOpacity);
    anim->setFromValue(1.0);
    anim->setToValue(0.2);
    anim->setDuration(0.3);
    anim->setDelegate(fade);
    cover->layer().addAnimation_forKey(anim, "fade");
    advance(0.15);
    // Half of 0.3 has passed: 1 - 0.8 * 0.5 = 0.6.
    EXPECT_NEAR(cover->presentationAlpha(), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(cover->alpha(), 1);  // an explicit layer animation leaves the model alone
    advance(0.15);
    EXPECT_TRUE(fade->finished);
    EXPECT_EQ(cover->superview(), nullptr);
}

TEST_F(AnimationTest, KeptAnimationHoldsItsEndValue)
{
    auto v = make(CGRectMake(0, 0, 10, 10));
    auto anim = CABasicAnimation::animationWithKeyPath(kCAKeyOpacity);
    // No from value is given, so the animation starts at the opacity the layer already has.
    anim->setToValue(0.0);
    anim->setDuration(0.2);
    // Without this the animation would leave the layer when its 0.2 is over, and the opacity would
    // fall back to the model value.
    anim->setRemovedOnCompletion(false);
    v->layer().addAnimation_forKey(anim, "hold");
    advance(1);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0);
    EXPECT_EQ(v->layer().animationKeys(), std::vector<std::string>{"hold"});
    v->layer().removeAnimationForKey("hold");
    // The model alpha was never changed, so taking the animation away brings back 1.
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
}

TEST_F(AnimationTest, AnimationsDisabledApplyAtOnce)
{
    auto v = make(CGRectMake(0, 0, 10, 10));
    bool done = false;
    // The duration of 1 has no effect in here: the new alpha is on screen without any advance of
    // the clock.
    UIView::performWithoutAnimation([&] {
        UIView::animateWithDuration_animations_completion(
            1, [&] { v->setAlpha(0); }, [&](bool f) { done = f; });
    });
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0);
    // The completion still comes, and with true. The loop is drained first, as it may be waiting
    // for a turn.
    main.loop.runUntilIdle();
    EXPECT_TRUE(done);
}

}  // namespace
