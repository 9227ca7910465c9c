// KXUIKit::screenshotInView, apart from the rest of KXUIKit: it draws through
// the hosts' renderer, so only programs that take screenshots link tp_host.
#include "ui/KXUIKit.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

std::shared_ptr<UIImage> KXUIKit::screenshotInView(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return nullptr;
    const CGRect frame = view->frame();
    gfx::BitmapContext bitmap(toGfx(frame.size), 1, false);
    // The renderer draws a view at its frame in its superview's space; the
    // picture starts at the view's own corner.
    bitmap.context().translate(-frame.origin.x, -frame.origin.y);
    view->layoutIfNeeded();
    host::Renderer::drawView(*view, bitmap.context());
    return UIImage::imageWithImage(bitmap.makeImage());
}
