#include "ui/ThemedImage.h"

#include "data/KXCache.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<UIImage> themedImageNamed(std::string_view name)
{
    if (text::contains(name, "_")) {
        // The cache's own naming, so that a name too long for the file system
        // meets the file the download stored, and no name leaves the folder.
        const std::string folder = KXCache::sharedCache()->pathFor(KXCacheFolderCacheImages);
        return UIImage::imageWithContentsOfFile(folder + "/" + KXCache::fileNameFor(name));
    }
    // A skin picture of the bundle: many are looked up while screens are built and never drawn
    // (the tabs behind the front one), so each is decoded when first drawn.
    const auto path = NSBundle::mainBundle()->pathForResource_ofType(name, "png");
    return path ? UIImage::imageWithImage(gfx::Image::fromFileDecodedWhenDrawn(*path)) : nullptr;
}
