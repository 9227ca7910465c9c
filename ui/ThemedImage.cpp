#include "ui/ThemedImage.h"

#include "data/KXCache.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIImage.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Skin pictures by their file. A list builds the pictures of every row it shows: each row read
// the file again, and each copy had pixels of its own decoded when drawn. Kept with the version
// of the file that was read, so that a file written anew is read anew.
struct KeptSkin {
    files::FileVersion version;
    gfx::Image picture;
};

// A bundle holds a few hundred pictures; past this many files, what is kept starts again.
constexpr std::size_t kKeptSkins = 512;

gfx::Image skinPicture(const std::string& path)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, KeptSkin> kept;
    const auto version = files::versionOf(path);
    if (!version)
        return {};
    {
        std::lock_guard lock(mutex);
        if (auto it = kept.find(path); it != kept.end() && it->second.version == *version)
            return it->second.picture;
    }
    gfx::Image picture = gfx::Image::fromFileDecodedWhenDrawn(path);
    if (picture.isNull())
        return picture;
    std::lock_guard lock(mutex);
    if (kept.size() >= kKeptSkins)
        kept.clear();
    kept[path] = KeptSkin{*version, picture};
    return picture;
}

}  // namespace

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
    if (!path)
        return nullptr;
    gfx::Image picture = skinPicture(*path);
    return picture.isNull() ? nullptr : UIImage::imageWithImage(std::move(picture));
}
