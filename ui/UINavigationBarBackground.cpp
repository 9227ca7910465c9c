/*
 * Puts one skin picture behind navigation bars: install() gives it to their shared appearance, and
 * drawRect paints it into the current context.
 */
#include "ui/UINavigationBarBackground.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "ui/ThemedImage.h"

namespace UINavigationBarBackground {

std::shared_ptr<UIImage> backgroundImage() { return themedImageNamed("Shop分类栏 背景@2x"); }

void drawRect(const UINavigationBar& bar, CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    auto image = backgroundImage();
    if (!ctx || !image)
        return;
    // Only the size is taken from the frame, because drawing happens in the bar's own coordinates.
    const CGSize size = bar.frame().size;
    ctx->drawImage(image->image(), toGfx(CGRectMake(0, 0, size.width, size.height)));
}

void install()
{
    UINavigationBar::appearance().setBackgroundImage_forBarMetrics(backgroundImage(), UIBarMetrics::Default);
}

}  // namespace UINavigationBarBackground
