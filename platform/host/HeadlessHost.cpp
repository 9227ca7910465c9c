#include "platform/host/HeadlessHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/UIScreen.h"

namespace host {

HeadlessHost::HeadlessHost(CGSize screen, double scale) : m_screen(screen), m_scale(scale)
{
    UIScreen::mainScreen().setSize(screen);
    UIScreen::mainScreen().setScale(scale);
}

gfx::BitmapContext& HeadlessHost::frameNow() const
{
    if (!m_frame)
        m_frame.emplace(gfx::Size{m_screen.width, m_screen.height}, m_scale, true);
    return *m_frame;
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
    return LaunchPicture::draw(frameNow(), LaunchPicture::copyFolder(), *Executor::shared());
}

const gfx::BitmapContext& HeadlessHost::renderFrame()
{
    // The picture takes the shape of the interface: turned to landscape, it is turned too.
    const CGSize shown = UIScreen::mainScreen().interfaceBounds().size;
    gfx::BitmapContext& frame = frameNow();
    if (frame.size().width != shown.width || frame.size().height != shown.height) {
        m_frame.emplace(gfx::Size{shown.width, shown.height}, frame.scale(), true);
        m_retained.forget();
    }
    m_retained.draw(*m_frame);
    return *m_frame;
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
