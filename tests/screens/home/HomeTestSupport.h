#pragma once
// A fresh interface world whose bundle pictures are the test's own: addPicture writes a PNG of the
// given pixel size under the name the screens ask for, and the named-image lookup finds it there.
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "tests/ui/UiTestSupport.h"

#include <string>

class HomeBundleTest : public UiTest {
protected:
    HomeBundleTest()
    {
        const std::string folder = bundlePath();
        UIImage::setImageNamedResolver([folder](const std::string& name) {
            const std::string exact = folder + "/" + name;
            return files::exists(exact) ? exact : exact + ".png";
        });
    }
    ~HomeBundleTest() override { UIImage::setImageNamedResolver(nullptr); }

    // A picture named exactly `name` (give ".png" where the screens' name has none).
    void addPicture(const std::string& name, int w, int h)
    {
        writeBundleFile(name, uitest::pngBytes(w, h));
        UIImage::clearImageNamedCache();
    }
};
