#include "platform/host/ScriptedDriver.h"

#include "platform/uikit/UITextField.h"

#include "platform/foundation/Threads.h"
#include "platform/host/HostInput.h"
#include "platform/net/HttpRequest.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <chrono>

namespace host {

namespace {

void collect(UIView& view, const ViewQuery& query, std::vector<std::shared_ptr<UIView>>& out)
{
    if (view.isHidden() || view.alpha() < 0.01)
        return;
    // Later subviews lie in front, and subviews in front of their superview.
    auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        collect(**it, query, out);
    if (query.matches(view))
        out.push_back(view.selfAs<UIView>());
}

double realSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool ViewQuery::matches(UIView& view) const
{
    if (tag && view.tag() != *tag)
        return false;
    if (!className.empty() && view.className() != className)
        return false;
    if (!text.empty() && ScriptedDriver::textOf(view) != text)
        return false;
    return true;
}

std::string ViewQuery::describe() const
{
    std::string out;
    if (tag)
        out += "tag " + std::to_string(*tag) + " ";
    if (!className.empty())
        out += "class " + className + " ";
    if (!text.empty())
        out += "text \"" + text + "\"";
    return out;
}

ScriptedDriver::ScriptedDriver(HeadlessHost& host) : m_host(host) { }

std::vector<std::shared_ptr<UIView>> ScriptedDriver::findAll(const ViewQuery& query) const
{
    std::vector<std::shared_ptr<UIView>> out;
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        (*it)->layoutIfNeeded();
        collect(**it, query, out);
    }
    return out;
}

std::shared_ptr<UIView> ScriptedDriver::find(const ViewQuery& query) const
{
    auto all = findAll(query);
    return all.empty() ? nullptr : all.front();
}

std::string ScriptedDriver::textOf(UIView& view)
{
    if (auto* label = dynamic_cast<UILabel*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<UIButton*>(&view))
        return button->currentTitle();
    // An empty field is found by the grey hint it shows.
    if (auto* field = dynamic_cast<UITextField*>(&view))
        return field->text().empty() ? field->placeholder() : std::string();
    return {};
}

CGPoint ScriptedDriver::centerOnScreen(const UIView& view)
{
    CGRect b = view.bounds();
    CGPoint p = view.convertPoint_toView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
    if (auto window = view.window())
        p = {p.x + window->frame().origin.x, p.y + window->frame().origin.y};
    return p;
}

void ScriptedDriver::tap(CGPoint p) { longPress(p, 0.05); }

bool ScriptedDriver::tap(const ViewQuery& query)
{
    auto view = find(query);
    if (!view)
        return false;
    tap(centerOnScreen(*view));
    return true;
}

// A finger's events are stamped with when the finger was there, as a touch screen stamps them,
// not with when a busy loop got round to them: on the system clock a starved loop would
// otherwise see a steady drag as pauses and a slow finger, and fling short or not at all.
void ScriptedDriver::longPress(CGPoint p, double seconds)
{
    auto app = UIApplication::sharedApplication();
    double t = RunLoop::main().now();
    app->sendTouch(UITouchPhase::Began, p, t);
    advance(seconds);
    app->sendTouch(UITouchPhase::Ended, p, t + seconds);
    RunLoop::main().runUntilIdle();
}

void ScriptedDriver::drag(CGPoint from, double dx, double dy) { drag(from, dx, dy, DragOptions{}); }

void ScriptedDriver::drag(CGPoint from, double dx, double dy, const DragOptions& options)
{
    auto app = UIApplication::sharedApplication();
    int steps = std::max(1, options.steps);
    const double start = RunLoop::main().now(), pause = options.fling ? 0 : 0.3;
    app->sendTouch(UITouchPhase::Began, from, start);
    CGPoint p = from;
    for (int i = 1; i <= steps; ++i) {
        advance(options.seconds / steps);
        p = {from.x + dx * i / steps, from.y + dy * i / steps};
        app->sendTouch(UITouchPhase::Moved, p, start + options.seconds * i / steps);
    }
    if (pause > 0)
        advance(pause);
    app->sendTouch(UITouchPhase::Ended, p, start + options.seconds + pause);
    RunLoop::main().runUntilIdle();
}

bool ScriptedDriver::drag(const ViewQuery& query, double dx, double dy) { return drag(query, dx, dy, DragOptions{}); }

bool ScriptedDriver::drag(const ViewQuery& query, double dx, double dy, const DragOptions& options)
{
    auto view = find(query);
    if (!view)
        return false;
    drag(centerOnScreen(*view), dx, dy, options);
    return true;
}

bool ScriptedDriver::type(const std::string& text)
{
    bool typed = typeText(text);
    RunLoop::main().runUntilIdle();
    return typed;
}

bool ScriptedDriver::back()
{
    bool went = goBack();
    RunLoop::main().runUntilIdle();
    return went;
}

void ScriptedDriver::advance(double seconds)
{
    RunLoop& loop = RunLoop::main();
    if (loop.clock().isManual())
        loop.advanceBy(seconds);
    else
        loop.runUntil([this] { return stopped(); }, seconds);
}

bool ScriptedDriver::settleLoop(double realTimeout, double quietSeconds, bool untilRequestsEnd, double timerHorizon)
{
    RunLoop& loop = RunLoop::main();
    double start = realSeconds(), lastWork = start;
    const auto noTimerSoon = [&] {
        if (timerHorizon <= 0)
            return true;
        const auto next = loop.secondsUntilNextTimer();
        return !next || *next > timerHorizon;
    };
    // On a manual clock nothing can bring the loop work any more once no job off the loop is
    // unfinished (a job posts before it ends, so it is asked before the posted tasks), nothing is
    // posted and no request of the main thread is under way: timers and animations wait for the
    // test to move the clock. Waiting out the quiet time would then change nothing, so the wait
    // ends at once. On the system clock the quiet time stands: animations end and touches are
    // told apart with the passing of real time, not with a task.
    const auto nothingCanArrive = [&] {
        return loop.clock().isManual() && Executor::unfinishedJobs() == 0 && loop.postedCount() == 0 &&
            HttpRequest::unfinishedCount() == 0;
    };
    const bool drawing = untilRequestsEnd && m_backgroundWork;
    bool drawn = false;
    while (!stopped() && realSeconds() - start < realTimeout) {
        if (loop.runOnce(0.01)) {
            lastWork = realSeconds();
            drawn = false;
        } else if (drawing && !drawn) {
            drawFrame();
            drawn = true;
        } else if ((!drawing || m_backgroundWork() == 0) && loop.postedCount() == 0 &&
                   (realSeconds() - lastWork >= quietSeconds || nothingCanArrive()) &&
                   (!untilRequestsEnd || HttpRequest::unfinishedCount() == 0) && noTimerSoon()) {
            // The background work is asked first: a load posts its picture before it stops
            // counting, so the posted task is seen here.
            return true;
        }
    }
    return false;
}

bool ScriptedDriver::settle(double realTimeout, double quietSeconds)
{
    return settleLoop(realTimeout, quietSeconds, false, 0);
}

bool ScriptedDriver::settleWithRequests(double realTimeout, double quietSeconds, double timerHorizon)
{
    return settleLoop(realTimeout, quietSeconds, true, timerHorizon);
}

bool ScriptedDriver::waitFor(const std::function<bool()>& done, double realTimeout)
{
    return RunLoop::main().runUntil([&] { return stopped() || done(); }, realTimeout) && !stopped();
}

void ScriptedDriver::drawFrame() { m_host.renderFrame(); }

gfx::Image ScriptedDriver::screenshot() { return m_host.snapshot(); }

bool ScriptedDriver::screenshot(const std::string& pngPath, std::string* error)
{
    return m_host.writePNG(pngPath, error);
}

}  // namespace host
