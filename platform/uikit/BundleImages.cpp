#include "platform/uikit/BundleImages.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace BundleImages {

std::string pathForImageNamed(const std::string& name)
{
    auto bundle = NSBundle::mainBundle();
    const bool hasExtension = text::hasSuffix(name, ".png");
    const std::string stem = hasExtension ? name.substr(0, name.size() - 4) : name;
    // On a screen of two pixels a point the phone takes a picture's "@2x" twin first, so the
    // picture is drawn sharp rather than scaled up from its single-pixel form.
    if (UIScreen::mainScreen().scale() >= 2 && !text::hasSuffix(stem, "@2x"))
        if (auto path = bundle->pathForResource_ofType(stem + "@2x", "png"))
            return *path;
    if (hasExtension)
        if (auto exact = bundle->pathForResource_ofType(name, ""))
            return *exact;
    for (const std::string& candidate : {stem, stem + "@2x"})
        if (auto path = bundle->pathForResource_ofType(candidate, "png"))
            return *path;
    if (auto exact = bundle->pathForResource_ofType(name, ""))
        return *exact;
    return "";
}

std::string launchImageName(double screenHeight) { return screenHeight > 480 ? "Default-568h@2x" : "Default@2x.png"; }

void install() { UIImage::setImageNamedResolver(pathForImageNamed); }

}  // namespace BundleImages
