#pragma once
// The named-picture lookup of the bundle: UIImage::imageNamed("返回2.0@2x"),
// imageNamed("Default@2x.png") and the like find their files in the main bundle's folder.
#include <string>

namespace BundleImages {

// The bundle file for a picture name: the name as given when that file exists, else the name
// with ".png", else with "@2x.png" (a name already ending in ".png" also tries its "@2x"
// form); "" when none exists.
std::string pathForImageNamed(const std::string& name);

// Installs pathForImageNamed as UIImage's named-picture resolver.
void install();

}  // namespace BundleImages
