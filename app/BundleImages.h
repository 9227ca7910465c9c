#pragma once
// The named-picture lookup of the bundle: UIImage::imageNamed("返回2.0@2x"),
// imageNamed("Default@2x.png") and the like find their files in the main bundle's folder.
#include <string>

namespace BundleImages {

// The bundle file for a picture name, with or without ".png": on a screen of scale 2 its "@2x"
// twin when there is one, else the name as given, else with ".png", else with "@2x.png";
// "" when none exists.
std::string pathForImageNamed(const std::string& name);

// Installs pathForImageNamed as UIImage's named-picture resolver.
void install();

}  // namespace BundleImages
