/*
 * Shows the delegate's photos side by side, building page views just for the current photo and its
 * neighbours. reloadData sizes two parallel arrays, photos and pages, with empty slots;
 * updatePages fills the slots near m_current and drops pages farther off, while photos already
 * handed over are kept until the next reload. Swipes arrive through scrollViewDidScroll and direct
 * moves through jumpToPage; both lead to updatePages, which needs the paging view to exist. A
 * Photo gets its picture through one shared loader and then calls whoever waits for it.
 */
#include "platform/uikit/PhotoBrowser.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>

// --- photos ------------------------------------------------------------------------------

namespace {
Photo::Loader& imageLoader()
{
    static Photo::Loader loader;
    return loader;
}
}  // namespace

std::shared_ptr<Photo> Photo::photoWithImage(std::shared_ptr<UIImage> image)
{
    auto photo = std::make_shared<Photo>();
    photo->m_image = std::move(image);
    // A null image counts as failed from the start, so no fetch is tried for it.
    photo->m_failed = !photo->m_image;
    return photo;
}

std::shared_ptr<Photo> Photo::photoWithURL(const std::string& url)
{
    auto photo = std::make_shared<Photo>();
    photo->m_url = url;
    return photo;
}

void Photo::setImageLoader(Loader loader) { imageLoader() = std::move(loader); }

void Photo::loadUnderlyingImageAndNotify(std::function<void()> done)
{
    // A failed photo is not fetched again: `done` runs at once and finds a null underlyingImage.
    if (m_image || m_failed) {
        if (done)
            done();
        return;
    }
    // Queued before the loading check, so a caller that comes during a fetch shares its result
    // instead of starting another.
    if (done)
        m_waiting.push_back(std::move(done));
    if (m_loading)
        return;
    auto& loader = imageLoader();
    if (!loader || m_url.empty()) {
        m_failed = true;
        // The list is moved out before the calls, so a callback that comes back to this photo
        // cannot change the vector being walked.
        auto waiting = std::move(m_waiting);
        for (auto& w : waiting)
            w();
        return;
    }
    m_loading = true;
    // The fetch does not keep the photo alive; a result for a photo already released is dropped.
    std::weak_ptr<Photo> weak = weak_from_this();
    loader(m_url, [weak](std::shared_ptr<UIImage> image) {
        auto self = weak.lock();
        if (!self)
            return;
        // The state is settled before the waiters run, since they read underlyingImage.
        self->m_loading = false;
        self->m_image = std::move(image);
        self->m_failed = !self->m_image;
        auto waiting = std::move(self->m_waiting);
        for (auto& w : waiting)
            w();
    });
}

// --- one page ------------------------------------------------------------------------------

void PhotoZoomingScrollView::initWithFrame(CGRect frame)
{
    UIScrollView::initWithFrame(frame);
    setBackgroundColor(UIColor::blackColor());
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    m_imageView = alloc<UIImageView>();
    m_imageView->initWithFrame(CGRectZero);
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(m_imageView);
    m_spinner = alloc<UIActivityIndicatorView>();
    m_spinner->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::WhiteLarge);
    addSubview(m_spinner);
}

void PhotoZoomingScrollView::displayImage(std::shared_ptr<UIImage> image, bool loading)
{
    m_imageView->setImage(std::move(image));
    if (loading)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    // A page starts unzoomed with each picture it is given, including when a fetched one replaces
    // the spinner.
    setZoomScale(1);
}

void PhotoZoomingScrollView::setZoomScale(double scale)
{
    m_zoom = std::clamp(scale, 1.0, PhotoBrowser::kMaximumZoom);
    CGSize size = bounds().size;
    // On a 320 by 480 page a scale of 2.5 gives content of 800 by 1200 and an offset of (240,
    // 360), half of what sticks out each way.
    setContentSize({size.width * m_zoom, size.height * m_zoom});
    // Zooming keeps the middle of the photo in the middle of the page.
    setContentOffset({(size.width * m_zoom - size.width) / 2, (size.height * m_zoom - size.height) / 2});
    setNeedsLayout();
    layoutIfNeeded();
}

void PhotoZoomingScrollView::layoutSubviews()
{
    CGSize size = bounds().size;
    m_imageView->setFrame({{0, 0}, {size.width * m_zoom, size.height * m_zoom}});
    CGPoint offset = contentOffset();
    // Subviews move with the content, so the offset is added to keep the spinner in the middle of
    // what is visible.
    m_spinner->setCenter({offset.x + size.width / 2, offset.y + size.height / 2});
}

// --- the browser ---------------------------------------------------------------------------

void PhotoBrowser::initWithDelegate(std::weak_ptr<PhotoBrowserDelegate> delegate)
{
    init();
    m_delegate = std::move(delegate);
    setHidesBottomBarWhenPushed(true);
}

void PhotoBrowser::setDisplayActionButton(bool display)
{
    m_displayActionButton = display;
    if (!display) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto item = alloc<UIBarButtonItem>();
    item->initWithTitle_style_target_action("分享", UIBarButtonItemStyle::Bordered, selfAs<PhotoBrowser>(),
                                            &PhotoBrowser::actionButtonPressed);
    navigationItem()->setRightBarButtonItem(item);
}

void PhotoBrowser::actionButtonPressed(UIBarButtonItem*)
{
    // With no photos m_current is 0 as well, so this check keeps the delegate from being given an
    // index that does not exist.
    if (m_current < numberOfPhotos())
        if (auto d = delegate())
            d->photoBrowser_actionButtonPressedForPhotoAtIndex(this, m_current);
}

void PhotoBrowser::loadView()
{
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen().applicationFrame());
    root->setBackgroundColor(UIColor::blackColor());
    root->setClipsToBounds(true);
    CGRect b = root->bounds();
    m_paging = alloc<UIScrollView>();
    // The paging view sticks out by kPadding on both sides, so a page step is wider than the
    // screen and neighbouring photos have a gap. On a 320-point screen it is 340 wide from x =
    // -10; page 1 lies at 350, and once scrolled by 340 it fills the screen exactly, with 20
    // points between photos.
    m_paging->initWithFrame({{-kPadding, 0}, {b.size.width + 2 * kPadding, b.size.height}});
    m_paging->setPagingEnabled(true);
    m_paging->setShowsHorizontalScrollIndicator(false);
    m_paging->setShowsVerticalScrollIndicator(false);
    m_paging->setBackgroundColor(UIColor::blackColor());
    m_paging->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_paging->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(selfAs<PhotoBrowser>()));
    root->addSubview(m_paging);

    auto doubleTap = alloc<UITapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    doubleTap->addTarget_action(selfAs<PhotoBrowser>(), &PhotoBrowser::handleDoubleTap);
    m_paging->addGestureRecognizer(doubleTap);
    setView(root);
}

void PhotoBrowser::viewDidLoad()
{
    UIViewController::viewDidLoad();
    reloadData();
}

double PhotoBrowser::pageWidth() const
{
    return m_paging ? m_paging->bounds().size.width : UIScreen::mainScreen().bounds().size.width + 2 * kPadding;
}

void PhotoBrowser::reloadData()
{
    auto d = delegate();
    long count = d ? std::max(0L, d->numberOfPhotosInPhotoBrowser(this)) : 0;
    // The old photos are let go, so the delegate is asked anew for each. A negative count or a
    // missing delegate gives an empty browser.
    m_photos.assign(size_t(count), nullptr);
    for (auto& p : m_pages)
        if (p)
            p->removeFromSuperview();
    m_pages.assign(size_t(count), nullptr);
    // Stays on the same index where it can: index 7 with 5 photos left becomes 4.
    m_current = count ? std::clamp(m_current, 0L, count - 1) : 0;
    // Before the view is loaded just the counts are set; viewDidLoad calls this again to build the
    // pages.
    if (!m_paging)
        return;
    CGSize size = m_paging->bounds().size;
    m_paging->setContentSize({size.width * double(count), size.height});
    jumpToPage(m_current);
}

void PhotoBrowser::setInitialPageIndex(long index)
{
    // The count may not be known yet, so only the lower bound is applied here; reloadData cuts the
    // index to the last photo later.
    m_current = std::max(0L, index);
    if (m_paging && !m_photos.empty()) {
        m_current = std::min(m_current, numberOfPhotos() - 1);
        jumpToPage(m_current);
    }
}

void PhotoBrowser::jumpToPage(long index)
{
    m_paging->setContentOffset({pageWidth() * double(index), 0});
    // updatePages runs even when the index is unchanged, a case scrollViewDidScroll skips.
    // reloadData depends on this, having just emptied the page slots.
    m_current = index;
    updatePages();
}

std::shared_ptr<PhotoZoomingScrollView> PhotoBrowser::pageAtIndex(long index) const
{
    return index >= 0 && index < long(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

void PhotoBrowser::updatePages()
{
    auto d = delegate();
    CGSize size = m_paging->bounds().size;
    std::weak_ptr<PhotoBrowser> weak = selfAs<PhotoBrowser>();
    for (long i = 0; i < numberOfPhotos(); ++i) {
        // A reference to the slot, so the reset and the new page below go straight into m_pages.
        auto& page = m_pages[size_t(i)];
        // Only the photo on screen and its neighbours keep pages.
        if (std::labs(i - m_current) > 1) {
            if (page) {
                page->removeFromSuperview();
                page.reset();
            }
            continue;
        }
        if (page)
            continue;
        auto& photo = m_photos[size_t(i)];
        // A photo is kept once given. A null answer leaves a black page without a spinner, and the
        // delegate is asked again when that page is next built.
        if (!photo && d)
            photo = d->photoBrowser_photoAtIndex(this, i);
        page = alloc<PhotoZoomingScrollView>();
        page->initWithFrame({{size.width * double(i) + kPadding, 0}, {size.width - 2 * kPadding, size.height}});
        m_paging->addSubview(page);
        if (!photo) {
            page->displayImage(nullptr, false);
            continue;
        }
        // The spinner turns while there is no picture. For a photo that has already failed, the
        // callback below runs at once and stops it.
        page->displayImage(photo->underlyingImage(), !photo->underlyingImage());
        // The photo stores this callback while it loads, so holding the photo strongly would make
        // it own itself. The page may be dropped before the picture comes, and then nothing is
        // shown.
        std::weak_ptr<PhotoZoomingScrollView> weakPage = page;
        std::weak_ptr<Photo> weakPhoto = photo;
        photo->loadUnderlyingImageAndNotify([weakPage, weakPhoto] {
            auto p = weakPage.lock();
            auto ph = weakPhoto.lock();
            if (p && ph)
                p->displayImage(ph->underlyingImage(), false);
        });
    }
    updateTitle();
    if (d && m_current < numberOfPhotos())
        d->photoBrowser_didDisplayPhotoAtIndex(this, m_current);
}

void PhotoBrowser::updateTitle()
{
    long count = numberOfPhotos();
    // A single photo gets no title; index 2 of 5 reads "3 / 5".
    setTitle(count > 1 ? std::to_string(m_current + 1) + " / " + std::to_string(count) : "");
}

void PhotoBrowser::scrollViewDidScroll(UIScrollView* scrollView)
{
    double width = pageWidth();
    if (width <= 0 || numberOfPhotos() == 0)
        return;
    // The nearest page is the current one, so it changes halfway through a swipe: with a width of
    // 340, an offset of 160 is still page 0 and 180 is page 1. Clamping covers pulls beyond either
    // end.
    long index = std::clamp(long(std::lround(scrollView->contentOffset().x / width)), 0L, numberOfPhotos() - 1);
    // Most scroll steps stay on one page, and returning here spares them the page update and the
    // delegate a repeated report.
    if (index == m_current)
        return;
    // The page left behind zooms back out.
    if (auto old = pageAtIndex(m_current))
        old->setZoomScale(1);
    m_current = index;
    updatePages();
}

void PhotoBrowser::handleDoubleTap(UIGestureRecognizer*)
{
    auto page = pageAtIndex(m_current);
    // A page still waiting for its picture, or whose photo failed, does not zoom.
    if (!page || !page->imageView()->image())
        return;
    page->setZoomScale(page->zoomScale() > 1 ? 1 : kMaximumZoom);
}
