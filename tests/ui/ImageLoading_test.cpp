// Picture lookup by name and picture loads from the image cache and the bundle
// (no network): where each kind of name is read from, and what the requester
// hears. Loads from the network are in ImageLoadingPeersTest.

#include "UiTestSupport.h"

#include "platform/gfx/PictureCache.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/ThemedImage.h"

#include <optional>
#include <vector>

namespace {

struct Heard {
    std::int32_t tag;
    CGSize size;
    std::string savingPath;
    const void* object;
};

struct Requester : ImageLoadRequester {
    std::vector<Heard> heard;
    void imageDidLoad(const ImageDidLoadInfo& info) override
    {
        heard.push_back({info.tag, info.image->size(), info.savingPath, info.object.get()});
    }
};

class ImageLoading : public UiTest {
protected:
    ImageLoading()
    {
        writeBundleFile("arrow.png", uitest::pngBytes(10, 20));
        writeBundleFile("Shop分类栏 背景@2x.png", uitest::pngBytes(640, 88));
        writeBundleFile("photo.png", uitest::pngBytes(30, 30));
        writeBundleFile("photo.jpg", uitest::pngBytes(40, 40));
        EXPECT_TRUE(files::writeAtomically(imageCacheFolder() + "/http:__pics.example_a.png", uitest::pngBytes(7, 9)));
    }

    // Runs one load on this thread and delivers what it hands over.
    std::vector<Heard> load(const std::string& url, std::int32_t tag = 3)
    {
        auto requester = std::make_shared<Requester>();
        auto operation = alloc<KXImageLoadingOperation>();
        operation->initWithObject_imageUrl_tag(requester, url, tag);
        operation->start();
        main.loop.runUntilIdle();
        return requester->heard;
    }
};

TEST_F(ImageLoading, ThemedImageNamedReadsCacheNamesFromTheCacheAndOtherNamesFromTheBundle)
{
    struct Case {
        const char* name;
        std::optional<CGSize> size;  // nothing: no picture
    } cases[] = {
        {"http:__pics.example_a.png", CGSize{7, 9}},  // holds "_": the image cache, no extension added
        {"arrow", CGSize{10, 20}},  // the bundle's png
        {"Shop分类栏 背景@2x", CGSize{320, 44}},  // a skin picture: the bundle, at scale 2
        {"photo.jpg", std::nullopt},  // bundle names get "png": "photo.jpg.png" is missing
        {"missing", std::nullopt},
        {"http:__pics.example_missing.png", std::nullopt},
        {"arrow_", std::nullopt},  // "_" sends even a bundle name to the cache
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = themedImageNamed(c.name);
        ASSERT_EQ(image != nullptr, c.size.has_value());
        if (c.size) {
            EXPECT_EQ(image->size().width, c.size->width);
            EXPECT_EQ(image->size().height, c.size->height);
        }
    }
}

// Every row of a list looks its skin pictures up: the file is read once, and its pixels are
// decoded once for all of them, until the file is written anew.
TEST_F(ImageLoading, SkinPicturesAreReadOnceForEveryLookUp)
{
    auto first = themedImageNamed("arrow");
    auto second = themedImageNamed("arrow");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->image().pixels(), second->image().pixels());
    writeBundleFile("arrow.png", uitest::pngBytes(12, 24));
    auto rewritten = themedImageNamed("arrow");
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(12, rewritten->size().width);
    EXPECT_NE(first->image().pixels(), rewritten->image().pixels());
    writeBundleFile("arrow.png", "not a picture");
    EXPECT_EQ(nullptr, themedImageNamed("arrow"));
}

TEST_F(ImageLoading, LoadsFromCacheOrBundleWithoutTheNetwork)
{
    struct Case {
        const char* url;
        std::optional<CGSize> size;
        const char* savingPath;
    } cases[] = {
        {"http://pics.example/a.png", CGSize{7, 9}, "http:__pics.example_a.png"},
        {"  http://pics.example/a.png \n", CGSize{7, 9}, "http:__pics.example_a.png"},  // trimmed
        {"photo.jpg", CGSize{40, 40}, "photo.jpg"},  // no "_", an extension: the bundle's "photo" of type jpg
        {"photo", CGSize{30, 30}, "photo"},  // no extension: type png
        {"arrow.png", CGSize{10, 20}, "arrow.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto heard = load(c.url);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].tag, 3);
        EXPECT_EQ(heard[0].size.width, c.size->width);
        EXPECT_EQ(heard[0].size.height, c.size->height);
        EXPECT_EQ(heard[0].savingPath, c.savingPath);
    }
}

// A picture whose bytes were loaded before (a banner turning back to an advert) comes back with
// the pixels the picture cache let go of made again by the load, off the main thread, even where
// they push older pixels out; the main thread then draws it without decoding it.
TEST_F(ImageLoading, APictureSeenBeforeArrivesDecoded)
{
    EXPECT_TRUE(files::writeAtomically(imageCacheFolder() + "/http:__pics.example_b.png", uitest::pngBytes(60, 60)));
    struct Keeper : ImageLoadRequester {
        std::shared_ptr<UIImage> image;
        bool heldOnArrival = false;
        void imageDidLoad(const ImageDidLoadInfo& info) override
        {
            image = info.image;
            heldOnArrival = gfx::PictureCache::holds(info.image->image());
        }
    };
    auto loadB = [&] {
        auto keeper = std::make_shared<Keeper>();
        auto operation = alloc<KXImageLoadingOperation>();
        operation->initWithObject_imageUrl_tag(keeper, "http://pics.example/b.png", 0);
        operation->start();
        main.loop.runUntilIdle();
        return keeper;
    };
    const std::size_t limit = gfx::PictureCache::byteLimit(), picture = 60 * 60 * 4;
    auto first = loadB();
    ASSERT_TRUE(first->image);
    // Its pixels let go of, and the cache full with another picture's.
    gfx::PictureCache::setByteLimit(0);
    gfx::PictureCache::setByteLimit(picture * 3 / 2);
    const std::string otherBytes = uitest::pngBytes(60, 60, gfx::Color::rgb(1, 0, 0));
    const gfx::Image other = gfx::Image::fromData(std::vector<std::uint8_t>(otherBytes.begin(), otherBytes.end()));
    gfx::PictureCache::decode(other);
    ASSERT_TRUE(gfx::PictureCache::holds(other));
    ASSERT_FALSE(gfx::PictureCache::holds(first->image->image()));

    auto again = loadB();
    ASSERT_TRUE(again->image);
    EXPECT_EQ(again->image->image().pixelIdentity(), first->image->image().pixelIdentity()) << "the same bytes";
    EXPECT_TRUE(again->heldOnArrival) << "left for the main thread to decode";
    gfx::PictureCache::setByteLimit(limit);
}

TEST_F(ImageLoading, BlankUrlOrMissingRequesterEndsAtOnce)
{
    EXPECT_TRUE(load("  \n\t").empty());
    EXPECT_TRUE(load("").empty());
    auto operation = alloc<KXImageLoadingOperation>();
    operation->initWithObject_imageUrl_tag(nullptr, "arrow.png", 1);
    EXPECT_EQ(operation->imageUrl(), "arrow.png");
    operation->start();
    EXPECT_EQ(main.loop.postedCount(), 0u);
}

TEST_F(ImageLoading, CacheFileThatIsNoPictureGivesNoCallback)
{
    ASSERT_TRUE(files::writeAtomically(imageCacheFolder() + "/http:__pics.example_broken.png", "not a picture"));
    EXPECT_TRUE(load("http://pics.example/broken.png").empty());
}

TEST_F(ImageLoading, TheRequesterIsLetGoOnTheMainLoop)
{
    auto requester = std::make_shared<Requester>();
    auto operation = alloc<KXImageLoadingOperation>();
    operation->initWithObject_imageUrl_tag(requester, "arrow.png", 0);
    operation->start();
    EXPECT_EQ(operation->object(), nullptr);
    // The hand-over and the release wait for the main loop.
    EXPECT_GT(requester.use_count(), 1);
    main.loop.runUntilIdle();
    EXPECT_EQ(requester.use_count(), 1);
    ASSERT_EQ(requester->heard.size(), 1u);
    EXPECT_EQ(requester->heard[0].object, requester.get());
}

TEST_F(ImageLoading, UrlEscapesAddedForTheDownload)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/a b.png", "http://h/a%20b.png"},
        {"http://h/茶.png?x=1&y=2#f", "http://h/%E8%8C%B6.png?x=1&y=2#f"},
        {"http://h/%E8%8C%B6.png", "http://h/%E8%8C%B6.png"},  // already escaped: kept
        {"http://h/100%.png", "http://h/100%25.png"},
        {"http://h/{a}|\"<>", "http://h/%7Ba%7D%7C%22%3C%3E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KXImageLoadingOperation::urlWithPercentEscapes(c.in), c.out);
}

}  // namespace
