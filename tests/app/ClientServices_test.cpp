// What the client plugs into the platform: the named-picture lookup of the bundle, the photo
// browser's loader fetching pictures from the picture host (peers/), and the movie player's
// loader fetching stream lists and segments from the video service within the reply bound.
#include "AppShellFixture.h"
#include "platform/uikit/BundleImages.h"
#include "app/ClientServices.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/HttpRequest.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIScreen.h"

#include <gmock/gmock.h>

namespace {

class ClientServicesTest : public AppShellTest {
protected:
    ~ClientServicesTest() override { NSBundle::setMainBundlePath(""); }
};

TEST_F(ClientServicesTest, NamedPicturesAreFoundWithOrWithoutTheirExtensionAndScale)
{
    const std::string bundle = (m_root / "bundle").string();
    files::makeFolders(bundle);
    for (const char* name :
         {"plain.png", "retina@2x.png", "Default@2x.png", "返回2.0@2x.png", "photo.jpg", "twin.png", "twin@2x.png"})
        ASSERT_TRUE(files::writeAtomically(bundle + "/" + name, "x"));
    NSBundle::setMainBundlePath(bundle);
    const struct {
        const char* name;
        const char* file;  // "" for none
    } cases[] = {
        {"plain", "plain.png"},
        {"plain.png", "plain.png"},
        {"retina", "retina@2x.png"},
        {"retina@2x", "retina@2x.png"},
        {"retina.png", "retina@2x.png"},
        {"Default@2x.png", "Default@2x.png"},
        {"返回2.0@2x", "返回2.0@2x.png"},
        {"photo.jpg", "photo.jpg"},
        {"missing", ""},
        {"../bundle/plain", ""},
        // Both forms in the bundle: the sharp one on this 2-pixel screen, asked for either way.
        {"twin", "twin@2x.png"},
        {"twin.png", "twin@2x.png"},
        {"twin@2x", "twin@2x.png"},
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

TEST_F(ClientServicesTest, TheMoviePlayerFetchesItsStreamWithinTheReplyBound)
{
    startPeers();
    ClientServices::install(*UIApplication::sharedApplication());
    struct Restore {
        ~Restore() { ::unsetenv("TRADEPORTAL_REPLY_BYTE_LIMIT"); }
    } restore;
    const std::string url = server->baseUrl() + "/player/getRealM3U8/vid/XMTY10101003/type/mp4/v.m3u8";
    // Within the bound: the list and the first two segments arrive, the player can play.
    // Past it (a bound below a segment's size), the segment counts as not fetched.
    for (const char* bound : {"", "2000"}) {
        SCOPED_TRACE(bound);
        if (*bound)
            ::setenv("TRADEPORTAL_REPLY_BYTE_LIMIT", bound, 1);
        auto player = std::make_shared<MPMoviePlayerController>();
        player->initWithContentURL(url);
        player->prepareToPlay();
        ASSERT_TRUE(driver.waitFor(
            [&] { return !player->errorText().empty() || player->loadState() == MPMovieLoadState::Playable; }));
        EXPECT_EQ(player->segmentURLs().size(), 8u);
        // Both segment requests answered and handed over.
        ASSERT_TRUE(driver.waitFor([&] {
            std::size_t segments = 0;
            for (const auto& r : server->requests().since(0))
                segments += r.path.rfind("/player/movie/", 0) == 0;
            return segments >= (*bound ? 4u : 2u) && HttpRequest::unfinishedCount() == 0;
        }));
        RunLoop::main().runUntilIdle();
        if (*bound)
            EXPECT_THAT(player->errorText(), ::testing::EndsWith("could not be fetched"));
        else
            EXPECT_EQ(player->errorText(), "");
    }
}

}  // namespace
