#pragma once
// The named-picture lookup of the bundle: UIImage::imageNamed("返回2.0@2x"),
// imageNamed("Default@2x.png") and the like find their files in the main bundle's folder. The
// hosts find the launch picture by the same rules before the application has started (and
// before it installs the lookup), so that they show the very picture its launch cover shows.
#include <string>

namespace BundleImages {

// The bundle file for a picture name, with or without ".png": on a screen of scale 2 its "@2x"
// twin when there is one, else the name as given, else with ".png", else with "@2x.png";
// "" when none exists.
std::string pathForImageNamed(const std::string& name);

// The name of the picture a phone shows from the moment an application is started until its
// first screen is ready, for a screen `screenHeight` points high: "Default-568h@2x" on a screen
// taller than 480 points, else "Default@2x.png".
std::string launchImageName(double screenHeight);

// Installs pathForImageNamed as UIImage's named-picture resolver.
void install();

}  // namespace BundleImages
