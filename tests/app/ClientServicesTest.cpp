// What the client plugs into the platform: the named-picture lookup of the bundle, and the
// photo browser's loader fetching pictures from the picture host (peers/).
#include "AppShellFixture.h"
#include "app/BundleImages.h"
#include "app/ClientServices.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIScreen.h"

namespace {

class ClientServicesTest : public AppShellTest {
protected:
    ~ClientServicesTest() override { NSBundle::setMainBundlePath(""); }
};

TEST_F(ClientServicesTest, NamedPicturesAreFoundWithOrWithoutTheirExtensionAndScale)
{
    const std::string bundle = (m_root / "bundle").string();
    files::makeFolders(bundle);
    for (const char* name : {"plain.png", "retina@2x.png", "Default@2x.png", "返回2.0@2x.png", "photo.jpg",
                             "twin.png", "twin@2x.png"})
        ASSERT_TRUE(files::writeAtomically(bundle + "/" + name, "x"));
    NSBundle::setMainBundlePath(bundle);
    const struct {
        const char* name;
        const char* file;  // "" for none
    } cases[] = {
        {"plain", "plain.png"},          {"plain.png", "plain.png"},          {"retina", "retina@2x.png"},
        {"retina@2x", "retina@2x.png"},  {"retina.png", "retina@2x.png"},     {"Default@2x.png", "Default@2x.png"},
        {"返回2.0@2x", "返回2.0@2x.png"}, {"photo.jpg", "photo.jpg"},          {"missing", ""},
        {"../bundle/plain", ""},
        // Both forms in the bundle: the sharp one on this 2-pixel screen, asked for either way.
        {"twin", "twin@2x.png"},         {"twin.png", "twin@2x.png"},         {"twin@2x", "twin@2x.png"},
    };
    ASSERT_EQ(UIScreen::mainScreen().scale(), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = BundleImages::pathForImageNamed(c.name);
        EXPECT_EQ(path, *c.file ? bundle + "/" + c.file : std::string());
    }
    // A screen of one pixel a point takes the single-pixel form.
    UIScreen::mainScreen().setScale(1);
    EXPECT_EQ(BundleImages::pathForImageNamed("twin"), bundle + "/twin.png");
    UIScreen::mainScreen().setScale(2);
}

TEST_F(ClientServicesTest, ThePhotoBrowserLoadsPicturesFromThePictureHost)
{
    startPeers();
    ClientServices::install(*UIApplication::sharedApplication());
    auto photo = Photo::photoWithURL(server->baseUrl() + "/pictures/logo/1.png");
    auto missing = Photo::photoWithURL(server->baseUrl() + "/pages/missing.html");
    int done = 0;
    photo->loadUnderlyingImageAndNotify([&] { ++done; });
    missing->loadUnderlyingImageAndNotify([&] { ++done; });
    ASSERT_TRUE(driver.waitFor([&] { return !photo->isLoading() && !missing->isLoading(); }));
    ASSERT_TRUE(photo->underlyingImage());
    EXPECT_GT(photo->underlyingImage()->size().width, 0);
    EXPECT_FALSE(missing->underlyingImage());
    EXPECT_TRUE(missing->didFail());
}

}  // namespace
