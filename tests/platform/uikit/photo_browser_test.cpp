/*
 * Shows a PhotoBrowser in a test window, with a delegate that serves photos from a vector and an
 * image loader that takes the place of the network. The loader notes a URL at once but delivers
 * its picture through the main loop, so a test can look at the requests first and at the results
 * after running the loop. SetUp gives four photos: index 0 already has its image, 1 to 3 are
 * loaded by URL, and 2 fails.
 */
#include "UIKitTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

std::shared_ptr<UIImage> picture()
{
    gfx::BitmapContext bitmap({40, 30}, 2);
    bitmap.context().fillRect({{0, 0}, {40, 30}}, gfx::Color::rgb(1, 0, 0));
    return UIImage::imageWithImage(bitmap.makeImage());
}

struct Pictures : PhotoBrowserDelegate {
    std::vector<std::shared_ptr<Photo>> photos;
    std::vector<long> asked, actions;
    long numberOfPhotosInPhotoBrowser(PhotoBrowser*) override { return long(photos.size()); }
    std::shared_ptr<Photo> photoBrowser_photoAtIndex(PhotoBrowser*, long index) override
    {
        asked.push_back(index);
        // The index is used unchecked, so it must lie between 0 and one less than the count given
        // above.
        return photos[size_t(index)];
    }
    void photoBrowser_actionButtonPressedForPhotoAtIndex(PhotoBrowser*, long index) override
    {
        actions.push_back(index);
    }
};

class PhotoBrowserTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        // The loader is set on the Photo class and captures this fixture, so TearDown has to clear
        // it before the fixture goes.
        Photo::setImageLoader([this](const std::string& url, auto done) {
            fetched.push_back(url);
            auto image = url.find("missing") == std::string::npos ? picture() : nullptr;
            main.loop.post([done, image] { done(image); });
        });
        pictures = std::make_shared<Pictures>();
        pictures->photos = {Photo::photoWithImage(picture()), Photo::photoWithURL("http://127.0.0.1:9/a.jpg"),
                            Photo::photoWithURL("http://127.0.0.1:9/missing.jpg"),
                            Photo::photoWithURL("http://127.0.0.1:9/c.jpg")};
        browser = alloc<PhotoBrowser>();
        browser->initWithDelegate(pictures);
        browser->setDisplayActionButton(true);
    }
    void TearDown() override { Photo::setImageLoader(nullptr); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Pictures> pictures;
    std::shared_ptr<PhotoBrowser> browser;
    std::vector<std::string> fetched;
};

TEST_F(PhotoBrowserTest, InitialPageLoadsItsNeighboursOnly)
{
    window->setRootViewController(browser);
    browser->setInitialPageIndex(2);
    // Indexes count from 0 and the title from 1: index 2 of four photos reads 3 / 4.
    EXPECT_EQ(browser->currentPageIndex(), 2);
    EXPECT_EQ(browser->title(), "3 / 4");
    EXPECT_EQ(browser->pageAtIndex(0), nullptr);
    ASSERT_NE(browser->pageAtIndex(1), nullptr);
    // Pages 1 to 3 are wanted, the current one and a neighbour on either side, and those are the
    // photos with URLs.
    EXPECT_EQ(fetched,
              (std::vector<std::string>{"http://127.0.0.1:9/a.jpg", "http://127.0.0.1:9/missing.jpg",
                                        "http://127.0.0.1:9/c.jpg"}));
    main.loop.runUntilIdle();
    EXPECT_NE(browser->pageAtIndex(1)->imageView()->image(), nullptr);
    // A picture that cannot be had leaves an empty page, not a spinner for ever.
    EXPECT_EQ(browser->pageAtIndex(2)->imageView()->image(), nullptr);
    EXPECT_TRUE(pictures->photos[2]->didFail());

    // Paging to the first photo: its page appears, the far one goes.
    auto paging = browser->pagingScrollView();
    paging->setContentOffset({0, 0});
    EXPECT_EQ(browser->currentPageIndex(), 0);
    EXPECT_EQ(browser->title(), "1 / 4");
    EXPECT_NE(browser->pageAtIndex(0), nullptr);
    EXPECT_EQ(browser->pageAtIndex(3), nullptr);
    EXPECT_EQ(fetched.size(), 3u);  // nothing fetched twice, the first photo never

    browser->navigationItem()->rightBarButtonItem()->sendAction();
    // The action reports the zero-based index of the page now showing, 0, not the 2 set at the
    // start.
    EXPECT_EQ(pictures->actions, std::vector<long>{0});
}

TEST_F(PhotoBrowserTest, DoubleTapZoomsInAndOut)
{
    window->setRootViewController(browser);
    main.loop.runUntilIdle();
    auto page = browser->pageAtIndex(0);
    ASSERT_NE(page, nullptr);
    // Two taps 0.1 s apart count as one double tap. The second that follows lets the zoom finish
    // and keeps the next call's taps from joining these.
    auto doubleTap = [&] {
        tap({160, 200});
        advance(0.1);
        tap({160, 200});
        advance(1);
    };
    doubleTap();
    EXPECT_DOUBLE_EQ(page->zoomScale(), PhotoBrowser::kMaximumZoom);
    EXPECT_DOUBLE_EQ(page->contentSize().width, page->bounds().size.width * PhotoBrowser::kMaximumZoom);
    doubleTap();
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
}

}  // namespace
