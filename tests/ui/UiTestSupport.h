#pragma once
// A fresh world for each interface-framework test: a manual main loop, a fresh
// application home (its image cache included), a bundle folder of the test's
// own, a 320×480 screen and an application with no windows; and helpers that
// make pictures and move a finger the way the host does.

#include "data/KXCache.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/UIKitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace uitest {

// A PNG of w×h pixels filled with one colour.
inline std::string pngBytes(int w, int h, gfx::Color color = gfx::Color::rgb(0.2, 0.5, 0.8))
{
    gfx::BitmapContext bitmap({double(w), double(h)}, 1, true);
    bitmap.context().fillRect({{0, 0}, {double(w), double(h)}}, color);
    auto bytes = bitmap.encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace uitest

// On top of the toolkit's fresh world (UIKitTest): a fresh application home (its image cache
// included) and a bundle folder of the test's own.
class UiTest : public UIKitTest {
protected:
    UiTest()
    {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() / ("ui-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_root / "home");
        std::filesystem::create_directories(m_root / "bundle");
        files::writeAtomically((m_root / "bundle" / "Info.plist").string(),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
        ::setenv("TRADEPORTAL_HOME", (m_root / "home").c_str(), 1);
        SharedInstance<KXCache>::reset();
        NSBundle::setMainBundlePath(bundlePath());
    }
    ~UiTest() override
    {
        main.loop.runUntilIdle();
        UIApplication::sharedApplication()->resetForTesting();
        SharedInstance<KXCache>::reset();
        NSBundle::setMainBundlePath("");
        ::unsetenv("TRADEPORTAL_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    std::string bundlePath() const { return (m_root / "bundle").string(); }
    void writeBundleFile(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(files::writeAtomically(bundlePath() + "/" + name, bytes));
    }
    std::string imageCacheFolder() { return KXCache::sharedCache()->pathFor(KXCacheFolderCacheImages); }

    void touch(UITouchPhase phase, CGPoint p) { UIApplication::sharedApplication()->sendTouch(phase, p); }
    // A finger moved from `from` by (dx, dy) in `steps` moves over `seconds`,
    // resting before it lifts (so nothing is flung) unless `lift` is false.
    void dragBy(CGPoint from, double dx, double dy, bool lift = true, int steps = 10, double seconds = 0.2)
    {
        touch(UITouchPhase::Began, from);
        CGPoint p = from;
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            p = {from.x + dx * i / steps, from.y + dy * i / steps};
            touch(UITouchPhase::Moved, p);
        }
        advance(0.3);
        if (lift)
            touch(UITouchPhase::Ended, p);
    }

private:
    std::filesystem::path m_root;
};
