// Picture loads over loopback from the peers' picture host: the image cache is
// filled once and read afterwards, only pictures are kept, one picture is
// downloaded at a time across queues, and a reused view shows only the picture
// of its current URL.

#include "PicturePeers.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Threads.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/KXImageView.h"

#include <atomic>
#include <mutex>

namespace {

struct Requester : ImageLoadRequester {
    std::vector<std::pair<std::string, CGSize>> heard;  // savingPath, size
    void imageDidLoad(const ImageDidLoadInfo& info) override
    {
        heard.emplace_back(info.savingPath, info.image->size());
    }
};

class ImageLoadingPeers : public PicturePeers {
protected:
    std::shared_ptr<KXImageLoadingOperation> operation(const std::shared_ptr<Requester>& requester,
                                                       const std::string& url)
    {
        auto op = alloc<KXImageLoadingOperation>();
        op->initWithObject_imageUrl_tag(requester, url, 0);
        return op;
    }
    // One load run on this thread, then its hand-over delivered.
    void loadHere(const std::shared_ptr<Requester>& requester, const std::string& url)
    {
        operation(requester, url)->start();
        main.loop.runUntilIdle();
    }
};

TEST_F(ImageLoadingPeers, SecondLoadOfAUrlReadsTheCacheWithoutAskingTheNetwork)
{
    const std::string url = logoUrl(0);
    auto requester = std::make_shared<Requester>();
    loadHere(requester, url);
    ASSERT_EQ(pictureRequests().size(), 1u);
    const std::string savingPath = KXImageLoadingOperation::savingPathForImageUrl(url);
    EXPECT_EQ(savingPath.find('/'), std::string::npos);
    EXPECT_TRUE(files::exists(imageCacheFolder() + "/" + savingPath));

    loadHere(requester, url);
    EXPECT_EQ(pictureRequests().size(), 1u);
    ASSERT_EQ(requester->heard.size(), 2u);
    for (auto& [path, size] : requester->heard) {
        EXPECT_EQ(path, savingPath);
        EXPECT_EQ(size.width, 308);
    }
}

TEST_F(ImageLoadingPeers, OnlySuccessfulPicturesAreCached)
{
    struct Case {
        const char* what;
        std::optional<peers::FaultKind> fault;
        int status;
        bool picture;  // the answer's body is a picture
        bool missing;  // ask for a picture the host does not have
        bool handedOver;
    } cases[] = {
        {"404 page", std::nullopt, 0, false, true, false},
        {"200 with bytes that are no picture", peers::FaultKind::NotImage, 0, false, false, false},
        {"500 error page", peers::FaultKind::Html, 500, false, false, false},
        {"404 carrying a picture", peers::FaultKind::Reply, 404, true, false, true},
        {"empty 200", peers::FaultKind::Empty, 0, false, false, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->faults().clear();
        const std::string url =
            c.missing ? server->baseUrl() + "/pictures/logo/none-" + std::to_string(i) + ".png" : logoUrl(i);
        ++i;
        if (c.fault)
            addFault(*c.fault, "/pictures/*", c.status, 0, c.picture ? uitest::pngBytes(5, 5) : "",
                     c.picture ? "image/png" : "");
        const auto before = pictureRequests().size();
        auto requester = std::make_shared<Requester>();
        loadHere(requester, url);
        EXPECT_EQ(requester->heard.size(), c.handedOver ? 1u : 0u);
        EXPECT_FALSE(cached(url));
        // Nothing stands in for the picture: the next load asks the network again.
        loadHere(requester, url);
        EXPECT_EQ(pictureRequests().size(), before + 2);
    }
}

// What a hostile picture host may send: bodies and pictures past the limits are neither
// decoded nor kept, and the load counts as failed.
TEST_F(ImageLoadingPeers, PicturesPastTheLimitsAreNeitherDecodedNorKept)
{
    ::setenv("TRADEPORTAL_PICTURE_BYTE_LIMIT", "200000", 1);
    ::setenv("TRADEPORTAL_PICTURE_PIXEL_LIMIT", "10000", 1);
    // A PNG whose header claims 8000 × 8000: the header alone stops it.
    std::string claimsHuge = uitest::pngBytes(5, 5);
    const unsigned char size[8] = {0, 0, 0x1f, 0x40, 0, 0, 0x1f, 0x40};
    claimsHuge.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    struct Case {
        const char* what;
        std::string body;
        bool handedOver;
    } cases[] = {
        {"within the limits", uitest::pngBytes(100, 100), true},
        {"101 × 100 pixels", uitest::pngBytes(101, 100), false},
        {"a header of 8000 × 8000", claimsHuge, false},
        {"a body past 200,000 bytes", uitest::pngBytes(50, 50) + std::string(300000, '\0'), false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->faults().clear();
        addFault(peers::FaultKind::Reply, "/pictures/*", 200, 0, c.body, "image/png");
        const std::string url = logoUrl(i++);
        auto requester = std::make_shared<Requester>();
        loadHere(requester, url);
        EXPECT_EQ(requester->heard.size(), c.handedOver ? 1u : 0u);
        EXPECT_EQ(cached(url), c.handedOver);
    }
    ::unsetenv("TRADEPORTAL_PICTURE_BYTE_LIMIT");
    ::unsetenv("TRADEPORTAL_PICTURE_PIXEL_LIMIT");
}

TEST(PictureSize, HeadersTellWidthAndHeightWithoutDecoding)
{
    const std::string png = uitest::pngBytes(7, 3);
    const std::string gif = std::string("GIF89a") + "\x40\x01\xc8\x00" + std::string(8, '\0');
    std::string bmp = "BM" + std::string(24, '\0');
    bmp[18] = 0x20;  // width 32
    bmp[22] = char(0xf0), bmp[23] = bmp[24] = bmp[25] = char(0xff);  // height −16 (top-down rows)
    // A JPEG with an APP0 segment before its baseline frame header.
    const std::string jpeg =
        std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x01\xe0\x02\x80", 17) + std::string(8, '\0');
    using Size = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(KXImageLoadingOperation::pictureSize(png), Size(7, 3));
    EXPECT_EQ(KXImageLoadingOperation::pictureSize(gif), Size(320, 200));
    EXPECT_EQ(KXImageLoadingOperation::pictureSize(bmp), Size(32, 16));
    EXPECT_EQ(KXImageLoadingOperation::pictureSize(jpeg), Size(640, 480));
    for (std::string broken : {std::string(), std::string("\xff\xd8"), std::string("\xff\xd8\xff\xe0\x00\x01", 6),
                               std::string("GIF89a"), std::string("<html>")})
        EXPECT_FALSE(KXImageLoadingOperation::pictureSize(broken)) << broken;
}

TEST_F(ImageLoadingPeers, TwoSlowPicturesOnTwoQueuesDownloadOneAtATime)
{
    addFault(peers::FaultKind::Normal, "/pictures/*", 0, 200);  // every picture answers after 0.2 s
    const std::string first = logoUrl(1), second = photoUrl(2);
    auto requester = std::make_shared<Requester>();
    NSOperationQueue queueA, queueB;
    queueA.addOperation(operation(requester, first));
    queueB.addOperation(operation(requester, second));

    // The second request may reach the host only once the first picture is stored.
    bool storedBeforeSecondRequest = false;
    ASSERT_TRUE(main.loop.runUntil([&] {
        auto requests = pictureRequests();
        if (requests.size() < 2)
            return false;
        const bool firstIsLogo = requests[0].path.find("/logo/") != std::string::npos;
        storedBeforeSecondRequest = cached(firstIsLogo ? first : second);
        return true;
    }));
    EXPECT_TRUE(storedBeforeSecondRequest);
    ASSERT_TRUE(main.loop.runUntil([&] { return requester->heard.size() == 2; }));
    EXPECT_TRUE(cached(first));
    EXPECT_TRUE(cached(second));
    ASSERT_TRUE(main.loop.runUntil([&] { return queueA.operationCount() == 0 && queueB.operationCount() == 0; }));
    main.loop.runUntilIdle();
    EXPECT_EQ(requester.use_count(), 1);
}

// A load cancelled while it waits for its turn (its view has gone, or the application is ending)
// fetches nothing once the download before it is over.
TEST_F(ImageLoadingPeers, ALoadCancelledWhileItWaitsForItsTurnFetchesNothing)
{
    peers::Fault hold;
    hold.target = "/pictures/*";
    hold.kind = peers::FaultKind::Stall;
    hold.times = 1;
    server->faults().add(hold);
    const std::string first = logoUrl(1), second = photoUrl(2);
    auto requester = std::make_shared<Requester>();
    NSOperationQueue queueA, queueB;
    queueA.addOperation(operation(requester, first));
    ASSERT_TRUE(main.loop.runUntil([&] { return pictureRequests().size() == 1; }));
    queueB.addOperation(operation(requester, second));
    ASSERT_TRUE(main.loop.runUntil([&] {
        auto waiting = queueB.operations();
        return !waiting.empty() && waiting.front()->isExecuting();
    }));
    queueB.cancelAllOperations();
    server->releaseStalled();
    ASSERT_TRUE(main.loop.runUntil([&] { return queueA.operationCount() == 0 && queueB.operationCount() == 0; }));
    main.loop.runUntilIdle();
    EXPECT_EQ(pictureRequests().size(), 1u);
    EXPECT_TRUE(cached(first));
    EXPECT_FALSE(cached(second));
    ASSERT_EQ(requester->heard.size(), 1u);
    EXPECT_EQ(requester->heard[0].first, KXImageLoadingOperation::savingPathForImageUrl(first));
}

TEST_F(ImageLoadingPeers, ReusedViewShowsOnlyThePictureOfItsCurrentUrl)
{
    ScopedManualExecutor executor;
    auto view = make<KXImageView>({{0, 0}, {100, 100}});
    view->setImageUrl(logoUrl(3));  // the row's earlier record
    view->setImageUrl(photoUrl(4));  // the record the row shows now
    ASSERT_TRUE(executor.executor().runNext());  // the earlier picture is downloaded...
    main.loop.runUntilIdle();  // ...and arrives after the row moved on
    EXPECT_EQ(view->imageView()->image(), nullptr);
    ASSERT_TRUE(executor.executor().runNext());
    main.loop.runUntilIdle();
    ASSERT_EQ(pictureRequests().size(), 2u);
    ASSERT_NE(view->imageView()->image(), nullptr);
    EXPECT_EQ(view->imageView()->image()->size().width, 640);

    // Back to the first record: its picture now comes from the cache.
    view->setImageUrl(logoUrl(3));
    executor.executor().runAll();
    main.loop.runUntilIdle();
    EXPECT_EQ(view->imageView()->image()->size().width, 308);
    EXPECT_EQ(pictureRequests().size(), 2u);
}

}  // namespace
