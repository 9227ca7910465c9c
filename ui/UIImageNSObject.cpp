#include "ui/UIImageNSObject.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/UIImage.h"

#include <cmath>

namespace {

// An image context of whole points at scale 1, as the platform's image contexts are.
gfx::BitmapContext imageContext(double width, double height)
{
    return gfx::BitmapContext({std::trunc(width), std::trunc(height)}, 1, false);
}

}  // namespace

namespace UIImage_NSObject {

std::shared_ptr<UIImage> getPart_Image(int part, const std::shared_ptr<UIImage>& image)
{
    if (!image || part < 1 || part > 3)
        return nullptr;
    // Whole points throughout: the middle row is the first row of the bottom
    // half, and an odd height's last row falls outside both halves.
    const long width = long(image->size().width);
    const long height = long(image->size().height);
    const long half = height / 2;
    auto bitmap = imageContext(double(width), part == 2 ? 1.0 : double(half));
    const double drawY = part == 1 ? 0 : -double(half);
    bitmap.context().drawImage(image->image(), toGfx(CGRectMake(0, drawY, double(width), double(height))));
    return UIImage::imageWithImage(bitmap.makeImage());
}

std::shared_ptr<UIImage> amplificationImage_size(const std::shared_ptr<UIImage>& image, CGSize size)
{
    if (!image)
        return nullptr;
    double width = size.width, height = size.height;
    if (width < image->size().width) {
        width = image->size().width;
        height = size.height * 2;
    }
    auto top = getPart_Image(1, image);
    auto middle = getPart_Image(2, image);
    auto bottom = getPart_Image(3, image);
    const double partWidth = top->size().width;
    const double topHeight = top->size().height;
    auto bitmap = imageContext(width, height);
    auto& ctx = bitmap.context();
    ctx.drawImage(top->image(), toGfx(CGRectMake(0, 0, partWidth, topHeight)));
    ctx.drawImage(middle->image(), toGfx(CGRectMake(0, topHeight, partWidth, height - 2 * topHeight)));
    ctx.drawImage(bottom->image(), toGfx(CGRectMake(0, height - topHeight, partWidth, topHeight)));
    return UIImage::imageWithImage(bitmap.makeImage());
}

}  // namespace UIImage_NSObject
