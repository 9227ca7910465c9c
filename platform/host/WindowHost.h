#pragma once
// The SDL2 window host: a window showing the 320-point-wide screen, with the main run loop driven
// by SDL's event wait. The window always lies wholly on the display: it is drawn at scale 2 where
// that fits the display's usable area (what panels and docks leave, less the window's frame),
// else at the largest scale that fits, fractions included; frames are drawn at that scale, not
// stretched from another. `--scale` chooses the scale instead. While the interface is turned to
// landscape (a screen that shows only so, UIApplication::turnInterfaceToOrientation) the window
// turns too, about its middle and within the display, and goes back where it was once upright. The mouse is the finger
// (press, move and release become a touch, so taps, drags that scroll and fling, and long presses all work), the wheel
// scrolls the scroll view under the pointer, typed text goes to the first responder and Escape presses the back button
// where one is shown. Between turns the host sleeps in SDL's event wait (or, once the loop drives transfers of its own,
// in the loop's wait on their sockets and the display's connection) until input arrives, a transfer moves, another
// thread hands the main loop work, the next timer falls due or the next frame of a running animation is due; a frame is
// drawn only when something ran, input arrived or an animation is running.

#include "platform/gfx/BitmapContext.h"
#include "platform/host/LaunchPicture.h"
#include "platform/host/RetainedFrame.h"
#include "platform/uikit/UIApplication.h"

#include <memory>
#include <optional>

class UIView;
#include <string>
#include <vector>

namespace host {

class WindowHost : public UIApplicationHost {
public:
    struct Options {
        CGSize screen{320, 480};  // points, upright: 320×480 or 320×568
        // Pixels per point of the window and of the frames drawn into it; none: the scale that
        // fits the display (fittingScale).
        std::optional<double> scale;
        std::string title = "TradePortal";
    };
    // Reads --screen-height=568 (or --tall) and --scale N (or --scale=N) from the arguments, else
    // the environment's TRADEPORTAL_SCREEN_HEIGHT and TRADEPORTAL_SCALE.
    static Options optionsFromArguments(int argc, char** argv);

    // The scale a screen of `points` is shown at in `room` pixels: kPreferredScale where it fits,
    // else the largest scale at which it fits.
    static double fittingScale(CGSize points, CGSize room);
    static constexpr double kPreferredScale = 2;
    // Pixels that `points` take at `scale` (whole pixels, as the frames have them).
    static int pixelsFor(double points, double scale);

    explicit WindowHost(Options options);
    WindowHost() : WindowHost(Options{}) { }
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Opens the window (SDL video must be available); false with a reason when it cannot.
    bool open(std::string* error = nullptr);
    bool isOpen() const;
    // Shows the main bundle's launch picture (LaunchPicture) in the open window, as a phone does
    // the moment an application is started: called as soon as the window is open, before the
    // application launches. The application's first frame is drawn whole over it.
    LaunchPicture::Shown showLaunchPicture();

    CGSize screenSize() const override { return m_options.screen; }
    // What the window shows now: the screen, turned while the interface is in landscape; and at
    // what scale (known once the window is open).
    CGSize shownSize() const { return m_shown; }
    double scale() const { return m_scale; }
    // Opens the window if needed and runs until it is closed or quit() is called.
    int run(UIApplication& application) override;
    void quit(int status = 0);

    // One turn of the host: waits at most `maxWaitSeconds` for input or due work, handles the
    // input, runs the main loop once and draws when something changed. False once quit.
    bool pumpOnce(double maxWaitSeconds);

    // Frames drawn so far, and the last one.
    long framesDrawn() const { return m_frames; }
    // Of those, the frames that reached the window (one that changed nothing leaves it as it is),
    // and of them the ones that covered all of it (for measurements).
    struct Presents {
        long frames = 0, whole = 0;
    };
    Presents presents() const { return m_presents; }
    const gfx::BitmapContext& frame() const { return m_frame; }
    // Asks for a frame at the next turn (the window was uncovered, a test changed a view).
    void setNeedsFrame() { m_dirty = true; }

    // How long a turn may sleep: not at all with work posted, until the next frame while an
    // animation runs, until the next timer falls due, and at most `maxWaitSeconds`.
    static double sleepBeforeNextTurn(double maxWaitSeconds);

    // The longest sleep of run() when nothing at all is due. Nothing needs it shorter: work posted
    // from another thread, input and the transfers' sockets wake it at once, and timers end it when
    // they fall due. Every wake of an idle window costs it (a turn after a second asleep takes a
    // fifth of a millisecond here, its memory gone cold), so it wakes only as often as SDL's event
    // pump must run to keep the screen saver from blanking a window that shows something.
    static constexpr double kIdleWait = 30.0;
    // A frame's time while an animation runs.
    static constexpr double kFrameSeconds = 1.0 / 60;
    // How often transfers in flight are looked in on when the display's connection cannot be
    // waited on together with their sockets.
    static constexpr int kTransferLookMs = 5;
    // Points the wheel moves per notch.
    static constexpr double kWheelStep = 40;

private:
    struct Sdl;
    bool handle(const void* event);
    // Waits at most `wait` seconds for the next input event into `event` (an SDL_Event).
    bool nextEvent(void* event, double wait);
    // The whole frame, or only `area` (screen points) of it.
    // Draws the whole frame and shows it.
    void drawFrame();
    // Draws only `areas` (screen points) of the frame shown, and shows them.
    void drawParts(const std::vector<CGRect>& areas);
    // A part of the frame buffer in its pixels.
    struct PixelRect {
        int x, y, w, h;
    };
    // Draws straight into the window's frame buffer where it holds the frame's pixels as they are
    // (same size and layout), else into a buffer of the host's own. True when it moved to a new
    // buffer, which then holds nothing of what was shown: the next frame is drawn whole.
    bool bindFrame();
    // Copies `parts` of the frame into the window (unless drawn there) and shows them.
    void present(std::vector<PixelRect> parts);
    CGPoint toPoints(int x, int y) const;
    // Sizes and places the window for what it shows, wholly on the display: with its top-left
    // corner at `at` (window pixels) where that keeps it there, else centred.
    void placeWindow(std::optional<CGPoint> at);
    // Turns the window when the interface turned.
    void followInterface();

    Options m_options;
    CGSize m_shown;
    double m_scale;
    // The scale chosen for the upright screen: a turned window is shown no larger.
    double m_uprightScale;
    // Where the upright window was before the interface turned.
    std::optional<CGPoint> m_uprightPlace;
    // Destroyed after m_sdl: it may draw into the window's memory, and never touches it again
    // once the window is gone.
    gfx::BitmapContext m_frame;
    // What the frame shows, to draw only what changes (RetainedFrame).
    RetainedFrame m_retained;
    // The window surface's pixels m_frame draws into; null while it draws into a buffer of its own.
    const void* m_windowPixels = nullptr;
    std::unique_ptr<Sdl> m_sdl;
    bool m_mouseDown = false;
    CGPoint m_pointer;
    bool m_dirty = true;
    // The loop ran work since the last frame; when the last frame was drawn (loop time).
    bool m_frameDue = false;
    double m_lastFrame = -1e9;
    // What animations changed in the last frame drawn for them alone.
    std::optional<CGRect> m_animatedArea;
    // Views moved by scroll steps since the last frame, to be drawn anew (UIScrollView).
    std::vector<std::weak_ptr<UIView>> m_movedViews;
    bool m_quit = false;
    int m_status = 0;
    long m_frames = 0;
    Presents m_presents;
};

}  // namespace host
