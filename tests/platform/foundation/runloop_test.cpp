// The main loop on a manual clock: timers, delayed performs and turns.

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The script's map holds the strong reference to each target, so a "free" step really ends its
// life.
struct Target {
    std::string name;
};

// Plays a script of schedule/cancel/advance steps against the main loop and
// logs every firing as "<seconds since start>:<what>".
//   perform A x 1 [> B y 2 ...]  A's perform under key x, 1 s ahead; when it
//                                fires it schedules the next one, and so on
//   cancel A [x]                 cancelPreviousPerformRequests(A[, x])
//   timer T A 5 repeat|once      NSTimer T with target A
//   invalidate T                 T->invalidate()
//   free A                       drops the only strong reference to A
//   advance 2.5 | turn | idle    advanceBy / runOnce / runUntilIdle
//   mark                         writes "|" into the log
class Script {
public:
    // The start time is read once, so logged times count from 0 whatever the manual clock shows at
    // that moment.
    explicit Script(RunLoop::ScopedManualMain& main) : m_main(main), m_start(main.clock.now()) { }

    // Plays the steps in order, then joins the log with single spaces; a script in which nothing
    // fires gives an empty string. The log is not cleared between calls, so a second run on the
    // same object would also return the entries of the first.
    std::string run(const std::vector<std::string>& steps)
    {
        for (const auto& step : steps)
            play(step);
        std::string joined;
        for (const auto& entry : m_log)
            joined += (joined.empty() ? "" : " ") + entry;
        return joined;
    }

private:
    // Makes the target on first use. After "free" the name stays in the map with a null pointer,
    // so a later perform or timer step for that name would get a new object, not the old one.
    std::shared_ptr<Target>& target(const std::string& name)
    {
        auto& t = m_targets[name];
        if (!t)
            t = std::make_shared<Target>(Target{name});
        return t;
    }

    void note(const std::string& what)
    {
        char when[32];
        // The %g format drops trailing zeros and rounds to six significant digits, so 5 seconds
        // reads "5", and a sum of 0.1 and 0.2 reads "0.3" despite its binary rounding error.
        std::snprintf(when, sizeof when, "%g", m_main.clock.now() - m_start);
        m_log.push_back(std::string(when) + ":" + what);
    }

    // A chain of performs: "A x 1 > B y 2".
    void perform(std::vector<std::string> chain)
    {
        if (chain.size() < 3)
            throw std::invalid_argument("perform needs target key delay");
        const std::string key = chain[1];
        const double delay = std::stod(chain[2]);
        std::vector<std::string> rest;
        // For "A x 1 > B y 2" the words are A, x, 1, >, B, y, 2, so the rest starts at index 4 and
        // is B, y, 2. A ">" with nothing after it is ignored.
        if (chain.size() > 4 && chain[3] == ">")
            rest.assign(chain.begin() + 4, chain.end());
        // Key and rest are copied because the perform outlives this call, while the script itself
        // is captured by pointer and must still exist when it fires. The next link is scheduled
        // from inside the action, so its delay counts from that firing: "A x 1 > A y 2" fires at 1
        // and 3.
        performAfterDelay(target(chain[0]), key, delay, [this, key, rest](Target& t) {
            note(t.name + "." + key);
            if (!rest.empty())
                perform(rest);
        });
    }

    void play(const std::string& step)
    {
        std::istringstream in(step);
        std::vector<std::string> w;
        for (std::string word; in >> word;)
            w.push_back(word);
        // Using at() here and below makes a step with missing words throw instead of reading past
        // the end.
        const std::string& op = w.at(0);
        if (op == "perform") {
            perform({w.begin() + 1, w.end()});
        } else if (op == "cancel" && w.size() == 2) {
            // A name no earlier step has used throws here, so a misspelt target fails the test
            // instead of cancelling nothing unnoticed.
            cancelPreviousPerformRequests(m_targets.at(w[1]).get());
        } else if (op == "cancel") {
            cancelPreviousPerformRequests(m_targets.at(w[1]), w.at(2));
        } else if (op == "timer") {
            const std::string name = w.at(1);
            // Using a timer name again replaces the map's reference but does not invalidate the
            // earlier timer.
            m_timers[name] = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
                std::stod(w.at(3)), target(w.at(2)),
                [this, name](Target&, const std::shared_ptr<NSTimer>& firing) {
                    // The map is read when the timer fires, by which time the assignment above has
                    // stored it. This relies on scheduling never calling the action inline.
                    EXPECT_EQ(firing, m_timers[name]) << "the firing timer is handed to the action";
                    note(name);
                },
                Value(), w.at(4) == "repeat");
        } else if (op == "invalidate") {
            m_timers.at(w.at(1))->invalidate();
        } else if (op == "free") {
            // This resets the pointer but keeps the map entry, so performs and timers aimed at the
            // target find it gone when they come due.
            m_targets.at(w.at(1)).reset();
        } else if (op == "advance") {
            m_main.loop.advanceBy(std::stod(w.at(1)));
        } else if (op == "turn") {
            m_main.loop.runOnce();
        } else if (op == "idle") {
            m_main.loop.runUntilIdle();
        } else if (op == "mark") {
            m_log.push_back("|");
        } else {
            throw std::invalid_argument("unknown step: " + step);
        }
    }

    RunLoop::ScopedManualMain& m_main;
    double m_start;
    std::map<std::string, std::shared_ptr<Target>> m_targets;
    // Holding the timers here lets "invalidate" reach them by name, also after they have fired.
    std::map<std::string, std::shared_ptr<NSTimer>> m_timers;
    std::vector<std::string> m_log;
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores, as GoogleTest requires.
struct ScriptCase {
    const char* name;
    std::vector<std::string> steps;
    const char* expected;
};

class RunLoopScript : public testing::TestWithParam<ScriptCase> { };

TEST_P(RunLoopScript, FiresInExpectedOrder)
{
    // The loop is declared before the script because the script keeps a reference to it. Performs
    // still pending when the script is destroyed hold a pointer to it, so they may be dropped but
    // not run.
    RunLoop::ScopedManualMain main;
    Script script(main);
    EXPECT_EQ(script.run(GetParam().steps), GetParam().expected);
}

// Each expected string follows from adding delays. In
// WorkScheduledDuringAnAdvanceFiresInTimeOrder, A.x fires at 1, B.w at 2.5, A.y at 1 + 2 = 3 and
// A.z at 3 + 0 = 3, all within one advance. In RepeatingTimerAcrossSmallAdvances the clock stops
// at 4, 6 and 10, yet the first firing is logged at 5, because the clock is set to each due time
// on the way.
const ScriptCase kScripts[] = {
    {"SameMomentFiresInSchedulingOrder",
     {"perform A x 1", "timer T A 1 once", "perform B y 1", "perform A z 1", "advance 1"},
     "1:A.x 1:T 1:B.y 1:A.z"},
    {"EarlierDueFiresFirst", {"perform A x 3", "perform A y 1", "timer T B 2 once", "advance 5"}, "1:A.y 2:T 3:A.x"},
    {"CancelledByTargetNeverFires",
     {"perform A x 1", "perform A y 2", "perform B x 1", "cancel A", "advance 3"},
     "1:B.x"},
    {"CancelByTargetAndSelectorKeepsOtherKeys",
     {"perform A x 1", "perform A y 1", "perform B x 1", "cancel A x", "advance 1"},
     "1:A.y 1:B.x"},
    {"CancelThenReschedule", {"perform A x 2", "advance 1", "cancel A x", "perform A x 2", "advance 5"}, "3:A.x"},
    {"PendingPerformsAreNotMerged", {"perform A x 1", "perform A x 1", "advance 1"}, "1:A.x 1:A.x"},
    {"DelayZeroRunsOnNextTurnNeverInline", {"perform A x 0", "mark", "turn"}, "| 0:A.x"},
    {"DelayZeroScheduledDuringATurnWaitsForTheNextTurn",
     {"perform A x 0 > A y 0", "turn", "mark", "turn", "mark", "turn"},
     "0:A.x | 0:A.y |"},
    {"NegativeDelayIsDelayZero", {"perform A x -3", "mark", "idle"}, "| 0:A.x"},
    {"RepeatingTimerFiresEveryIntervalUntilInvalidated",
     {"timer T A 5 repeat", "advance 15", "invalidate T", "advance 20"},
     "5:T 10:T 15:T"},
    {"RepeatingTimerAcrossSmallAdvances",
     {"timer T A 5 repeat", "advance 4", "advance 2", "advance 4", "mark", "advance 0.5"},
     "5:T 10:T |"},
    {"OneShotTimerFiresOnce", {"timer T A 2 once", "advance 10"}, "2:T"},
    {"InvalidatedBeforeFiringNeverFires", {"timer T A 2 once", "advance 1", "invalidate T", "advance 10"}, ""},
    {"FreedTargetIsDropped", {"perform A x 1", "timer T A 1 repeat", "perform B y 1", "free A", "advance 3"}, "1:B.y"},
    {"WorkScheduledDuringAnAdvanceFiresInTimeOrder",
     {"perform A x 1 > A y 2 > A z 0", "perform B w 2.5", "advance 10"},
     "1:A.x 2.5:B.w 3:A.y 3:A.z"},
    {"SplitAdvanceReachesTheSameMoment", {"perform A x 0.3", "advance 0.1", "advance 0.2"}, "0.3:A.x"},
    {"NothingFiresBeforeItsTime", {"perform A x 2", "advance 1.999", "mark", "advance 0.001"}, "| 2:A.x"},
};

INSTANTIATE_TEST_SUITE_P(Steps, RunLoopScript, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunLoop, PostedTasksRunInPostingOrderOnALaterTurn)
{
    RunLoop::ScopedManualMain main;
    std::vector<int> order;
    main.loop.post([&] {
        order.push_back(1);
        // Posted while a turn is running, this task is left for the next one, so the first runOnce
        // gives 1, 2 and not 3.
        main.loop.post([&] { order.push_back(3); });
    });
    main.loop.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(main.loop.runOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    main.loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // With nothing left to do, runOnce reports false; it returned true above because tasks ran.
    EXPECT_FALSE(main.loop.runOnce());
}

// What a turn's task posts runs first on the next turn, before the replies the source hands on at
// its start and before a timer of no delay: the menus' reply rebuilds the offline folder that way
// before any list the new menus asked for can be written into it.
TEST(RunLoop, WorkPostedByATurnRunsBeforeWhatTheSourceHandsOnNext)
{
    // A source with no real waiting: wait() returns at once and isBusy() is false, so runUntilIdle
    // can end as soon as the loop's own work is done.
    class ReplySource : public RunLoop::Source {
    public:
        explicit ReplySource(std::function<void()> onDispatch) : m_onDispatch(std::move(onDispatch)) { }
        void dispatch() override { m_onDispatch(); }
        bool wait(double, std::span<const int>) override { return false; }
        void wake() override { }
        bool isBusy() const override { return false; }

    private:
        std::function<void()> m_onDispatch;
    };
    RunLoop::ScopedManualMain main;
    std::vector<std::string> order;
    bool replyIn = false;
    main.loop.setSource(std::make_shared<ReplySource>([&] {
        // The flag lets a single reply through. Without the reset below, each dispatch would post
        // another one and the loop would never become idle.
        if (replyIn)
            main.loop.post([&] { order.push_back("reply"); });
        replyIn = false;
    }));
    main.loop.post([&] {
        order.push_back("menus");
        main.loop.schedule(0, [&] { order.push_back("timer"); });
        main.loop.post([&] { order.push_back("rebuild"); });
        replyIn = true;
    });
    main.loop.runUntilIdle();
    // On the first turn the source has nothing to hand on and "menus" runs. By the next turn
    // "rebuild" is already posted, so the reply that dispatch posts queues behind it, and the
    // timer of no delay comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"menus", "rebuild", "reply", "timer"}));
    // The source's function refers to order and replyIn, which are destroyed before the loop
    // because they were declared after it, so the source is taken out first.
    main.loop.setSource(nullptr);
}

TEST(RunLoop, AdvanceEndsAtTheTargetTimeAndRunsPostsAtEachFireTime)
{
    RunLoop::ScopedManualMain main;
    const double start = main.clock.now();
    std::vector<double> seen;
    // The timer posts instead of recording directly. Seeing 1 rather than 2 or 7.5 shows that
    // posted work runs before the clock moves on to the next due time.
    main.loop.schedule(1, [&] { main.loop.post([&] { seen.push_back(main.clock.now() - start); }); });
    main.loop.schedule(2, [&] { seen.push_back(main.clock.now() - start); });
    main.loop.advanceBy(7.5);
    EXPECT_EQ(seen, (std::vector<double>{1, 2}));
    // The clock ends at the full 7.5 seconds, not at the last firing at 2.
    EXPECT_DOUBLE_EQ(main.clock.now() - start, 7.5);
}

TEST(RunLoop, CancelAndIsScheduled)
{
    RunLoop::ScopedManualMain main;
    bool fired = false;
    const auto id = main.loop.schedule(1, [&] { fired = true; });
    EXPECT_TRUE(main.loop.isScheduled(id));
    EXPECT_EQ(main.loop.scheduledCount(), 1u);
    main.loop.cancel(id);
    main.loop.cancel(id);  // a second cancel is harmless
    EXPECT_FALSE(main.loop.isScheduled(id));
    main.loop.advanceBy(2);
    EXPECT_FALSE(fired);
}

TEST(RunLoop, AdvanceNeedsAManualClock)
{
    // A loop made this way runs on real time, which cannot be moved by hand, so the call throws
    // instead of waiting or doing nothing.
    RunLoop loop;
    EXPECT_THROW(loop.advanceBy(1), std::logic_error);
}

TEST(RunLoop, ScopedManualMainInstallsAndRestoresTheMainLoop)
{
    RunLoop* outer = nullptr;
    {
        RunLoop::ScopedManualMain first;
        outer = &RunLoop::main();
        EXPECT_EQ(outer, &first.loop);
        {
            RunLoop::ScopedManualMain second;
            // Scoped loops nest: the inner one is the main loop for as long as it lives, and its
            // end brings back the previous one, not an empty state.
            EXPECT_EQ(&RunLoop::main(), &second.loop);
            EXPECT_TRUE(RunLoop::main().isLoopThread());
        }
        EXPECT_EQ(&RunLoop::main(), outer);
    }
}

TEST(RunLoop, TaskThatCancelsALaterTimerOfTheSameMoment)
{
    RunLoop::ScopedManualMain main;
    std::vector<std::string> log;
    // Declared ahead of the first timer because that timer's action refers to it; the id is filled
    // in below, before the clock moves.
    RunLoop::TimerId second = 0;
    main.loop.schedule(1, [&] {
        log.push_back("first");
        // Both timers are already due when this runs. The cancel must still count, so the loop
        // cannot settle on a list of due timers and fire it blindly.
        main.loop.cancel(second);
    });
    second = main.loop.schedule(1, [&] { log.push_back("second"); });
    main.loop.advanceBy(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(RunLoop, DroppedWorkIsFreedWhenTheLoopGoes)
{
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    {
        RunLoop::ScopedManualMain main;
        main.loop.schedule(10, [witness] {});
        main.loop.post([witness] {});
        // From here on the timer and the posted task are the witness's only owners, so its expiry
        // after the block shows that the loop let go of both.
        witness.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

// The application's end: nothing waiting runs, everything it held goes at once, and so does what
// a task posts or schedules as it goes.
TEST(RunLoop, DiscardPendingDropsWorkWithoutRunningItAndWhatItsGoingPosts)
{
    RunLoop::ScopedManualMain main;
    // Stands for an object whose destructor hands new work to the loop. The posted function takes
    // over the witness, so if that late task were left in the queue, the witness would stay alive
    // and the test would notice.
    struct PostsAsItGoes {
        RunLoop* loop;
        std::shared_ptr<int> witness;
        ~PostsAsItGoes()
        {
            if (witness)
                loop->post([witness = std::move(witness)] {});
        }
    };
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    bool ran = false;
    // A declared destructor leaves the struct without a move constructor, so the temporary is
    // copied into the shared object. The temporary's own end therefore already posts one task
    // holding the witness, before the discard begins.
    auto goingTimer = std::make_shared<PostsAsItGoes>(PostsAsItGoes{&main.loop, witness});
    main.loop.schedule(10, [goingTimer, &ran] { ran = true; });
    main.loop.post([witness, &ran] { ran = true; });
    // This leaves the timer's function as the last owner, so the object is destroyed, and posts
    // its task, in the middle of discardPending.
    goingTimer.reset();
    witness.reset();
    main.loop.discardPending();
    // Dropping what was queued at the start is not enough: the task posted by the destructor also
    // holds the witness, so the discard has to go on until nothing new turns up.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(main.loop.postedCount(), 0u);
    EXPECT_EQ(main.loop.scheduledCount(), 0u);
    // Moving past the timer's 10 seconds checks that neither the timer nor the posted task was
    // merely put off.
    main.loop.advanceBy(20);
    EXPECT_FALSE(ran);
}

// NSTimer as a screen uses it: it keeps the current timer and ignores a tick
// of one it has since replaced.
struct Carousel : std::enable_shared_from_this<Carousel> {
    std::shared_ptr<NSTimer> timer;
    int ticks = 0;
    int staleTicks = 0;
    bool validInsideOneShot = false;

    void start(double seconds, bool repeats)
    {
        // shared_from_this requires that a shared_ptr already owns the object, so it has to be
        // made with make_shared. The old timer is replaced without being invalidated; a caller
        // that wants a single one must invalidate it first.
        timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
            seconds, shared_from_this(), &Carousel::autoslideLeftwards, Value{{"side", 1}}, repeats);
    }
    void autoslideLeftwards(NSTimer* firing)
    {
        // Timers are told apart by address: a tick from any timer but the current one is counted
        // as stale and changes nothing else.
        if (firing != timer.get()) {
            ++staleTicks;
            return;
        }
        validInsideOneShot = firing->isValid();
        ++ticks;
    }
};

TEST(NSTimer, OneShotIsInvalidAfterFiringAndValidInsideItsAction)
{
    RunLoop::ScopedManualMain main;
    auto c = std::make_shared<Carousel>();
    c->start(0.5, false);
    EXPECT_TRUE(c->timer->isValid());
    EXPECT_EQ(c->timer->userInfo()["side"], 1);
    // The fire date is on the loop's clock, so it can be compared exactly while the manual clock
    // stands still.
    EXPECT_DOUBLE_EQ(c->timer->fireDate(), main.clock.now() + 0.5);
    main.loop.advanceBy(0.5);
    EXPECT_EQ(c->ticks, 1);
    EXPECT_TRUE(c->validInsideOneShot);
    // A one-shot timer becomes invalid after its action returns, not before: inside the action it
    // was still valid.
    EXPECT_FALSE(c->timer->isValid());
    EXPECT_EQ(main.loop.scheduledCount(), 0u);
}

TEST(NSTimer, ReplacingTheTimerLeavesOneScheduled)
{
    RunLoop::ScopedManualMain main;
    auto c = std::make_shared<Carousel>();
    c->start(5, true);
    main.loop.advanceBy(5);
    // Without this the loop would hold two timers, and each later interval would bring a stale
    // tick as well.
    c->timer->invalidate();
    c->start(5, true);
    EXPECT_EQ(main.loop.scheduledCount(), 1u);
    main.loop.advanceBy(10);
    // One tick at 5 from the first timer, then ticks at 10 and 15 from its replacement, make 3.
    EXPECT_EQ(c->ticks, 3);
    EXPECT_EQ(c->staleTicks, 0);
}

TEST(NSTimer, AForgottenButValidTimerStillTicksAndIsRecognisedAsStale)
{
    RunLoop::ScopedManualMain main;
    auto c = std::make_shared<Carousel>();
    c->start(5, true);
    c->start(5, true);  // the first one is neither invalidated nor kept
    // The loop keeps the forgotten timer alive, so both fire at 5: one is counted as a tick and
    // the other as stale.
    main.loop.advanceBy(5);
    EXPECT_EQ(c->ticks, 1);
    EXPECT_EQ(c->staleTicks, 1);
}

TEST(NSTimer, RepeatingTimerWhoseTargetIsFreedStopsAndLetsGo)
{
    RunLoop::ScopedManualMain main;
    auto c = std::make_shared<Carousel>();
    c->start(1, true);
    std::weak_ptr<NSTimer> timer = c->timer;
    // Freeing the carousel also drops its reference to the timer, which leaves the loop holding
    // it. The timer does not own its target, otherwise this reset would free nothing.
    c.reset();
    // The first due time finds the target gone, so the timer is removed instead of being scheduled
    // again, and with that it is freed.
    main.loop.advanceBy(1);
    EXPECT_EQ(main.loop.scheduledCount(), 0u);
    EXPECT_TRUE(timer.expired());
}

TEST(NSTimer, InvalidateInsideItsOwnActionStopsRepeating)
{
    RunLoop::ScopedManualMain main;
    int ticks = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval_repeats_block(2, true, [&](const std::shared_ptr<NSTimer>& t) {
        if (++ticks == 2)
            t->invalidate();
    });
    // Twenty seconds would leave room for ten ticks; the invalidation during the second, at 4
    // seconds, prevents the rest.
    main.loop.advanceBy(20);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->isValid());
}

TEST(PerformRequests, OnMainThreadWithoutWaitingIsPostedAndWaitingRunsAtOnce)
{
    RunLoop::ScopedManualMain main;
    auto a = std::make_shared<Target>(Target{"a"});
    std::vector<std::string> log;
    performSelectorOnMainThread(
        a, [&](Target& t) { log.push_back(t.name + ".later"); }, false);
    // Asked for second but run first: the caller is already on the main thread, so waiting for a
    // posted task would block the very loop that has to run it. The call is made directly and
    // overtakes the one posted before.
    performSelectorOnMainThread(
        a, [&](Target& t) { log.push_back(t.name + ".now"); }, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a.now"}));
    main.loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a.now", "a.later"}));
}

TEST(PerformRequests, OnMainThreadReachesNobodyOnceTheTargetIsFreed)
{
    RunLoop::ScopedManualMain main;
    auto a = std::make_shared<Target>(Target{"a"});
    int calls = 0;
    performSelectorOnMainThread(
        a, [&](Target&) { ++calls; }, false);
    // The posted call does not keep its target alive, so this frees it, and the delivery finds
    // nobody to call.
    a.reset();
    main.loop.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

// An object cancels its own performs while it is being freed, and a class
// with several bases is one receiver whichever base the perform came through.
struct Delegate {
    virtual ~Delegate() = default;
    virtual void done() { }
};
// A pointer to the Delegate base need not hold the same address as one to the Screen, so performs
// are matched by the identity of the whole object and not by the raw pointer.
struct Screen : std::enable_shared_from_this<Screen>, Delegate {
    int hides = 0;
    void hideLoadingView() { ++hides; }
    // No key is given, so this cancels the performs of every key for this object.
    void back() { cancelPreviousPerformRequests(this); }
};

TEST(PerformRequests, CancelThroughThisMatchesAPerformThroughAnotherBase)
{
    RunLoop::ScopedManualMain main;
    auto screen = std::make_shared<Screen>();
    std::shared_ptr<Delegate> asDelegate = screen;
    performAfterDelay(screen, "hideLoadingView", 2, &Screen::hideLoadingView);
    performAfterDelay(asDelegate, "done", 2, &Delegate::done);
    // Both performs count under one identity, although one was scheduled through the Screen and
    // the other through its base.
    EXPECT_EQ(main.loop.scheduledCountFor(objectIdentity(screen.get())), 2u);
    screen->back();
    main.loop.advanceBy(3);
    EXPECT_EQ(screen->hides, 0);
    EXPECT_EQ(main.loop.scheduledCount(), 0u);
}

TEST(PerformRequests, MemberFunctionPerformFires)
{
    RunLoop::ScopedManualMain main;
    auto screen = std::make_shared<Screen>();
    performAfterDelay(screen, "hideLoadingView", 2, &Screen::hideLoadingView);
    // Advancing exactly to the due time is enough; the perform does not need the clock to go past
    // it.
    main.loop.advanceBy(2);
    EXPECT_EQ(screen->hides, 1);
}

}  // namespace
