#pragma once
// The host without a window: the main run loop runs as in the window host, and the screen is
// drawn into an offscreen picture on request (tests, the demo tour, CI).

#include "platform/foundation/Value.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/host/LaunchPicture.h"
#include "platform/host/RetainedFrame.h"
#include "platform/uikit/UIApplication.h"

#include <optional>
#include <string>

namespace host {

class HeadlessHost : public UIApplicationHost {
public:
    // Sets the main screen to `screen` points at `scale` (320×480 or 320×568 at 2).
    explicit HeadlessHost(CGSize screen = {320, 480}, double scale = 2);

    CGSize screenSize() const override { return m_screen; }
    Value launchOptions() const override { return m_launchOptions; }
    void setLaunchOptions(Value options) { m_launchOptions = std::move(options); }

    // Runs the main loop until stop() is called from a task on it; returns the status given.
    int run(UIApplication& application) override;
    void stop(int status = 0);
    // stop() was called: a scripted walk, which turns the loop itself rather than through run(),
    // ends then too.
    bool stopRequested() const { return m_stopRequested; }

    // Shows the main bundle's launch picture (LaunchPicture) as the first frame, as a phone does
    // the moment an application is started, before the application has launched. The next frame
    // is drawn whole.
    LaunchPicture::Shown showLaunchPicture();
    // What the screen shows now: the last frame drawn, or the launch picture.
    const gfx::BitmapContext& frame() const { return frameNow(); }

    // Lays out and draws every visible window as it looks at the main loop's current time: only
    // what changed since the last frame is drawn again (RetainedFrame). The picture has the
    // screen's interface bounds: turned to landscape, it is as wide as the screen is high.
    const gfx::BitmapContext& renderFrame();
    // The same, drawing the whole screen.
    const gfx::BitmapContext& renderWholeFrame();
    const RetainedFrame& retainedFrame() const { return m_retained; }
    // renderWholeFrame(), as a picture of scale 2.
    gfx::Image snapshot();
    bool writePNG(const std::string& path, std::string* error = nullptr);

private:
    // The frame, made when first needed: a client in a window draws into it only for screenshots,
    // and its 2.4 MB, fresh memory cleared page by page, would cost that launch several
    // milliseconds for nothing.
    gfx::BitmapContext& frameNow() const;

    CGSize m_screen;
    double m_scale;
    mutable std::optional<gfx::BitmapContext> m_frame;
    RetainedFrame m_retained;
    Value m_launchOptions = Value::object();
    int m_status = 0;
    bool m_stopRequested = false;
};

}  // namespace host
