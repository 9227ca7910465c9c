#include "platform/host/HeadlessHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/UIScreen.h"

namespace host {

HeadlessHost::HeadlessHost(CGSize screen, double scale)
    : m_screen(screen), m_frame({screen.width, screen.height}, scale, true)
{
    UIScreen::mainScreen().setSize(screen);
    UIScreen::mainScreen().setScale(scale);
}

int HeadlessHost::run(UIApplication&)
{
    m_status = 0;
    RunLoop::main().run();
    return m_status;
}

void HeadlessHost::stop(int status)
{
    m_status = status;
    m_stopRequested = true;
    RunLoop::main().stop();
}

LaunchPicture::Shown HeadlessHost::showLaunchPicture()
{
    m_retained.forget();
    return LaunchPicture::draw(m_frame, LaunchPicture::copyFolder(), *Executor::shared());
}

const gfx::BitmapContext& HeadlessHost::renderFrame()
{
    // The picture takes the shape of the interface: turned to landscape, it is turned too.
    const CGSize shown = UIScreen::mainScreen().interfaceBounds().size;
    if (m_frame.size().width != shown.width || m_frame.size().height != shown.height) {
        m_frame = gfx::BitmapContext({shown.width, shown.height}, m_frame.scale(), true);
        m_retained.forget();
    }
    m_retained.draw(m_frame);
    return m_frame;
}

const gfx::BitmapContext& HeadlessHost::renderWholeFrame()
{
    m_retained.forget();
    return renderFrame();
}

// A picture of the screen is drawn whole: it does not depend on the frames before it, not even
// by the rounding in which cairo's clipped drawing differs from its whole drawing.
gfx::Image HeadlessHost::snapshot() { return renderWholeFrame().makeImage(); }

bool HeadlessHost::writePNG(const std::string& path, std::string* error)
{
    return renderWholeFrame().writePNG(path, error);
}

}  // namespace host
