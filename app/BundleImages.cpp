/*
 * Finds a picture's file in the main bundle by trying several spellings of its name in turn;
 * install() hooks this search into UIImage.
 */
#include "app/BundleImages.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIImage.h"

namespace BundleImages {

std::string pathForImageNamed(const std::string& name)
{
    auto bundle = NSBundle::mainBundle();
    std::string stem = name;
    if (text::hasSuffix(name, ".png")) {
        if (auto exact = bundle->pathForResource_ofType(name, ""))
            return *exact;
        stem = name.substr(0, name.size() - 4);
    }
    // "a.png" not found as such is tried as "a" and then "a@2x", both with type "png".
    for (const std::string& candidate : {stem, stem + "@2x"})
        if (auto path = bundle->pathForResource_ofType(candidate, "png"))
            return *path;
    if (auto exact = bundle->pathForResource_ofType(name, ""))
        return *exact;
    return "";
}

void install()
{
    UIImage::setImageNamedResolver(pathForImageNamed);
}

}  // namespace BundleImages
