#pragma once
// Drives the client as a person would, for tests and the demo tour: finds views by tag, class or
// text, taps, drags, types, moves time on, waits for the main loop to settle while a server
// answers, and takes screenshots through the headless host. Everything goes through the same
// entry points as the window host's mouse and keyboard.

#include "platform/foundation/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;

namespace host {

// Which view to find; every field given must match.
struct ViewQuery {
    std::optional<int> tag;
    std::string className;  // UIView::className(), e.g. "UIButton", "KXTableView"
    std::string text;  // a label's text or a button's current title, exactly

    static ViewQuery withTag(int tag) { return {tag, {}, {}}; }
    static ViewQuery ofClass(std::string name) { return {std::nullopt, std::move(name), {}}; }
    static ViewQuery withText(std::string text) { return {std::nullopt, {}, std::move(text)}; }
    bool matches(UIView& view) const;
    std::string describe() const;
};

class ScriptedDriver {
public:
    explicit ScriptedDriver(HeadlessHost& host);

    // --- finding views ------------------------------------------------------------------------
    // Shown views (not hidden or transparent, up to a visible window) that match, front to back.
    std::vector<std::shared_ptr<UIView>> findAll(const ViewQuery& query) const;
    // The frontmost one, or null.
    std::shared_ptr<UIView> find(const ViewQuery& query) const;
    // The text a view shows: a label's text, a button's title, an empty field's placeholder, else "".
    static std::string textOf(UIView& view);
    // The middle of the view's bounds, in screen points.
    static CGPoint centerOnScreen(const UIView& view);

    // --- fingers and keys ---------------------------------------------------------------------
    // Press and release at one point, 0.05 seconds apart.
    void tap(CGPoint screenPoint);
    // Taps the middle of the frontmost match; false when nothing matches.
    bool tap(const ViewQuery& query);
    // Holds the finger still for `seconds`, then lifts it.
    void longPress(CGPoint screenPoint, double seconds = 1.0);

    struct DragOptions {
        int steps = 10;
        double seconds = 0.2;
        // False: the finger rests before lifting, so nothing decelerates after the drag.
        bool fling = true;
    };
    // From a point by (dx, dy) points.
    void drag(CGPoint from, double dx, double dy);
    void drag(CGPoint from, double dx, double dy, const DragOptions& options);
    bool drag(const ViewQuery& query, double dx, double dy);
    bool drag(const ViewQuery& query, double dx, double dy, const DragOptions& options);

    // Types into the first responder ("\b" deletes); false when nothing takes text.
    bool type(const std::string& text);
    // The back key (Escape at the window); false when no back button is shown.
    bool back();

    // --- time ---------------------------------------------------------------------------------
    // Moves the main loop's time on, firing what falls due: at once on a manual clock, in real
    // time on the system clock.
    void advance(double seconds);
    // Runs the main loop until nothing has happened for `quietSeconds` of real time and no task
    // waits; false when that takes more than `realTimeout` (a reply from a server posts work,
    // so it keeps the loop busy until it has been handled). On a manual clock it ends sooner,
    // once nothing can still bring work: no job off the loop unfinished (Executor::unfinishedJobs)
    // and no request under way.
    bool settle(double realTimeout = 10, double quietSeconds = 0.1);
    // The same, and no request of the main thread is still on its way (a server slow to answer
    // leaves the loop idle while the page still waits for its rows), and no timer falls due within
    // `timerHorizon` seconds (a delayed step of the screen, such as a push after a short pause).
    bool settleWithRequests(double realTimeout, double quietSeconds, double timerHorizon = 0);
    // Work the application does off the main loop and counts, such as picture loads waiting on
    // their queues or running (no request of the main thread stands for them): settleWithRequests
    // then also waits until none is left. It also draws a frame whenever the loop falls idle after
    // running work, as a display would, because views that build their content when laid out
    // (pagers, table rows) only then start the loads it waits for.
    void setBackgroundWork(std::function<long()> unfinished) { m_backgroundWork = std::move(unfinished); }
    // Runs the main loop until `done` is true; false after `realTimeout` seconds of real time.
    bool waitFor(const std::function<bool()>& done, double realTimeout = 10);
    // The host was asked to stop (the run is being ended from outside, by a signal): every wait
    // above then ends at once, unfinished, and moving time on does nothing.
    bool stopped() const { return m_host.stopRequested(); }

    // --- pictures -----------------------------------------------------------------------------
    // Draws a frame and drops it, as a display would between steps: views that build their
    // content when first drawn (pagers) then ask for their pictures.
    void drawFrame();
    gfx::Image screenshot();
    bool screenshot(const std::string& pngPath, std::string* error = nullptr);

private:
    bool settleLoop(double realTimeout, double quietSeconds, bool untilRequestsEnd, double timerHorizon);

    HeadlessHost& m_host;
    std::function<long()> m_backgroundWork;
};

}  // namespace host
